#pragma once

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/Dispatch/ThreadPool.hpp"

namespace kavri::dispatch {

// One worker thread running jobs one at a time in posting order, for a service that must do one
// thing at a time. Destruction drains like ThreadPool: posted jobs run, delayed jobs not yet due
// are dropped, and the thread is joined.
class SerialQueue {
public:
    explicit SerialQueue(std::string label) : thread_(1, std::move(label)) {}

    const std::string& label() const { return thread_.label(); }
    void async(Job job) { thread_.async(std::move(job)); }
    void asyncAfter(double seconds, Job job) { thread_.asyncAfter(seconds, std::move(job)); }
    bool isCurrent() const { return thread_.isWorkerThread(); }

    // Runs `work` after everything posted before it and returns its value or rethrows its
    // exception. Called from the queue's own thread it would wait for itself: std::logic_error.
    template <class Work>
    std::invoke_result_t<Work&> sync(Work&& work) {
        using Value = std::invoke_result_t<Work&>;
        if (isCurrent()) throw std::logic_error("SerialQueue::sync called on its own queue (" + label() + ")");
        auto task = std::make_shared<std::packaged_task<Value()>>(std::forward<Work>(work));
        std::future<Value> result = task->get_future();
        async([task] { (*task)(); });
        return result.get();
    }

private:
    ThreadPool thread_;
};

}  // namespace kavri::dispatch
