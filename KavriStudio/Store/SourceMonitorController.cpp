/*
 * Plays one project asset on a private player and turns positions in it into an In/Out range for
 * the timeline. open() starts a probe of the file, and applyLoad() then installs the player item,
 * the range and the time observer. generation_ stands for the opened item, seekGeneration_ for the
 * newest seek and markGeneration_ for the newest mark or frame step; a late callback holding an
 * older value does nothing. At rate 1 the player's clock drives the cursor; at other rates a timer
 * drives it through exact seeks, and the time observer stays silent.
 */
#include "Store/SourceMonitorController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Media/MediaAssetProbe.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kAudioMarkUnit = 1.0 / 48000;  // one sample period at 48 kHz
constexpr double kAudioStep = 0.01;
// Seconds of slack: it lets remembered and probed durations match, accepts a frame end just past
// the duration, and moves a backward step from a frame's start into the frame before.
constexpr double kDurationTolerance = 0.000001;

// The inner max keeps the upper bound from falling below 0, because std::clamp is undefined when
// the low bound exceeds the high one.
double clampTo(double value, double duration) { return std::clamp(value, 0.0, std::max(duration, 0.0)); }

// The player's time for a source position, rounded up to the nanosecond: a frame that starts at
// k/30 s has no nanosecond of its own, and the one below it still shows the frame before.
av::MediaTime playerTime(double seconds) {
    constexpr std::int32_t kNanoseconds = 1000000000;
    // 1/30 s is 33333333.3 ns and becomes 33333334, the first nanosecond inside the second frame.
    return av::MediaTime(static_cast<std::int64_t>(std::ceil(static_cast<long double>(seconds) * kNanoseconds)), kNanoseconds);
}

// Where the file's own clock starts, which source times count from: the start of the item's
// first video piece in the file less its place in the item.
std::optional<double> fileStartOf(const av::PlayerItem& item) {
    // A first piece that starts at 0.5 s in the file and sits at 0.2 s in the item gives 0.3.
    // Empty segments carry no source position and are skipped; without a video piece there is no
    // result.
    for (const av::CompositionTrack* track : item.composition()->tracks(av::MediaType::video))
        for (const av::CompositionSegment& segment : track->segments())
            if (!segment.isEmpty()) return (segment.sourceRange.start - segment.target.start).seconds();
    return std::nullopt;
}

}  // namespace

std::string formatMonitorTimecode(double seconds) {
    if (!std::isfinite(seconds)) return "00:00.000";
    // Rounding to whole milliseconds comes before the split, so 59.9996 s carries over to
    // 01:00.000 instead of showing a four-digit fraction.
    const double ms = std::round(std::max(seconds, 0.0) * 1000);
    // The limit is 2^63, the first double too large for long long, where the cast below would be
    // undefined. The finite check catches a huge input that overflowed when multiplied by 1000.
    if (!std::isfinite(ms) || ms >= 9.2233720368547758e18) return "--:--.---";
    const auto total = static_cast<long long>(ms);
    const long long minutes = total / 60000;
    char text[64];
    // For 61500 ms: minutes is 1, the seconds are 61 - 60 = 1 and the rest is 500, giving
    // 01:01.500.
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", minutes, total / 1000 - minutes * 60, total % 1000);
    return text;
}

SourceMonitorController::SourceMonitorController(StudioStore& store, Options options)
    : store_(store), options_(std::move(options)) {
    av::PlayerOptions playerOptions;
    playerOptions.output = options_.soundOutput;
    player_ = std::make_unique<av::Player>(playerOptions);
    // Any project change that removes the asset, or alters its path, the workspace or the project,
    // closes the monitor and drops all marks. Other edits leave it open.
    connections_.push_back(store_.project.subscribe([this](const StudioProject& project) {
        if (!context_) return;
        const MediaAsset* shown = project.asset(context_->assetID);
        const bool same = project.id == context_->projectID && project.workspace == context_->workspace && shown &&
                          shown->path == context_->path;
        if (!same) close(true, false);
    }));
    connections_.push_back(store_.showingHome.subscribe([this](bool home) {
        if (home) close(true, false);
    }));
}

