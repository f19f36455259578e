/*
 * Converts between corner positions relative to the picture and points on the pad, and finds and
 * moves the corner under a press. A drag goes from grabbedCorner to an index, from cornerAt to a
 * position, and with both into moving.
 */
#include "Effects/CornerPinPad.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

CornerPinPad::Frame CornerPinPad::pictureFrame(double padWidth, double padHeight) {
    return {26, 22, std::max(padWidth - 52, 1.0), std::max(padHeight - 44, 1.0)};
}

std::array<NormalizedPoint, 4> CornerPinPad::corners(const std::optional<CornerPinSettings>& settings) {
    const CornerPinSettings s = settings.value_or(CornerPinSettings{});
    return {s.topLeft, s.topRight, s.bottomRight, s.bottomLeft};
}

Point CornerPinPad::drawnAt(NormalizedPoint corner, const Frame& frame) {
    return {frame.x + frame.width * corner.x, frame.y + frame.height * corner.y};
}

NormalizedPoint CornerPinPad::cornerAt(Point location, const Frame& frame) {
    // The inverse of drawnAt within the limits: on a pad 300 wide the frame is 248 wide, so x =
    // 150 gives 0.5.
    return {std::clamp((location.x - frame.x) / frame.width, -1.0, 2.0),
            std::clamp((location.y - frame.y) / frame.height, -1.0, 2.0)};
}

std::optional<int> CornerPinPad::grabbedCorner(const std::array<NormalizedPoint, 4>& corners, const Frame& frame,
                                               Point press) {
    int best = 0;
    double bestDistance = INFINITY;
    for (int i = 0; i < 4; ++i) {
        const Point p = drawnAt(corners[std::size_t(i)], frame);
        const double d = std::hypot(p.x - press.x, p.y - press.y);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    // A distance that is NaN never replaces the infinite start value, so corners without a usable
    // position give no result.
    if (!(bestDistance <= kGrabDistance)) return std::nullopt;
    return best;
}

CornerPinSettings CornerPinPad::moving(const std::optional<CornerPinSettings>& settings, int corner, NormalizedPoint to) {
    CornerPinSettings s = settings.value_or(CornerPinSettings{});
    // The indices must follow the order that corners returns.
    switch (corner) {
    case 0: s.topLeft = to; break;
    case 1: s.topRight = to; break;
    case 2: s.bottomRight = to; break;
    default: s.bottomLeft = to; break;
    }
    return s;
}

}  // namespace kavri
