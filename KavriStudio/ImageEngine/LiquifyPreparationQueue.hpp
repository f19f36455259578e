#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kavri {

namespace dispatch {
class SerialQueue;
}

// A debounced single-job worker: a scheduled job runs `delay` seconds after the first request of
// a burst (later requests replace the waiting job), one job at a time. Every schedule and cancel
// raises a generation; a running job asks its cancellation check, which answers true once the
// generation moved on or the queue is gone, and stops at its next check.
class LiquifyPreparationQueue {
public:
    using IsCancelled = std::function<bool()>;
    using Job = std::function<void(const IsCancelled&)>;
    // Runs `run` once, `delay` seconds from now, on the preparation thread.
    using Arm = std::function<void(double delay, std::function<void()> run)>;

    // Without `arm`, runs on its own serial queue "studio.kavri.liquify.prepare". A negative or
    // non-numeric delay counts as 0.
    explicit LiquifyPreparationQueue(double delay, Arm arm = {});
    ~LiquifyPreparationQueue();
    LiquifyPreparationQueue(const LiquifyPreparationQueue&) = delete;
    LiquifyPreparationQueue& operator=(const LiquifyPreparationQueue&) = delete;

    void schedule(Job job);
    // Drops the waiting job; a running one stops at its next check.
    void cancel();

    double delay() const;
    std::uint64_t generation() const;
    bool isScheduled() const;
    bool hasPendingJob() const;

private:
    struct State;
    static void armLocked(const std::shared_ptr<State>& state);
    static void run(const std::shared_ptr<State>& state);
    std::unique_ptr<dispatch::SerialQueue> queue_;  // joined first when the queue is destroyed
    std::shared_ptr<State> state_;
};

}  // namespace kavri