SourceMonitorController::~SourceMonitorController() {
    // The subscriptions, the shuttle timer and the time observer all hold a raw `this`, so they
    // are let go here while the members they use still exist. The subscriptions go first, so a
    // store change cannot call close() halfway through.
    connections_.clear();
    shuttle_.reset();
    loadTask_.reset();
    markTask_.reset();
    if (observer_) player_->removeTimeObserver(*observer_);
    player_->replaceCurrentItem(nullptr);
}

bool SourceMonitorController::hasCurrentContext() const {
    return context_ && store_.isCurrentSourceContext(*context_);
}

bool SourceMonitorController::isReady() const {
    // `marking` counts as not ready, so a second mark, step or shuttle press is refused while a
    // frame is being looked up. seek() and clearRange() ask only for a current context and can
    // therefore cancel that lookup.
    return !*loading && !*marking && asset->has_value() && player_->currentItem() && hasCurrentContext();
}

// Opening and closing.

void SourceMonitorController::open(const MediaAsset& opened) {
    const StudioProject& project = *store_.project;
    const MediaAsset* known = project.asset(opened.id);
    // The caller's copy must equal the project's own record; an outdated copy is refused like an
    // unknown asset.
    if (!usesTimeline(project.workspace) || !known || !(*known == opened) ||
        (opened.kind != MediaKind::video && opened.kind != MediaKind::audio))
        return;
    // Must run before `asset` and `selection` are replaced below, since it files the old range
    // under the old asset.
    rememberMarks();
    resetPlayback();
    const SourceContext context{store_.session, project.id, project.workspace, opened.id, opened.path};
    context_ = context;
    asset = opened;
    cursor = 0.0;
    // A provisional full range from the project's duration; applyLoad() replaces it once the
    // probed duration is known.
    selection = SourceSelection{{0, opened.duration}, opened.duration};
    error = std::nullopt;
    loading = true;
    store_.services().timeline->pause(store_);
    windowShown = true;

    // Read after resetPlayback() has raised the counter, otherwise this load would count as
    // outdated from the start.
    const std::int64_t generation = generation_;
    auto probe = [load = store_.mediaAssetLoader(), path = opened.path](const dispatch::CancellationToken&) {
        return load(path);
    };
    // The weak handle to life_ fails to lock once the monitor is destroyed, so a late result never
    // reaches a dead object.
    auto done = [life = std::weak_ptr<SourceMonitorController*>(life_), opened, context,
                 generation](dispatch::Outcome<MediaAsset> outcome) {
        if (auto self = life.lock()) (*self)->applyLoad(opened, context, generation, std::move(outcome));
    };
    loadTask_.emplace(dispatch::Task<MediaAsset>::run(probe, done));
}

void SourceMonitorController::applyLoad(const MediaAsset& opened, const SourceContext& context,
                                        std::int64_t generation, dispatch::Outcome<MediaAsset> outcome) {
    if (generation != generation_ || context_ != context || !hasCurrentContext()) return;
    loadTask_.reset();
    // An outcome with neither value nor error just ends loading without a message. The asset stays
    // published, but with no player item isReady() remains false.
    if (!outcome.hasValue()) {
        loading = false;
        if (outcome.hasError()) error = userFacingMessage(outcome.error(), "source monitor");
        return;
    }
    const MediaAsset merged = refreshedAsset(opened, outcome.value());
    std::shared_ptr<av::PlayerItem> item;
    try {
        item = av::PlayerItem::fromFile(opened.path);
    } catch (...) {
        loading = false;
        error = userFacingMessage(std::current_exception(), "source monitor");
        return;
    }
    asset = merged;
    fileStart_ = fileStartOf(*item);
    const auto remembered = marks_.find(opened.id);
    // A remembered range is reused only for the same path and the same duration to within a
    // microsecond. Marks made on a 10 s file are not applied once the probe reports 10.5 s; the
    // range then covers the whole file.
    if (remembered != marks_.end() && remembered->second.path == opened.path &&
        std::abs(remembered->second.selection.duration - merged.duration) < kDurationTolerance)
        selection = remembered->second.selection;
    else
        selection = SourceSelection{{0, merged.duration}, merged.duration};
    player_->replaceCurrentItem(std::move(item));
    installTimeObserver();
    loading = false;
    // Puts the cursor on the In point, which is 0 when nothing was remembered. The item has to be
    // installed by now for the seek to reach it.
    seek(selection->has_value() ? (*selection)->range.start : 0);
}

