/*
 * Labels clips, appends a copy of a link group at the end of the sequence, and deletes a group
 * while closing the gap it leaves. Labelling edits the list it is given, while the other two read
 * the project and return a new list. Both treat the group as one block: its earliest start, and
 * for deletion also its latest end, decide how far clips move.
 */
#include "Timeline/ClipOperations.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

constexpr double kEpsilon = 0.000001;

// The clip with fresh identifiers on everything inside it that carries one.
TimelineClip withFreshInnerIDs(TimelineClip c) {
    for (MotionKeyframe& key : c.keyframes) key.id = Uuid::random();
    // A factor of 1 leaves the times as they are; the call is made for the new gain point
    // identifiers.
    if (c.audioAutomation) c.audioAutomation = c.audioAutomation->scalingTime(1);
    if (c.effects)
        for (std::size_t i = 0; i < c.effects->size(); ++i) c.effects->mutableAt(i).id = Uuid::random();
    if (c.masks) {
        for (std::size_t i = 0; i < c.masks->size(); ++i) {
            LayerMask& mask = c.masks->mutableAt(i);
            mask.id = Uuid::random();
            for (MaskComponent& component : mask.components) component.id = Uuid::random();
        }
    }
    return c;
}

}  // namespace

void applyLabel(CowList<TimelineClip>& clips, std::optional<TimelineClipLabel> label,
                const std::unordered_set<Uuid>& clipIDs) {
    // An absent label is compared like any other value, so clips that already match are not
    // written.
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clipIDs.count(clips[i].id) && clips[i].labelColor != label) clips.mutableAt(i).labelColor = label;
}

std::optional<ClipDuplicate> duplicatingAtEnd(const StudioProject& project, const Uuid& clipID) {
    const std::vector<TimelineClip> group = linkedGroup(project, clipID);
    if (group.empty()) return std::nullopt;
    double earliest = std::numeric_limits<double>::infinity();
    for (const TimelineClip& m : group) earliest = std::min(earliest, m.start);
    // One shift for all members keeps their spacing. With members at 2 and 3 and a sequence ending
    // at 10, it is 8 and the copies start at 10 and 11.
    const double delta = project.timelineDuration() - earliest;
    std::unordered_map<Uuid, Uuid> newLinks;
    ClipDuplicate result{project.clips, std::nullopt};
    for (const TimelineClip& m : group) {
        TimelineClip c = withFreshInnerIDs(m);
        c.id = Uuid::random();
        c.name = m.name + kCopyNameSuffix;
        c.start = m.start + delta;
        if (m.id == clipID) result.copyOfClip = c.id;
        if (m.linkID) {
            // Each old link maps to one new link, created when it is first met, so copies of
            // linked clips share it and the originals keep theirs. A clip without a link gets a
            // copy without one.
            auto [it, added] = newLinks.try_emplace(*m.linkID, Uuid());
            if (added) it->second = Uuid::random();
            c.linkID = it->second;
        }
        result.clips.push_back(std::move(c));
    }
    return result;
}

std::optional<ClipRippleDelete> rippleDeletingClip(const StudioProject& project, const Uuid& clipID) {
    const std::vector<TimelineClip> group = linkedGroup(project, clipID);
    if (group.empty()) return std::nullopt;
    // The removed span runs from the earliest start to the latest end of the group, including any
    // gap between members.
    double a = std::numeric_limits<double>::infinity();
    double b = -std::numeric_limits<double>::infinity();
    std::unordered_set<Uuid> members;
    for (const TimelineClip& m : group) {
        a = std::min(a, m.start);
        b = std::max(b, m.start + m.duration);
        members.insert(m.id);
    }
    // Also refuses a span that is not a number, since the comparison is then false.
    if (!(b > a)) return std::nullopt;
    CowList<TimelineClip> rest;
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (!members.count(project.clips[i].id)) rest.appendShared(project.clips, i);
    // Checked before anything is shifted, because closing the gap would push an overlapping clip's
    // time into its neighbours. Clips that only touch the span within the slack are allowed.
    for (const TimelineClip& r : rest)
        if (r.start < b - kEpsilon && r.start + r.duration > a + kEpsilon) throw StudioError(kRippleDeleteOverlapMessage);
    // With a span from 4 to 6, a clip at 9 moves to 7 and one at 6 moves to 4. Clips before the
    // span stay, and the lower limit stops rounding from giving a start below 0.
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (rest[i].start >= b - kEpsilon) rest.mutableAt(i).start = std::max(0.0, rest[i].start - (b - a));
    validateLinkedSourceRanges(project, rest);
    return ClipRippleDelete{std::move(rest), a};
}

}  // namespace kavri
