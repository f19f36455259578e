/*
 * Relates a photo layer's pixels to the canvas through one fit factor, from which both the
 * preview's long edge and the actual-pixels zoom follow.
 */
#include "Photo/CanvasPixelReference.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0; }
bool positive(const CanvasPixelReference::Size& s) { return positive(s.width) && positive(s.height); }

}  // namespace

// Divides without a check, so both sizes must already be known to be positive.
double CanvasPixelReference::fitScale() const {
    return std::min(canvas.width / source.width, canvas.height / source.height);
}

std::optional<int> CanvasPixelReference::sourcePixelDimension() const {
    if (!positive(source) || !positive(canvas)) return std::nullopt;
    // A 4000 × 3000 source in a 2000 × 2000 canvas fits at 0.5 and needs 4000 pixels. Subtracting
    // 1e-8 stops a rounding error just above 4000 from becoming 4001.
    const double d = std::ceil(std::max(canvas.width, canvas.height) / fitScale() - 1e-8);
    if (!positive(d) || d > kMaximumSide) return std::nullopt;
    return static_cast<int>(d);
}

bool CanvasPixelReference::isValid() const {
    if (!positive(source) || !positive(canvas)) return false;
    if (std::max(source.width, source.height) > kMaximumSide) return false;
    if (decodedSource) {
        const Size& d = *decodedSource;
        if (!(d.width > 0 && d.height > 0) || std::max(d.width, d.height) > kMaximumSide ||
            d.width * d.height > kMaximumArea)
            return false;
    }
    const double fit = fitScale();
    if (!((canvas.width / fit) * (canvas.height / fit) <= kMaximumArea)) return false;
    return sourcePixelDimension().has_value();
}

std::optional<double> CanvasPixelReference::actualPixelsZoom(double viewWidth, double backingScale) const {
    if (!isValid() || !positive(viewWidth) || !positive(backingScale)) return std::nullopt;
    // A canvas 2000 wide, shown 1000 points wide at backing scale 2 with fit 0.5, gives zoom 2.
    const double zoom = canvas.width / (viewWidth * backingScale * fitScale());
    if (!positive(zoom)) return std::nullopt;
    return zoom;
}

}  // namespace kavri
