/*
 * Builds selection components from drags and drawn points, and turns the held selection into a
 * layer mask. The shape and polygon builders touch no state and answer none for degenerate input,
 * so the caller stores their result. appendPolygonPoint changes the record, while layerMask only
 * reads it and hands out a separate copy.
 */
#include "Masks/PhotoSelectionState.hpp"

#include <cmath>

namespace kavri {

namespace {

constexpr double kMinimumExtent = 1e-6;
// In normalised units, the area of a square with sides of 0.0001.
constexpr double kMinimumPolygonArea = 1e-8;

// A selection shape: fully hard and opaque, not inverted, enabled, a new id.
MaskComponent selectionComponent(MaskTool tool, std::vector<NormalizedPoint> points) {
    MaskComponent c;
    c.tool = tool;
    c.operation = MaskOperation::add;
    c.points = std::move(points);
    c.radius = 0.05;
    c.hardness = 1;
    c.opacity = 1;
    return c;
}

// The unit square drawn from the origin sums to 2 and gives 1. The absolute value makes the
// drawing direction irrelevant. Lobes of a self-crossing outline cancel, so a symmetric bow tie
// measures 0.
double polygonArea(const std::vector<NormalizedPoint>& points) {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const NormalizedPoint& a = points[i];
        const NormalizedPoint& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - a.y * b.x;
    }
    return std::abs(sum) / 2;
}

}  // namespace

std::optional<MaskComponent> PhotoSelectionState::shapeComponent(PhotoSelectionTool tool, NormalizedPoint start,
                                                                  NormalizedPoint end) {
    if (tool == PhotoSelectionTool::polygon) return std::nullopt;
    // NaN would pass the extent test below, because every comparison with it is false.
    for (double v : {start.x, start.y, end.x, end.y})
        if (!std::isfinite(v)) return std::nullopt;
    if (std::abs(end.x - start.x) <= kMinimumExtent || std::abs(end.y - start.y) <= kMinimumExtent) return std::nullopt;
    // A drag from (0.2, 0.2) to (0.6, 0.4) gives the centre (0.4, 0.3) and the corner (0.6, 0.4),
    // so half the size is 0.2 by 0.1. The corner may lie on either side of the centre, depending
    // on the drag.
    const NormalizedPoint centre{(start.x + end.x) / 2, (start.y + end.y) / 2};
    const MaskTool kind = tool == PhotoSelectionTool::ellipse ? MaskTool::radial : MaskTool::rectangle;
    return selectionComponent(kind, {centre, end});
}

std::optional<MaskComponent> PhotoSelectionState::polygonComponent(const std::vector<NormalizedPoint>& points,
                                                                    MaskOperation operation, double hardness,
                                                                    double opacity) {
    if (points.size() < 3 || points.size() > kMaxPolygonPoints) return std::nullopt;
    // Written as a negated comparison so that a NaN area is refused too.
    if (!(polygonArea(points) > kMinimumPolygonArea)) return std::nullopt;
    MaskComponent c = selectionComponent(MaskTool::polygon, points);
    c.operation = operation;
    c.hardness = hardness;
    c.opacity = opacity;
    // Checked last, so that the caller's hardness and opacity are judged along with the points.
    if (!c.isValid()) return std::nullopt;
    return c;
}

bool PhotoSelectionState::appendPolygonPoint(NormalizedPoint point) {
    if (polygon.size() >= kMaxPolygonPoints) return false;
    if (!polygon.empty() && std::hypot(point.x - polygon.back().x, point.y - polygon.back().y) < kMinimumExtent) return false;
    // Must run before the push, while the empty polygon still marks the start of a new drawing.
    if (polygon.empty()) {
        component.reset();
        inverted = false;
    }
    polygon.push_back(point);
    return true;
}

std::optional<LayerMask> PhotoSelectionState::layerMask(const std::string& name, MaskEffect effect) const {
    if (!component || !component->isValid() || dragStart) return std::nullopt;
    LayerMask mask;
    mask.name = Text(name);
    mask.isEnabled = true;
    mask.effect = effect;
    // The new id goes to the copy, so each call yields a distinct component and the held selection
    // keeps its own id.
    MaskComponent copy = *component;
    copy.id = Uuid::random();
    mask.components = {copy};
    mask.inverted = inverted;
    mask.feather = 0;
    mask.density = 1;
    mask.adjustments = MaskAdjustments{};
    return mask;
}

}  // namespace kavri
