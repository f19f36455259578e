#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"

namespace kavri::dispatch {

// Background work where only the newest request matters (previews). One pending slot that each
// submit overwrites, one run at a time on a serial queue, and a generation raised by cancel(): an
// outcome is delivered only when the generation did not change while it ran. A run never gets
// interrupted; when it ends, the next starts with the newest pending request, and when nothing is
// pending `idle` is called.
//
// submit, cancel and the callbacks belong to the main thread; `work` runs on the queue. The first
// run starts from the main queue rather than inside submit, so requests made in one turn of the
// main thread collapse into the last. With a minimum interval, a run starts no sooner than that
// many seconds after the previous start; requests arriving meanwhile collapse too.
template <class Request, class Result>
class LatestWinsWorker {
public:
    using Work = std::function<Result(const Request&)>;
    // Receives the request, its outcome and the seconds between start and delivery.
    using Completed = std::function<void(const Request&, Outcome<Result>, double seconds)>;
    using Idle = std::function<void()>;

    struct Options {
        double minimumInterval = 0.0;
    };

    LatestWinsWorker(std::shared_ptr<SerialQueue> queue, Work work, Completed completed, Idle idle = {},
                     Options options = {})
        : queue_(std::move(queue)), state_(std::make_shared<State>()) {
        state_->queue = queue_;
        state_->main = MainQueue::shared();
        state_->work = std::make_shared<const Work>(std::move(work));
        state_->completed = std::move(completed);
        state_->idle = std::move(idle);
        state_->minimumInterval = options.minimumInterval;
    }
    LatestWinsWorker(std::string label, Work work, Completed completed, Idle idle = {}, Options options = {})
        : LatestWinsWorker(std::make_shared<SerialQueue>(std::move(label)), std::move(work), std::move(completed),
                           std::move(idle), options) {}

    // Destroy on the main thread. Waits for a run in progress, so `work` never outlives the worker;
    // queued runs are skipped and no callback is called afterwards.
    ~LatestWinsWorker() {
        std::unique_lock lock(state_->mutex);
        state_->alive = false;
        state_->runFinished.wait(lock, [this] { return !state_->working; });
        lock.unlock();
        state_->waitTimer.cancel();
    }
    LatestWinsWorker(const LatestWinsWorker&) = delete;
    LatestWinsWorker& operator=(const LatestWinsWorker&) = delete;

    void submit(Request request) {
        state_->pending = std::move(request);
        if (state_->running) return;
        state_->running = true;
        state_->main->post([weak = std::weak_ptr<State>(state_)] {
            if (auto state = weak.lock()) startNext(state);
        });
    }

    // Drops the pending request and makes the outcome of a run in progress stale.
    void cancel() {
        ++state_->generation;
        state_->pending.reset();
    }

    std::uint64_t generation() const { return state_->generation; }
    bool isRunning() const { return state_->running; }
    bool hasPending() const { return state_->pending.has_value(); }

private:
    struct State {
        // Weak: the last reference to the state may die on the queue's own thread.
        std::weak_ptr<SerialQueue> queue;
        std::shared_ptr<MainQueue> main;
        std::shared_ptr<const Work> work;
        // Main-thread state.
        Completed completed;
        Idle idle;
        double minimumInterval = 0.0;
        std::optional<Request> pending;
        bool running = false;
        std::uint64_t generation = 0;
        std::optional<double> lastStarted;
        Timer waitTimer;
        // Shared with the queue's thread.
        std::mutex mutex;
        std::condition_variable runFinished;
        bool alive = true;
        bool working = false;
    };

    static bool isAlive(State& state) {
        std::lock_guard lock(state.mutex);
        return state.alive;
    }

    static void startNext(const std::shared_ptr<State>& state) {
        if (!isAlive(*state)) return;
        if (waitForInterval(state)) return;
        if (!state->pending) {
            state->running = false;
            if (state->idle) state->idle();
            return;
        }
        Request request = std::move(*state->pending);
        state->pending.reset();
        double started = state->main->now();
        state->lastStarted = started;
        std::uint64_t generation = state->generation;
        auto queue = state->queue.lock();
        if (!queue) return;
        queue->async([state, request = std::move(request), started, generation]() mutable {
            runOnQueue(state, std::move(request), started, generation);
        });
    }

    // Defers the start until the minimum interval since the previous start has passed.
    static bool waitForInterval(const std::shared_ptr<State>& state) {
        if (state->minimumInterval <= 0 || !state->lastStarted || !state->pending) return false;
        double remaining = *state->lastStarted + state->minimumInterval - state->main->now();
        if (remaining <= 0) return false;
        state->waitTimer = state->main->startTimer(remaining, [weak = std::weak_ptr<State>(state)] {
            if (auto state = weak.lock()) startNext(state);
        });
        return true;
    }

    static void runOnQueue(const std::shared_ptr<State>& state, Request request, double started,
                           std::uint64_t generation) {
        {
            std::lock_guard lock(state->mutex);
            if (!state->alive) return;
            state->working = true;
        }
        auto outcome = std::make_shared<Outcome<Result>>(
            Outcome<Result>::capture([&] { return (*state->work)(static_cast<const Request&>(request)); }));
        auto delivered = std::make_shared<Request>(std::move(request));
        state->main->post([state, delivered, outcome, started, generation] {
            finish(state, *delivered, std::move(*outcome), started, generation);
        });
        {
            std::lock_guard lock(state->mutex);
            state->working = false;
        }
        state->runFinished.notify_all();
    }

    static void finish(const std::shared_ptr<State>& state, const Request& request, Outcome<Result> outcome,
                       double started, std::uint64_t generation) {
        if (!isAlive(*state)) return;
        if (state->generation == generation && state->completed)
            state->completed(request, std::move(outcome), state->main->now() - started);
        if (!isAlive(*state)) return;  // the completion may have destroyed the worker
        startNext(state);
    }

    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace kavri::dispatch
