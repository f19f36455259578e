/*
 * Works out the clip list and playhead that one trim, ripple, roll, slip or slide gives for a drag
 * offset. The constructor keeps a base project, prepares new identifiers and checks the base;
 * apply() starts from that same base each time, not from the preceding result. It picks the step
 * for the operation, which limits the offset to neighbours and source material and derives the
 * changed clips. Linked clips then follow, the result is checked and the playhead is kept within
 * it. Ripple handles links itself, and only its copies of moved clips are carried from one step to
 * the next.
 */
#include "Timeline/TimelineEditSession.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "Model/ProjectValidation.hpp"
#include "Motion/MotionValue.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

// Edges closer than this count as touching, so rounding in start plus duration does not look like
// a gap or an overlap.
constexpr double kEpsilon = 0.000001;
// Takes the place of one frame as the shortest length when an edit is not bound to frames.
constexpr double kFreeMinimumLength = 1.0 / 60000;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double rateOf(const TimelineClip& clip) { return clip.playbackRate.value_or(1); }
double endOf(const TimelineClip& clip) { return clip.start + clip.duration; }

// Only these kinds have a position in their source that runs with time; a missing asset counts as
// not timed.
bool isTimed(const MediaAsset* asset) {
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
}

// The base list with the given clips put in place of the clips with their identifiers.
void replaceByID(CowList<TimelineClip>& clips, const std::unordered_map<Uuid, std::size_t>& indexByID,
                 const TimelineClip& clip) {
    // The index holds positions in the base list, which no longer fit once pieces were added or
    // dropped. The identifier at that position is therefore compared, and the scan below finds the
    // clip otherwise. A clip that is not in the list changes nothing.
    auto it = indexByID.find(clip.id);
    if (it != indexByID.end() && it->second < clips.size() && clips[it->second].id == clip.id) {
        clips.mutableAt(it->second) = clip;
        return;
    }
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id == clip.id) {
            clips.mutableAt(i) = clip;
            return;
        }
}

// The clip showing its source from `sourceIn` on, its timed effects and tracking following.
TimelineClip slippedTo(const TimelineClip& clip, double sourceIn) {
    // Start and duration stay as they are; the move is measured in source seconds. The audio
    // processing range is dropped only when the source position really changes.
    TimelineClip slipped = clip;
    slipped.sourceIn = sourceIn;
    const double moved = sourceIn - clip.sourceIn;
    slipped.effects = shiftZoomTransitionClocks(clip.effects, moved);
    if (clip.layerTracking) slipped.layerTracking = clip.layerTracking->shiftedInTime(moved);
    if (moved != 0) slipped.audioProcessingRange.reset();
    return slipped;
}

}  // namespace

// What one application knows beyond the session: the edited clip, its mode and the clips the
// operation itself changed (followers of their links are computed from these).
struct TimelineEditSession::Step {
    // Points into the session's own base project, so it stays valid while the step runs.
    const TimelineClip* clip = nullptr;
    double delta = 0;
    // Offsets are limited but not rounded to frames.
    bool freeMode = false;
    int fps = 30;
    // The shortest length a clip or piece may keep: one frame, or kFreeMinimumLength in free mode.
    double g = 0;
    std::vector<TimelineClip> changed;  // operation results, base order not required
    std::vector<std::size_t> shifted;   // positions of result clips that only moved in time

    // No rate tells quantizedDelta() to leave the offset off the frame grid.
    std::optional<int> frameRate() const { return freeMode ? std::nullopt : std::optional<int>(fps); }
};

// Copies of base clips that a step only moves in time, kept for the steps that follow. A drag
// moves the same clips at every step, so a copy that no result holds any more takes the new
// start in place instead of copying the whole record again; a copy still held by a result (or by
// the caller's own list) is copied on write as before, so no result handed out ever changes.
// Two rounds alternate, because the caller usually keeps the previous step's result while it
// asks for the next one.
struct TimelineEditSession::MovedCopies {
    // apply() is const yet changes these lists, so withPieces() holds this lock while it uses
    // them.
    std::mutex mutex;
    CowList<TimelineClip> copies[2];
    std::vector<std::int32_t> positions[2];  // by base position: the copy's position, or -1
    // Which of the two lists the next step uses; it flips at each step that takes copies.
    int round = 0;
};

