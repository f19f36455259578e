/*
 * Builds the handles shown over mask shapes, ranks them when several lie near the pointer, and
 * computes the component that results from dragging one. The handle's kind links the two halves:
 * controls chooses it from the component's tool and points, and applied uses it to decide which
 * points change. Points stay in normalised mask coordinates, and the mapping converts them to view
 * positions for display and pointer positions back for a drag.
 */
#include "Masks/MaskCanvasControls.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace kavri {

namespace {

using Case = MaskCanvasControl::Kind::Case;

constexpr double kMinimumCoordinate = -4;
constexpr double kMaximumCoordinate = 5;
constexpr double kMinimumHalfExtent = 0.00001;

double clampCoordinate(double v) { return std::clamp(v, kMinimumCoordinate, kMaximumCoordinate); }

NormalizedPoint midpoint(const NormalizedPoint& a, const NormalizedPoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The corner keeps its side of the centre; its distance becomes the pointer's (at least a hair).
double sideExtent(double centre, double corner, double pointer) {
    // With centre 0.5, corner 0.7 and pointer 0.2, r is 0.3 and the corner goes to 0.8: a drag on
    // the left handle can move a corner stored on the right. The minimum keeps the extent from
    // collapsing to zero when the pointer sits on the centre.
    const double r = std::max(std::abs(pointer - centre), kMinimumHalfExtent);
    return clampCoordinate(corner < centre ? centre - r : centre + r);
}

}  // namespace

std::string MaskCanvasControl::Kind::text() const {
    switch (value) {
    case Case::vertex: return "vertex(" + std::to_string(index) + ")";
    case Case::pin: return "pin";
    case Case::move: return "move";
    case Case::linearStart: return "linearStart";
    case Case::linearEnd: return "linearEnd";
    case Case::radialLeft: return "radialLeft";
    case Case::radialRight: return "radialRight";
    case Case::radialTop: return "radialTop";
    case Case::radialBottom: return "radialBottom";
    }
    return "pin";
}

std::vector<MaskCanvasControl> MaskCanvasControl::controls(const std::vector<LayerMask>& masks,
                                                           const std::optional<Uuid>& selectedMask,
                                                           const std::optional<Uuid>& selectedComponent, double viewWidth,
                                                           double viewHeight, const MaskCanvasMapping& geometry) {
    std::vector<MaskCanvasControl> result;
    for (const LayerMask& mask : masks) {
        for (const MaskComponent& c : mask.components) {
            // Ranges and per-frame mattes have no shape to drag.
            if (!c.isValid() || c.hasRangeMask() || c.automaticVideo) continue;
            // Both ids must match; an absent selection equals no id, so every component then gets
            // just its pin.
            const bool selected = selectedMask == mask.id && selectedComponent == c.id;
            // A component without points gets its pin in the middle of the picture.
            const NormalizedPoint first = c.points.empty() ? NormalizedPoint{0.5, 0.5} : c.points.front();
            const NormalizedPoint last = c.points.empty() ? NormalizedPoint{0.5, 0.5} : c.points.back();
            auto add = [&](Kind kind, const NormalizedPoint& at) {
                result.push_back({mask.id, c.id, kind, geometry.viewPoint(at, viewWidth, viewHeight), selected,
                                  c.operation == MaskOperation::subtract, mask.isEnabled && c.isEnabled.value_or(true)});
            };
            const std::size_t n = c.points.size();
            const NormalizedPoint pinAt = c.tool == MaskTool::linear && n >= 2 ? midpoint(first, last) : first;
            if (!selected) {
                add(Kind::of(Case::pin), pinAt);
                continue;
            }
            // The first matching branch wins, so a polygon with more than two points gets its
            // vertex handles even if it also carries a raster.
            if (c.tool == MaskTool::polygon && n > 2) {
                double sx = 0, sy = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    add(Kind::vertex(static_cast<int>(i)), c.points[i]);
                    sx += c.points[i].x;
                    sy += c.points[i].y;
                }
                // The move handle sits at the mean of the vertices, not the centre of area, so
                // crowded vertices pull it towards them.
                add(Kind::of(Case::move), {sx / double(n), sy / double(n)});
            } else if (c.raster) {
                add(Kind::of(Case::pin), pinAt);
            } else if (c.tool == MaskTool::linear && n > 1) {
                add(Kind::of(Case::linearStart), first);
                add(Kind::of(Case::linearEnd), last);
                add(Kind::of(Case::move), midpoint(first, last));
            } else if ((c.tool == MaskTool::radial || c.tool == MaskTool::rectangle) && n >= 2) {
                // Absolute distances make the handles independent of which corner is stored:
                // centre (0.5, 0.5) with corner (0.3, 0.6) puts left at x 0.3, right at 0.7 and
                // top at y 0.6.
                const double dx = std::abs(last.x - first.x), dy = std::abs(last.y - first.y);
                add(Kind::of(Case::radialLeft), {first.x - dx, first.y});
                add(Kind::of(Case::radialRight), {first.x + dx, first.y});
                add(Kind::of(Case::radialTop), {first.x, first.y + dy});
                add(Kind::of(Case::radialBottom), {first.x, first.y - dy});
                add(Kind::of(Case::move), first);
            } else {
                add(Kind::of(Case::pin), pinAt);
            }
        }
    }
    return result;
}

