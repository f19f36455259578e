/*
 * Turns mouse drags, keys and accessibility requests into values within a range, and reports each
 * change inside a gesture: onEditingChanged(true), onValue, onEditingChanged(false). Mouse events
 * feed updateDrag, which maps positions through the offset and width kept in drag_ and may send
 * many values in one gesture; keys and the accessible object go through commitDiscreteValue, one
 * value per gesture. A release ends the drag, while a changed range, context, enabled state or
 * window activation abandons it, and the rest of that press is ignored. setValue takes a value
 * from outside without calling onValue.
 */
#include "Platform/Interface/ContinuousSlider.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

// One entry shared by the sliders of all windows, which is why ContinuousSliderFocus::hasFocus
// compares windows too.
QPointer<ContinuousSlider>& focusedSlider() {
    static QPointer<ContinuousSlider> focused;
    return focused;
}

}  // namespace

// The slider as assistive technology sees it (through AT-SPI on Linux): a slider over the range
// that reads the bound value, and whose value sets and increase and decrease actions are
// adjustments of their own, each one gesture.
class ContinuousSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ContinuousSliderAccessible(ContinuousSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast moves the pointer to the value interface base; Qt takes the returned void
        // pointer as exactly that type, so returning plain this would give it the wrong address.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Value) return QAccessibleWidget::text(t);
        const double v = slider()->value();
        return std::isfinite(v) ? QLocale().toString(v, 'g', 6) : QString();
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        // A variant that does not convert to a number is dropped; a number outside the range is
        // clamped by commitDiscreteValue.
        const double v = value.toDouble(&ok);
        if (ok) slider()->commitDiscreteValue(v);
    }
    QVariant maximumValue() const override { return slider()->upper(); }
    QVariant minimumValue() const override { return slider()->lower(); }
    QVariant minimumStepSize() const override {
        const ContinuousSlider* s = slider();
        // Clamping the lower bound to its own range serves as a test of the range: it gives
        // nothing when a bound is not finite or the range is empty, and the step is then 0.
        return ContinuousSlider::clamped(s->lower(), s->lower(), s->upper()) ? (s->upper() - s->lower()) * ContinuousSlider::kStepShare
                                                                              : 0.0;
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& name) override {
        if (name == increaseAction()) slider()->step(ContinuousSlider::kStepShare);
        else if (name == decreaseAction()) slider()->step(-ContinuousSlider::kStepShare);
        else QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == increaseAction()) return {QKeySequence(Qt::Key_Right).toString(QKeySequence::NativeText)};
        if (name == decreaseAction()) return {QKeySequence(Qt::Key_Left).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    ContinuousSlider* slider() const { return static_cast<ContinuousSlider*>(widget()); }
};

namespace {

// Qt asks the factories for the most derived class name first; a slider has no meta-object of
// its own, so the object itself is checked.
QAccessibleInterface* accessibleSlider(const QString&, QObject* object) {
    auto* slider = dynamic_cast<ContinuousSlider*>(object);
    return slider ? new ContinuousSliderAccessible(slider) : nullptr;
}

}  // namespace

bool ContinuousSliderFocus::hasFocus(const QWidget* window) {
    const ContinuousSlider* focused = focusedSlider().data();
    return window && focused && focused->window() == window;
}

ContinuousSlider::ContinuousSlider(double lower, double upper, QWidget* parent)
    : QWidget(parent), lower_(lower), upper_(upper) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // The static's initialiser runs once, so the factory is installed with the first slider and
    // not again for later ones.
    static const bool accessible = (QAccessible::installFactory(&accessibleSlider), true);
    (void)accessible;
    new LostReleaseWatch(*this, [this] {
        if (drag_.isActive || drag_.isIgnoring || pointerActive_) abandonDrag();
    });
}

ContinuousSlider::~ContinuousSlider() {
    // The QPointer turns null only when the base class destructors run; clearing it here keeps
    // hasFocus from finding a slider that is already partly destroyed.
    if (focusedSlider() == this) focusedSlider() = nullptr;
}

std::optional<double> ContinuousSlider::clamped(double value, double lower, double upper) {
    // The span is checked as well as the bounds because it can overflow: from -1e308 to 1e308 both
    // bounds are finite, but the difference is infinite and would spoil the position arithmetic.
    const double span = upper - lower;
    if (!std::isfinite(value) || !std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(span) || !(lower < upper))
        return std::nullopt;
    return std::min(std::max(value, lower), upper);
}

void ContinuousSlider::setValue(double value) {
    // An owner that hands the value back from onValue stops here, since write stores value_ before
    // calling it.
    if (value_ == value) return;
    value_ = value;
    update();
    announceValue();
}