TimelineEditSession::TimelineEditSession(StudioProject project, const Uuid& clipID, TimelineEditOperation operation,
                                         double playhead, TimelineEditTimingPolicy timingPolicy)
    : project_(std::move(project)),
      clipID_(clipID),
      operation_(operation),
      playhead_(std::isfinite(playhead) ? playhead : 0),
      timingPolicy_(timingPolicy),
      movedCopies_(std::make_shared<MovedCopies>()) {
    for (std::size_t i = 0; i < project_.clips.size(); ++i) {
        const TimelineClip& clip = project_.clips[i];
        // One new link identifier per link, not per clip, so the clips of a divided link can share
        // it. Drawing the identifiers here rather than in apply() makes repeated drag steps name
        // the same pieces alike.
        if (clip.linkID && !splitLinkIDs_.count(*clip.linkID)) splitLinkIDs_.emplace(*clip.linkID, Uuid::random());
        splitIDs_.emplace(clip.id, Uuid::random());
        boundaryIDs_.emplace(clip.id, std::pair{Uuid::random(), Uuid::random()});
        indexByID_.emplace(clip.id, i);
    }
    // The base never changes, so its verdict is found once rather than on every drag step.
    try {
        // A base that fails does not make the constructor throw: the exception is kept and apply()
        // throws it again each time. resultCheck_ is filled only on success, and apply() uses it
        // only after looking for that failure.
        validate(project_);
        resultCheck_.emplace(project_);
    } catch (...) {
        baseFailure_ = std::current_exception();
    }
}

// An audio clip may leave the frame grid only when it stands alone; one linked to others stays on
// it with them.
bool TimelineEditSession::usesIndependentAudioSeconds(const Uuid& clipID) const {
    if (timingPolicy_ != TimelineEditTimingPolicy::independentAudioSeconds) return false;
    auto it = indexByID_.find(clipID);
    if (it == indexByID_.end()) return false;
    const TimelineClip& clip = project_.clips[it->second];
    if (project_.mediaRole(clip) != TimelineMediaRole::audio) return false;
    auto group = linkedGroup(project_, clipID);
    return group.size() == 1;
}

// Limits an offset to [lower, upper], on whole frames if a rate is given. At 30 fps an offset of
// 0.05 rounds to frame 2, but an upper limit of 0.04 allows only frame 1, so 1/30 comes back. A
// range that holds no allowed value throws.
double TimelineEditSession::quantizedDelta(double x, double lower, double upper, std::optional<int> fps) {
    if (!fps) {
        if (lower > upper) throw StudioError(kEditNoSourceRangeMessage);
        return std::min(std::max(x, lower), upper);
    }
    const double f = *fps;
    // The small slack accepts a limit that rounding left just short of a frame: an upper limit of
    // 2.9999999 frames still allows 3.
    const double first = std::ceil(lower * f - 0.000001);
    const double last = std::floor(upper * f + 0.000001);
    if (first > last) throw StudioError(kEditNoSourceFramesMessage);
    return std::min(std::max(std::round(x * f), first), last) / f;
}

// Returns how far the clip can grow at its head and tail, in timeline seconds. With sourceIn 4,
// duration 3, rate 2 and a 12-second source, the head is 4 / 2 = 2 and the tail (12 - 4 - 6) / 2 =
// 1. Adjustment layers and stills can grow without limit.
std::pair<double, double> TimelineEditSession::sourceHandles(const TimelineClip& clip, double g) const {
    if (clip.isAdjustmentLayer.value_or(false)) return {kInfinity, kInfinity};
    const MediaAsset* asset = project_.asset(clip.assetID);
    if (!asset) throw StudioError(kEditSourceMissingMessage);
    if (!isTimed(asset)) return {kInfinity, kInfinity};
    const double r = rateOf(clip);
    const double length = asset->duration;
    // About half a frame of overrun is tolerated, since a clip length on the frame grid need not
    // match the source exactly; the tail is then held at 0. NaN values fail these tests too.
    if (!(length > 0) || !std::isfinite(length) || !(clip.sourceIn >= 0) ||
        !(clip.sourceIn + clip.duration * r <= length + 0.51 * g))
        throw StudioError(kEditSourceOverrunMessage);
    return {clip.sourceIn / r, std::max(length - clip.sourceIn - clip.duration * r, 0.0) / r};
}

