/*
 * Removes the stretch between the playhead and the next or previous clip edge on one lane, and
 * closes the gap by moving later clips on all lanes left by the same amount. compute snaps the
 * time to a frame, lets referenceClip choose the lane, and takes the stretch a…b from that lane's
 * edges. It then walks the clips in list order: earlier ones are kept, later ones shifted, and
 * overlapping ones cut by cutPiece. Links are renewed only after the walk, when the set of moved
 * clips is complete.
 */
#include "Timeline/TimelineRippleTrim.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Model/ProjectValidation.hpp"
#include "Motion/MotionValue.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

constexpr double kEpsilon = 1e-7;

bool isMedia(const StudioProject& p, const TimelineClip& c) {
    const MediaAsset* a = p.asset(c.assetID);
    return a && (a->kind == MediaKind::video || a->kind == MediaKind::audio);
}

// x before y in lane order: audio lower tracks first, pictures higher tracks first; then the
// later start; then the identifier text.
bool precedes(const TimelineClip& x, const TimelineClip& y, const StudioProject& p) {
    if (x.track != y.track)
        return p.mediaRole(x) == TimelineMediaRole::audio ? x.track < y.track : x.track > y.track;
    if (x.start != y.start) return x.start > y.start;
    return x.id.toString() < y.id.toString();
}

// Copies the part of c between `from` and `to`, counted in seconds from the clip's start. The copy
// keeps c's id and start, so the caller must place a tail. `both` says that the clip's other part
// survives as well.
TimelineClip cutPiece(const StudioProject& p, const TimelineClip& c, double from, double to, bool both) {
    TimelineClip piece = c;
    const double d = c.duration;
    const double length = to - from;
    piece.duration = length;
    // An exact test is enough: compute passes a literal 0 for a head, while a tail begins past the
    // clip's start.
    if (from == 0) {
        piece.fadeIn = std::min(std::max(c.fadeIn, 0.0), length);
        // What is cut from the end comes off the fade-out first: with d = 10, length = 9 and a
        // fade of 3 s, 2 s remain.
        piece.fadeOut = std::min(std::max(c.fadeOut - (d - length), 0.0), length);
    } else {
        // Source time runs at the playback rate, so cutting 2 s off the front at rate 1.5 moves
        // sourceIn by 3 s. Clips without running media have their animation origin advanced
        // instead.
        if (isMedia(p, c))
            piece.sourceIn += from * c.playbackRate.value_or(1);
        else
            advanceAnimationOrigin(piece, from);
        piece.fadeIn = std::min(std::max(c.fadeIn - from, 0.0), length);
        piece.fadeOut = std::min(std::max(c.fadeOut, 0.0), length);
    }
    if (c.audioAutomation) {
        piece.audioAutomation->manual = AudioGainPoint::segment(c.audioAutomation->manual, from, to);
        if (c.audioAutomation->ducking)
            piece.audioAutomation->ducking->points = AudioGainPoint::segment(c.audioAutomation->ducking->points, from, to);
    }
    if (c.quickMotion)
        piece.quickMotion = both ? c.quickMotion->split(from, to, d) : c.quickMotion->offsettingClock(from);
    carryAudioProcessingRange(piece, c);
    if (!c.keyframes.empty()) {
        piece.keyframes = trimmedKeyframes(c.keyframes, std::nullopt, from, to);
        // Head and tail are cut from the same keyframes, so without fresh ids both pieces could
        // hold a key with the same id.
        for (MotionKeyframe& key : piece.keyframes) key.id = Uuid::random();
    }
    return piece;
}

}  // namespace

// Lower values are preferred: pictures 0, captions, titles and adjustment layers 1, sound 2. Sound
// is tested first, and a clip whose asset is not found counts as 0.
int TimelineRippleResult::referencePriority(const TimelineClip& clip, const StudioProject& project) {
    if (project.mediaRole(clip) == TimelineMediaRole::audio) return 2;
    if (clip.caption || clip.isTitle.value_or(false) || clip.isAdjustmentLayer.value_or(false)) return 1;
    const MediaAsset* asset = project.asset(clip.assetID);
    if (!asset) return 0;
    const auto purpose = asset->purpose.value_or(MediaAssetPurpose::media);
    return purpose == MediaAssetPurpose::captionRender || purpose == MediaAssetPurpose::textRender ? 1 : 0;
}