void SourceMonitorController::close(bool clearMarks, bool focusEditorAfter) {
    // Needs `asset` and `selection`, so it comes before they are emptied. With clearMarks the
    // entry it saves is dropped again together with the others.
    rememberMarks();
    resetPlayback();
    context_.reset();
    asset = std::nullopt;
    selection = std::nullopt;
    if (clearMarks) marks_.clear();
    if (*windowShown) windowShown = false;
    if (focusEditorAfter && focusEditor) focusEditor();
}

void SourceMonitorController::rememberMarks() {
    if (asset->has_value() && selection->has_value()) marks_[(*asset)->id] = {(*asset)->path, **selection};
}

void SourceMonitorController::resetPlayback() {
    // All three counters rise before anything is cancelled, so a callback that runs during the
    // teardown already finds itself outdated.
    ++generation_;
    ++seekGeneration_;
    ++markGeneration_;
    seeking_ = false;
    loadTask_.reset();
    markTask_.reset();
    stopShuttle();
    if (observer_) player_->removeTimeObserver(*observer_);
    observer_.reset();
    player_->replaceCurrentItem(nullptr);
    fileStart_.reset();
    loading = false;
    marking = false;
}

// Transport.

void SourceMonitorController::installTimeObserver() {
    const std::int64_t generation = generation_;
    observer_ = player_->addPeriodicTimeObserver(av::MediaTime::fromSeconds(1.0 / 30, 600), [this, generation](av::MediaTime time) {
        // During a seek or a shuttle the cursor already holds the target, and a player time from
        // before it would pull the cursor back.
        if (generation != generation_ || !hasCurrentContext() || seeking_ || shuttle_) return;
        const double seconds = time.seconds();
        if (!std::isfinite(seconds)) return;
        cursor = clampTo(seconds, asset->has_value() ? (*asset)->duration : 0);
        // Also picks up a rate that the player changed without a call from here.
        rate = player_->rate();
    });
}

void SourceMonitorController::stopShuttle() {
    if (shuttle_) {
        // The shuttle goes before its seeks are cancelled: a completion fired by the cancel then
        // finds no shuttle and returns instead of entering stopShuttle() again. A seek made by
        // seek() with no shuttle running is not cancelled here.
        shuttle_.reset();
        player_->cancelPendingSeeks();
    }
    player_->pause();
    if (*rate != 0) rate = 0.0;
}

double SourceMonitorController::nextShuttleRate(double current, int direction) {
    // Doubles up to 8 and never gives less than 1: 1 becomes 2, 4 becomes 8, and 8 stays 8. A
    // press against the current direction skips this and starts at 1 or -1, so forward from -4
    // gives 1.
    const auto step = [](double x) { return 2 * x >= 1 ? std::min(2 * x, 8.0) : 1.0; };
    if (direction < 0) return current < 0 ? -step(std::abs(current)) : -1;
    return current > 0 ? step(std::abs(current)) : 1;
}

void SourceMonitorController::shuttle(int direction) {
    if (!isReady()) return;
    // Taken before stopShuttle(), which sets the rate to 0 and would make every press start again
    // at 1.
    const double next = nextShuttleRate(*rate, direction);
    stopShuttle();
    store_.services().timeline->pause(store_);
    const double duration = (*asset)->duration;
    // Forward from the end starts over. seek() resets the rate too, so the new rate is published
    // only after it.
    if (next > 0 && *cursor >= duration) seek(0);
    rate = next;
    if (next == 1) {
        player_->play();
        return;
    }
    // The player plays only at rate 1: other rates step through exact seeks.
    auto shuttle = std::make_unique<Shuttle>();
    // Position and time of the start are a fixed origin for the ticks, so late or skipped ticks do
    // not slow the shuttle down.
    shuttle->startPosition = *cursor;
    shuttle->startTime = dispatch::MainQueue::shared()->now();
    shuttle->rate = next;
    shuttle->timer = dispatch::MainQueue::shared()->startRepeatingTimer(kShuttleInterval, [this] { shuttleTick(); });
    shuttle_ = std::move(shuttle);
}