// Finds the nearest clip on each side among those of the same track and media role. It also throws
// if the clip already overlaps one of them, which is the only reason rippleStep() calls it.
TimelineTrackNeighbors TimelineEditSession::trackNeighbors(const TimelineClip& clip) const {
    const TimelineMediaRole role = project_.mediaRole(clip);
    const double start = clip.start;
    const double end = endOf(clip);
    TimelineTrackNeighbors result;
    for (const TimelineClip& peer : project_.clips) {
        if (peer.track != clip.track || peer.id == clip.id || project_.mediaRole(peer) != role) continue;
        const double peerEnd = endOf(peer);
        if (peer.start < end - kEpsilon && peerEnd > start + kEpsilon) throw StudioError(kEditTrackOverlapMessage);
        // Among the clips that end before this one the latest end wins, and below among those
        // after it the earliest start.
        if (peerEnd <= start + kEpsilon && (!result.previous || peerEnd > endOf(*result.previous)))
            result.previous = peer;
        if (peer.start >= end - kEpsilon && (!result.next || peer.start < result.next->start)) result.next = peer;
    }
    return result;
}

// Cuts or extends a clip: a is the time taken off its head, b the new length, s the new start, and
// id a new identifier if given. A negative a grows the head, so a = -1 with b = duration + 1 shows
// one more second of source before the old beginning.
TimelineClip TimelineEditSession::derivedClip(const TimelineClip& c, const std::optional<Uuid>& id, double a, double b,
                                              double s) const {
    // An unchanged clip comes back as it was, so that comparing it with the base finds no edit.
    if (a == 0 && b == c.duration && s == c.start && !id) return c;
    TimelineClip d = c;
    if (id) d.id = *id;
    d.start = std::max(s, 0.0);
    d.duration = b;
    // a is timeline time, so at rate 2 a head cut of 1 second moves the source position by 2. A
    // still has no source position and has its animation origin advanced instead.
    if (isTimed(project_.asset(c.assetID)))
        d.sourceIn = std::max(c.sourceIn + a * rateOf(c), 0.0);
    else
        advanceAnimationOrigin(d, a);
    // A cut eats into the fade at that end: a 1.5-second fade-in keeps 0.5 after a 1-second head
    // cut. Extending leaves the fade as long as it was, and no fade exceeds the new length.
    d.fadeIn = std::min(std::max(a >= 0 ? c.fadeIn - a : c.fadeIn, 0.0), b);
    // What is taken off the tail; negative when the tail grows.
    const double cut = c.duration - a - b;
    d.fadeOut = std::min(std::max(cut >= 0 ? c.fadeOut - cut : c.fadeOut, 0.0), b);
    if (d.audioAutomation) {
        // Only the stretch from a to a + b is still played, so the gain points are cut to it.
        d.audioAutomation->manual = AudioGainPoint::segment(c.audioAutomation->manual, a, a + b);
        if (d.audioAutomation->ducking)
            d.audioAutomation->ducking->points = AudioGainPoint::segment(c.audioAutomation->ducking->points, a, a + b);
    }
    if (d.quickMotion) d.quickMotion = c.quickMotion->offsettingClock(a);
    carryAudioProcessingRange(d, c);
    if (!c.keyframes.empty()) {
        std::optional<std::pair<Uuid, Uuid>> boundary;
        // Uses the identifiers prepared in the constructor, so that keyframes at a cut do not get
        // new ones at each drag step.
        if (auto it = boundaryIDs_.find(c.id); it != boundaryIDs_.end()) boundary = it->second;
        d.keyframes = trimmedKeyframes(c.keyframes, boundary, a, a + b);
    }
    return d;
}

