/*
 * Finds the empty stretch of a lane around a given time and closes it by moving later clips left.
 * Deletion repeats the lookup at the gap's midpoint and throws unless the result equals the gap it
 * was handed, so a gap whose bounds have since changed isn't applied. Overlaps and links are
 * checked before a copy of the clip list is changed.
 */
#include "Timeline/TimelineGaps.hpp"

#include <cmath>
#include <string>
#include <unordered_set>

#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

constexpr double kEpsilon = 0.000001;

std::string laneLabel(TimelineMediaRole role, int track) {
    return (role == TimelineMediaRole::video ? "V" : "A") + std::to_string(track + 1);
}

}  // namespace

std::optional<TimelineGap> timelineGap(const StudioProject& project, const TimelineTrackKey& lane, double x) {
    if (!std::isfinite(x) || x < 0 || lane.index < 0 || lane.index > 15) return std::nullopt;
    const TimelineClip* previous = nullptr;
    const TimelineClip* next = nullptr;
    bool onClip = false;
    for (const TimelineClip& c : project.clips) {
        if (c.track != lane.index || project.mediaRole(c) != lane.kind) continue;
        const double end = c.start + c.duration;
        if (!std::isfinite(c.start) || !std::isfinite(end) || !(c.duration > 0)) return std::nullopt;
        // Clips cover [start, end), so the instant a clip ends already belongs to the gap: with
        // clips at 0–2 and 5–7, x = 2 finds 2–5, while x = 5 is on a clip.
        if (c.start <= x && x < end) onClip = true;
        if (c.start > x && (!next || c.start < next->start)) next = &c;
        if (end <= x && (!previous || end > previous->start + previous->duration)) previous = &c;
    }
    if (onClip || !next) return std::nullopt;
    const double start = std::max(previous ? previous->start + previous->duration : 0.0, 0.0);
    if (!(next->start - start > kEpsilon)) return std::nullopt;
    TimelineGap gap{lane, start, next->start, std::nullopt, next->id};
    if (previous) gap.previousClipID = previous->id;
    return gap;
}

CowList<TimelineClip> clipsAfterGapDeletion(const StudioProject& project, const TimelineGap& gap) {
    const bool usable = std::isfinite(gap.start) && gap.start >= 0 && std::isfinite(gap.end) && gap.end > gap.start;
    if (!usable || timelineGap(project, gap.lane, gap.start + (gap.end - gap.start) * 0.5) != gap)
        throw StudioError(kGapChangedMessage);
    // Checks every track, since closing the gap moves clips on all of them. Clips that pass lie
    // before or after it within kEpsilon, so moves() can decide by start alone.
    for (const TimelineClip& c : project.clips)
        if (c.start < gap.end - kEpsilon && c.start + c.duration > gap.start + kEpsilon)
            throw StudioError(laneLabel(project.mediaRole(c), c.track) + kGapOverlapSuffix);
    const auto moves = [&](const TimelineClip& c) { return c.start >= gap.end - kEpsilon; };
    std::unordered_set<Uuid> movingLinks;
    for (const TimelineClip& c : project.clips)
        if (moves(c) && c.linkID) movingLinks.insert(*c.linkID);
    for (const TimelineClip& c : project.clips)
        if (!moves(c) && c.linkID && movingLinks.count(*c.linkID)) throw StudioError(kGapLinkSpansMessage);
    CowList<TimelineClip> out = project.clips;
    const double length = gap.end - gap.start;
    // Closing 2–5 takes a clip at 9 to 6. A start admitted slightly early by kEpsilon could fall
    // below 0 when the gap begins at 0, hence the floor.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (moves(out[i])) out.mutableAt(i).start = std::max(out[i].start - length, 0.0);
    validateLinkedSourceRanges(project, out);
    return out;
}

}  // namespace kavri
