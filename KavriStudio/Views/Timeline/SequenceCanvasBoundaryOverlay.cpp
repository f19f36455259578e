/*
 * Outlines the area the sequence canvas takes up in the widget. setCanvas stores the size and asks
 * for a repaint; paintEvent takes its rectangle from canvasRect, which reads the stored view scale
 * afresh, so a new scale shows at the next paint.
 */
#include "SequenceCanvasBoundaryOverlay.hpp"

#include <QPainter>
#include <QPen>

#include "Workspace/MonitorViewScale.hpp"

namespace kavri {

SequenceCanvasBoundaryOverlay::SequenceCanvasBoundaryOverlay(QWidget* parent, UserDefaults* defaults)
    : QWidget(parent), defaults_(defaults ? defaults : &UserDefaults::standard()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void SequenceCanvasBoundaryOverlay::setCanvas(double width, double height) {
    // Repeating the current size schedules no repaint.
    if (width == canvasWidth_ && height == canvasHeight_) return;
    canvasWidth_ = width;
    canvasHeight_ = height;
    update();
}

Rect SequenceCanvasBoundaryOverlay::canvasRect() const {
    // An unknown stored text shows the picture fitted, as the monitor does.
    const MonitorViewScale scale = monitorViewScale(storedMonitorViewScale(*defaults_)).value_or(MonitorViewScale::fit);
    return pictureRect(scale, canvasWidth_, canvasHeight_, width(), height());
}

QColor SequenceCanvasBoundaryOverlay::outlineColor() { return QColor::fromRgbF(0.22f, 0.22f, 0.22f, 1.0f); }

void SequenceCanvasBoundaryOverlay::paintEvent(QPaintEvent*) {
    const Rect r = canvasRect();
    // Written as a negated test so that a NaN size returns here as well as a zero one.
    if (!(r.width > 0 && r.height > 0)) return;
    QPainter p(this);
    // The miter join keeps the four corners square instead of bevelled.
    QPen pen(outlineColor(), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    // A one-point line inside the edges: its centre runs half a point in.
    p.drawRect(QRectF(r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1));
}

}  // namespace kavri