TimelineEditResult TimelineEditSession::apply(double offset) const {
    if (baseFailure_) std::rethrow_exception(baseFailure_);
    if (!std::isfinite(offset)) throw StudioError(kEditClipMissingMessage);
    auto found = indexByID_.find(clipID_);
    if (found == indexByID_.end()) throw StudioError(kEditClipMissingMessage);

    Step step;
    step.clip = &project_.clips[found->second];
    step.delta = offset;
    step.fps = project_.frameRate;
    // Neither of these two edits moves the clip's start, so free mode cannot push a start off the
    // frame grid.
    const bool freeCapable = (operation_.kind == TimelineEditOperation::Kind::trim && operation_.edge == TimelineClipEdge::end) ||
                             operation_.kind == TimelineEditOperation::Kind::slip;
    step.freeMode = freeCapable && usesIndependentAudioSeconds(clipID_);
    // An offset of less than half a frame returns the base untouched: 0.01 seconds at 30 fps is
    // 0.3 frames. In free mode only an offset of exactly 0 does.
    const bool still = step.freeMode ? offset == 0 : std::round(offset * step.fps) == 0;
    if (still) return {project_.clips, playhead_};
    step.g = step.freeMode ? kFreeMinimumLength : 1.0 / step.fps;

    TimelineEditResult result;
    switch (operation_.kind) {
        case TimelineEditOperation::Kind::trim: result = trimStep(step); break;
        case TimelineEditOperation::Kind::ripple: result = rippleStep(step); break;
        case TimelineEditOperation::Kind::roll: result = rollStep(step); break;
        case TimelineEditOperation::Kind::slip: result = slipStep(step); break;
        case TimelineEditOperation::Kind::slide: result = slideStep(step); break;
    }
    // Must run after the step, which fills step.changed. rippleStep() has already dealt with
    // linked clips.
    if (operation_.kind != TimelineEditOperation::Kind::ripple) followLinks(step, result.clips);
    (*resultCheck_)(project_, result.clips, step.shifted);
    // The playhead may not lie beyond the end of the last clip, and becomes 0 when no clip
    // remains.
    double last = 0;
    for (const TimelineClip& clip : result.clips) last = std::max(last, endOf(clip));
    result.playhead = std::min(std::max(result.playhead, 0.0), last);
    return result;
}

TimelineEditResult TimelineEditSession::trimStep(Step& step) const {
    const TimelineClip& c = *step.clip;
    const TimelineTrackNeighbors n = trackNeighbors(c);
    const auto [head, tail] = sourceHandles(c, step.g);
    const double s = c.start;
    const double D = c.duration;
    TimelineClip changed;
    if (operation_.edge == TimelineClipEdge::start) {
        const double prevEnd = n.previous ? endOf(*n.previous) : 0;
        // The start can move back to the previous clip's end or to the beginning of the source,
        // whichever comes first: start 10, previous end 9.5 and a head of 2 allow -0.5. The clip's
        // end stays fixed, because the length shrinks by the same d that the start gains.
        const double d = quantizedDelta(step.delta, std::max(prevEnd - s, -head), D - step.g, step.frameRate());
        changed = derivedClip(c, std::nullopt, d, D - d, s + d);
    } else {
        const double nextStart = n.next ? n.next->start : kInfinity;
        // The end can move out to the next clip or the end of the source, and in until one minimum
        // length is left.
        const double d = quantizedDelta(step.delta, step.g - D, std::min(nextStart - (s + D), tail), step.frameRate());
        changed = derivedClip(c, std::nullopt, 0, D + d, s);
    }
    return withChanged(step, {std::move(changed)});
}