// The selected clip wins outright if it covers t, whatever its priority or enabled state.
// Otherwise the candidates shrink to the lowest priority present, then to the enabled ones if
// there are any; a clip covering t is taken first, then the nearest in the direction, then the
// first in lane order. The result points into p.clips.
const TimelineClip* TimelineRippleResult::referenceClip(const StudioProject& p, const std::optional<Uuid>& selected,
                                                        TimelineRippleDirection direction, double t) {
    const double f = p.frameRate;
    const auto rounded = [&](double x) { return std::round(x * f) / f; };
    const bool next = direction == TimelineRippleDirection::next;
    std::vector<const TimelineClip*> candidates;
    for (const TimelineClip& c : p.clips)
        if (p.workspace != Workspace::audio || p.mediaRole(c) == TimelineMediaRole::audio) candidates.push_back(&c);
    const auto covers = [&](const TimelineClip& c) {
        const double s = rounded(c.start);
        const double e = rounded(c.start + c.duration);
        // The open side changes with the direction: at a cut between A and B, next takes B, which
        // starts there, and previous takes A, which ends there.
        return next ? (s <= t + kEpsilon && t + kEpsilon < e) : (s < t - kEpsilon && t - kEpsilon <= e);
    };
    for (const TimelineClip* c : candidates)
        if (selected && c->id == *selected && covers(*c)) return c;
    if (candidates.empty()) return nullptr;
    int lowest = 2;
    for (const TimelineClip* c : candidates) lowest = std::min(lowest, referencePriority(*c, p));
    std::erase_if(candidates, [&](const TimelineClip* c) { return referencePriority(*c, p) != lowest; });
    std::vector<const TimelineClip*> enabled;
    for (const TimelineClip* c : candidates)
        if (c->isEnabled.value_or(true) && p.isTrackEnabled(p.mediaRole(*c), c->track)) enabled.push_back(c);
    if (!enabled.empty()) candidates = enabled;
    const auto byLane = [&](const TimelineClip* x, const TimelineClip* y) { return precedes(*x, *y, p); };
    std::vector<const TimelineClip*> covering;
    for (const TimelineClip* c : candidates)
        if (covers(*c)) covering.push_back(c);
    if (!covering.empty()) return *std::min_element(covering.begin(), covering.end(), byLane);
    std::vector<const TimelineClip*> aside;
    for (const TimelineClip* c : candidates)
        if (next ? rounded(c->start) > t - kEpsilon : rounded(c->start + c->duration) < t + kEpsilon) aside.push_back(c);
    if (!aside.empty()) {
        const auto nearer = [&](const TimelineClip* x, const TimelineClip* y) {
            const double a = next ? rounded(x->start) : rounded(x->start + x->duration);
            const double b = next ? rounded(y->start) : rounded(y->start + y->duration);
            if (std::abs(a - b) <= kEpsilon) return precedes(*x, *y, p);
            return next ? a < b : a > b;
        };
        return *std::min_element(aside.begin(), aside.end(), nearer);
    }
    return *std::min_element(candidates.begin(), candidates.end(), byLane);
}

