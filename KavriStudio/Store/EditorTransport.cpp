/*
 * Moves the playhead either by letting the player run or, for rates it cannot play, by a chain of
 * timed seeks that the store's shuttle rate drives. A shuttle press first pauses, then sets the
 * new rate, places the loop boundaries, corrects the starting point and picks one of the two
 * paths. While the player runs, its periodic times feed the playhead; during a seek or on the
 * fallback path the playhead leads and those times are ignored. A generation counter, raised by
 * each pause and accepted seek, makes late seek completions harmless. Callbacks handed to the
 * player or the main queue hold a weak token and do nothing once the transport is gone.
 */
#include "Store/EditorTransport.hpp"

#include <algorithm>
#include <cmath>

#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"
#include "Store/TimelinePreviewScheduler.hpp"

namespace kavri {

namespace {
constexpr double kObserverInterval = 0.1;
constexpr double kFallbackInterval = 0.1;
// A time this close before a loop's end already counts as past it.
constexpr double kLoopSlack = 0.000001;

// The window's timeline preview publishes the paused frame; other schedulers have none.
void presentPausedFrame(StudioStore& store) {
    if (auto* preview = dynamic_cast<TimelinePreviewScheduler*>(store.services().videoPreviewScheduler.get()))
        preview->presentPausedFrame();
}
}  // namespace

EditorTransport::EditorTransport(StudioStore& store, std::shared_ptr<TransportPlayer> player)
    : store_(store), player_(std::move(player)) {
    if (player_) {
        // The callbacks capture a raw `this`, so each one locks this token first; it expires when
        // the destructor resets `alive_`.
        std::weak_ptr<bool> alive = alive_;
        observer_ = player_->addPeriodicTimeObserver(kObserverInterval, [this, alive](double seconds) {
            if (alive.lock()) handlePeriodicTime(seconds);
        });
        // An item that plays out inside a loop goes on from the loop's other end.
        player_->setPlayedToEndHandler([this, alive] {
            if (!alive.lock()) return;
            const double rate = *store_.shuttleRate;
            std::optional<EffectWorkRange> range = store_.effectLoopRange();
            if (range && rate != 0 && !seeking_) wrapLoop(rate > 0, *range);
        });
    }
}

// The token goes first, so a callback that still arrives during the teardown returns before
// touching a member. The observers are then taken off the player, which is shared and may outlive
// this object.
EditorTransport::~EditorTransport() {
    alive_.reset();
    fallback_.cancel();
    if (player_) {
        removeEffectBoundaries();
        player_->setPlayedToEndHandler({});
        player_->removeTimeObserver(observer_);
    }
}

double EditorTransport::timelineEnd() const { return store_.project->timelineDuration(); }

double EditorTransport::currentTime() const {
    // The player's clock counts only with an item loaded and no seek under way; with a layout
    // pending it must also be moving. Otherwise the playhead answers, which during a seek is
    // already the target time.
    if (player_ && !seeking_ && (!store_.isVideoLayoutPending || player_->rate() != 0) && player_->currentItem() != 0) {
        double t = player_->currentTime();
        if (std::isfinite(t)) return t;
    }
    return *store_.playheadTime;
}

void EditorTransport::pause() {
    // Outdates the completion of a seek still in flight, so it can neither restart playback nor
    // present its frame after the pause.
    ++seekGeneration_;
    seeking_ = false;
    fallback_.cancel();
    fallbackRunning_ = false;
    store_.shuttleRate = 0.0;
    if (player_) player_->pause();
}

void EditorTransport::seek(double seconds, bool pausing, double resumeRate, bool skipLoopCheck,
                           const std::optional<EffectWorkRange>& loopRange) {
    if (!std::isfinite(seconds)) return;
    // Pausing zeroes the shuttle rate and cancels the fallback timer, so the loop and fallback
    // paths pass false here to keep moving.
    if (pausing) pause();
    double t = std::clamp(seconds, 0.0, std::max(0.0, timelineEnd()));
    store_.playheadTime = t;
    const std::uint64_t generation = ++seekGeneration_;
    if (!player_ || player_->currentItem() == 0 || store_.isVideoLayoutPending) {
        // A pending layout presents the playhead itself once it is installed.
        seeking_ = false;
        return;
    }
    seeking_ = true;
    // A plain seek names no range, so it stops the player when the store has a loop and leaves it
    // running when there is none.
    if (!skipLoopCheck && loopRange != store_.effectLoopRange()) player_->pause();
    const std::uint64_t item = player_->currentItem();
    std::weak_ptr<bool> alive = alive_;
    player_->seek(t, [this, alive, generation, item, resumeRate, loopRange](bool finished) {
        if (!alive.lock()) return;
        // A newer seek, a pause or a replaced item owns the state now, so `seeking_` must stay as
        // they left it.
        if (seekGeneration_ != generation || player_->currentItem() != item) return;
        seeking_ = false;
        // A loop plays on only while its rate and range are still the ones asked for.
        if (resumeRate != 0 && *store_.shuttleRate == resumeRate && loopRange == store_.effectLoopRange()) {
            player_->play(resumeRate);
            return;
        }
        // The sought frame is on screen: while paused it becomes the paused frame.
        if (finished && player_->rate() == 0) presentPausedFrame(store_);
    });
}

// Token 0 means no observer. Tokens are set only when there is a player, so the calls below never
// reach a null one.
void EditorTransport::removeEffectBoundaries() {
    if (effectBoundary_) player_->removeTimeObserver(effectBoundary_);
    if (effectStartBoundary_) player_->removeTimeObserver(effectStartBoundary_);
    effectBoundary_ = 0;
    effectStartBoundary_ = 0;
    boundaryRange_.reset();
}

void EditorTransport::refreshEffectBoundaries() {
    if (!player_) {
        boundaryRange_ = store_.effectLoopRange();
        return;
    }
    // The old pair must go before the tokens are overwritten, or those observers could no longer
    // be removed.
    removeEffectBoundaries();
    std::optional<EffectWorkRange> range = store_.effectLoopRange();
    if (!range) return;
    boundaryRange_ = range;
    std::weak_ptr<bool> alive = alive_;
    // Each observer acts only for the range it was placed for, and never during a seek.
    auto placedFor = [this, range] { return !seeking_ && store_.effectLoopRange() == range; };
    effectBoundary_ = player_->addBoundaryTimeObserver({range->end}, [this, alive, range, placedFor] {
        if (alive.lock() && *store_.shuttleRate > 0 && placedFor()) wrapLoop(true, *range);
    });
    effectStartBoundary_ = player_->addBoundaryTimeObserver({range->start}, [this, alive, range, placedFor] {
        if (alive.lock() && *store_.shuttleRate < 0 && placedFor()) wrapLoop(false, *range);
    });
}

void EditorTransport::wrapLoop(bool forward, const EffectWorkRange& range) {
    // Backwards the target is the last frame's start, because the end itself already counts as
    // outside the loop. The current shuttle rate travels along as the resume rate, and the loop
    // check is skipped so the player is not paused first.
    seek(forward ? range.start : range.lastFrameStart(), false, *store_.shuttleRate, true, range);
}

void EditorTransport::togglePlayback() {
    if (*store_.shuttleRate != 0 || (player_ && player_->rate() != 0))
        pause();
    else
        shuttle(+1);
}

void EditorTransport::shuttle(int direction) {
    if (*store_.sourceMonitor) (*store_.sourceMonitor)->stopShuttle();  // one transport moves at a time
    const StudioProject& project = *store_.project;
    if (!usesTimeline(project.workspace) || project.clips.empty()) return;
    // Read before `pause()`, which sets the shuttle rate to 0.
    const double previous = *store_.shuttleRate;
    pause();
    const double sign = direction < 0 ? -1.0 : 1.0;
    // The same direction doubles: 1, 2, 4, 8, then stays at 8. A change of direction or a start
    // from rest gives plain 1 or -1, so pressing backwards at 4 yields -1, not -4.
    const double rate = sign * previous > 0 ? sign * std::clamp(2 * std::abs(previous), 1.0, 8.0) : sign;
    store_.shuttleRate = rate;
    presentPausedFrame(store_);  // playing: no paused frame
    refreshEffectBoundaries();
    // Looping starts inside the shot: at its start forwards, on its last frame backwards.
    if (std::optional<EffectWorkRange> loop = store_.effectLoopRange()) {
        const double now = currentTime();
        if (!(now >= loop->start - kLoopSlack && now < loop->end - kLoopSlack))
            seek(rate > 0 ? loop->start : loop->lastFrameStart(), false);
    }
    // Forward play from the very end starts over at 0. After the loop seek above, `currentTime()`
    // already reports the new position, as the playhead moves at once.
    if (rate > 0 && currentTime() >= timelineEnd()) seek(0, false);
    if (player_ && player_->currentItem() != 0 && player_->canPlay(rate)) {
        player_->play(rate);
        return;
    }
    store_.status = std::string(rate < 0 ? kReverseFallbackStatus : kFastFallbackStatus);
    fallbackRunning_ = true;
    runFallbackStep(rate, dispatch::MainQueue::shared()->now());
}

// Arms one timer step, which arms the next. `last` is the moment of the previous step, so a late
// timer moves further instead of slowing playback.
void EditorTransport::runFallbackStep(double rate, double last) {
    std::weak_ptr<bool> alive = alive_;
    fallback_ = dispatch::MainQueue::shared()->startTimer(kFallbackInterval, [this, alive, rate, last] {
        if (!alive.lock()) return;
        const StudioProject& project = *store_.project;
        if (!usesTimeline(project.workspace) || *store_.showingHome) {
            fallbackRunning_ = false;
            return;
        }
        const double now = dispatch::MainQueue::shared()->now();
        // At rate -2 with 0.1 s passed and the playhead at 5.0, the next position is 4.8.
        double t = rate * (now - last) + *store_.playheadTime;
        // The seeking path loops too: past an end of the loop it goes on from the other end.
        if (std::optional<EffectWorkRange> loop = store_.effectLoopRange()) {
            if (rate > 0 && t >= loop->end) t = loop->start;
            else if (rate < 0 && t < loop->start) t = loop->lastFrameStart();
            seek(t, false);
            runFallbackStep(rate, now);
            return;
        }
        seek(t, false);
        // Without a loop the timeline's ends stop the movement; `pause()` also resets the shuttle
        // rate and the running flag.
        if (t <= 0 || t >= timelineEnd()) {
            pause();
            return;
        }
        runFallbackStep(rate, now);
    });
}

void EditorTransport::stepFrames(std::int64_t frames) {
    const double rate = static_cast<double>(store_.project->frameRate);
    if (rate <= 0) return;
    // Rounding first keeps steps on the frame grid: at 30 frames a second, 1.01 s is nearest to
    // frame 30, and one step forward lands on 31/30 s.
    const double nearest = static_cast<double>(std::llround(currentTime() * rate));
    seek((nearest + static_cast<double>(frames)) / rate, true);
}

void EditorTransport::handlePeriodicTime(double seconds) {
    // Times reported here would pull the playhead back from a seek target or fight the fallback
    // steps.
    if (seeking_ || (store_.isVideoLayoutPending && player_->rate() == 0) || fallbackRunning_ || !std::isfinite(seconds))
        return;
    store_.playheadTime = std::clamp(seconds, 0.0, std::max(0.0, timelineEnd()));
    // A player stopped at the end of the loop's shot is about to be sent back into it.
    std::optional<EffectWorkRange> loop = store_.effectLoopRange();
    const bool wrapping = loop && player_->rate() == 0 && seconds >= loop->end - kLoopSlack;
    // Picks up a stop the player made by itself. While wrapping, the old rate is kept because the
    // played-to-end handler needs it nonzero to send playback back into the loop.
    if (*store_.shuttleRate != 0 && !wrapping) store_.shuttleRate = player_->rate();
    if (*store_.shuttleRate == 0 && player_->rate() == 0) presentPausedFrame(store_);  // stopped or paused
}

EditorTransport& StudioStore::editorTransport() {
    // Created on first use with the player set at that moment; replacing the service's player
    // later does not reach an existing transport.
    if (!transport_) transport_ = std::make_shared<EditorTransport>(*this, services_.transportPlayer);
    return *transport_;
}

void TransportTimelineServices::pause(StudioStore& store) { store.editorTransport().pause(); }
void TransportTimelineServices::seek(StudioStore& store, double time) { store.editorTransport().seek(time, false); }
double TransportTimelineServices::currentTime(const StudioStore& store) {
    // The first call may create the transport, which changes the store, so the store behind this
    // reference must not be a const object.
    return const_cast<StudioStore&>(store).editorTransport().currentTime();
}

}  // namespace kavri