bool MaskCanvasControl::hitOrder(const MaskCanvasControl& a, double da, const MaskCanvasControl& b, double db,
                                 double zoomScale) {
    // Distances closer than this count as a tie, settled by selection and then in favour of shape
    // handles over pin and move. Distances of 0.020 and 0.024 tie at zoom 1, but at zoom 4 the
    // window is 0.0025 and the nearer one wins.
    const double window = 0.01 / (std::isfinite(zoomScale) && zoomScale > 0 ? zoomScale : 1.0);
    if (std::abs(da - db) > window) return da < db;
    if (a.selected != b.selected) return a.selected;
    return !a.kind.isPinOrMove() && b.kind.isPinOrMove();
}

bool MaskCanvasControl::hitOrder(const MaskCanvasControl& a, double da, const MaskCanvasControl& b, double db) {
    return hitOrder(a, da, b, db, 1.0);
}

// Works on a copy of the stored component and measures movement from origin, so repeated calls
// during a drag do not accumulate.
MaskComponent MaskCanvasDrag::applied(double unitX, double unitY) const {
    const NormalizedPoint p = geometry.normalizedPoint(unitX, unitY);
    // Clamping would let a not-a-number coordinate through into the points, so the component is
    // returned unchanged instead.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return component;
    if (component.points.size() < 2) return component;
    MaskComponent result = component;
    std::vector<NormalizedPoint>& points = result.points;
    const NormalizedPoint c{clampCoordinate(p.x), clampCoordinate(p.y)};
    const NormalizedPoint first = points.front();
    switch (kind.value) {
    case Case::vertex:
        if (kind.index >= 0 && static_cast<std::size_t>(kind.index) < points.size()) points[kind.index] = c;
        break;
    case Case::pin: break;
    case Case::move: {
        // The limits come from the stored points, which for a radial or rectangle are the centre
        // and one corner, not the whole outline. A shape spanning x 0.2 to 0.8 can move by -4.2 to
        // 4.2. The raw pointer is used because the offset is limited here, separately on each
        // axis.
        const auto xs = std::ranges::minmax(points, {}, &NormalizedPoint::x);
        const auto ys = std::ranges::minmax(points, {}, &NormalizedPoint::y);
        const double minX = xs.min.x, maxX = xs.max.x, minY = ys.min.y, maxY = ys.max.y;
        // The whole shape stops at the bounds and keeps its form.
        const double dx = std::max(kMinimumCoordinate - minX, std::min(p.x - origin.x, kMaximumCoordinate - maxX));
        const double dy = std::max(kMinimumCoordinate - minY, std::min(p.y - origin.y, kMaximumCoordinate - maxY));
        for (NormalizedPoint& q : points) q = {q.x + dx, q.y + dy};
        break;
    }
    case Case::linearStart: points.front() = c; break;
    case Case::linearEnd: points.back() = c; break;
    // Opposite handles share a case since only one corner is stored: the centre stays put, both
    // sides move symmetrically, and the other axis is untouched.
    case Case::radialLeft:
    case Case::radialRight: points.back().x = sideExtent(first.x, points.back().x, p.x); break;
    case Case::radialTop:
    case Case::radialBottom: points.back().y = sideExtent(first.y, points.back().y, p.y); break;
    }
    return result;
}

}  // namespace kavri
