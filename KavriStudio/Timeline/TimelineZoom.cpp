/*
 * Computes zoom levels and the scroll position belonging to each, without touching any view. Click
 * and pinch hold the time under the pointer still, while the marquee fits a chosen span.
 */
#include "Timeline/TimelineZoom.hpp"

#include <algorithm>
#include <cmath>

namespace kavri::TimelineZoom {

double clamped(double zoom) { return std::clamp(std::isfinite(zoom) ? zoom : 1.0, kMinimum, kMaximum); }

double contentWidth(double zoom, double duration) {
    return zoom * (std::max(duration, 0.0) + 2) * kPointsPerSecond + 2 * kContentInset;
}

Change click(double zoom, bool zoomOut, double clickX, double pixelsPerSecond, double scrollX) {
    double next = clamped(zoom * (zoomOut ? 0.5 : 2));
    // At zoom 1, clicking x 200 with scroll 100 doubles that point to 400, so the scroll grows by
    // 200 to 300.
    return {next, clickX / pixelsPerSecond * kPointsPerSecond * next - clickX + scrollX};
}

Change marquee(double startX, double endX, double pixelsPerSecond, double visibleWidth) {
    double a = std::max(std::min(startX, endX) / pixelsPerSecond, 0.0);
    // The tiny minimum span keeps the division below from dividing by zero.
    double b = std::max(std::max(startX, endX) / pixelsPerSecond, a + 0.0001);
    double zoom = clamped(std::max(visibleWidth - 2 * kContentInset, 1.0) / ((b - a) * kPointsPerSecond));
    return {zoom, a * kPointsPerSecond * zoom};
}

std::optional<Change> pinch(double zoom, double magnification, double anchorX, double scrollX) {
    if (!(zoom > 0) || !std::isfinite(zoom) || !std::isfinite(magnification) || !std::isfinite(anchorX) ||
        !std::isfinite(scrollX))
        return std::nullopt;
    double base = std::clamp(zoom, kMinimum, kMaximum);
    // Limiting the exponent to ±4 caps one pinch at a factor of about 55.
    double next = clamped(base * std::exp(std::clamp(magnification, -4.0, 4.0)));
    if (next == zoom) return std::nullopt;
    // The inset does not scale, so it is removed before scaling and added back afterwards.
    double x = (anchorX + scrollX - kContentInset) / (base * kPointsPerSecond) * kPointsPerSecond * next +
               kContentInset - anchorX;
    return Change{next, std::max(x, 0.0)};
}

}  // namespace kavri::TimelineZoom