void SourceMonitorController::shuttleTick() {
    // While the last seek is still running the tick is dropped, so slow seeks show fewer pictures
    // and do not pile up.
    if (!shuttle_ || shuttle_->seekInFlight) return;
    if (!hasCurrentContext() || !asset->has_value()) {
        shuttle_.reset();
        return;
    }
    const double duration = (*asset)->duration;
    const double elapsed = dispatch::MainQueue::shared()->now() - shuttle_->startTime;
    // Started at 10 s with rate -4, the shuttle is at 8 s after half a second.
    const double t = clampTo(shuttle_->startPosition + elapsed * shuttle_->rate, duration);
    cursor = t;
    // Set before the call, so a completion that runs inside seek() is not overwritten.
    shuttle_->seekInFlight = true;
    const std::int64_t generation = generation_;
    Shuttle* running = shuttle_.get();
    player_->seek(av::MediaTime::fromSeconds(t, 1000000), av::MediaTime::zero(), av::MediaTime::zero(),
                  [this, generation, running, t, duration](bool) {
                      // Comparing the pointer comes before using it: after a stop, `running` may
                      // point to a freed shuttle.
                      if (generation != generation_ || shuttle_.get() != running) return;
                      running->seekInFlight = false;
                      // The stop waits for the seek to finish, so the picture at the start or end
                      // is reached before pending seeks are cancelled.
                      if (t <= 0 || t >= duration) stopShuttle();
                  });
}

void SourceMonitorController::seek(double seconds) {
    if (!hasCurrentContext() || !std::isfinite(seconds)) return;
    stopShuttle();
    // A new position makes a pending mark or step pointless, so its result is outdated and
    // `marking` is released.
    ++markGeneration_;
    markTask_.reset();
    marking = false;
    cursor = clampTo(seconds, asset->has_value() ? (*asset)->duration : 0);
    // Just the newest seek may clear seeking_; during a quick series of seeks the time observer
    // stays silent until the last one is done.
    const std::int64_t seekGeneration = ++seekGeneration_;
    seeking_ = true;
    player_->seek(playerTime(*cursor), av::MediaTime::zero(), av::MediaTime::zero(),
                  [life = std::weak_ptr<SourceMonitorController*>(life_), seekGeneration](bool) {
                      auto self = life.lock();
                      if (!self) return;
                      SourceMonitorController& c = **self;
                      if (seekGeneration == c.seekGeneration_ && c.hasCurrentContext()) c.seeking_ = false;
                  });
}

dispatch::Task<SourceFrameBounds> SourceMonitorController::resolve(
    double time, std::function<void(dispatch::Outcome<SourceFrameBounds>)> done) {
    // Callers make sure `asset` has a value before they get here.
    const MediaAsset& shown = **asset;
    if (options_.resolveFrame) return options_.resolveFrame(shown.path, shown.duration, time, std::move(done));
    return resolveSourceFrame(shown.path, shown.duration, time, fileStart_, std::move(done));
}

bool SourceMonitorController::stillCurrent(std::int64_t generation, std::int64_t markGeneration) const {
    return generation == generation_ && markGeneration == markGeneration_ && hasCurrentContext();
}

void SourceMonitorController::failMark(const dispatch::Outcome<SourceFrameBounds>& outcome) {
    // Has to be released on failure as well, or isReady() would stay false. An outcome without an
    // error leaves no message.
    marking = false;
    if (outcome.hasError()) error = userFacingMessage(outcome.error(), "source monitor");
}