void ContinuousSlider::announceValue() {
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

// value_ is kept even if it lies outside the new range; thumbCentre then draws the thumb at the
// nearer end. A running drag is abandoned, because its positions were mapped through the old
// range.
void ContinuousSlider::setRange(double lower, double upper) {
    if (lower == lower_ && upper == upper_) return;
    lower_ = lower;
    upper_ = upper;
    if (drag_.isActive || drag_.isIgnoring || pointerActive_) abandonDrag();
    update();
}

std::optional<ContinuousSliderContext> ContinuousSlider::liveContext() const {
    if (!currentContext) return std::nullopt;
    return currentContext();
}

void ContinuousSlider::contextChanged() {
    // dragContext_ is empty outside a press, and also when there was no context at the press; a
    // change then abandons nothing. A context that has since disappeared counts as changed.
    if (dragContext_ && *dragContext_ != liveContext()) abandonDrag();
}

double ContinuousSlider::thumbCentre() const {
    const double r = kThumbRadius;
    const double w = width();
    std::optional<double> v = clamped(value_, lower_, upper_);
    if (!v || !(w > 2 * r)) return r;
    // The centre travels from r to w - r, so the thumb is never cut off at the ends. If r were 8
    // and w 116, the value 25 in 0 to 100 would give 8 + 100 * 0.25 = 33.
    return r + (w - 2 * r) * (*v - lower_) / (upper_ - lower_);
}

void ContinuousSlider::write(double value) {
    value_ = value;
    update();
    announceValue();
    if (onValue) onValue(value);
}

// Press (start == position) and every movement of one press, in the slider's own coordinates.
void ContinuousSlider::updateDrag(double start, double position) {
    if (!isEnabled()) {
        abandonDrag();
        return;
    }
    if (dragContext_ && *dragContext_ != liveContext()) {
        abandonDrag();
        return;
    }
    if (!drag_.isActive && !drag_.isIgnoring) {
        setFocus(Qt::MouseFocusReason);  // ends text editing elsewhere
        // Taken after setFocus, so that whatever the ending text edit does to the context is
        // already in the snapshot and does not abandon this drag.
        dragContext_ = liveContext();
    }
    const double r = kThumbRadius;
    const double span = upper_ - lower_;
    const double w = width();
    // clamped serves here only to reject an unusable range or an overflowing result; its value is
    // not used.
    if (drag_.isIgnoring || !std::isfinite(start) || !std::isfinite(value_) || !std::isfinite(position) ||
        !std::isfinite(w) || !(w > 2 * r) || !clamped(lower_ + span * (position - r) / (w - 2 * r), lower_, upper_))
        return;
    if (!drag_.isActive) {
        const double centre = thumbCentre();
        // A press on or near the thumb keeps the thumb under the pointer; elsewhere it jumps there.
        drag_.offset = std::abs(start - centre) <= r + 2 ? start - centre : 0;
        // Later movements are scaled by this width, so a layout change during the drag does not
        // alter the value under a still pointer.
        drag_.width = w;
        drag_.isActive = true;
    }
    std::optional<double> next;
    // With r 8, width 116, range 0 to 100 and value 25, the thumb is at 33. A press at 36 gives
    // offset 3 and maps to 25 again, so no gesture starts; moving to 61 gives (61 - 3 - 8) / 100 *
    // 100 = 50.
    if (std::isfinite(position - drag_.offset) && std::isfinite(drag_.width) && 2 * r < drag_.width)
        next = clamped(lower_ + span * (position - drag_.offset - r) / (drag_.width - 2 * r), lower_, upper_);
    if (!next || *next == value_) return;
    const bool wasEditing = drag_.editing;
    drag_.editing = true;
    if (!wasEditing && onEditingChanged) onEditingChanged(true);
    write(*next);
}

void ContinuousSlider::endDrag(double start, double position) {
    if (drag_.isActive) updateDrag(start, position);
    finishDrag();
}

void ContinuousSlider::finishDrag() {
    const bool editing = drag_.editing;
    // The state is cleared before the callback, so code it runs sees no drag, and the end of a
    // gesture is reported once.
    drag_ = Drag{};
    dragContext_.reset();
    if (editing && onEditingChanged) onEditingChanged(false);
}

// Ends the gesture but keeps the value reached so far. With the button still down, isIgnoring
// stays set so that further movement cannot start a new drag.
void ContinuousSlider::abandonDrag() {
    const bool editing = drag_.editing;
    drag_.isActive = false;
    drag_.isIgnoring = true;
    drag_.editing = false;
    if (editing && onEditingChanged) onEditingChanged(false);
    if (pointerActive_) return;  // the rest of this press is ignored
    drag_ = Drag{};
    dragContext_.reset();
}

void ContinuousSlider::commitDiscreteValue(double value) {
    // Refused during a drag, so that one gesture never opens inside another.
    if (!isEnabled() || drag_.isActive) return;
    std::optional<double> next = clamped(value, lower_, upper_);
    if (!next || *next == value_) return;
    if (onEditingChanged) onEditingChanged(true);
    write(*next);
    if (onEditingChanged) onEditingChanged(false);
}

// A step past an end stops there: in 0 to 200, a share of 0.05 adds 10, so 195 becomes 200, and a
// further step sends nothing.
void ContinuousSlider::step(double share) { commitDiscreteValue(value_ + (upper_ - lower_) * share); }

void ContinuousSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press means the last one was released, even when its release went elsewhere (the slider
    // was disabled or the window lost the pointer): whatever it left behind ends here.
    if (pointerActive_ || drag_.isActive || drag_.isIgnoring) finishDrag();
    pointerActive_ = true;
    pressX_ = event->position().x();
    updateDrag(*pressX_, *pressX_);
}

void ContinuousSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!pointerActive_ || !pressX_) return QWidget::mouseMoveEvent(event);
    updateDrag(*pressX_, event->position().x());
}

void ContinuousSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pointerActive_) return QWidget::mouseReleaseEvent(event);
    // Cleared before endDrag: if its last update abandons the drag, abandonDrag then resets
    // everything instead of waiting for the rest of a press that is over.
    pointerActive_ = false;
    const double start = pressX_.value_or(event->position().x());
    pressX_.reset();
    endDrag(start, event->position().x());
}

void ContinuousSlider::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool known = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                       key == Qt::Key_Home || key == Qt::Key_End;
    const Qt::KeyboardModifiers blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!known || !isEnabled() || drag_.isActive || (event->modifiers() & blocking)) {
        // An ignored key event goes on to the parent widget, so shortcuts with Ctrl, Alt or Meta
        // still reach it.
        event->ignore();
        return;
    }
    const double share = event->modifiers() & Qt::ShiftModifier ? kStepShare / 10 : kStepShare;
    switch (key) {
        case Qt::Key_Right:
        case Qt::Key_Up: step(share); break;
        case Qt::Key_Left:
        case Qt::Key_Down: step(-share); break;
        case Qt::Key_Home: commitDiscreteValue(lower_); break;
        // Only End gets here, as the test of known has turned other keys away.
        default: commitDiscreteValue(upper_); break;
    }
    event->accept();
}

void ContinuousSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    focusedSlider() = this;
    update();
}

void ContinuousSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Cleared only while it still names this slider, so another slider's entry is left alone.
    if (focusedSlider() == this) focusedSlider() = nullptr;
    update();
}

void ContinuousSlider::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    const bool disabled = event->type() == QEvent::EnabledChange && !isEnabled();
    const bool inactive = event->type() == QEvent::ActivationChange && !isActiveWindow();
    if (!disabled && !inactive) return;
    if (drag_.isActive || drag_.isIgnoring || pointerActive_) abandonDrag();
    if (hasFocus()) clearFocus();
}

void ContinuousSlider::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (focusedSlider() == this) focusedSlider() = nullptr;
    // A hidden slider loses the pointer without a release: the press ends here.
    if (!pointerActive_) return;
    // Once this is false, a release that still arrives goes to the base class and cannot end the
    // drag a second time.
    pointerActive_ = false;
    pressX_.reset();
    finishDrag();
}

void ContinuousSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    const double r = kThumbRadius;
    const double mid = height() / 2.0;
    const double x = thumbCentre();
    p.setPen(Qt::NoPen);
    p.setBrush(StudioPalette::white(0.17));
    // Drawn back to front: the whole track, the filled part up to the thumb's centre, then the
    // thumb over both. The max calls keep the widths from going negative in a slider narrower than
    // its thumb.
    p.drawRoundedRect(QRectF(r, mid - 1.5, std::max(width() - 2 * r, 0.0), 3), 1.5, 1.5);
    p.setBrush(StudioPalette::grey(0.64));
    p.drawRoundedRect(QRectF(r, mid - 1.5, std::max(x - r, 0.0), 3), 1.5, 1.5);
    p.setBrush(StudioPalette::grey(0.9));
    if (hasFocus()) p.setPen(QPen(StudioPalette::accent(), 1.5));
    else p.setPen(QPen(StudioPalette::white(0.12), 0.5));
    p.drawEllipse(QPointF(x, mid), r, r);
}

}  // namespace kavri
