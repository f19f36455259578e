#pragma once

#include <array>

#include "Model/TimelineClip.hpp"
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri::videoengine {

// How a clip's tracking places its picture in one frame, in canvas pixels with y downwards.
struct LayerTrackingPlacement {
    enum class Kind { plain, moved, warped, hidden };
    Kind kind = Kind::plain;
    double dx = 0;                  // moved: the tracked point's displacement from the anchor
    double dy = 0;
    std::array<Point, 4> corners{};  // warped: where the picture's corners land (TL, TR, BR, BL)
    friend bool operator==(const LayerTrackingPlacement&, const LayerTrackingPlacement&) = default;
};

// The placement at `clipTime` (seconds since the clip's start) on a W × H frame, given the clip's
// position offset and scale at that frame (after keyframes and quick motion): plain without an
// enabled tracking; hidden where the tracking has no observation; moved by the tracked point in
// position mode; warped onto the tracked corners, scaled by `scale` about their centre and offset
// by x, y, in screen mode.
LayerTrackingPlacement layerTrackingPlacement(const TimelineClip& clip, double clipTime, double width, double height,
                                              double x, double y, double scale);

}  // namespace kavri::videoengine
