#pragma once

#include <algorithm>

#include "Platform/Imaging/Image.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

// Helpers shared by the mask renderers. Coverage pictures carry the coverage in red, green and
// blue alike with alpha 1.

// The pixel position of a mask point over rect: x from the left edge, y up from the bottom edge.
inline Point maskPixel(const NormalizedPoint& p, const imaging::Rect& rect) {
    return {rect.x + p.x * rect.width, rect.maxY() - p.y * rect.height};
}

// The cubic Hermite step of t = clamp((x − e0) ÷ (e1 − e0), 0, 1).
inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Nothing selected over rect.
inline imaging::Image blackCoverage(const imaging::Rect& rect) {
    return imaging::Image::constant({0, 0, 0, 1}).cropped(rect);
}

inline imaging::Color coverageColor(float v) { return {v, v, v, 1}; }

// base + shape × (1 − base) over rect: the union of two coverages.
inline imaging::Image unionCoverage(const imaging::Image& base, const imaging::Image& shape, const imaging::Rect& rect) {
    return imaging::mapPixels2(base, shape, [](imaging::Color b, imaging::Color s) {
        return coverageColor(b.r + s.r * (1 - b.r));
    }, rect);
}

}  // namespace kavri
