#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Platform/Dispatch/ManualMainQueue.hpp"

namespace kavri::dispatch::test {

// Holds background work at a point until the test lets it through, and tells the test how many
// runs reached that point. Waits give up only after the main queue's hand-off limit, far beyond
// what any load needs, so that a fault fails instead of hanging.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait_for(lock, kLimit, [this] { return permits_ > 0; });
        if (permits_ > 0) --permits_;
    }
    void allow(int count = 1) {
        std::lock_guard lock(mutex_);
        permits_ += count;
        changed_.notify_all();
    }
    void openWide() { allow(1 << 20); }
    bool waitEntered(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] { return entered_ >= count; });
    }
    int entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }

private:
    static constexpr std::chrono::duration<double> kLimit{ManualMainQueue::kHandOffLimit};
    std::mutex mutex_;
    std::condition_variable changed_;
    int permits_ = 0;
    int entered_ = 0;
};

}  // namespace kavri::dispatch::test
