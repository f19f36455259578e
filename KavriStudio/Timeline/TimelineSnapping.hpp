#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Timeline/TimelineEditSession.hpp"

namespace kavri {

// Drawing dragged positions to the timeline start, the playhead and other clips' edges, within a
// screen distance, and only where the edit really puts the edge on the target.
namespace TimelineSnapping {

struct Candidate {
    double value = 0;     // the anchor position to try (seconds)
    double guide = 0;     // the snap target (seconds)
    double distance = 0;  // points from the proposed position
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct SnappedStep {
    TimelineEditResult result;
    std::optional<double> guide;
};

inline constexpr const char* kSettingKey = "timeline.snapping.v1";
inline constexpr double kReach = 8;  // points

// The stored setting; on when nothing is stored.
bool isEnabled(const UserDefaults& defaults);
// Flips the stored setting.
void toggle(UserDefaults& defaults);
// 0, the playhead and every edge of the clips not left out: ascending, distinct, finite, not negative.
std::vector<double> candidates(const StudioProject& project, const std::unordered_set<Uuid>& leftOut, double playhead);
// The positions within reach that put an offset of the anchor on a target, nearest first (ties
// within 1e-6 points by smaller guide, then smaller value).
std::vector<Candidate> alternatives(const std::vector<double>& offsets, const std::vector<double>& targets,
                                    double proposed, double pixelsPerSecond);
// One drag step of an edge edit: the nearest alternative whose application lands the edge on its
// guide, else the unsnapped offset. Only trim and roll snap. Throws the session's errors.
SnappedStep snappedStep(const TimelineEditSession& session, double delta, double pixelsPerSecond, double playhead,
                        bool snapping);

}  // namespace TimelineSnapping
}  // namespace kavri
