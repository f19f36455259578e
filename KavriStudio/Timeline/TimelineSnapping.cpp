/*
 * Finds the edge positions a drag can stick to and applies the edit there. Targets are gathered
 * from the project, turned into anchor positions within screen reach, and tried from nearest to
 * farthest against the edit session. A target counts only if the edited clip's edge really lands
 * on it; otherwise the plain, unsnapped edit is returned.
 */
#include "Timeline/TimelineSnapping.hpp"

#include <algorithm>
#include <cmath>

#include "Timeline/LinkedClips.hpp"

namespace kavri::TimelineSnapping {

bool isEnabled(const UserDefaults& defaults) { return defaults.get<bool>(kSettingKey).value_or(true); }

void toggle(UserDefaults& defaults) { defaults.set(kSettingKey, !isEnabled(defaults)); }

std::vector<double> candidates(const StudioProject& project, const std::unordered_set<Uuid>& leftOut, double playhead) {
    std::vector<double> targets{0, playhead};
    for (const TimelineClip& c : project.clips) {
        if (leftOut.count(c.id)) continue;
        targets.push_back(c.start);
        targets.push_back(c.start + c.duration);
    }
    // Non-finite values have to go before the sort, because NaN has no place in its ordering.
    std::erase_if(targets, [](double t) { return !std::isfinite(t) || t < 0; });
    for (double& t : targets)
        if (t == 0) t = 0;  // -0 becomes 0
    std::sort(targets.begin(), targets.end());
    // unique drops only neighbouring equals, so it relies on the sort above.
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

std::vector<Candidate> alternatives(const std::vector<double>& offsets, const std::vector<double>& targets,
                                    double proposed, double pixelsPerSecond) {
    if (!std::isfinite(proposed) || !std::isfinite(pixelsPerSecond) || !(pixelsPerSecond > 0)) return {};
    std::vector<double> distinct;
    for (double f : offsets)
        if (std::isfinite(f) && std::find(distinct.begin(), distinct.end(), f) == distinct.end()) distinct.push_back(f);
    std::vector<Candidate> kept;
    for (double f : distinct)
        for (double g : targets) {
            // The anchor position that puts this offset on the target. With offset 2 and target 10
            // it is 8; at 50 pixels per second and a proposed 8.1 that is 5 points away and kept.
            const double value = g - f;
            const double distance = pixelsPerSecond * std::abs(value - proposed);
            if (value >= 0 && distance <= kReach) kept.push_back({value, g, distance});
        }
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (std::abs(a.distance - b.distance) > 1e-6) return a.distance < b.distance;
        if (a.guide != b.guide) return a.guide < b.guide;
        return a.value < b.value;
    });
    return kept;
}

SnappedStep snappedStep(const TimelineEditSession& session, double delta, double pixelsPerSecond, double playhead,
                        bool snapping) {
    const auto kind = session.operation().kind;
    const bool snaps = snapping && (kind == TimelineEditOperation::Kind::trim || kind == TimelineEditOperation::Kind::roll);
    const TimelineClip* clip = nullptr;
    if (snaps)
        for (const TimelineClip& c : session.project().clips)
            if (c.id == session.clipID()) {
                clip = &c;
                break;
            }
    if (!clip) return {session.apply(delta), std::nullopt};
    const bool atStart = session.operation().edge == TimelineClipEdge::start;
    const auto edgeOf = [&](const TimelineClip& c) { return atStart ? c.start : c.start + c.duration; };
    // The edge before the edit; delta is counted from here, not from the previous drag step.
    const double e = edgeOf(*clip);
    std::unordered_set<Uuid> group;
    for (const TimelineClip& m : linkedGroup(session.project(), clip->id)) group.insert(m.id);
    const auto targets = candidates(session.project(), group, playhead);
    // With the edge at 5, delta 0.9 and a target at 6, the proposal 5.9 is 5 points off at 50
    // pixels per second, so the session is asked for 1.0 instead.
    for (const Candidate& candidate : alternatives({0}, targets, e + delta, pixelsPerSecond)) {
        TimelineEditResult result;
        try {
            result = session.apply(candidate.value - e);
        } catch (const StudioError&) {
            // A target the session refuses is passed over; only the unsnapped apply lets its error
            // reach the caller.
            continue;
        }
        for (const TimelineClip& c : result.clips)
            if (c.id == clip->id && std::abs(edgeOf(c) - candidate.guide) <= 1e-6)
                return {std::move(result), candidate.guide};
    }
    return {session.apply(delta), std::nullopt};
}

}  // namespace kavri::TimelineSnapping
