/*
 * Runs posted jobs on a fixed set of threads that share one mutex, one condition variable, a
 * first-in first-out line of ready jobs and a map of delayed ones sorted by due time. Workers move
 * due entries into the line, run its front job with the mutex released, and otherwise sleep until
 * the earliest deadline. The destructor raises a stop flag that a worker obeys only when it finds
 * the line empty.
 */
#include "Platform/Dispatch/ThreadPool.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kavri::dispatch {

namespace {

thread_local const ThreadPool* currentPool = nullptr;

// Linux limits thread names to 15 bytes; the tail of a reverse-DNS label is the telling part.
void nameThisThread(const std::string& label) {
    std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
    pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace

ThreadPool::ThreadPool(std::size_t threadCount, std::string label) : label_(std::move(label)) {
    threadCount = std::max<std::size_t>(threadCount, 1);
    threads_.reserve(threadCount);
    // Workers use the other members at once; threads_ is declared last, so those are already
    // constructed.
    for (std::size_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void ThreadPool::async(Job job) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(job));
    }
    changed_.notify_one();
}

void ThreadPool::asyncAfter(double seconds, Job job) {
    if (!std::isfinite(seconds) || seconds <= 0) return async(std::move(job));
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    {
        std::lock_guard lock(mutex_);
        // The sequence number keeps keys unique: two jobs due at the same instant run in posting
        // order, where equal keys would make emplace discard the second.
        delayed_.emplace(DelayKey{due, nextSequence_++}, std::move(job));
    }
    // Every thread may be waiting for an earlier deadline; all of them recompute theirs.
    changed_.notify_all();
}

bool ThreadPool::isWorkerThread() const {
    return currentPool == this;
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()), "kavri.tasks");
    return pool;
}

void ThreadPool::promoteDueLocked() {
    auto now = Clock::now();
    while (!delayed_.empty() && delayed_.begin()->first.first <= now) {
        ready_.push_back(std::move(delayed_.begin()->second));
        delayed_.erase(delayed_.begin());
    }
}

void ThreadPool::workerLoop() {
    currentPool = this;
    nameThisThread(label_);
    std::unique_lock lock(mutex_);
    for (;;) {
        promoteDueLocked();
        if (!ready_.empty()) {
            Job job = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            // The noexcept wrapper turns an escaping exception into std::terminate.
            [&job]() noexcept { job(); }();
            job = nullptr;  // captures die before the lock is taken again
            lock.lock();
            continue;
        }
        if (stopping_) break;
        if (delayed_.empty())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, delayed_.begin()->first.first);
    }
    // Dropped jobs are destroyed after the unlock, since a capture's destructor that posts to this
    // pool would otherwise deadlock.
    std::map<DelayKey, Job> dropped;
    if (!delayed_.empty()) dropped.swap(delayed_);
    lock.unlock();
}

}  // namespace kavri::dispatch
