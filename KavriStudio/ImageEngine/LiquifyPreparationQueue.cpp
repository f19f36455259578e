/*
 * Holds at most one waiting job and runs it after a delay, using either a supplied arm function or
 * a serial queue of its own. schedule stores the newest job and arms a timer only when none is
 * outstanding; run takes the job, executes it without the lock and arms again if another arrived
 * meanwhile. The changing state sits behind one lock in State, which timer callbacks reach through
 * weak pointers.
 */
#include "ImageEngine/LiquifyPreparationQueue.hpp"

#include <cmath>

#include "Platform/Dispatch/SerialQueue.hpp"

namespace kavri {

// Shared, so that a timer firing after the queue is destroyed finds an expired pointer and does
// nothing. scheduled stays true from arming until a run ends with nothing waiting.
struct LiquifyPreparationQueue::State {
    std::mutex lock;
    double delay = 0;
    std::uint64_t generation = 0;
    std::optional<Job> pending;
    bool scheduled = false;
    bool alive = true;
    Arm arm;
};

LiquifyPreparationQueue::LiquifyPreparationQueue(double delay, Arm arm) : state_(std::make_shared<State>()) {
    // NaN needs its own test because NaN < 0 is false.
    state_->delay = std::isnan(delay) || delay < 0 ? 0.0 : delay;
    if (arm) {
        state_->arm = std::move(arm);
    } else {
        queue_ = std::make_unique<dispatch::SerialQueue>("studio.kavri.liquify.prepare");
        // A plain pointer suffices: arming happens only while the state is alive, and the
        // destructor clears alive before it destroys the queue.
        dispatch::SerialQueue* queue = queue_.get();
        state_->arm = [queue](double seconds, std::function<void()> work) { queue->asyncAfter(seconds, std::move(work)); };
    }
}

LiquifyPreparationQueue::~LiquifyPreparationQueue() {
    {
        std::lock_guard lock(state_->lock);
        state_->alive = false;
        ++state_->generation;
        state_->pending.reset();
    }
    // Joins the thread: a running job sees itself cancelled and ends; nothing arms any more.
    queue_.reset();
}

// Arming happens under the lock, so it never races the destructor's switch to not alive.
void LiquifyPreparationQueue::armLocked(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    state->arm(state->delay, [weak] {
        if (auto s = weak.lock()) run(s);
    });
}

void LiquifyPreparationQueue::schedule(Job job) {
    std::lock_guard lock(state_->lock);
    ++state_->generation;
    state_->pending = std::move(job);
    // Also false while a job is running; run then arms for the new job once the current one has
    // returned.
    bool needsArming = !state_->scheduled;
    state_->scheduled = true;
    if (needsArming) armLocked(state_);
}

void LiquifyPreparationQueue::cancel() {
    std::lock_guard lock(state_->lock);
    ++state_->generation;
    state_->pending.reset();
}

void LiquifyPreparationQueue::run(const std::shared_ptr<State>& state) {
    std::optional<Job> job;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(state->lock);
        if (!state->alive) return;
        job = std::move(state->pending);
        state->pending.reset();
        generation = state->generation;
        // cancel leaves the timer armed, so it can fire with nothing to do. Clearing scheduled
        // here lets the next schedule arm again.
        if (!job) {
            state->scheduled = false;
            return;
        }
    }
    std::weak_ptr<State> weak = state;
    IsCancelled isCancelled = [weak, generation] {
        auto s = weak.lock();
        if (!s) return true;
        // The check takes the lock itself, so the job must be called with the lock released; the
        // mutex is not recursive.
        std::lock_guard lock(s->lock);
        return !s->alive || s->generation != generation;
    };
    (*job)(isCancelled);
    std::lock_guard lock(state->lock);
    // The full delay starts anew here for a job that arrived during the run.
    if (state->pending && state->alive) armLocked(state);
    else state->scheduled = false;
}

double LiquifyPreparationQueue::delay() const { return state_->delay; }

std::uint64_t LiquifyPreparationQueue::generation() const {
    std::lock_guard lock(state_->lock);
    return state_->generation;
}

bool LiquifyPreparationQueue::isScheduled() const {
    std::lock_guard lock(state_->lock);
    return state_->scheduled;
}

bool LiquifyPreparationQueue::hasPendingJob() const {
    std::lock_guard lock(state_->lock);
    return state_->pending.has_value();
}

}  // namespace kavri