// Puts the derived clips into a copy of the base list and notes them in the step for
// followLinks().
TimelineEditResult TimelineEditSession::withChanged(Step& step, std::vector<TimelineClip> changed) const {
    TimelineEditResult result{project_.clips, playhead_};
    for (const TimelineClip& clip : changed) replaceByID(result.clips, indexByID_, clip);
    step.changed = std::move(changed);
    return result;
}

TimelineEditResult TimelineEditSession::rollStep(Step& step) const {
    const TimelineClip& c = *step.clip;
    const TimelineTrackNeighbors n = trackNeighbors(c);
    const bool atStart = operation_.edge == TimelineClipEdge::start;
    const std::optional<TimelineClip>& other = atStart ? n.previous : n.next;
    if (!other) throw StudioError(kRollNeedsTouchingMessage);
    // Named by their place on the timeline, so the rest is the same for either edge.
    const TimelineClip& left = atStart ? *other : c;
    const TimelineClip& right = atStart ? c : *other;
    if (!(std::abs(endOf(left) - right.start) < kEpsilon)) throw StudioError(kRollNeedsTouchingMessage);
    const double leftTail = sourceHandles(left, step.g).second;
    const double rightHead = sourceHandles(right, step.g).first;
    // The cut can move left until the left clip is at minimum length or the right one has no
    // earlier source, and right under the mirrored limits.
    const double d = quantizedDelta(step.delta, std::max(step.g - left.duration, -rightHead),
                                    std::min(right.duration - step.g, leftTail), step.frameRate());
    // Both clips use the same d, so they still touch and the span they cover together does not
    // change.
    TimelineClip newLeft = derivedClip(left, std::nullopt, 0, left.duration + d, left.start);
    TimelineClip newRight = derivedClip(right, std::nullopt, d, right.duration - d, right.start + d);
    return withChanged(step, {std::move(newLeft), std::move(newRight)});
}

TimelineEditResult TimelineEditSession::slipStep(Step& step) const {
    const TimelineClip& c = *step.clip;
    if (!isTimed(project_.asset(c.assetID))) throw StudioError(kSlipNeedsTimedMessage);
    const auto [head, tail] = sourceHandles(c, step.g);
    // The sign is turned: dragging to the right shows earlier source. The result is timeline time,
    // so the next line multiplies it by the rate.
    const double sd = quantizedDelta(-step.delta, -head, tail, step.frameRate());
    return withChanged(step, {slippedTo(c, std::max(c.sourceIn + sd * rateOf(c), 0.0))});
}

TimelineEditResult TimelineEditSession::slideStep(Step& step) const {
    const TimelineClip& c = *step.clip;
    const TimelineTrackNeighbors n = trackNeighbors(c);
    const double s = c.start;
    // Sliding takes time from one neighbour and gives it to the other, so both must touch the
    // clip.
    if (!n.previous || !n.next || !(std::abs(endOf(*n.previous) - s) < kEpsilon) ||
        !(std::abs(s + c.duration - n.next->start) < kEpsilon))
        throw StudioError(kSlideNeedsNeighborsMessage);
    const TimelineClip& p = *n.previous;
    const TimelineClip& nx = *n.next;
    const double pTail = sourceHandles(p, step.g).second;
    const double nHead = sourceHandles(nx, step.g).first;
    // The limits come from the neighbours alone, since the sliding clip keeps its length and its
    // source.
    const double d = quantizedDelta(step.delta, std::max(step.g - p.duration, -nHead), std::min(nx.duration - step.g, pTail),
                                    step.frameRate());
    TimelineClip newP = derivedClip(p, std::nullopt, 0, p.duration + d, p.start);
    // Only the start changes; the previous clip grows by d and the next gives up d at its head, so
    // everything outside the three stays put.
    TimelineClip newC = c;
    newC.start = s + d;
    TimelineClip newN = derivedClip(nx, std::nullopt, d, nx.duration - d, nx.start + d);
    return withChanged(step, {std::move(newP), std::move(newC), std::move(newN)});
}

