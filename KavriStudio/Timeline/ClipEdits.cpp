/*
 * Computes the clip lists that result from splitting or moving a clip together with its link
 * group. The project is only read: each function builds its result separately, so an exception
 * leaves the project as it was. A split walks the clips in order, passes on the untouched ones,
 * cuts the members the frame lies inside and finally renews the links across the cut. A move first
 * works out the shifted group and then writes it over the matching clips.
 */
#include "Timeline/ClipEdits.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "Model/ProjectValidation.hpp"
#include "Motion/MotionValue.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

// Slack for rounding errors in times that are compared with each other.
constexpr double kEpsilon = 0.000001;

// The pointer refers into the project's own list, so it is usable only while that list is
// unchanged.
const TimelineClip* clipWithID(const StudioProject& project, const Uuid& id) {
    for (const TimelineClip& c : project.clips)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

std::optional<ClipSplit> splitClip(const StudioProject& project, const Uuid& clipID, double time) {
    validate(project);
    const TimelineClip* clip = std::isfinite(time) ? clipWithID(project, clipID) : nullptr;
    if (!clip) return std::nullopt;
    const double fps = project.frameRate;
    // Snaps the time to the nearest frame. At 30 fps, 1.01 is frame 30.3, which rounds to 30 and
    // cuts at 1.0.
    const double x = std::round(time * fps) / fps;
    // Both pieces must be at least one frame long. The slack keeps a cut exactly one frame from an
    // edge from failing through rounding.
    const double w = 1 / fps - kEpsilon;
    const auto inside = [&](const TimelineClip& c) { return x - c.start >= w && c.start + c.duration - x >= w; };
    // Only the requested clip must contain the frame. Partners that don't are kept whole in the
    // loop below.
    if (!inside(*clip)) throw StudioError(kSplitInsideFrameMessage);

    std::unordered_set<Uuid> group;
    for (const TimelineClip& m : linkedGroup(project, clipID)) group.insert(m.id);
    std::unordered_map<Uuid, Uuid> newLinks;
    // Prepares one new link for the right side, so that the two halves of a group end up as
    // separate groups.
    if (clip->linkID) newLinks.emplace(*clip->linkID, Uuid::random());

    CowList<TimelineClip> out;
    out.reserve(project.clips.size() + group.size());
    std::unordered_set<Uuid> right;
    Uuid selected = clipID;
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        const TimelineClip& c = project.clips[i];
        if (!group.count(c.id)) {
            out.appendShared(project.clips, i);
            continue;
        }
        if (!inside(c)) {
            // An uncut member goes to the right when it starts at or after the cut, or less than a
            // frame before it while reaching past it. Otherwise it stays with the left side.
            const bool joinsRight = c.start >= x - kEpsilon || (x - c.start < w && x < c.start + c.duration);
            if (joinsRight) right.insert(c.id);
            out.appendShared(project.clips, i);
            continue;
        }
        const double d = x - c.start;
        // A cut inside a fade is refused, while its ends are allowed. A 10 s clip with fades of 1
        // s can be cut from 1 to 9.
        if (!(c.fadeIn <= d && d <= c.duration - c.fadeOut)) throw StudioError(kSplitOutsideFadeMessage);
        TimelineClip left = c;
        left.duration = d;
        left.fadeOut = 0;
        TimelineClip piece = c;
        piece.id = Uuid::random();
        piece.start = x;
        piece.duration = c.duration - d;
        piece.fadeIn = 0;
        const MediaAsset* asset = project.asset(c.assetID);
        // Video and audio files continue from a later source position: 3 s into a clip at rate 2,
        // sourceIn moves on by 6. Other clips, including those with a missing asset, shift their
        // animation origin instead.
        if (asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio))
            piece.sourceIn += d * c.playbackRate.value_or(1);
        else
            advanceAnimationOrigin(piece, d);
        carryAudioProcessingRange(left, c);
        carryAudioProcessingRange(piece, c);
        if (c.audioAutomation) {
            // Both segments are taken from the uncut clip c, in clip time: 0 to d for the left
            // piece, d to the end for the right.
            left.audioAutomation->manual = AudioGainPoint::segment(c.audioAutomation->manual, 0, d);
            piece.audioAutomation->manual = AudioGainPoint::segment(c.audioAutomation->manual, d, c.duration);
            if (c.audioAutomation->ducking) {
                left.audioAutomation->ducking->points = AudioGainPoint::segment(c.audioAutomation->ducking->points, 0, d);
                piece.audioAutomation->ducking->points =
                    AudioGainPoint::segment(c.audioAutomation->ducking->points, d, c.duration);
            }
        }
        if (c.quickMotion) {
            left.quickMotion = c.quickMotion->split(0, d, c.duration);
            piece.quickMotion = c.quickMotion->split(d, c.duration, c.duration);
        }
        if (!c.keyframes.empty()) {
            left.keyframes = trimmedKeyframes(c.keyframes, std::nullopt, 0, d);
            piece.keyframes = trimmedKeyframes(c.keyframes, std::nullopt, d, c.duration);
            // The left piece keeps the old keyframe identifiers, so the right one needs new ones.
            for (MotionKeyframe& key : piece.keyframes) key.id = Uuid::random();
        }
        right.insert(piece.id);
        if (c.id == clipID) selected = piece.id;
        out.push_back(std::move(left));
        out.push_back(std::move(piece));
    }
    return ClipSplit{renewDividedLinks(out, right, newLinks), selected};
}

std::optional<std::vector<TimelineClip>> movedLinkGroup(const StudioProject& project, const Uuid& clipID, double start,
                                                        std::optional<int> track) {
    const TimelineClip* clip = std::isfinite(start) ? clipWithID(project, clipID) : nullptr;
    if (!clip) return std::nullopt;
    std::vector<TimelineClip> group = linkedGroup(project, clipID);
    double earliest = clip->start;
    for (const TimelineClip& m : group) earliest = std::min(earliest, m.start);
    // The shift is limited so that the earliest member stops at 0 and the group keeps its spacing.
    // With the clip at 5 and a partner at 3, a requested start of 1 gives -3, not -4, and they
    // land at 2 and 0.
    const double delta = std::max(start - clip->start, -earliest);
    const TimelineMediaRole role = project.mediaRole(*clip);
    const int k = track.value_or(clip->track) - clip->track;
    for (TimelineClip& m : group) {
        m.start += delta;
        // Members of the other role follow in time but stay on their tracks.
        if (project.mediaRole(m) != role) continue;
        if (m.track + k < 0 || m.track + k >= kTracksPerRole) throw StudioError(kTrackRangeMessage);
        m.track += k;
    }
    return group;
}

CowList<TimelineClip> moveClip(const StudioProject& project, const Uuid& clipID, double start,
                               std::optional<int> track) {
    const auto moved = movedLinkGroup(project, clipID, start, track);
    if (!moved) return project.clips;
    CowList<TimelineClip> out = project.clips;
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const TimelineClip& m : *moved)
            if (m.id == out[i].id) out.mutableAt(i) = m;
    // The check needs the finished list, so it runs after all members are written.
    validateLinkedSourceRanges(project, out);
    return out;
}

}  // namespace kavri
