/*
 * Fits window frames onto the available screens: monitorFrameForPlacement picks a size around the
 * current centre and passes it through clampFrameToVisibleScreens.
 */
#include "Workspace/MonitorWindowFrames.hpp"

#include <algorithm>

namespace kavri {

namespace {

// The comparisons are strict: frames that merely share an edge do not overlap, nor does one
// without area.
bool intersects(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height && a.width > 0 &&
           a.height > 0 && b.width > 0 && b.height > 0;
}

}  // namespace

Rect clampFrameToVisibleScreens(const std::vector<Rect>& screens, const Rect& frame) {
    if (screens.empty()) return frame;
    auto screen = std::ranges::find_if(screens, [&](const Rect& s) { return intersects(s, frame); });
    const Rect& s = screen == screens.end() ? screens.front() : *screen;
    // The screen's size is applied last, so it wins over the 320 × 300 minimum, and the right and
    // bottom limits below cannot fall before the screen's origin. On a 1920 × 1080 screen at (0,
    // 0), a 200 × 200 frame at (1800, -50) becomes 320 × 300 at (1600, 0).
    const double width = std::min(s.width, std::max(frame.width, 320.0));
    const double height = std::min(s.height, std::max(frame.height, 300.0));
    const double x = std::min(std::max(s.x, frame.x), s.x + s.width - width);
    const double y = std::min(std::max(s.y, frame.y), s.y + s.height - height);
    return {x, y, width, height};
}

Rect monitorFrameForPlacement(MonitorPlacement placement, const Rect& current, const std::vector<Rect>& screens) {
    double width = 0, height = 0;
    if (placement == MonitorPlacement::portrait) width = 420, height = 760;
    else if (placement == MonitorPlacement::landscape) width = 820, height = 500;
    else return current;
    const double cx = current.x + current.width / 2;
    const double cy = current.y + current.height / 2;
    return clampFrameToVisibleScreens(screens, {cx - width / 2, cy - height / 2, width, height});
}

}  // namespace kavri
