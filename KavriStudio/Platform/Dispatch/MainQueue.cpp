/*
 * Gives immediate, delayed and repeating work one path: each public call ends in the virtual
 * enqueue, which a concrete queue implements. A timer's handle and its queued entry share one
 * State, so cancelling only sets a flag there and the entry itself stays queued. The process-wide
 * queue sits behind a mutex and must be installed before shared() is called.
 */
#include "Platform/Dispatch/MainQueue.hpp"

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace kavri::dispatch {

namespace {

double sanitizedDelay(double seconds) {
    // NaN and infinity also become 0, so a job with an infinite delay is due at once.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

std::mutex& installMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MainQueue>& installedQueue() {
    static std::shared_ptr<MainQueue> queue;
    return queue;
}

}  // namespace

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        // Moving the pointer alone would leave the old flag unset, and the job of the replaced
        // timer would still fire.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Timer::cancel() {
    if (state_) state_->cancelled = true;
    state_.reset();
}

void MainQueue::post(Job job) {
    enqueue(0.0, std::move(job), nullptr);
}

void MainQueue::postAfter(double seconds, Job job) {
    enqueue(sanitizedDelay(seconds), std::move(job), nullptr);
}

Timer MainQueue::startTimer(double seconds, Job job) {
    auto state = std::make_shared<Timer::State>();
    enqueue(sanitizedDelay(seconds), std::move(job), state);
    return Timer(state);
}

Timer MainQueue::startRepeatingTimer(double interval, Job job) {
    if (!std::isfinite(interval) || interval <= 0)
        throw std::invalid_argument("a repeating timer needs a positive interval");
    auto state = std::make_shared<Timer::State>();
    scheduleRepeat(interval, std::make_shared<Job>(std::move(job)), state);
    return Timer(state);
}

// Each firing schedules the next one from its own due time, so virtual time sees no drift.
void MainQueue::scheduleRepeat(double interval, std::shared_ptr<Job> job, std::shared_ptr<Timer::State> state) {
    enqueue(
        interval,
        [this, interval, job, state] {
            (*job)();
            // Tested after the job, which may have cancelled its own timer.
            if (!state->cancelled) scheduleRepeat(interval, job, state);
        },
        state);
}

std::shared_ptr<MainQueue> MainQueue::shared() {
    std::lock_guard lock(installMutex());
    if (!installedQueue()) throw std::logic_error("no main queue is installed");
    return installedQueue();
}

std::shared_ptr<MainQueue> MainQueue::install(std::shared_ptr<MainQueue> queue) {
    std::lock_guard lock(installMutex());
    // After the swap the parameter holds the previous queue, null if there was none.
    std::swap(installedQueue(), queue);
    return queue;
}

}  // namespace kavri::dispatch
