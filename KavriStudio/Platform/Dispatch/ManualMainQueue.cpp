/*
 * Keeps jobs in a map ordered by due time and lets the clock move only when the owning thread
 * drains it. Any thread may enqueue under the mutex, while advance and runUntilIdle both take jobs
 * out through runNextDue, one at a time. Cancelled entries stay in the map until they reach its
 * front, so counting and waiting have to filter them out.
 */
#include "Platform/Dispatch/ManualMainQueue.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavri::dispatch {

namespace {

bool isCancelled(const std::shared_ptr<const Timer::State>& timer) {
    return timer && timer->cancelled.load();
}

}  // namespace

ManualMainQueue::ManualMainQueue() : owner_(std::this_thread::get_id()) {}

bool ManualMainQueue::isMainThread() const {
    return std::this_thread::get_id() == owner_;
}

double ManualMainQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualMainQueue::enqueue(double delaySeconds, Job job, std::shared_ptr<const Timer::State> timer) {
    {
        std::lock_guard lock(mutex_);
        // The sequence number keeps keys unique, so emplace never drops a job: two posts at time 2
        // with delay 0.5 get (2.5, 0) and (2.5, 1).
        items_.emplace(Key{now_ + delaySeconds, nextSequence_++}, Item{std::move(job), std::move(timer)});
    }
    posted_.notify_all();
}

void ManualMainQueue::advance(double seconds) {
    requireOwner("advance");
    if (!std::isfinite(seconds) || seconds < 0) throw std::invalid_argument("virtual time only moves forward");
    double target = now() + seconds;
    // From time 0, advance(1) fires a 0.4 s repeating timer at 0.4 and 0.8; the entry for 1.2
    // stays queued.
    while (runNextDue(target)) {
    }
    std::lock_guard lock(mutex_);
    // A job may itself have advanced the clock past target, and max keeps it from going back.
    now_ = std::max(now_, target);
}

std::size_t ManualMainQueue::runUntilIdle() {
    requireOwner("runUntilIdle");
    // A repeating timer cannot keep this loop going, since its next firing lies later than now.
    std::size_t count = 0;
    while (runNextDue(now())) ++count;
    return count;
}

std::size_t ManualMainQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const auto& entry) { return !isCancelled(entry.second.timer); }));
}

bool ManualMainQueue::waitForWork(double limitSeconds) {
    std::unique_lock lock(mutex_);
    // A job due later does not end the wait, because the virtual clock stands still meanwhile.
    return posted_.wait_for(lock, std::chrono::duration<double>(limitSeconds), [this] { return hasDueWorkLocked(); });
}

bool ManualMainQueue::hasDueWorkLocked() const {
    return std::any_of(items_.begin(), items_.end(), [this](const auto& entry) {
        return entry.first.first <= now_ && !isCancelled(entry.second.timer);
    });
}

// Pops the earliest live job due by `limit` and runs it with the lock released, so the job may post;
// dropped jobs are destroyed unlocked too, since their captures may post when they die.
bool ManualMainQueue::runNextDue(double limit) {
    Job job;
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        while (!items_.empty() && isCancelled(items_.begin()->second.timer)) {
            dropped.push_back(std::move(items_.begin()->second));
            items_.erase(items_.begin());
        }
        if (items_.empty() || items_.begin()->first.first > limit) return false;
        auto entry = items_.begin();
        now_ = std::max(now_, entry->first.first);
        job = std::move(entry->second.job);
        items_.erase(entry);
    }
    job();
    return true;
}

void ManualMainQueue::requireOwner(const char* operation) const {
    if (!isMainThread())
        throw std::logic_error(std::string("ManualMainQueue::") + operation + " runs only on the thread that made the queue");
}

}  // namespace kavri::dispatch