void SourceMonitorController::stepFrames(int count) {
    if (!isReady()) return;
    stopShuttle();
    marking = true;
    // The count is worked off in finishStep(), which seeks once at the end, not after each frame.
    finishStep(*cursor, count, generation_, ++markGeneration_);
}

// One frame step at a time; `remaining` carries the sign of the direction.
void SourceMonitorController::finishStep(double position, int remaining, std::int64_t generation,
                                         std::int64_t markGeneration) {
    if (!stillCurrent(generation, markGeneration)) return;
    const double duration = (*asset)->duration;
    if (remaining == 0) {
        // seek() raises markGeneration_, which ends this chain of steps.
        marking = false;
        seek(position);
        return;
    }
    const int direction = remaining > 0 ? 1 : -1;
    // Moves toward zero from either side: -5 leaves -4, then -3, until 0 ends the chain.
    const int rest = remaining - direction;
    if ((*asset)->kind == MediaKind::audio) {
        // Audio has no frames, so a step is a fixed hundredth of a second and needs no lookup:
        // five steps from 1.00 s end at 1.05 s.
        finishStep(clampTo(position + direction * kAudioStep, duration), rest, generation, markGeneration);
        return;
    }
    auto life = std::weak_ptr<SourceMonitorController*>(life_);
    markTask_.emplace(resolve(position, [life, direction, rest, generation, markGeneration,
                                         duration](dispatch::Outcome<SourceFrameBounds> outcome) {
        auto self = life.lock();
        if (!self) return;
        SourceMonitorController& c = **self;
        if (!c.stillCurrent(generation, markGeneration)) return;
        if (!outcome.hasValue()) return c.failMark(outcome);
        const SourceFrameBounds frame = outcome.value();
        // A frame's end is the start of the next one; on the last frame the step stops at the
        // duration.
        if (direction > 0) return c.finishStep(std::min(frame.end, duration), rest, generation, markGeneration);
        // Backwards: the start of the frame before the one under the position.
        c.markTask_.emplace(c.resolve(std::max(frame.start - kDurationTolerance, 0.0),
                                      [life, rest, generation, markGeneration](dispatch::Outcome<SourceFrameBounds> before) {
                                          auto again = life.lock();
                                          if (!again) return;
                                          SourceMonitorController& d = **again;
                                          if (!d.stillCurrent(generation, markGeneration)) return;
                                          if (!before.hasValue()) return d.failMark(before);
                                          // A frame starting at 1.0 s was looked up again at
                                          // 0.999999 s, which gives the frame before it. On the
                                          // first frame that lookup is held at 0, so the step ends
                                          // on its own start.
                                          d.finishStep(before.value().start, rest, generation, markGeneration);
                                      }));
    }));
}

void SourceMonitorController::markFrame(bool in) {
    if (!isReady()) return;
    stopShuttle();
    marking = true;
    error = std::nullopt;
    const std::int64_t generation = generation_;
    const std::int64_t markGeneration = ++markGeneration_;
    // Reads `selection` without a check and holds a raw `this`; the video path calls it only after
    // the life and counter checks.
    const auto apply = [this, in](SourceFrameBounds frame) {
        SourceSelection chosen = **selection;
        const double d = chosen.duration;
        // A frame that is empty, reversed or outside the file leaves the range as it was.
        const bool fits = std::isfinite(frame.start) && std::isfinite(frame.end) && frame.start >= 0 &&
                          frame.start < frame.end && frame.end <= d + kDurationTolerance;
        if (fits && in) {
            chosen.range.start = frame.start;
            // In a 10 s file with range 2 to 5, an In at 7 would pass the Out point, so the range
            // becomes 7 to 10.
            if (chosen.range.start >= chosen.range.end) chosen.range.end = d;
        } else if (fits) {
            // Out takes the frame's end, so the marked frame belongs to the range. With range 6 to
            // 10, an Out ending at 4 gives 0 to 4.
            chosen.range.end = frame.end;
            if (chosen.range.end <= chosen.range.start) chosen.range.start = 0;
        }
        selection = chosen;
        marking = false;
        rememberMarks();
    };
    const MediaAsset& shown = **asset;
    if (shown.kind == MediaKind::audio) {
        // Leaves room for one sample period: with the cursor at the end of a 10 s file the mark
        // covers the last 1/48000 s, since an empty span would be refused.
        const double start = std::min(std::max(*cursor, 0.0), std::max(shown.duration - kAudioMarkUnit, 0.0));
        if (selection->has_value()) apply({start, std::min(start + kAudioMarkUnit, shown.duration)});
        else marking = false;
        return;
    }
    auto life = std::weak_ptr<SourceMonitorController*>(life_);
    markTask_.emplace(resolve(*cursor, [life, apply, generation, markGeneration](dispatch::Outcome<SourceFrameBounds> outcome) {
        auto self = life.lock();
        if (!self) return;
        SourceMonitorController& c = **self;
        if (!c.stillCurrent(generation, markGeneration)) return;
        if (!outcome.hasValue()) return c.failMark(outcome);
        if (c.selection->has_value()) apply(outcome.value());
        else c.marking = false;
    }));
}