// Gives each clip linked to a changed one the same change in start, length and source position.
// The changed clips are gathered before any follower is made, so that a linked clip the operation
// itself edited is not overwritten.
void TimelineEditSession::followLinks(Step& step, CowList<TimelineClip>& clips) const {
    std::vector<std::pair<const TimelineClip*, const TimelineClip*>> changed;  // (new, base)
    std::unordered_set<Uuid> changedIDs;
    for (const TimelineClip& c : step.changed) {
        auto it = indexByID_.find(c.id);
        if (it == indexByID_.end()) continue;
        const TimelineClip& base = project_.clips[it->second];
        // An unchanged clip has nothing for its links to follow.
        if (c == base) continue;
        changed.emplace_back(&c, &base);
        changedIDs.insert(c.id);
    }
    const bool slip = operation_.kind == TimelineEditOperation::Kind::slip;
    for (const auto& [c, o] : changed) {
        if (!o->linkID) continue;
        for (const TimelineClip& m : project_.clips) {
            if (m.linkID != o->linkID || changedIDs.count(m.id)) continue;
            const double newDuration = m.duration + (c->duration - o->duration);
            const double newStart = m.start + (c->start - o->start);
            // Source movement is turned into timeline time at the edited clip's rate and back at
            // the follower's: 2 source seconds at rate 2 are 1 second, which is 1 source second
            // for a follower at rate 1.
            const double sd = (c->sourceIn - o->sourceIn) / rateOf(*o);
            const double newSourceIn = m.sourceIn + sd * rateOf(m);
            // A still picture has no source to run out of: its head offset moves its animation origin.
            const bool timed = isTimed(project_.asset(m.assetID));
            // A follower that cannot make the full change stops the edit; shortening its change
            // instead would leave the linked clips out of step.
            if (newDuration < step.g - kEpsilon || newStart < 0 || (timed && newSourceIn < 0))
                throw StudioError(kEditLinkedRangeMessage);
            TimelineClip follower;
            if (slip) {
                follower = slippedTo(m, newSourceIn);
            } else {
                // derivedClip already advanced a still follower's origin by sd; setting its
                // sourceIn too would advance it a second time.
                follower = derivedClip(m, std::nullopt, sd, newDuration, newStart);
                if (timed) follower.sourceIn = newSourceIn;
            }
            replaceByID(clips, indexByID_, follower);
        }
    }
}

