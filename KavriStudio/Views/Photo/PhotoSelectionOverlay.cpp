/*
 * Draws the held selection and the polygon in progress over the displayed picture. Points arrive
 * in the selected layer's normalised space; viewPoint() takes them through the layer's frame and
 * the canvas to widget coordinates, and shapePath() builds the held outline from them. paint()
 * strokes each outline with strokeOutline() and puts the vertex handles on last, above the lines.
 */
#include "PhotoSelectionOverlay.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

constexpr double kHandleDiameter = 6;

// A white dashed line over a slightly wider black one: visible on light and dark photos alike.
void strokeOutline(QPainter& p, const QPainterPath& path) {
    QPen black(Qt::black, 1.5);
    p.strokePath(path, black);
    QPen white(Qt::white, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    white.setMiterLimit(10);
    white.setDashPattern({4, 4});  // in units of the line width, which is 1
    white.setDashOffset(0);
    p.strokePath(path, white);
}

}  // namespace

// With a 1000 x 500 canvas, a layer frame of 400 x 200 at (100, 50) and the point (0.5, 1), x is
// 300 / 1000 = 0.3 and y is 1 - 250 / 500 = 0.5. The subtraction turns y-up canvas space into
// y-down widget space.
QPointF PhotoSelectionOverlay::viewPoint(NormalizedPoint point) const {
    // A canvas without a size counts as 1, so the divisions below stay finite.
    const double cw = geometry.canvasWidth > 0 ? geometry.canvasWidth : 1;
    const double ch = geometry.canvasHeight > 0 ? geometry.canvasHeight : 1;
    const Rect& f = geometry.layerFrame;
    const double x = (f.x + point.x * f.width) / cw;
    const double y = 1 - (f.y + point.y * f.height) / ch;
    return {image.left() + x * image.width(), image.top() + y * image.height()};
}

QPainterPath PhotoSelectionOverlay::shapePath() const {
    QPainterPath path;
    if (!state.component || state.component->points.empty()) return path;
    const MaskComponent& c = *state.component;
    if (c.tool == MaskTool::polygon) {
        path.moveTo(viewPoint(c.points.front()));
        for (std::size_t i = 1; i < c.points.size(); ++i) path.lineTo(viewPoint(c.points[i]));
        path.closeSubpath();
        return path;
    }
    // The first point is the centre, the last a corner of the box.
    const NormalizedPoint centre = c.points.front();
    const NormalizedPoint corner = c.points.back();
    // Half extents, so the corner may lie on any side of the centre: (0.5, 0.5) and (0.7, 0.4)
    // give 0.2 and 0.1.
    const double hw = std::abs(corner.x - centre.x);
    const double hh = std::abs(corner.y - centre.y);
    const QRectF box = QRectF(viewPoint({centre.x - hw, centre.y + hh}), viewPoint({centre.x + hw, centre.y - hh})).normalized();
    if (c.tool == MaskTool::radial) path.addEllipse(box);
    else path.addRect(box);
    return path;
}

void PhotoSelectionOverlay::paint(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QPainterPath shape = shapePath();
    if (!shape.isEmpty()) strokeOutline(p, shape);
    if (state.component && state.inverted) {
        QPainterPath border;
        border.addRect(image);
        strokeOutline(p, border);
    }
    if (!state.polygon.empty()) {
        QPainterPath open;
        // With one vertex and no pointer there is no line to stroke; the handle below still marks
        // the vertex.
        open.moveTo(viewPoint(state.polygon.front()));
        for (std::size_t i = 1; i < state.polygon.size(); ++i) open.lineTo(viewPoint(state.polygon[i]));
        if (hover) open.lineTo(*hover);
        strokeOutline(p, open);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        for (const NormalizedPoint& v : state.polygon) {
            const QPointF at = viewPoint(v);
            p.drawEllipse(QRectF(at.x() - kHandleDiameter / 2, at.y() - kHandleDiameter / 2, kHandleDiameter, kHandleDiameter));
        }
    }
    p.restore();
}

}  // namespace kavri
