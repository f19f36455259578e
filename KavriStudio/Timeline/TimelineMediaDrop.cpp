/*
 * Maps a pointer position to a lane and a frame, and splits a dragged URI list into items.
 * placement joins dropLane and dropTime, and gives nothing as soon as one of them does.
 */
#include "Timeline/TimelineMediaDrop.hpp"

#include <cmath>

namespace kavri::TimelineMediaDrop {

std::optional<double> dropTime(double x, const TimelineGeometry& geometry) {
    double t = std::round(x / geometry.pixelsPerSecond * geometry.frameRate) / geometry.frameRate;
    // A zoom or frame rate of 0 comes out as infinity or NaN and is refused here.
    if (!std::isfinite(t) || t < 0) return std::nullopt;
    return t;
}

std::optional<TimelineLane> dropLane(double x, double y, const TimelineGeometry& geometry, std::size_t tracks) {
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0) return std::nullopt;
    std::optional<TimelineLane> lane = geometry.lane(y);
    if (!lane) return std::nullopt;
    std::optional<std::size_t> index = geometry.laneIndex(lane->role, lane->track);
    if (!index || *index >= tracks) return std::nullopt;
    return lane;
}

std::optional<TimelineMediaPlacement> placement(double x, double y, const TimelineGeometry& geometry,
                                                std::size_t tracks) {
    std::optional<TimelineLane> lane = dropLane(x, y, geometry, tracks);
    if (!lane) return std::nullopt;
    std::optional<double> start = dropTime(x, geometry);
    if (!start) return std::nullopt;
    return TimelineMediaPlacement{*start, lane->track, lane->role, std::nullopt};
}

std::vector<std::optional<std::string>> uriListItems(std::string_view uriList) {
    std::vector<std::optional<std::string>> items;
    std::size_t begin = 0;
    // begin may equal the size, as after a final newline; that gives one empty line, which is
    // dropped, and end + 1 then ends the loop.
    while (begin <= uriList.size()) {
        std::size_t end = uriList.find('\n', begin);
        if (end == std::string_view::npos) end = uriList.size();
        std::string_view line = uriList.substr(begin, end - begin);
        // Lines may end in CRLF; without this a blank line would count as an item.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() != '#') items.emplace_back(std::string(line));
        begin = end + 1;
    }
    return items;
}

}  // namespace kavri::TimelineMediaDrop