void SourceMonitorController::clearRange() {
    if (!hasCurrentContext()) return;
    // Without this a mark still being looked up would narrow the range again after the clear.
    ++markGeneration_;
    markTask_.reset();
    marking = false;
    if (selection->has_value()) {
        SourceSelection whole = **selection;
        whole.range = {0, whole.duration};
        selection = whole;
    }
    rememberMarks();
}

std::optional<MediaTimelinePayload> SourceMonitorController::timelinePayload() const {
    if (!isReady() || !selection->has_value()) return std::nullopt;
    // The payload is built from the project's record, not from the probed copy in `asset`.
    const MediaAsset* known = store_.project->asset((*asset)->id);
    if (!known) return std::nullopt;
    return store_.timelinePayload(*known, (*selection)->range);
}

void SourceMonitorController::appendToTimeline() {
    const std::optional<MediaTimelinePayload> payload = timelinePayload();
    if (!payload) return;
    const StudioProject& project = *store_.project;
    // In the audio workspace a video file also goes to the audio lane.
    const TimelineMediaRole role = (*asset)->kind == MediaKind::audio || project.workspace == Workspace::audio
                                       ? TimelineMediaRole::audio
                                       : TimelineMediaRole::video;
    double start = 0;
    // Looks for the latest end, not for gaps: clips at 0 to 4 and 6 to 9 give a start of 9.
    for (const TimelineClip& clip : project.clips)
        if (clip.track == 0 && project.mediaRole(clip) == role) start = std::max(start, clip.start + clip.duration);
    // A refused drop leaves playback running.
    if (store_.dropMediaOnTimeline(*payload, {start, 0, role, std::nullopt})) stopShuttle();
}

void SourceMonitorController::perform(EditorShortcutAction action) {
    switch (action) {
        // Any rate other than 0 counts as playing, so this also stops a reverse or fast shuttle.
        case EditorShortcutAction::playPause: *rate == 0 ? shuttle(1) : stopShuttle(); break;
        case EditorShortcutAction::shuttleBack: shuttle(-1); break;
        case EditorShortcutAction::stop: stopShuttle(); break;
        case EditorShortcutAction::shuttleForward: shuttle(1); break;
        case EditorShortcutAction::frameBack: stepFrames(-1); break;
        case EditorShortcutAction::frameForward: stepFrames(1); break;
        case EditorShortcutAction::fiveFramesBack: stepFrames(-5); break;
        case EditorShortcutAction::fiveFramesForward: stepFrames(5); break;
        case EditorShortcutAction::sequenceStart: seek(0); break;
        case EditorShortcutAction::sequenceEnd: seek(asset->has_value() ? (*asset)->duration : 0); break;
        case EditorShortcutAction::sourceIn: markIn(); break;
        case EditorShortcutAction::sourceOut: markOut(); break;
        case EditorShortcutAction::clearSourceRange: clearRange(); break;
        default: break;
    }
}

}  // namespace kavri
