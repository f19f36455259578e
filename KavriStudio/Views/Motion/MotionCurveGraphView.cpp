/*
 * Paints the curve and turns left-button drags on its control points into writes through the
 * owner's functions. A press or move goes to handleDragChanged, which gives drag_ the translation
 * since the press and writes the curve it returns; a release goes through handleDragEnded to
 * resetDrag. Interruptions go to cancelDrag instead. Both endings send onEditing(false) only if
 * drag_ reports an open edit. The curve itself is not stored here: painting, hit testing and
 * dragging each call read_.
 */
#include "MotionCurveGraphView.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

MotionCurveGraph::MotionCurveGraph(std::function<MotionTimingCurve()> read,
                                   std::function<void(const MotionTimingCurve&)> write, int cancellationRevision,
                                   std::function<void(bool)> onEditing, QWidget* parent)
    : QWidget(parent),
      read_(std::move(read)),
      write_(std::move(write)),
      cancellationRevision_(cancellationRevision),
      onEditing_(std::move(onEditing)) {
    setObjectName(QStringLiteral("MotionCurveGraph"));
    setAccessibleName(QStringLiteral("모션 진행 곡선"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    // The callback clears the press first, so later moves count as hovering. It sets
    // pointerActive_ directly because the drag is closed right here and needs no deferred reset.
    new LostReleaseWatch(*this, [this] {
        pressedHandle_.reset();
        pointerActive_ = false;
        resetDrag();
    });
    applicationState_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) cancelDrag();
    });
}

// Left to the base class, the connection would end only after drag_ and onEditing_ had been
// destroyed.
MotionCurveGraph::~MotionCurveGraph() { disconnect(applicationState_); }

void MotionCurveGraph::setCancellationRevision(int revision) {
    if (revision == cancellationRevision_) return;
    cancellationRevision_ = revision;
    cancelDrag();
}

QRectF MotionCurveGraph::plotRect() const {
    // A width of 260 leaves a plot 228 wide. The minimum of 1 keeps the rectangle from turning
    // inside out when the widget is smaller than its insets.
    return {kInset, kInset, std::max(width() - 2 * kInset, 1.0), std::max(height() - 2 * kInset, 1.0)};
}

MotionCurveDrag::Range MotionCurveGraph::valueRange() const {
    // During a drag the range stays the one taken at its start, so the scale does not shift under
    // the pointer as the values change.
    return drag_.origin ? drag_.origin->range : MotionCurveDrag::valueRange(read_());
}

QPointF MotionCurveGraph::mapped(double t, double value) const {
    const QRectF plot = plotRect();
    const MotionCurveDrag::Range range = valueRange();
    // Widget y grows downwards, so the value is subtracted from the bottom. With a range of 0 to 1
    // and a height of 180 the plot runs from 16 to 164, and 0.25 lands at 164 - 148 * 0.25 = 127.
    // The range must not be empty.
    return {plot.left() + t * plot.width(),
            plot.bottom() - plot.height() * (value - range.lower) / (range.upper - range.lower)};
}

std::optional<int> MotionCurveGraph::handleAt(QPointF point) const {
    const MotionTimingCurve curve = read_();
    for (int handle : {2, 1}) {
        const QPointF centre = handle == 1 ? mapped(curve.x1, curve.y1) : mapped(curve.x2, curve.y2);
        // The square reaches 13 from the centre while the painted dot has a radius of 6, so a near
        // miss still takes the handle.
        const QRectF hit(centre.x() - kHandleHitSide / 2, centre.y() - kHandleHitSide / 2, kHandleHitSide,
                         kHandleHitSide);
        if (hit.contains(point)) return handle;
    }
    return std::nullopt;
}

void MotionCurveGraph::handleDragChanged(int handle, QPointF translation, QSizeF size) {
    if (!isEnabled()) {
        cancelDrag();
        return;
    }
    // This holds only for the first step of a drag. Focus is cleared before read_() below, so if a
    // field commits its text on losing focus, the drag starts from the committed curve.
    if (!drag_.origin && !drag_.isIgnoring) {
        // Typing in a field of the window ends before the drag takes effect.
        if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window())
            focused->clearFocus();
    }
    const auto result = drag_.update(handle, translation.x(), translation.y(),
                                     MotionCurveDrag::Size{size.width(), size.height()}, read_());
    if (!result) return;
    // The second value marks the step that opens the edit. It is announced before write_, so the
    // owner is already editing when the curve changes.
    if (result->second && onEditing_) onEditing_(true);
    if (write_) write_(result->first);
    update();
}

