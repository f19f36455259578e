/*
 * Draws the mask outline and handles from plain values, with no state of its own between calls.
 * paint() asks outline() for the selected component's shape and handles() for the controls, then
 * strokes both through one painter. All widths and radii are multiples of unit(), so they stay the
 * same on screen at any zoom. Each line is a wide dark stroke under a thin light one, which keeps
 * it visible on bright and dark pictures.
 */
#include "MaskCanvasOverlay.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

QPointF qt(Point p) { return {p.x, p.y}; }

QColor black(double opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

void stroke(QPainter& p, const QPainterPath& path, const QColor& color, double width) {
    p.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

}  // namespace

double MaskCanvasOverlay::unit() const {
    // At a screenScale of 4 the unit is 0.25, so a 7 unit handle has a radius of 1.75 view points
    // and 7 on screen.
    return std::isfinite(screenScale) && screenScale > 0 ? 1 / screenScale : 1;
}

std::optional<MaskCanvasOverlay::Outline> MaskCanvasOverlay::outline() const {
    const auto mask = std::ranges::find_if(masks, [&](const LayerMask& m) { return selectedMask == m.id; });
    if (mask == masks.end()) return std::nullopt;
    const auto found =
        std::ranges::find_if(mask->components, [&](const MaskComponent& c) { return selectedComponent == c.id; });
    if (found == mask->components.end()) return std::nullopt;
    const MaskComponent& c = *found;
    if (c.raster || c.points.size() < 2 || c.tool == MaskTool::brush) return std::nullopt;
    const double u = unit();
    const QPointF f = qt(geometry.viewPoint(c.points.front(), size.width(), size.height()));
    const QPointF l = qt(geometry.viewPoint(c.points.back(), size.width(), size.height()));
    const double hx = std::abs(l.x() - f.x()), hy = std::abs(l.y() - f.y());
    // The first point is the centre and the last one sets the half extents. With f at (100, 80)
    // and l at (130, 60), box(1) spans x 70 to 130 and y 60 to 100, and box(0.5) spans x 85 to 115
    // and y 70 to 90.
    auto box = [&](double k) { return QRectF(f.x() - k * hx, f.y() - k * hy, 2 * k * hx, 2 * k * hy); };
    Outline result;
    switch (c.tool) {
    case MaskTool::rectangle: result.path.addRect(box(1)); break;
    case MaskTool::radial: result.path.addEllipse(box(1)); break;
    case MaskTool::linear: {
        result.path.moveTo(f);
        result.path.lineTo(l);
        const QPointF d = l - f;
        const double length = std::hypot(d.x(), d.y());
        // Nearly coincident end points have no usable direction, and dividing by their distance
        // would blow up the cross lines.
        if (length > 0.1) {
            // The direction turned by 90 degrees and scaled to 44 units: d = (3, 4) has length 5
            // and gives n = (-35.2u, 26.4u), so each cross line is 88 units long.
            const QPointF n(-d.y() / length * 44 * u, d.x() / length * 44 * u);  // across the line
            for (const QPointF& at : {f, l}) {
                result.path.moveTo(at - n);
                result.path.lineTo(at + n);
            }
        }
        break;
    }
    case MaskTool::polygon: {
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const QPointF v = qt(geometry.viewPoint(c.points[i], size.width(), size.height()));
            if (i == 0) result.path.moveTo(v);
            else result.path.lineTo(v);
        }
        result.path.closeSubpath();
        break;
    }
    case MaskTool::brush: return std::nullopt;
    }
    const double h = c.hardness;
    // At hardness 0 the inner shape would shrink to a point and at 1 it would lie on the outline,
    // so only values between them get one.
    if ((c.tool == MaskTool::radial || c.tool == MaskTool::rectangle) && h > 0 && h < 1) {
        QPainterPath inner;
        if (c.tool == MaskTool::radial) inner.addEllipse(box(h));
        else inner.addRect(box(h));
        result.inner = inner;
    }
    return result;
}

std::vector<MaskCanvasControl> MaskCanvasOverlay::handles() const {
    return MaskCanvasControl::controls(masks, selectedMask, selectedComponent, size.width(), size.height(), geometry);
}

double MaskCanvasOverlay::handleRadius(const MaskCanvasControl& control) const {
    return (control.kind.isPinOrMove() ? 7 : 4.5) * unit();
}

void MaskCanvasOverlay::paint(QPainter& p) const {
    if (!geometry.isValid()) return;
    const double u = unit();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<Outline> shape = outline()) {
        if (shape->inner) {
            stroke(p, *shape->inner, black(0.65), 2.5 * u);
            // Flat caps keep each dash at its set length; the pattern of 3.75 widths times a width
            // of 0.8u gives the 3u.
            QPen dashed(white(0.65), 0.8 * u, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            dashed.setMiterLimit(10);
            // Qt measures dashes in line widths: 3u drawn, 3u gap.
            dashed.setDashPattern({3 / 0.8, 3 / 0.8});
            dashed.setDashOffset(0);
            p.strokePath(*shape->inner, dashed);
        }
        stroke(p, shape->path, black(0.8), 2.5 * u);
        stroke(p, shape->path, white(0.9), 0.8 * u);
    }
    const std::vector<MaskCanvasControl> controls = handles();
    // Two passes over the same list: unselected handles first, so that the selected ones end up
    // above them where they overlap.
    for (const bool selectedPass : {false, true}) {
        for (const MaskCanvasControl& c : controls) {
            if (c.selected != selectedPass) continue;
            const QPointF at = qt(c.position);
            const double r = handleRadius(c);
            QPainterPath circle;
            circle.addEllipse(at, r, r);
            QColor fill = c.kind.isPinOrMove() && c.selected ? StudioPalette::accent() : QColor(Qt::white);
            fill.setAlphaF(c.enabled ? 1.0f : 0.5f);
            p.fillPath(circle, fill);
            stroke(p, circle, black(0.9), 2 * u);
            stroke(p, circle, white(0.85), 0.7 * u);
            // Only pin or move handles carry a mark inside, a bar for a subtracting component and
            // a dot otherwise.
            if (!c.kind.isPinOrMove()) continue;
            const QColor mark = c.selected ? Qt::white : Qt::black;
            if (c.subtracts) {
                QPainterPath bar;
                bar.moveTo(at.x() - 3 * u, at.y());
                bar.lineTo(at.x() + 3 * u, at.y());
                p.strokePath(bar, QPen(mark, 1.5 * u, Qt::SolidLine, Qt::FlatCap));
            } else {
                QPainterPath dot;
                dot.addEllipse(at, 2 * u, 2 * u);
                p.fillPath(dot, mark);
            }
        }
    }
    p.restore();
}

}  // namespace kavri
