/*
 * Offers playback three time sources behind one interface: steady system time, a clock moved by
 * hand and one that jumps to the time asked for. In the manual clock, one condition variable
 * serves both directions: a waiter announces itself to waitForWaiters, and advance wakes waiters
 * to check their time.
 */
#include "Platform/AV/PlaybackClock.hpp"

#include <algorithm>
#include <chrono>

namespace kavri::av {
namespace {

class SystemPlaybackClock final : public PlaybackClock {
public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    bool waitUntil(double time, std::stop_token stop) override {
        const double remaining = time - now();
        if (remaining <= 0) return true;
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(remaining));
        // The predicate is never true, so only the deadline or a stop request ends this sleep.
        changed_.wait_until(lock, stop, deadline, [] { return false; });
        return now() >= time;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
};

}  // namespace

std::shared_ptr<PlaybackClock> PlaybackClock::system() {
    static const std::shared_ptr<PlaybackClock> clock = std::make_shared<SystemPlaybackClock>();
    return clock;
}

double ManualPlaybackClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualPlaybackClock::waitUntil(double time, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    changed_.notify_all();
    // The result is the predicate's value, so a stop still gives true if the time was already
    // reached.
    const bool reached = changed_.wait(lock, stop, [&] { return now_ >= time; });
    --waiters_;
    return reached;
}

void ManualPlaybackClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    // Negative steps count as zero, so time never runs backwards.
    now_ += std::max(0.0, seconds);
    changed_.notify_all();
}

bool ManualPlaybackClock::waitForWaiters(std::size_t count, double limitSeconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(limitSeconds), [&] { return waiters_ >= count; });
}

double SteppingPlaybackClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool SteppingPlaybackClock::waitUntil(double time, std::stop_token stop) {
    std::lock_guard lock(mutex_);
    if (stop.stop_requested()) return now_ >= time;
    // At 2, waiting for 5 moves the clock to 5; waiting for 3 afterwards leaves it there.
    now_ = std::max(now_, time);
    return true;
}

}  // namespace kavri::av
