#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>

namespace kavri::av {

// The time base playback waits on. The system clock is the monotonic wall clock; tests use a
// manual clock they move by hand, and benchmarks a stepping clock that never makes anyone wait.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // Seconds; only differences are meaningful.
    virtual double now() const = 0;
    // Blocks until now() reaches `time` or `stop` is requested; true when the time was reached.
    virtual bool waitUntil(double time, std::stop_token stop) = 0;

    static std::shared_ptr<PlaybackClock> system();
};

// Moves only when told to; waiters wake as it passes their time.
class ManualPlaybackClock final : public PlaybackClock {
public:
    double now() const override;
    bool waitUntil(double time, std::stop_token stop) override;
    void advance(double seconds);
    // Blocks until `count` threads wait on the clock; false when `limitSeconds` of wall time pass
    // first, so that a broken hand-off fails a test instead of hanging it.
    bool waitForWaiters(std::size_t count = 1, double limitSeconds = 30.0);

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    double now_ = 0;
    std::size_t waiters_ = 0;
};

// Jumps to whatever time it is asked to wait for: playback runs as fast as its work allows.
class SteppingPlaybackClock final : public PlaybackClock {
public:
    double now() const override;
    bool waitUntil(double time, std::stop_token stop) override;

private:
    mutable std::mutex mutex_;
    double now_ = 0;
};

}  // namespace kavri::av