// Trims an edge and closes or opens the gap on all tracks. Shortening removes a span of time
// everywhere; lengthening inserts one at the edit point and lets the linked group grow into it.
TimelineEditResult TimelineEditSession::rippleStep(Step& step) const {
    const TimelineClip& c = *step.clip;
    (void)trackNeighbors(c);
    const auto [head, tail] = sourceHandles(c, step.g);
    const double s = c.start;
    const double D = c.duration;
    const bool atStart = operation_.edge == TimelineClipEdge::start;
    // Neighbours set no limit here, unlike in trimStep(), because they move out of the way.
    const double d = atStart ? quantizedDelta(step.delta, -head, D - step.g, step.frameRate())
                             : quantizedDelta(step.delta, step.g - D, tail, step.frameRate());
    if (std::abs(d) < kEpsilon) return {project_.clips, playhead_};
    // The time removed, whichever edge is dragged; negative when the clip grows.
    const double k = atStart ? d : -d;
    double p = playhead_;
    if (k > 0) {
        // For a clip at 10 with length 5 and its end pulled in by 2, x is 13: the span 13 to 15
        // goes and whatever starts at 15 or later moves 2 seconds earlier.
        const double x = atStart ? s : s + D + d;
        TimelineEditResult result{withPieces(project_.clips, x, x + k, k, nullptr, step.g, true, &step.shifted), p};
        // A playhead behind the removed span moves with the clips there, and one inside it goes to
        // where the span began.
        if (p >= x + k) result.playhead = p - k;
        else if (x < p && p < x + k) result.playhead = x;
        return result;
    }

    // Lengthening: every member of the group must share the edit point, and every member must
    // have the source to grow into, or the group would drift out of step.
    const double x = atStart ? s : s + D;
    const std::vector<TimelineClip> group = linkedGroup(project_, c.id);
    for (const TimelineClip& m : group)
        if (!(std::abs((atStart ? m.start : endOf(m)) - x) <= kEpsilon)) throw StudioError(kRippleLinkedEdgeMessage);
    double room = atStart ? head : tail;
    for (const TimelineClip& m : group) {
        if (m.id == c.id) continue;
        std::pair<double, double> handles;
        try {
            // Called for its limits and its checks; a fault in a linked clip's source is reported
            // as a problem of the linked range.
            handles = sourceHandles(m, step.g);
        } catch (const StudioError&) {
            throw StudioError(kEditLinkedRangeMessage);
        }
        room = std::min(room, atStart ? handles.first : handles.second);
    }
    // The growth asked for is cut down to the member with the least spare source, in whole frames
    // unless free: 0.05 seconds of room at 30 fps allows one frame.
    double length = -k;
    if (length > room + kEpsilon) {
        length = step.freeMode ? room : std::floor(room * step.fps + 0.000001) / step.fps;
        if (length < kEpsilon) throw StudioError(kEditLinkedRangeMessage);
    }
    std::unordered_set<Uuid> members;
    for (const TimelineClip& m : group) members.insert(m.id);
    // With both cuts at x nothing is removed: clips that cross x are split there and later ones
    // move away by length. The group's members are kept out of this, since they fill the opened
    // space.
    TimelineEditResult result{withPieces(project_.clips, x, x, length, &members, step.g, false, &step.shifted),
                              p >= x ? p + length : p};
    for (const TimelineClip& m : group) {
        // At the start edge the clip keeps its start and shows earlier source; its old content
        // moves later together with the clips behind it.
        TimelineClip grown = atStart ? derivedClip(m, std::nullopt, -length, m.duration + length, m.start)
                                     : derivedClip(m, std::nullopt, 0, m.duration + length, m.start);
        // No index is passed because splitting may have changed the positions, so the clip is
        // found by its identifier.
        replaceByID(result.clips, {}, grown);
    }
    return result;
}

