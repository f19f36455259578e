/*
 * Turns pointer translations into new timing curves while a control point is dragged. The first
 * accepted event records an origin, and later events are computed from it rather than from the
 * previous result, so rounding and clamping don't build up. Ending or cancelling clears that
 * state.
 */
#include "Motion/MotionCurveDrag.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

MotionCurveDrag::Range MotionCurveDrag::valueRange(const MotionTimingCurve& c) {
    return {std::min({c.y1, c.y2, 0.0}), std::max({c.y1, c.y2, 1.0})};
}

std::optional<std::pair<MotionTimingCurve, bool>> MotionCurveDrag::update(int handle, double dx, double dy, Size size,
                                                                         const MotionTimingCurve& curve) {
    if (isIgnoring) return std::nullopt;
    if (!curve.isValid() || (handle != 1 && handle != 2)) return std::nullopt;
    for (double v : {dx, dy, size.width, size.height})
        if (!std::isfinite(v)) return std::nullopt;
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    if (!origin) origin = Origin{curve, handle, size, valueRange(curve)};
    else if (origin->handle != handle) return std::nullopt;

    const Origin& o = *origin;
    const double deltaX = dx / o.size.width;
    // Pointer y grows downwards, hence the subtraction below. At height 200 and range 0 to 1, dy
    // -50 raises y1 from 0.25 to 0.5.
    const double deltaY = dy / o.size.height * (o.range.upper - o.range.lower);
    MotionTimingCurve moved = o.curve;
    if (handle == 1) {
        moved.x1 = std::clamp(o.curve.x1 + deltaX, 0.0, 1.0);
        moved.y1 = std::clamp(o.curve.y1 - deltaY, -8.0, 8.0);
    } else {
        moved.x2 = std::clamp(o.curve.x2 + deltaX, 0.0, 1.0);
        moved.y2 = std::clamp(o.curve.y2 - deltaY, -8.0, 8.0);
    }
    // Compared with the current curve, not the origin, so dragging back to the start still counts
    // as a change.
    if (!moved.isValid() || moved == curve) return std::nullopt;
    const bool began = !editing;
    editing = true;
    return std::pair{moved, began};
}

bool MotionCurveDrag::reset() {
    const bool wasEditing = editing;
    *this = MotionCurveDrag{};
    return wasEditing;
}

bool MotionCurveDrag::cancel(bool pointerActive) {
    const bool wasEditing = editing;
    *this = MotionCurveDrag{};
    isIgnoring = pointerActive;
    return wasEditing;
}

}  // namespace kavri
