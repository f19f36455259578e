#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri::videoengine {

// Keeps the program monitor up with a stream of edits, on the main queue: the newest request
// waits (an older waiting one is dropped unseen), one preparation runs at a time, and two
// preparations start at least `minimumInterval` apart. An invalidation drops the waiting request
// and the outcome of the running one.
template <class Request, class Result>
class VideoPreviewScheduler : public std::enable_shared_from_this<VideoPreviewScheduler<Request, Result>> {
public:
    using Outcome = std::variant<Result, std::exception_ptr>;
    // Starts the work; calls `done` exactly once, from any thread.
    using Prepare = std::function<void(const Request&, std::function<void(Outcome)> done)>;
    using Completed = std::function<void(const Request&, Outcome)>;

    static std::shared_ptr<VideoPreviewScheduler> make(Prepare prepare, Completed completed, std::function<void()> idle,
                                                       double minimumInterval) {
        return std::shared_ptr<VideoPreviewScheduler>(
            new VideoPreviewScheduler(std::move(prepare), std::move(completed), std::move(idle), minimumInterval));
    }

    // Main queue only.
    void submit(Request request) {
        pending_ = std::move(request);
        if (running_) return;
        running_ = true;
        post([](VideoPreviewScheduler& self) { self.next(); });
    }

    // Main queue only. A running preparation ends normally; its outcome is dropped.
    void invalidate() {
        ++generation_;
        pending_.reset();
    }

    bool isRunning() const { return running_; }

private:
    VideoPreviewScheduler(Prepare prepare, Completed completed, std::function<void()> idle, double minimumInterval)
        : prepare_(std::move(prepare)), completed_(std::move(completed)), idle_(std::move(idle)),
          minimumInterval_(minimumInterval) {}

    void post(std::function<void(VideoPreviewScheduler&)> step, double delay = 0) {
        std::weak_ptr<VideoPreviewScheduler> weak = this->shared_from_this();
        dispatch::MainQueue::shared()->postAfter(delay, [weak, step = std::move(step)] {
            if (auto self = weak.lock()) step(*self);
        });
    }

    void becomeIdle() {
        running_ = false;
        if (idle_) idle_();
    }

    void next() {
        if (!pending_) return becomeIdle();
        const double now = dispatch::MainQueue::shared()->now();
        const double wait = lastStarted_ ? *lastStarted_ + minimumInterval_ - now : 0;
        if (wait > 0) {
            post([](VideoPreviewScheduler& self) { self.pending_ ? self.start() : self.becomeIdle(); }, wait);
            return;
        }
        start();
    }

    void start() {
        Request request = std::move(*pending_);
        pending_.reset();
        const std::uint64_t generation = generation_;
        lastStarted_ = dispatch::MainQueue::shared()->now();
        // The running preparation keeps the scheduler alive until its outcome is handled.
        auto self = this->shared_from_this();
        auto shared = std::make_shared<Request>(std::move(request));
        prepare_(*shared, [self, shared, generation](Outcome outcome) {
            dispatch::MainQueue::shared()->post([self, shared, generation, outcome = std::move(outcome)]() mutable {
                if (self->generation_ == generation && self->completed_) self->completed_(*shared, std::move(outcome));
                self->next();
            });
        });
    }

    Prepare prepare_;
    Completed completed_;
    std::function<void()> idle_;
    double minimumInterval_;
    std::optional<Request> pending_;
    bool running_ = false;
    std::uint64_t generation_ = 0;
    std::optional<double> lastStarted_;  // main-queue time of the latest start
};

}  // namespace kavri::videoengine
