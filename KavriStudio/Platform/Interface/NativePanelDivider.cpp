/*
 * Turns pointer drags, double clicks, arrow keys and requests from assistive technologies into
 * changes of one size, and paints the bar with its grip. All these inputs meet in `applyValue`,
 * which clamps the size, stores it, tells the owner and then announces it to accessibility
 * clients. A drag lives in `dragOrigin_` from press to release; Escape, a double click and a loss
 * of focus end it early and keep the size reached so far. The accessibility wrapper holds no state
 * and reads the divider's configuration each time it is asked.
 */
#include "Platform/Interface/NativePanelDivider.hpp"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

// Makes the divider a splitter with a value for assistive technologies.
class DividerAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DividerAccessible(NativePanelDivider* divider) : QAccessibleWidget(divider, QAccessible::Splitter) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast to the value base must come before the pointer becomes `void*`: with two base
        // classes, that part of the object has an address of its own.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return divider()->value(); }
    // Takes the same way as a drag or key, so the value is clamped and the owner hears of it.
    void setCurrentValue(const QVariant& value) override { divider()->applyValue(value.toDouble()); }
    QVariant maximumValue() const override { return divider()->configuration().upper; }
    QVariant minimumValue() const override { return divider()->configuration().lower; }
    QVariant minimumStepSize() const override { return NativePanelDivider::kKeyStep; }

private:
    NativePanelDivider* divider() const { return static_cast<NativePanelDivider*>(widget()); }
};

QAccessibleInterface* dividerAccessibleFactory(const QString&, QObject* object) {
    if (auto* divider = dynamic_cast<NativePanelDivider*>(object)) return new DividerAccessible(divider);
    // Null tells Qt that this factory does not know the object, so it goes on to other factories.
    return nullptr;
}

}  // namespace

NativePanelDivider::NativePanelDivider(QWidget* parent) : QWidget(parent) {
    // The static initialiser runs with the first divider only, so the factory is installed once
    // however many dividers there are.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(dividerAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::StrongFocus);
    configure(Configuration{});
}

void NativePanelDivider::configure(Configuration configuration) {
    c_ = std::move(configuration);
    // An empty callback becomes one that does nothing, so `applyValue` can call it without a test.
    if (!c_.onChange) c_.onChange = [](double) {};
    setAccessibleName(c_.label);
    setToolTip(c_.label);
    setCursor(c_.axis == Axis::width ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    if (c_.axis == Axis::width) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The new value is neither clamped nor reported here. A running drag keeps its origin, so the
    // owner may configure again from within a drag's updates.
    update();
}

void NativePanelDivider::applyValue(double size) {
    if (!std::isfinite(size) || !std::isfinite(c_.lower) || !std::isfinite(c_.upper)) return;
    // For a range of 100 to 400, 450 becomes 400 and 20 becomes 100.
    double clamped = std::min(std::max(size, c_.lower), c_.upper);
    if (clamped == c_.value) return;
    // Stored before the callback runs, so an owner that reads `value()` there gets the new size.
    c_.value = clamped;
    c_.onChange(clamped);
    QAccessibleValueChangeEvent event(this, clamped);
    QAccessible::updateAccessibility(&event);
    update();
}

double NativePanelDivider::axisCoordinate(const QPointF& global) const {
    return c_.axis == Axis::width ? global.x() : -global.y();  // Qt's y grows downward
}

void NativePanelDivider::continueDrag(const QPointF& global) {
    if (!dragOrigin_) return;
    // Measured from the press and not from the last move, so a pointer that overshoots a bound
    // must come back the same way before the size moves again. With 200 at the press, direction -1
    // and the pointer 40 to the right, the size is 200 - 40 = 160.
    applyValue(dragOrigin_->value + c_.direction * (axisCoordinate(global) - dragOrigin_->coordinate));
}

void NativePanelDivider::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    dragOrigin_ = DragOrigin{axisCoordinate(event->globalPosition()), c_.value};
}

void NativePanelDivider::mouseDoubleClickEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    // Qt sends this in place of the second press. Without an origin, the moves and the release
    // that follow leave the reset size alone.
    dragOrigin_.reset();
    applyValue(c_.resetValue);
}

void NativePanelDivider::mouseMoveEvent(QMouseEvent* event) { continueDrag(event->globalPosition()); }

void NativePanelDivider::mouseReleaseEvent(QMouseEvent* event) {
    // Takes in the last stretch of movement before the origin goes.
    continueDrag(event->globalPosition());
    dragOrigin_.reset();
}

void NativePanelDivider::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return QWidget::keyPressEvent(event);
    // Shift is left out of the modifiers refused above because it picks the fine step: from 200,
    // Left gives 170 and Shift+Left 195.
    double step = event->modifiers() & Qt::ShiftModifier ? kFineKeyStep : kKeyStep;
    switch (event->key()) {
        case Qt::Key_Escape:
            dragOrigin_.reset();
            clearFocus();
            return;
        case Qt::Key_Home: return applyValue(c_.lower);
        case Qt::Key_End: return applyValue(c_.upper);
        case Qt::Key_Left:
        // The keys work on the size itself and disregard `direction`: Left and Down shrink it on
        // either side of a panel.
        case Qt::Key_Down: return applyValue(c_.value - step);
        case Qt::Key_Right:
        case Qt::Key_Up: return applyValue(c_.value + step);
        default: return QWidget::keyPressEvent(event);
    }
}

void NativePanelDivider::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void NativePanelDivider::focusOutEvent(QFocusEvent* event) {
    dragOrigin_.reset();
    update();
    QWidget::focusOutEvent(event);
}

void NativePanelDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF bounds(rect());
    p.fillRect(bounds, StudioPalette::white(0.045));
    // The grip is 2 thick and at most 28 long, shorter on a bar with less room. On a bar 6 wide
    // and 400 high it covers x 2 to 4 and y 186 to 214.
    QSizeF grip = c_.axis == Axis::height ? QSizeF(std::min(bounds.width(), 28.0), 2)
                                          : QSizeF(2, std::min(bounds.height(), 28.0));
    QRectF gripRect(QPointF(0, 0), grip);
    gripRect.moveCenter(bounds.center());
    QPainterPath shape;
    shape.addRoundedRect(gripRect, 1, 1);
    p.fillPath(shape, hasFocus() ? StudioPalette::accent() : StudioPalette::white(0.24));
}

}  // namespace kavri
