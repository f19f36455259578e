/*
 * Places dabs evenly along a stroke and accumulates them into a coverage image. The radius is
 * scaled to pixels first, because dab spacing and falloff both derive from it; the dabs are then
 * evaluated in batches and each batch is merged into the running result.
 */
#include "Masks/MaskBrushFlow.hpp"

#include <algorithm>
#include <cmath>

#include "Masks/MaskShapes.hpp"

namespace kavri::MaskBrushFlow {

std::vector<Point> dabCenters(const MaskComponent& component, const imaging::Rect& rect, double radius) {
    std::vector<Point> dabs;
    if (component.points.empty() || !std::isfinite(radius) || !(radius > 0)) return dabs;
    std::vector<Point> path;
    path.reserve(component.points.size());
    for (const NormalizedPoint& p : component.points) path.push_back(maskPixel(p, rect));

    dabs.push_back(path.front());
    const double spacing = std::max(radius * 0.25, 0.000001);
    // Rounding in the repeated additions could otherwise lose a dab that falls exactly on a
    // segment's end; u is capped at 1 to match.
    const double tolerance = spacing * 0.00000001;
    double t = spacing;  // from the start of the current segment to the next dab
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Point a = path[i - 1], b = path[i];
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        // A repeated point has no length to divide by, and skipping it leaves t unchanged.
        if (!(d > 0)) continue;
        while (t <= d + tolerance) {
            const double u = std::min(t / d, 1.0);
            dabs.push_back({a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u});
            t += spacing;
        }
        // Carries the remainder over the joint: with spacing 2 and segments of 3 and 5, t goes
        // from 4 to 1, so dabs fall at 2, 4, 6 and 8 along the stroke.
        t -= d;
    }
    return dabs;
}

std::optional<imaging::Image> coverageImage(const MaskComponent& component, const imaging::Rect& rect) {
    if (!component.flow) return std::nullopt;
    const double flow = *component.flow;
    const double R = component.radius * std::min(rect.width, rect.height);
    const std::vector<Point> dabs = dabCenters(component, rect, R);
    imaging::Image result = blackCoverage(rect);
    if (!(flow > 0)) return result;
    // The cap keeps inner below R at full hardness, so smoothstep still has a ramp between two
    // distinct edges.
    const double inner = R * std::min(component.hardness, 0.9999);
    for (std::size_t first = 0; first < dabs.size(); first += kDabsPerPass) {
        const std::vector<Point> pass(dabs.begin() + first, dabs.begin() + std::min(dabs.size(), first + kDabsPerPass));
        double x0 = pass[0].x, x1 = x0, y0 = pass[0].y, y1 = y0;
        for (const Point& p : pass) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const imaging::Rect reach = imaging::Rect::fromEdges(x0 - R, y0 - R, x1 + R, y1 + R).integral().intersection(rect);
        if (reach.isEmpty()) continue;
        const imaging::Image dabsImage = imaging::applyColorKernel(
            [pass, R, inner, flow](const imaging::Color*, Point p) {
                double coverage = 0;
                for (const Point& c : pass) {
                    const double shape = 1 - smoothstep(inner, R, std::hypot(p.x - c.x, p.y - c.y));
                    // Each dab fills a share of what is still uncovered: at flow 0.5, three full
                    // overlaps give 0.5, 0.75 and 0.875.
                    coverage += shape * flow * (1 - coverage);
                }
                const float v = float(coverage);
                return imaging::Color{v, v, v, 1};
            },
            {}, reach);
        result = unionCoverage(result, dabsImage, rect);
    }
    return result;
}

}  // namespace kavri::MaskBrushFlow
