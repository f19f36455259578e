#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri::dispatch {

// Worker threads taking jobs in posting order; delayed jobs join the line when they fall due.
// Destruction drains: every job already posted, and any job those post, still runs; delayed jobs
// not yet due are dropped; then the threads are joined. Jobs must not throw.
class ThreadPool {
public:
    ThreadPool(std::size_t threadCount, std::string label);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    const std::string& label() const { return label_; }
    void async(Job job);
    // A negative or non-finite delay counts as no delay.
    void asyncAfter(double seconds, Job job);
    // True on one of this pool's threads.
    bool isWorkerThread() const;

    // The process's pool for tasks, one thread per core (at least two).
    static ThreadPool& shared();

private:
    using Clock = std::chrono::steady_clock;
    using DelayKey = std::pair<Clock::time_point, std::uint64_t>;

    void workerLoop();
    void promoteDueLocked();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> ready_;
    std::map<DelayKey, Job> delayed_;
    std::uint64_t nextSequence_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kavri::dispatch