// Builds the list after a span is removed or a gap inserted. Clips before cutA are shared
// unchanged, clips from cutB on move by shift, and those in between are cut into a head, a tail,
// both or neither. Clips named in excluded pass through as they are.
CowList<TimelineClip> TimelineEditSession::withPieces(const CowList<TimelineClip>& base, double cutA, double cutB,
                                                      double shift, const std::unordered_set<Uuid>* excluded,
                                                      double c, bool removing,
                                                      std::vector<std::size_t>* shifted) const {
    CowList<TimelineClip> out;
    out.reserve(base.size() + 8);
    std::unordered_set<Uuid> moved;
    // Copies of the session's own clips are reused from earlier steps (one round of them each step).
    std::unique_lock<std::mutex> lock;
    CowList<TimelineClip>* copies = nullptr;
    std::vector<std::int32_t>* positions = nullptr;
    // The kept copies are filed by position in the session's base list, so no other list may use
    // them. The lock stays held until this function returns.
    if (movedCopies_ && &base == &project_.clips) {
        lock = std::unique_lock<std::mutex>(movedCopies_->mutex);
        const int round = movedCopies_->round;
        movedCopies_->round = 1 - round;
        copies = &movedCopies_->copies[round];
        positions = &movedCopies_->positions[round];
        if (positions->size() != base.size()) positions->assign(base.size(), -1);
    }
    for (std::size_t i = 0; i < base.size(); ++i) {
        const TimelineClip& clip = base[i];
        if ((excluded && excluded->count(clip.id)) || endOf(clip) <= cutA + kEpsilon) {
            out.appendShared(base, i);
            continue;
        }
        if (clip.start >= cutB - kEpsilon) {
            if (clip.linkID) moved.insert(clip.id);  // only linked clips can divide a link
            // Noted before the clip is added, so the size is the position it is about to take.
            if (shifted) shifted->push_back(out.size());
            const double start = removing ? std::max(clip.start - shift, 0.0) : clip.start + shift;
            if (!copies) {
                // Copied straight into the list: a clip record is large, so no second, moved copy.
                out.emplace_back(clip).start = start;
                continue;
            }
            std::int32_t& position = (*positions)[i];
            if (position < 0) {
                position = static_cast<std::int32_t>(copies->size());
                copies->push_back(clip);
            }
            // The copy differs from the base clip in its start alone; written in place when no
            // result holds it, copied first otherwise.
            copies->mutableAt(static_cast<std::size_t>(position)).start = start;
            out.appendShared(*copies, static_cast<std::size_t>(position));
            continue;
        }
        const double t = clip.start;
        const double D = clip.duration;
        // Y is the length kept before the cut and m the time in the clip at which the tail begins.
        // Removing 12 to 15 from a clip at 10 with length 10 gives Y = 2 and m = 5; the tail then
        // starts at 10 + 5 - 3 = 12, right where the head ends.
        const double Y = std::max(cutA - t, 0.0);
        const double m = removing ? std::min(std::max(cutB - t, 0.0), D) : cutA - t;
        // A piece shorter than the minimum length is dropped, so a clip wholly inside the removed
        // span disappears.
        const bool makeHead = Y >= c - kEpsilon;
        const bool makeTail = D - m >= c - kEpsilon;
        std::optional<TimelineClip> headPiece;
        std::optional<TimelineClip> tailPiece;
        if (makeHead) headPiece = derivedClip(clip, std::nullopt, 0, Y, t);
        if (makeTail) {
            std::optional<Uuid> id;
            // The head keeps the clip's identifier. The tail needs a new one only when there is a
            // head, otherwise it carries on as the same clip.
            if (makeHead) id = splitIDs_.count(clip.id) ? splitIDs_.at(clip.id) : Uuid::random();
            const double tailStart = removing ? std::max(t + m - shift, 0.0) : std::max(cutA + shift, 0.0);
            tailPiece = derivedClip(clip, id, m, D - m, tailStart);
        }
        // When both pieces remain, the motion is divided between them over the clip's full length,
        // in place of what derivedClip() gave each.
        if (headPiece && tailPiece && clip.quickMotion) {
            headPiece->quickMotion = clip.quickMotion->split(0, Y, D);
            tailPiece->quickMotion = clip.quickMotion->split(m, D, D);
        }
        if (headPiece) out.push_back(std::move(*headPiece));
        if (tailPiece) {
            // Tails count as moved along with the linked clips behind the cut, so that link
            // renewal knows which clips lie on the far side.
            moved.insert(tailPiece->id);
            out.push_back(std::move(*tailPiece));
        }
    }
    return renewDividedLinks(out, moved, splitLinkIDs_);
}

// Picks the time to show while dragging: the edge being edited, or fallback when the edit has no
// such edge or the clip is gone.
double TimelineEditSession::previewTime(const CowList<TimelineClip>& clips, double fallback) const {
    if (operation_.kind == TimelineEditOperation::Kind::slip || operation_.kind == TimelineEditOperation::Kind::slide)
        return fallback;
    auto edited = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == clipID_; });
    if (edited == clips.end()) return fallback;
    const TimelineClip* reference = &*edited;
    // For an audio clip the picture comes from the first video clip in its link; without one the
    // fallback stands.
    if (project_.mediaRole(*edited) == TimelineMediaRole::audio) {
        reference = nullptr;
        if (edited->linkID)
            for (const TimelineClip& c : clips)
                if (c.linkID == edited->linkID && project_.mediaRole(c) == TimelineMediaRole::video) {
                    reference = &c;
                    break;
                }
        if (!reference) return fallback;
    }
    if (operation_.edge == TimelineClipEdge::start) return reference->start;
    // The end itself is already past the clip, so one frame is taken off: an end at 5 seconds and
    // 30 fps shows about 4.967. The result never falls before the clip's start, and a rate of 0 is
    // treated as 1.
    return std::max(reference->start, endOf(*reference) - 1.0 / std::max<std::int64_t>(project_.frameRate, 1));
}

}  // namespace kavri
