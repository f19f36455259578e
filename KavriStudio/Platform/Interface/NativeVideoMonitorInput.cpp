/*
 * Follows one left-button press at a time and reports it as began, changed, and then ended or
 * cancelled. Two flags carry the state: `mouseIsDown_` lasts as long as the button is held, while
 * `accepted_` tells whether the handler still gets events. A cancelled press clears only the
 * second, so its remaining moves and its release are swallowed in silence.
 */
#include "Platform/Interface/NativeVideoMonitorInput.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <utility>

#include "Platform/Interface/LostReleaseWatch.hpp"

namespace kavri {

NativeVideoMonitorInput::NativeVideoMonitorInput(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    new LostReleaseWatch(*this, [this] {
        if (!mouseIsDown_) return;
        mouseIsDown_ = false;
        // Cleared before the handler runs, so a cancel from inside the handler finds no gesture to
        // end again. A press that was already cancelled sends nothing.
        if (!std::exchange(accepted_, false)) return;
        send(PointerPhase::ended);
    });
}

void NativeVideoMonitorInput::configure(bool enabled, std::optional<QRectF> interactiveRect, Handler onPointer) {
    // Comes before the new values are stored, so the handler that saw the gesture begin is the one
    // that gets its cancellation.
    if ((enabled_ && !enabled) || interactiveRect != rect_) cancelGesture();
    enabled_ = enabled;
    rect_ = interactiveRect;
    onPointer_ = std::move(onPointer);
    // Without input the layer lets every press through to the monitor beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled_);
}

void NativeVideoMonitorInput::cancelGesture() {
    if (!mouseIsDown_ || !accepted_) return;
    accepted_ = false;
    send(PointerPhase::cancelled);
}

void NativeVideoMonitorInput::send(PointerPhase phase) {
    if (!onPointer_) return;
    // A press at (10, 20) that is now at (25, 18) reports a translation of 15 and -2.
    CanvasPointerEvent event{phase, {last_.x(), last_.y()}, {start_.x(), start_.y()}, last_.x() - start_.x(),
                             last_.y() - start_.y()};
    onPointer_(event);
}

void NativeVideoMonitorInput::mousePressEvent(QMouseEvent* event) {
    const QPointF location = event->position();
    const bool outside = rect_ && !rect_->contains(location);
    QWidget* modal = QApplication::activeModalWidget();
    // Ignoring the event lets Qt offer it to the parent widget. A further press during a held one
    // is refused too, so `start_` stays that of the first.
    if (!enabled_ || event->button() != Qt::LeftButton || (event->modifiers() & Qt::MetaModifier) || outside ||
        (modal && modal != window()) || mouseIsDown_) {
        event->ignore();
        return;
    }
    // Ends text editing elsewhere, as a press on the picture leaves any field.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused != this) focused->clearFocus();
    mouseIsDown_ = accepted_ = true;
    start_ = last_ = location;
    event->accept();
    send(PointerPhase::began);
}

void NativeVideoMonitorInput::mouseMoveEvent(QMouseEvent* event) {
    if (!mouseIsDown_) return event->ignore();
    if (accepted_) {
        last_ = event->position();
        send(PointerPhase::changed);
    }
}

void NativeVideoMonitorInput::mouseReleaseEvent(QMouseEvent* event) {
    if (!mouseIsDown_ || event->button() != Qt::LeftButton) return event->ignore();
    if (accepted_) {
        last_ = event->position();
        // Both flags fall before the handler runs: if it calls `configure`, no `cancelled` follows
        // the `ended`.
        accepted_ = false;
        mouseIsDown_ = false;
        send(PointerPhase::ended);
        return;
    }
    mouseIsDown_ = false;
}

void NativeVideoMonitorInput::resizeEvent(QResizeEvent* event) {
    // The positions sent so far belong to the old size, so the gesture cannot go on in the new
    // one.
    if (event->size() != event->oldSize()) cancelGesture();
    QWidget::resizeEvent(event);
}

void NativeVideoMonitorInput::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) cancelGesture();
    QWidget::changeEvent(event);
}

}  // namespace kavri
