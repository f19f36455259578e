#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri::dispatch {

// A main queue with virtual time for tests: nothing runs until the owning thread (the one that
// made the queue) drains it. Other threads may post; their work runs at the next drain.
class ManualMainQueue final : public MainQueue {
public:
    ManualMainQueue();

    bool isMainThread() const override;
    double now() const override;

    // Moves the clock forward, running due work in time order (ties in posting order); the clock
    // stands at each job's due time while it runs, so work posted meanwhile joins in.
    void advance(double seconds);
    // Runs the work due now, including work posted while draining; returns how many jobs ran.
    std::size_t runUntilIdle();
    // Jobs and timers not yet run, later ones included; cancelled timers do not count.
    std::size_t pendingCount() const;
    // Blocks until work is due now (posted by another thread). The limit only turns a broken
    // hand-off into a failure instead of a hang, never measures anything: it lies far beyond what a
    // machine under any load needs, and false means nothing came within it.
    static constexpr double kHandOffLimit = 300.0;
    bool waitForWork(double limitSeconds = kHandOffLimit);

protected:
    void enqueue(double delaySeconds, Job job, std::shared_ptr<const Timer::State> timer) override;

private:
    struct Item {
        Job job;
        std::shared_ptr<const Timer::State> timer;
    };
    using Key = std::pair<double, std::uint64_t>;  // due time, posting order

    bool runNextDue(double limit);
    bool hasDueWorkLocked() const;
    void requireOwner(const char* operation) const;

    std::thread::id owner_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::map<Key, Item> items_;
    double now_ = 0.0;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace kavri::dispatch