void MotionCurveGraph::handleDragEnded(int handle, QPointF translation, QSizeF size) {
    // With no origin the drag was cancelled or never began, and the release must not write a last
    // position.
    if (drag_.origin) handleDragChanged(handle, translation, size);
    resetDrag();
}

void MotionCurveGraph::resetDrag() {
    // The drag is cleared before the owner is told, so a call from the owner back into this graph
    // finds no edit to close a second time.
    const bool wasEditing = drag_.reset();
    update();
    if (wasEditing && onEditing_) onEditing_(false);
}

void MotionCurveGraph::cancelDrag() {
    // The flag tells the drag whether a press is still held. pressedHandle_ is left set, so moves
    // keep reaching handleDragChanged until the release.
    const bool wasEditing = drag_.cancel(pointerActive_);
    update();
    if (wasEditing && onEditing_) onEditing_(false);
}

void MotionCurveGraph::setPointerActive(bool active) {
    if (pointerActive_ == active) return;
    pointerActive_ = active;
    if (active) return;
    // A press that ended without its release event still closes its drag.
    QTimer::singleShot(0, this, [guard = QPointer<MotionCurveGraph>(this)] {
        // A new press may have begun by the time the event loop gets here, and its drag must stay
        // open. After an ordinary release the drag is already reset, so no second onEditing(false)
        // follows.
        if (guard && !guard->pointerActive_) guard->resetDrag();
    });
}

void MotionCurveGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.15f));
    const QRectF plot = plotRect();
    const MotionTimingCurve curve = read_();

    painter.setPen(QPen(StudioPalette::white(0.07), 1));
    // The grid divides the plot rectangle into quarters, not the value range, so its lines stand
    // at quarter values only when the range is 0 to 1.
    for (int i = 0; i <= 4; ++i) {
        const double g = i * 0.25;
        const double x = plot.left() + g * plot.width();
        const double y = plot.top() + g * plot.height();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    QPen dashed(StudioPalette::grey(0.7), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({3, 3});
    dashed.setMiterLimit(10);
    painter.setPen(dashed);
    painter.drawLine(mapped(0, 0), mapped(curve.x1, curve.y1));
    painter.drawLine(mapped(1, 1), mapped(curve.x2, curve.y2));

    QPainterPath path(mapped(0, 0));
    // The curve is drawn as 120 straight pieces; the path already starts at (0, 0), so sampling
    // begins at 1/120.
    for (int i = 1; i <= 120; ++i) {
        const double t = i / 120.0;
        path.lineTo(mapped(t, curve.progress(t)));
    }
    painter.setPen(QPen(StudioPalette::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(StudioPalette::accent());
    for (const QPointF centre : {mapped(curve.x1, curve.y1), mapped(curve.x2, curve.y2)})
        painter.drawEllipse(centre, 6.0, 6.0);
}

void MotionCurveGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedHandle_ = handleAt(event->position());
    if (!pressedHandle_) return;
    pressPoint_ = event->position();
    setPointerActive(true);
    const QRectF plot = plotRect();
    // The zero translation starts the drag at the press itself. The pointer is marked active
    // before it, so a cancel during this call knows that a press is held.
    handleDragChanged(*pressedHandle_, QPointF(0, 0), plot.size());
}

void MotionCurveGraph::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedHandle_) {
        // Moves without a pressed button arrive only because mouse tracking is on.
        setToolTip(handleAt(event->position()) ? QStringLiteral("드래그하여 가속과 감속 조절") : QString());
        return;
    }
    handleDragChanged(*pressedHandle_, event->position() - pressPoint_, plotRect().size());
}

void MotionCurveGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedHandle_) return QWidget::mouseReleaseEvent(event);
    const int handle = *pressedHandle_;
    // Cleared before the last step, so the press is already over if the owner's functions lead
    // back to this graph.
    pressedHandle_.reset();
    handleDragEnded(handle, event->position() - pressPoint_, plotRect().size());
    setPointerActive(false);
}

void MotionCurveGraph::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) cancelDrag();
    QWidget::changeEvent(event);
}

void MotionCurveGraph::hideEvent(QHideEvent* event) {
    cancelDrag();
    QWidget::hideEvent(event);
}

void MotionCurveGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The drag measures its translation against the plot size, so a new size would change the
    // meaning of the distance already covered.
    if (event->oldSize() != event->size()) cancelDrag();
}

}  // namespace kavri
