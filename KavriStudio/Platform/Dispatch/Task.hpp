#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"

namespace kavri::dispatch {

// Long work run off the main thread with a cancellation token; its outcome comes back as a value
// to a completion posted on the main queue (installed when the task starts). Once cancel() was
// called the completion sees `cancelled`, whatever the work produced. The handle belongs to the
// main thread; destroying it cancels the task and its completion is never called, so a completion
// may safely refer to the handle's owner. The work itself must own what it uses.
template <class T>
class Task {
public:
    using Work = std::function<T(const CancellationToken&)>;
    using Completion = std::function<void(Outcome<T>)>;

    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { abandon(); }

    // Runs on the shared thread pool.
    static Task run(Work work, Completion completion) {
        return start([](Job job) { ThreadPool::shared().async(std::move(job)); }, std::move(work), std::move(completion));
    }
    // Runs on `queue`, after what was posted there before.
    static Task run(SerialQueue& queue, Work work, Completion completion) {
        return start([&queue](Job job) { queue.async(std::move(job)); }, std::move(work), std::move(completion));
    }

    void cancel() {
        if (state_) state_->source.cancel();
    }
    bool isCancelled() const { return state_ && state_->source.isCancelled(); }
    // True for a default handle: no work was started.
    bool isEmpty() const { return !state_; }
    CancellationToken token() const { return state_ ? state_->source.token() : CancellationToken(); }

private:
    struct State {
        CancellationSource source;
        Completion completion;  // touched on the main thread only
        std::shared_ptr<MainQueue> main;
    };

    template <class Submit>
    static Task start(Submit submit, Work work, Completion completion) {
        auto state = std::make_shared<State>();
        state->completion = std::move(completion);
        state->main = MainQueue::shared();
        submit([state, work = std::move(work)] {
            CancellationToken token = state->source.token();
            auto outcome = std::make_shared<Outcome<T>>(
                token.isCancelled() ? Outcome<T>::cancelled() : Outcome<T>::capture([&] { return work(token); }));
            state->main->post([state, outcome] { deliver(*state, std::move(*outcome)); });
        });
        Task task;
        task.state_ = std::move(state);
        return task;
    }

    static void deliver(State& state, Outcome<T> outcome) {
        Completion completion = std::move(state.completion);
        state.completion = nullptr;
        if (!completion) return;
        if (state.source.isCancelled()) outcome = Outcome<T>::cancelled();
        completion(std::move(outcome));
    }

    void abandon() {
        if (!state_) return;
        state_->source.cancel();
        state_->completion = nullptr;
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

}  // namespace kavri::dispatch
