/*
 * Controls playback by replacing runs: play, pause, seek, a new item or a changed item each work
 * out a position, then stop the current run and start a fresh one there. control_ is held through
 * the whole operation, so restarts never overlap, while mutex_ guards the shared state for short
 * moments only. While a run plays, the position comes from its clock; otherwise it is time_.
 * Callbacks for observers and seeks go through the main queue, so they do not run inside these
 * locks.
 */
#include "Platform/AV/Player.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/PlayerRun.hpp"
#include "Platform/Foundation/HeapReuse.hpp"

#include <algorithm>

namespace kavri::av {

Player::Player(PlayerOptions options) : options_(std::move(options)) {
    // stopRun calls the output without a null check, so there must be one from the start.
    if (!options_.output) options_.output = std::make_shared<NullSoundOutput>();
    // Zero or negative limits become 1, which leaves room for at least one frame.
    options_.decodeAheadFrames = std::max(1, options_.decodeAheadFrames);
    options_.framesInFlight = std::max(1, options_.framesInFlight);
}

Player::~Player() {
    std::lock_guard control(control_);
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard lock(mutex_);
        item = item_;
    }
    // The item may outlive the player and its callback holds a bare this pointer, so it is
    // detached first.
    if (item) {
        std::lock_guard lock(item->mutex_);
        item->onChange_ = nullptr;
    }
    // The run's threads use this player, so they must be joined before its members go.
    stopRun();
    // The decoders' memory goes back with the rest.
    readerPool_.closeAll();
    returnFreedHeapMemorySoon();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    std::lock_guard control(control_);
    std::shared_ptr<PlayerItem> old;
    SeekCompletion dropped;
    bool playing;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(item_, item);
        time_ = MediaTime::zero();
        dropped = std::exchange(seekCompletion_, nullptr);
        seekID_ = 0;
        // A new generation marks the frame on screen as belonging to the old setup, so a later
        // play or pause does not keep it as its first frame.
        ++configGeneration_;
        playing = rate_ == 1;
    }
    // Setting the same item again keeps it attached; only a different old item loses its callback.
    if (old && old != item) {
        std::lock_guard lock(old->mutex_);
        old->onChange_ = nullptr;
    }
    if (item) {
        std::lock_guard lock(item->mutex_);
        item->onChange_ = [this] { itemChanged(); };
    }
    if (dropped) postToMainQueue([dropped] { dropped(false); });
    // The rate is kept: a playing player goes straight on with the new item from zero.
    restart(MediaTime::zero(), playing, false);
}

std::shared_ptr<PlayerItem> Player::currentItem() const {
    std::lock_guard lock(mutex_);
    return item_;
}

void Player::play() {
    std::lock_guard control(control_);
    MediaTime start;
    bool skip;
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 1) return;
        rate_ = 1;
        // The rate is already 1 here, so an item set later starts playing by itself.
        if (!item_) return;
        start = time_;
        // The frame at the start is on screen already: playback goes on from the next one.
        skip = seekID_ == 0 && newest_ && newest_->time == start && newestRunConfig_ == configGeneration_;
    }
    postPeriodic(start);
    restart(start, true, skip);
}

void Player::pause() {
    std::lock_guard control(control_);
    // Read before the restart, because the position comes from the running clock and that run is
    // about to end.
    const MediaTime now = currentTime();
    bool skip;
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 0) return;
        rate_ = 0;
        // currentTime answers from here once the playing run is gone.
        time_ = now;
        // The frame on screen stays only when it is the frame at the paused time: a frame that
        // came late, or one before a cut whose frame had not come yet, gives way to that one.
        skip = seekID_ == 0 && newest_ && newestRunConfig_ == configGeneration_ && newest_->time <= now &&
               (!newestEnd_.isValid() || now < newestEnd_);
        if (!item_) return;
    }
    postPeriodic(now);
    restart(now, false, skip);
}

double Player::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

bool Player::setRate(double rate) {
    if (!supportsRate(rate)) return false;
    if (rate == 0) pause();
    else play();
    return true;
}

