/*
 * Draws a polygon as grey coverage by measuring each pixel centre's signed distance to the outline
 * and passing it through a smooth ramp. Vertices are converted to pixels once, before the kernel
 * runs, so distances and ramp widths share the pixel unit. The kernel holds its own copy of them
 * and does not refer to the component.
 */
#include "Masks/PolygonCoverage.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavri {

namespace {

constexpr std::size_t kMinimumVertices = 3;
constexpr std::size_t kMaximumVertices = 64;

// Needs e1 above e0. The caller's ramp runs from -0.5 to at least 0.5, so the divisor is never
// below 1.
double smoothstep(double e0, double e1, double x) {
    const double u = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// Distance from p to the nearest edge, signed positive inside (even-odd crossings).
double signedDistance(const std::vector<Point>& v, Point p) {
    bool inside = false;
    double d = 1e7;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Point a = v[i], b = v[(i + 1) % v.size()];
        const double abx = b.x - a.x, aby = b.y - a.y;
        // A zero-length edge measures the distance to its point.
        const double t = std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / std::max(abx * abx + aby * aby, 1e-6), 0.0, 1.0);
        // Clamping t keeps the nearest point on the segment, so past either end the distance is
        // taken to the vertex.
        d = std::min(d, std::hypot(p.x - (a.x + t * abx), p.y - (a.y + t * aby)));
        // A horizontal edge fails the first test, which also keeps the division from meeting a
        // zero height. Counting a vertex on one side only stops a ray through it from being
        // counted twice where the outline passes on.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? d : -d;
}

}  // namespace

std::optional<imaging::Image> polygonCoverageImage(const MaskComponent& component, const imaging::Rect& extent) {
    const std::vector<NormalizedPoint>& points = component.points;
    if (points.size() < kMinimumVertices || points.size() > kMaximumVertices) return std::nullopt;
    std::vector<Point> vertices;
    vertices.reserve(points.size());
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const NormalizedPoint& p : points) {
        vertices.push_back({extent.x + p.x * extent.width, extent.maxY() - p.y * extent.height});
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double boxWidth = (maxX - minX) * extent.width, boxHeight = (maxY - minY) * extent.height;
    // A 200 by 100 pixel box at hardness 0.6 gives 100 × 0.5 × 0.4 = 20 pixels.
    const double softness = std::min(boxWidth, boxHeight) * 0.5 * (1 - component.hardness);
    // At hardness 1 the ramp still spans one pixel centred on the edge, where coverage is 0.5,
    // which smooths the outline.
    const double rampEnd = std::max(0.5, softness);
    return imaging::applyColorKernel(
        [vertices, rampEnd](const imaging::Color*, Point centre) {
            const float c = static_cast<float>(smoothstep(-0.5, rampEnd, signedDistance(vertices, centre)));
            return imaging::Color{c, c, c, 1};
        },
        {}, extent);
}

}  // namespace kavri
