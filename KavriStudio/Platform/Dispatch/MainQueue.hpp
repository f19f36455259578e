#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace kavri::dispatch {

using Job = std::function<void()>;

// A handle to delayed or repeating work on the main queue: cancel() or destroying the handle stops
// it. A timer fires only on the main thread, so a cancel made there is final.
class Timer {
public:
    struct State {
        std::atomic<bool> cancelled{false};
    };

    Timer() = default;
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel();

private:
    std::shared_ptr<State> state_;
};

// The queue of the main thread, which owns stores, windows and documents. post and the timers may
// be called from any thread; the work always runs on the main thread, in order of due time and,
// for equal times, in posting order. Jobs must not throw.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    void post(Job job);
    // A negative or non-finite delay counts as no delay.
    void postAfter(double seconds, Job job);
    [[nodiscard]] Timer startTimer(double seconds, Job job);
    // Fires every `interval` seconds, the first time one interval from now; interval must be > 0.
    [[nodiscard]] Timer startRepeatingTimer(double interval, Job job);

    virtual bool isMainThread() const = 0;
    // Monotonic seconds; only differences are meaningful.
    virtual double now() const = 0;

    // The queue installed for the process; throws std::logic_error when none is.
    static std::shared_ptr<MainQueue> shared();
    // Installs a queue (or none) and returns the one it replaces.
    static std::shared_ptr<MainQueue> install(std::shared_ptr<MainQueue> queue);

protected:
    // Runs `job` on the main thread after `delaySeconds` (>= 0) unless `timer` is cancelled by then.
    virtual void enqueue(double delaySeconds, Job job, std::shared_ptr<const Timer::State> timer) = 0;

private:
    void scheduleRepeat(double interval, std::shared_ptr<Job> job, std::shared_ptr<Timer::State> state);
};

}  // namespace kavri::dispatch