MediaTime Player::currentTime() const {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(mutex_);
        // A run that only shows a still frame, or has ended, has no moving clock to ask.
        if (!run_ || !run_->playing || run_->ended) return time_;
        run = run_;
    }
    // A run started at 2 s whose clock has played one second of sound gives 3 s, held within zero
    // and the duration. The lock is already released; the local pointer keeps the run alive.
    const MediaTime t = run->start + MediaTime::fromSamples(clockSamples(*run));
    return min(max(t, MediaTime::zero()), run->duration);
}

void Player::seek(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter,
                  SeekCompletion completion) {
    std::lock_guard control(control_);
    if (!time.isNumeric()) {
        if (completion) postToMainQueue([completion] { completion(false); });
        return;
    }
    std::shared_ptr<PlayerItem> item = currentItem();
    if (!item) {
        if (completion) postToMainQueue([completion] { completion(false); });
        return;
    }
    // In a 10 s item, a seek to 12 s goes to 10 s.
    MediaTime target = min(max(time, MediaTime::zero()), item->duration());
    const std::optional<VideoComposition> video = item->videoComposition();
    const bool tolerant = toleranceBefore > MediaTime::zero() || toleranceAfter > MediaTime::zero();
    if (tolerant && video && video->frameDuration.isNumeric() && video->frameDuration > MediaTime::zero()) {
        // The frame boundary nearest the time, when the tolerances allow one.
        const MediaTime before = frameTimeAtOrBefore(target, video->frameDuration);
        const MediaTime after = before + video->frameDuration;
        const bool beforeOK = target - before <= toleranceBefore, afterOK = after - target <= toleranceAfter && after <= item->duration();
        // With 0.04 s frames and a target of 0.05 s, the boundaries are 0.04 and 0.08; if both are
        // allowed the nearer, 0.04, wins. With no tolerance before and 0.04 after, it is 0.08. A
        // tie goes to the earlier one, and if neither is allowed the target stays exact.
        if (beforeOK && (!afterOK || target - before <= after - target)) target = before;
        else if (afterOK) target = after;
    }
    SeekCompletion dropped;
    bool playing;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(seekCompletion_, std::move(completion));
        // Seeks and runs draw from one counter that starts at 1, so an id is never the 0 that
        // means no seek.
        seekID_ = nextRunID_++;
        time_ = target;
        playing = rate_ == 1;
    }
    // An unfinished earlier seek is told false, since this one takes its place.
    if (dropped) postToMainQueue([dropped] { dropped(false); });
    restart(target, playing, false);
}

void Player::cancelPendingSeeks() {
    SeekCompletion dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(seekCompletion_, nullptr);
        // With the id cleared, a finishSeek arriving later no longer matches and does nothing.
        seekID_ = 0;
    }
    if (dropped) postToMainQueue([dropped] { dropped(false); });
}

TimeObserverToken Player::addPeriodicTimeObserver(const MediaTime& interval, std::function<void(MediaTime)> block) {
    // A zero, negative or non-numeric interval is refused with an exception.
    if (!interval.isNumeric() || interval <= MediaTime::zero())
        throw MediaError(MediaErrorKind::invalidArgument, "observer interval");
    auto observer = std::make_shared<Observer>();
    observer->times.interval = interval;
    observer->periodic = std::move(block);
    return addObserver(std::move(observer));
}

TimeObserverToken Player::addBoundaryTimeObserver(std::vector<MediaTime> times, std::function<void()> block) {
    auto observer = std::make_shared<Observer>();
    // Callers may pass the times in any order; they are stored ascending.
    std::sort(times.begin(), times.end());
    observer->times.boundaries = std::move(times);
    observer->boundary = std::move(block);
    return addObserver(std::move(observer));
}

TimeObserverToken Player::addObserver(std::shared_ptr<Observer> observer) {
    std::lock_guard lock(mutex_);
    observers_[nextToken_] = std::move(observer);
    return nextToken_++;
}

std::vector<std::shared_ptr<Player::Observer>> Player::currentObservers() const {
    std::vector<std::shared_ptr<Observer>> observers;
    std::lock_guard lock(mutex_);
    for (const auto& [token, observer] : observers_) observers.push_back(observer);
    return observers;
}

void Player::removeTimeObserver(TimeObserverToken token) {
    std::lock_guard lock(mutex_);
    auto it = observers_.find(token);
    if (it == observers_.end()) return;
    // Calls already on the main queue hold their own reference to the observer. postPeriodic's
    // check this flag before running, so erasing the entry alone would not stop them.
    it->second->removed = true;
    observers_.erase(it);
}

