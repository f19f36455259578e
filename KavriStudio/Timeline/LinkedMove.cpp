/*
 * Duplicates a link group in place, or moves one and lets it overwrite what lies beneath. Both
 * functions work on whole groups and return new values, leaving the given project as it was.
 * linkedMove rebuilds the clip list in project order: moved clips replace their originals,
 * untouched ones are shared, and covered ones are cut into the pieces that remain. The finished
 * list must pass validateLinkedSourceRanges before it is returned.
 */
#include "Timeline/LinkedMove.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Timeline/ClipEdits.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/TimelineEditSession.hpp"

namespace kavri {
namespace {

constexpr double kEpsilon = 0.000001;

double endOf(const TimelineClip& c) { return c.start + c.duration; }

void renewKeyframeIDs(TimelineClip& clip) {
    for (MotionKeyframe& key : clip.keyframes) key.id = Uuid::random();
}

}  // namespace

std::optional<std::pair<StudioProject, Uuid>> linkedDuplicate(const StudioProject& project, const Uuid& clipID) {
    const std::vector<TimelineClip> group = linkedGroup(project, clipID);
    if (group.empty()) return std::nullopt;
    std::optional<Uuid> newLink;
    // The copies share one fresh link, so they form a group of their own instead of joining the
    // originals. An unlinked clip's copy stays unlinked.
    for (const TimelineClip& m : group)
        if (m.linkID) newLink = Uuid::random();
    StudioProject result = project;
    Uuid pressedCopy;
    // Copies keep start and track and so overlap their originals; the overlap check refuses this
    // project until they are moved.
    for (const TimelineClip& m : group) {
        TimelineClip copy = m;
        copy.id = Uuid::random();
        copy.linkID = m.linkID ? newLink : std::nullopt;
        renewKeyframeIDs(copy);
        if (m.id == clipID) pressedCopy = copy.id;
        result.clips.push_back(std::move(copy));
    }
    return std::pair{std::move(result), pressedCopy};
}

CowList<TimelineClip> linkedMove(const StudioProject& project, const Uuid& clipID, double start,
                                 std::optional<int> track) {
    const auto group = movedLinkGroup(project, clipID, start, track);
    if (!group) return project.clips;
    const std::vector<TimelineClip>& moved = *group;
    std::unordered_set<Uuid> movedIDs;
    for (const TimelineClip& m : moved) movedIDs.insert(m.id);
    // Only the session's derived clips and boundary keyframe identifiers are used; it is never applied.
    const TimelineEditSession session(project, clipID, TimelineEditOperation::trim(TimelineClipEdge::start), 0,
                                      TimelineEditTimingPolicy::frames);
    // One frame less the slack, about 0.033332 s at 30 fps. Rates below 2 count as 1, which also
    // avoids dividing by zero.
    const double minLength = 1.0 / (project.frameRate < 2 ? 1 : project.frameRate) - kEpsilon;

    CowList<TimelineClip> out;
    out.reserve(project.clips.size() + moved.size());
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        const TimelineClip& o = project.clips[i];
        if (movedIDs.count(o.id)) {
            out.push_back(*std::find_if(moved.begin(), moved.end(), [&](const TimelineClip& u) { return u.id == o.id; }));
            continue;
        }
        const TimelineMediaRole oRole = project.mediaRole(o);
        std::vector<const TimelineClip*> covers;
        for (const TimelineClip& u : moved)
            if (project.mediaRole(u) == oRole && u.track == o.track && u.start < endOf(o) - kEpsilon &&
                o.start + kEpsilon < endOf(u))
                covers.push_back(&u);
        if (covers.empty()) {
            out.appendShared(project.clips, i);
            continue;
        }
        // Each covering clip cuts what the previous ones left. A clip at 0–10 under 4–6 leaves 0–4
        // and 6–10; a second cover at 8–20 trims the latter to 6–8. Remainders shorter than
        // minLength are dropped, and a clip with no pieces left disappears.
        std::vector<std::pair<double, double>> pieces{{o.start, endOf(o)}};
        for (const TimelineClip* u : covers) {
            std::vector<std::pair<double, double>> next;
            for (const auto& [a, b] : pieces) {
                if (!(u->start < b - kEpsilon && a + kEpsilon < endOf(*u))) {
                    next.emplace_back(a, b);
                    continue;
                }
                if (u->start - a >= minLength) next.emplace_back(a, u->start);
                if (b - endOf(*u) >= minLength) next.emplace_back(endOf(*u), b);
            }
            pieces = std::move(next);
        }
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            const auto [s, e] = pieces[j];
            // The first surviving piece passes no new identifier, even when it is the tail. For a
            // clip at 10–20 and a piece at 16–20, the times passed are 6, 4 and 16.
            TimelineClip piece = session.derivedClip(o, j == 0 ? std::nullopt : std::optional<Uuid>(Uuid::random()),
                                                     s - o.start, e - s, s);
            // The clamps keep rounding in the subtractions from asking for a part outside 0 to
            // o.duration.
            if (pieces.size() > 1 && o.quickMotion)
                piece.quickMotion = o.quickMotion->split(std::max(s - o.start, 0.0), std::min(e - o.start, o.duration),
                                                         o.duration);
            // Later pieces need their own keyframe identifiers, and without the reset two pieces
            // of one clip would sit in the same link group.
            if (j > 0) {
                renewKeyframeIDs(piece);
                piece.linkID.reset();
            }
            out.push_back(std::move(piece));
        }
    }
    validateLinkedSourceRanges(project, out);
    return out;
}

}  // namespace kavri