std::optional<TimelineRippleResult> TimelineRippleResult::compute(const StudioProject& p,
                                                                  const std::optional<Uuid>& selected,
                                                                  TimelineRippleDirection direction, double time) {
    validate(p);
    if (!std::isfinite(time) || p.clips.empty()) return std::nullopt;
    for (const TimelineClip& c : p.clips)
        if (!std::isfinite(c.start + c.duration)) return std::nullopt;
    const double f = p.frameRate;
    const auto rounded = [&](double x) { return std::round(x * f) / f; };
    const double t = std::max(std::min(rounded(time), rounded(p.timelineDuration())), 0.0);
    const TimelineClip* reference = referenceClip(p, selected, direction, t);
    if (!reference) return std::nullopt;
    const TimelineMediaRole role = p.mediaRole(*reference);
    const int track = reference->track;
    // Time 0 is always an edge, so previous can also remove empty time before the lane's first
    // clip.
    std::vector<double> points{0};
    for (const TimelineClip& c : p.clips)
        if (c.track == track && p.mediaRole(c) == role) {
            points.push_back(rounded(c.start));
            points.push_back(rounded(c.start + c.duration));
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    double a = 0, b = 0;
    // With edges at 0, 4 and 9 and t = 6, next removes 6…9 and previous 4…6. An edge exactly at t
    // is passed over in both directions; t and the edges went through the same rounding, so equal
    // frames compare equal.
    if (direction == TimelineRippleDirection::next) {
        auto it = std::upper_bound(points.begin(), points.end(), t);
        if (it == points.end()) return std::nullopt;
        a = t;
        b = *it;
    } else {
        auto it = std::lower_bound(points.begin(), points.end(), t);
        if (it == points.begin()) return std::nullopt;
        a = *std::prev(it);
        b = t;
    }
    const double r = b - a;
    // Slightly under a frame, so a piece of one frame that lost a little to rounding still counts.
    const double oneFrame = 1 / f - kEpsilon;
    if (r < oneFrame) return std::nullopt;
    std::unordered_map<Uuid, Uuid> links;
    // Each link gets one replacement up front, so clips that share a link share the new one too.
    for (const TimelineClip& c : p.clips)
        if (c.linkID && !links.count(*c.linkID)) links.emplace(*c.linkID, Uuid::random());
    const double snap = 0.5 / f + kEpsilon;
    CowList<TimelineClip> out;
    std::unordered_set<Uuid> moved;
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        const TimelineClip& c = p.clips[i];
        const double s = c.start;
        const double d = c.duration;
        if (s + d <= a + kEpsilon) {
            out.appendShared(p.clips, i);
        } else if (b - kEpsilon <= s) {
            TimelineClip shifted = c;
            // a and b are rounded but clip starts may not be, so a start within half a frame of b
            // lands exactly on a. At 30 frames per second with a = 2 and b = 5, a clip at 5.01
            // goes to 2 and one at 5.02 to 2.02.
            shifted.start = std::abs(s - b) <= snap ? a : std::max(s - r, 0.0);
            moved.insert(c.id);
            out.push_back(std::move(shifted));
        } else {
            // h and o are a and b measured from the clip's start and clamped to it. For s = 2, d =
            // 10, a = 5, b = 8 the head is 0…3 and the tail 6…10. Parts under a frame are dropped,
            // so a clip inside the stretch vanishes.
            const double h = std::min(std::max(a - s, 0.0), d);
            const double o = std::min(std::max(b - s, 0.0), d);
            const double k = d - o;
            const bool head = h >= oneFrame;
            const bool tail = k >= oneFrame;
            if (head) out.push_back(cutPiece(p, c, 0, h, tail));
            if (tail) {
                TimelineClip piece = cutPiece(p, c, o, d, head);
                // The tail's first frame stood at b and moves to a: 2 + 6 - 3 = 5 in the example
                // above.
                piece.start = std::max(s + o - r, 0.0);
                // The head keeps the clip's id, so a tail beside it needs its own; a tail alone
                // stays the same clip. This precedes the insert below, which must record the final
                // id.
                if (head) piece.id = Uuid::random();
                moved.insert(piece.id);
                out.push_back(std::move(piece));
            }
        }
    }
    out = renewDividedLinks(out, moved, links);
    if (out == p.clips) return std::nullopt;
    std::optional<Uuid> selectedAfter;
    const TimelineClip* nearest = nullptr;
    // The reference clip stays selected if a piece still carries its id. If it vanished, the clip
    // on its lane starting nearest to t takes over, the first in the list on a tie.
    for (const TimelineClip& c : out) {
        if (c.id == reference->id) {
            selectedAfter = c.id;
            break;
        }
        if (c.track == track && p.mediaRole(c) == role &&
            (!nearest || std::abs(c.start - t) < std::abs(nearest->start - t)))
            nearest = &c;
    }
    if (!selectedAfter && nearest) selectedAfter = nearest->id;
    return TimelineRippleResult{std::move(out), a, b, track, selectedAfter};
}

}  // namespace kavri