void Player::setPlayedToEndHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    playedToEnd_ = std::move(handler);
}

void Player::setFailedToPlayToEndHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(mutex_);
    failedToPlayToEnd_ = std::move(handler);
}

void Player::setFrameSink(std::shared_ptr<FrameSink> sink) {
    std::lock_guard lock(mutex_);
    options_.sink = std::move(sink);
}

std::optional<PresentedFrame> Player::newestPresentedFrame() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

void Player::setAudioTap(std::function<void(const float*, std::int64_t, MediaTime)> tap) {
    std::lock_guard lock(tapMutex_);
    audioTap_ = tap ? std::make_shared<const std::function<void(const float*, std::int64_t, MediaTime)>>(std::move(tap)) : nullptr;
}

// Carries on from the current position under the new setup. A pending seek keeps its id, so the
// new run takes it over.
void Player::itemChanged() {
    std::lock_guard control(control_);
    const MediaTime now = currentTime();
    bool playing;
    {
        std::lock_guard lock(mutex_);
        time_ = now;
        playing = rate_ == 1;
        ++configGeneration_;
    }
    restart(now, playing, false);
}

void Player::postPeriodic(const MediaTime& time) {
    std::vector<std::shared_ptr<Observer>> periodic;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_)
            if (observer->times.interval) periodic.push_back(observer);
    }
    for (const auto& observer : periodic)
        postToMainQueue([observer, time] {
            // Checked on delivery, not on posting, because the observer may be removed in between.
            if (!observer->removed) observer->periodic(time);
        });
}

void Player::finishSeek(std::uint64_t seekID, bool finished) {
    if (seekID == 0) return;
    SeekCompletion completion;
    MediaTime time;
    {
        std::lock_guard lock(mutex_);
        // A run may report a seek that was since replaced or cancelled; only the pending one may
        // take the completion.
        if (seekID_ != seekID) return;
        completion = std::exchange(seekCompletion_, nullptr);
        seekID_ = 0;
        time = time_;
    }
    if (finished) postPeriodic(time);
    if (completion) postToMainQueue([completion, finished] { completion(finished); });
}

// Callers hold control_ and have already stored the state the new run copies. Without an item, the
// old run is stopped and none follows.
void Player::restart(const MediaTime& start, bool playing, bool skipFirst) {
    stopRun();
    auto run = std::make_shared<Run>();
    {
        std::lock_guard lock(mutex_);
        if (!item_) return;
        run->id = nextRunID_++;
        run->configGeneration = configGeneration_;
        run->item = item_;
        // The run remembers which seek it serves, so its report can be matched in finishSeek.
        run->seekID = seekID_;
    }
    run->composition = run->item->composition();
    run->duration = run->composition->duration();
    run->start = start;
    run->playing = playing;
    run->skipFirst = skipFirst;
    {
        // Published only once complete: other threads read these fields without the run's lock.
        std::lock_guard lock(mutex_);
        run_ = run;
    }
    // The thread shares ownership of the run, so the run lives until its loop returns.
    run->threads.emplace_back([this, run] { renderLoop(run, run->stop.get_token()); });
}

void Player::stopRun() {
    std::shared_ptr<Run> old;
    {
        std::lock_guard lock(mutex_);
        // Taking the run out first makes currentTime fall back to time_ while the threads wind
        // down.
        old = std::exchange(run_, nullptr);
    }
    if (!old) return;
    // The stop request and the output's stop come before the joins, so that the threads are told
    // to finish before anyone waits for them. mutex_ is not held here, so they can still take it
    // on their way out.
    old->stop.request_stop();
    options_.output->stop();
    for (std::thread& t : old->threads) t.join();
    old->threads.clear();
    // Requests the run started and nobody waits for any more end now.
    if (old->compositor) old->compositor->cancelAllPendingVideoCompositionRequests();
    // A play's frames and their working memory are free once its run is gone; the heaps give
    // them back rather than keep them until the next play.
    const bool played = old->playing;
    // Drops this reference before the heaps are asked to give memory back, so the run's frames can
    // be part of it.
    old.reset();
    if (played) returnFreedHeapMemorySoon();
}

}  // namespace kavri::av
