#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Timeline/TimelineEditSession.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// One row of the timeline: a role and a track counted from 0.
struct TimelineLane {
    TimelineMediaRole role = TimelineMediaRole::video;
    int track = 0;
    std::string label() const;  // "V1"
    friend bool operator==(const TimelineLane&, const TimelineLane&) = default;
};

// The timeline's layout in points: x = 0 is time 0, y = 0 the top of the content (a 40-point
// ruler, then rows of 44 points every 48 points from y = 44). A plain value built from a project.
struct TimelineGeometry {
    double pixelsPerSecond = 50;
    int frameRate = 30;
    double duration = 0;
    std::vector<TimelineLane> lanes;
    std::unordered_map<Uuid, TimelineMediaRole> clipRoles;

    // Lanes up to one above the highest used track per role (2…16; no video lanes in the audio
    // workspace), video from the top track down, then audio from track 0 up.
    static TimelineGeometry make(const StudioProject& project, double zoom);
    // The zoom at which a sequence of `duration` (plus two seconds) fills `width` less 48 points.
    static double fitZoom(double duration, double width);

    std::optional<TimelineLane> lane(double y) const;
    std::optional<std::size_t> laneIndex(TimelineMediaRole role, int track) const;
    Rect laneFrame(TimelineMediaRole role, int track, double width) const;
    // The narrowest clip box, in points: a clip shorter than that at the zoom (a frame split from
    // a clip's start, a frame or two when zoomed out) is boxed this wide from its start, over the
    // start of what follows it.
    static constexpr double kMinimumClipWidth = 6;
    Rect clipFrame(const TimelineClip& clip) const;
    // Whether the clip's box is wider than its time, at the minimum width.
    bool isWidened(const TimelineClip& clip) const;
    // The clip whose box contains the point (right and bottom borders outside): a widened box
    // first, as it lies on top, otherwise the last of the list.
    const TimelineClip* clip(double x, double y, const CowList<TimelineClip>& clips) const;
    // The body, in points, that a narrow box keeps between its two edge zones.
    static constexpr double kMinimumClipBody = 4;
    // The edge a press at x grabs: within 8 points, or a third of a narrow box, less where that
    // would leave the box under kMinimumClipBody points of body.
    std::optional<TimelineClipEdge> edge(const TimelineClip& clip, double x) const;
    // Frame-quantised time under x, within 0…duration.
    double time(double x) const;
    // Frame-quantised time reached by moving t by dx points, never below 0.
    double time(double t, double dx) const;
};

}  // namespace kavri
