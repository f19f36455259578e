#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Timeline/TimelineGeometry.hpp"
#include "Timeline/TimelineMediaPlacement.hpp"

namespace kavri {

// Where something dropped on the timeline's lanes lands, decided from the pointer alone.
namespace TimelineMediaDrop {

// The frame under x (timeline points), halves away from zero; unlike the playhead it is not held
// within the sequence, so media can land after the last clip. None unless finite and not negative.
std::optional<double> dropTime(double x, const TimelineGeometry& geometry);
// The lane at a point of the lanes (timeline points): a lane row (not the gaps between rows or the
// ruler) among the first `tracks` lanes; none at negative or non-finite positions.
std::optional<TimelineLane> dropLane(double x, double y, const TimelineGeometry& geometry, std::size_t tracks);
// The placement at a point: the lane's track and role at the frame under the pointer, no sound track.
std::optional<TimelineMediaPlacement> placement(double x, double y, const TimelineGeometry& geometry,
                                                std::size_t tracks);
// The items of a "text/uri-list" drag, one text per item, comments and blank lines left out. The
// texts are not decoded here; the dropped-file checks read them strictly.
std::vector<std::optional<std::string>> uriListItems(std::string_view uriList);

}  // namespace TimelineMediaDrop
}  // namespace kavri
