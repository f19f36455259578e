#pragma once

#include <optional>

namespace kavri {

// The timeline's scale: zoom 1 is 50 points per second, and every change keeps the zoom within
// kMinimum…kMaximum. The scrollable content has 16 points before time 0 and after its end.
namespace TimelineZoom {

inline constexpr double kMinimum = 0.000001;
inline constexpr double kMaximum = 8;
inline constexpr double kPointsPerSecond = 50;
inline constexpr double kContentInset = 16;

// A zoom that is not finite becomes 1, then the limits apply.
double clamped(double zoom);
// The sequence, two seconds after it and the insets on both sides.
double contentWidth(double zoom, double duration);

struct Change {
    double zoom = 1;
    double scrollX = 0;
    friend bool operator==(const Change&, const Change&) = default;
};

// The zoom tool's click: ×2 (×0.5 with Option) with the time under the click kept in place.
// `clickX` is timeline x at the old scale, `scrollX` the scroll position at the press.
Change click(double zoom, bool zoomOut, double clickX, double pixelsPerSecond, double scrollX);
// The zoom tool's marquee from `startX` to `endX` (timeline x) filling the visible width less the insets.
Change marquee(double startX, double endX, double pixelsPerSecond, double visibleWidth);
// A pinch of magnification m with the pointer `anchorX` points into the visible area; none when
// nothing changes or the inputs are unusable.
std::optional<Change> pinch(double zoom, double magnification, double anchorX, double scrollX);

}  // namespace TimelineZoom
}  // namespace kavri
