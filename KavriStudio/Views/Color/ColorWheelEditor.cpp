/*
 * Edits a hue, saturation and luminance value with a colour disc and three numeric sliders, all
 * working through the same getter and setter. The disc turns pointer positions into hue and
 * saturation and passes them to the editor, which groups a drag into one store edit: opened at the
 * first real change, closed on release. Each control reads the value again after a write, so the
 * display follows what the setter's owner kept. A watch on the selection and project ends a
 * running drag when its target changes, and the rest of that gesture is then ignored.
 */
#include "ColorWheelEditor.hpp"

#include <QApplication>
#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kTextPoints = 12.5;

// The hue ring, counter-clockwise on screen from three o'clock: red, yellow, green, cyan, blue, magenta.
const std::vector<QColor>& hueRing() {
    static const std::vector<QColor> ring{QColor::fromRgbF(1, 0, 0), QColor::fromRgbF(1, 0, 1), QColor::fromRgbF(0, 0, 1),
                                          QColor::fromRgbF(0, 1, 1), QColor::fromRgbF(0, 1, 0), QColor::fromRgbF(1, 1, 0),
                                          QColor::fromRgbF(1, 0, 0)};
    return ring;
}

// The square disc of a wheel editor: draws the wheel and hands its pointer to the editor.
class WheelDisc : public QWidget {
public:
    WheelDisc(ColorWheelEditor* editor, std::function<ColorWheelValue()> get)
        : QWidget(editor), editor_(editor), get_(std::move(get)) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumSize(60, 60);
        // Ends the gesture without a position when the release never reaches the disc, so the
        // value stays at the last move and the edit does not remain open.
        new LostReleaseWatch(*this, [editor] { editor->pointerEnded(std::nullopt, 0); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {190, 190}; }
    double radius() const { return std::min(width(), height()) / 2.0; }

protected:
    // Square, whatever height the column offers.
    void resizeEvent(QResizeEvent*) override {
        // The new height triggers another resize event; the comparison stops the recursion once
        // both sides match. A 190 by 150 disc becomes 190 by 190.
        if (height() != width()) setFixedHeight(width());
    }
    void paintEvent(QPaintEvent*) override {
        const double r = radius();
        if (r <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(0, 0, 2 * r, 2 * r);
        const QPointF centre(r, r);
        // Qt's conical gradient runs counter-clockwise on screen; the ring is listed clockwise.
        QConicalGradient hues(centre, 0);
        const auto& ring = hueRing();
        // With seven entries, magenta (i = 1) lands at 1 - 1/6, or 300 degrees, the same angle
        // hueSaturationAt() yields there. Red stands at both ends so that the ring closes without
        // a seam.
        for (std::size_t i = 0; i < ring.size(); ++i)
            hues.setColorAt(1.0 - static_cast<double>(i) / (ring.size() - 1), ring[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(hues);
        p.drawEllipse(disc);
        // The white fades from opaque at the centre to clear at the rim, which matches saturation
        // 0 in the middle and 1 at the edge.
        QRadialGradient white(centre, r);
        white.setColorAt(0, QColor::fromRgbF(1, 1, 1, 1));
        white.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        p.setBrush(white);
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));
        p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        // The value is read at paint time, so update() alone is enough to move the puck.
        auto [x, y] = ColorWheelEditor::puckPosition(get_(), r);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, y), 4, 4);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        editor_->pointerChanged(e->position().x(), e->position().y(), radius());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Move events report no single button in button(), so the held buttons are tested instead.
        if (!(e->buttons() & Qt::LeftButton)) return;
        editor_->pointerChanged(e->position().x(), e->position().y(), radius());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        editor_->pointerEnded(std::pair{e->position().x(), e->position().y()}, radius());
    }

private:
    ColorWheelEditor* editor_;
    std::function<ColorWheelValue()> get_;
};

}  // namespace

// Wraps a binding of fractions as one of percentages: a stored 0.25 reads as 25, and setting 40
// stores 0.4. The getter and setter are copied, so the result does not depend on the argument's
// lifetime.
ColorValueBinding percentBinding(ColorValueBinding fraction) {
    return {[get = fraction.get] { return get() * 100; }, [set = fraction.set](double v) { set(v / 100); }};
}

void closeColorEdit(StudioStore& store) { store.finishSliderEditing(); }

ColorNumericSlider::ColorNumericSlider(std::shared_ptr<StudioStore> store, const QString& title, ColorValueBinding value,
                                       double lower, double upper, const QString& unit, bool compact,
                                       const QString& accessibilityContext, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), value_(std::move(value)), lower_(lower), upper_(upper) {
    setObjectName(title);
    label_ = accessibilityContext.isEmpty() ? title : accessibilityContext + QStringLiteral(" ") + title;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    field_ = new StudioNumberField(2, this);
    field_->setAccessibleName(label_);
    field_->setPlaceholderText(title);
    field_->setFixedWidth(64);
    QFont digits = studioFont(kTextPoints);
    digits.setStyleHint(QFont::Monospace);
    field_->setFont(digits);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setFrame(false);
    field_->setTextMargins(3, 3, 3, 3);
    field_->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.045); border: none;"));
    field_->onCommit = [this](double v) { commitTyped(v); };
    QLabel* unitLabel = unit.isEmpty() ? nullptr
                                       : studioLabel(unit, kTextPoints, QFont::Normal, StudioPalette::secondaryText(), this);

    if (compact) {
        column->addWidget(studioLabel(title, kTextPoints, QFont::Normal, StudioPalette::secondaryText(), this));
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(field_);
        if (unitLabel) row->addWidget(unitLabel);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(studioLabel(title, kTextPoints, QFont::Normal, StudioPalette::primaryText(), this));
        row->addStretch(1);
        row->addSpacing(3);
        row->addWidget(field_);
        if (unitLabel) row->addWidget(unitLabel);
        column->addLayout(row);
    }

    slider_ = new StoreContinuousSliderView(store_, lower, upper, this);
    slider_->setAccessibleName(label_);
    // The refresh after the write puts the binding's own value into both field and slider, so they
    // agree even if the setter adjusted or refused the number.
    slider_->onValue = [this](double v) {
        value_.set(v);
        refresh();
    };
    // Brackets the slider's gesture in the store, so that its many values belong to one edit.
    slider_->onEditingChanged = [this](bool begins) {
        if (begins) store_->beginEditing();
        else closeColorEdit(*store_);
    };
    column->addWidget(slider_);
    refresh();
}

void ColorNumericSlider::refresh() {
    const double v = value_.get();
    field_->setValue(v);
    slider_->setValue(v);
}

// Takes a number typed into the field. Input that is not finite is dropped and the current value
// shown again; other input is clamped to the slider's range, so 150 typed into a 0 to 100 field is
// written as 100.
void ColorNumericSlider::commitTyped(double value) {
    if (!std::isfinite(value)) {
        refresh();
        return;
    }
    value_.set(std::clamp(value, lower_, upper_));
    refresh();
}

// What an edit is aimed at. A difference in any member counts as a new context, so a changed
// cancellation count ends a drag even if the selection stayed the same.
struct ColorEditingContextWatch::Context {
    std::optional<Uuid> layer;
    std::optional<Uuid> clip;
    std::optional<Uuid> node;
    std::optional<Uuid> mask;
    int cancellations = 0;
    Workspace workspace = Workspace::image;
    Uuid project;
    friend bool operator==(const Context&, const Context&) = default;
};

// Calls back only when the compared context differs, not on every signal. The project signals on
// ordinary edits too, but only its id and workspace are compared, so a drag's own colour writes do
// not interrupt it. The store is captured by reference and must outlive the subscriptions.
ColorEditingContextWatch::ColorEditingContextWatch(StudioStore& store, std::function<void()> changed)
    : context_(std::make_unique<Context>(contextOf(store))) {
    auto check = [this, &store, changed](const auto&) {
        Context now = contextOf(store);
        if (now == *context_) return;
        *context_ = now;
        // The new context is stored before the callback runs, so a signal raised inside the
        // callback does not report the same change twice.
        changed();
    };
    connections_.push_back(store.selectedLayer.subscribe(check));
    connections_.push_back(store.selectedClip.subscribe(check));
    connections_.push_back(store.selectedColorNode.subscribe(check));
    connections_.push_back(store.selectedMask.subscribe(check));
    connections_.push_back(store.editingCancellationRevision.subscribe(check));
    connections_.push_back(store.project.subscribe(check));
}

// Drops the subscriptions first, since their callback uses context_.
ColorEditingContextWatch::~ColorEditingContextWatch() { connections_.clear(); }

ColorEditingContextWatch::Context ColorEditingContextWatch::contextOf(const StudioStore& s) {
    return {*s.selectedLayer, *s.selectedClip, *s.selectedColorNode, *s.selectedMask, *s.editingCancellationRevision,
            s.project->workspace, s.project->id};
}

ColorWheelEditor::ColorWheelEditor(std::shared_ptr<StudioStore> store, const QString& title,
                                   std::function<ColorWheelValue()> get, std::function<void(const ColorWheelValue&)> set,
                                   QWidget* parent)
    : QWidget(parent), store_(std::move(store)), get_(std::move(get)), set_(std::move(set)) {
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* heading = studioLabel(title, kTextPoints, QFont::Normal, StudioPalette::secondaryText(), this);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    wheel_ = new WheelDisc(this, get_);
    wheel_->setAccessibleName(title + QStringLiteral(" 색상 휠"));
    wheel_->setAccessibleDescription(QStringLiteral("아래 색조와 채도 수치로도 조절할 수 있습니다."));
    column->addWidget(wheel_);

    // Each slider writes one component and keeps the other two.
    auto component = [this](double ColorWheelValue::*field) {
        // The member pointer selects the component. The whole value is read anew at each write, so
        // a change made meanwhile by the disc or another slider is not overwritten with an old
        // copy.
        return ColorValueBinding{[this, field] { return get_().*field; },
                                 [this, field](double v) {
                                     ColorWheelValue value = get_();
                                     value.*field = v;
                                     set_(value);
                                 }};
    };
    sliders_.push_back(new ColorNumericSlider(store_, QStringLiteral("색조"), component(&ColorWheelValue::hue), 0, 360,
                                              QStringLiteral("°"), true, title, this));
    sliders_.push_back(new ColorNumericSlider(store_, QStringLiteral("채도"),
                                              percentBinding(component(&ColorWheelValue::saturation)), 0, 100,
                                              QStringLiteral("%"), true, title, this));
    sliders_.push_back(new ColorNumericSlider(store_, QStringLiteral("밝기"),
                                              percentBinding(component(&ColorWheelValue::luminance)), -100, 100,
                                              QStringLiteral("%"), true, title, this));
    for (ColorNumericSlider* slider : sliders_) column->addWidget(slider);

    watch_ = std::make_unique<ColorEditingContextWatch>(*store_, [this] { contextChanged(); });
}

// The watch calls back into this editor, so it goes before the other members are destroyed.
ColorWheelEditor::~ColorWheelEditor() { watch_.reset(); }

// Closes the edit for the old target, then blocks further pointer moves until release, because the
// getter and setter may now reach a different target. Without a gesture under way there is nothing
// to block, and setting the flag would swallow the next press.
void ColorWheelEditor::contextChanged() {
    if (!dragging_ && !pointerActive_) return;
    finishDrag();
    ignoreUntilMouseUp_ = true;
}

void ColorWheelEditor::refresh() {
    wheel_->update();
    for (ColorNumericSlider* slider : sliders_) slider->refresh();
}

// Converts a point in the disc's coordinates, whose centre is (r, r), to hue and saturation. With
// r = 100, the point (100, 50) gives hue 90 and saturation 0.5. Points outside the disc keep their
// angle and get saturation 1, so a drag may leave the disc. A radius that is not positive, or
// input that is not finite, gives no result.
std::optional<ColorWheelEditor::HueSaturation> ColorWheelEditor::hueSaturationAt(double x, double y, double r) {
    if (!std::isfinite(r) || r <= 0 || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    // Screen y grows downwards, so r - y flips it and makes angles run counter-clockwise. Adding
    // 360 before the remainder turns -90 into 270.
    const double degrees = std::atan2(r - y, x - r) * 180 / std::numbers::pi;
    double hue = std::fmod(degrees + 360, 360.0);
    if (hue >= 360) hue = 0;
    return HueSaturation{hue, std::min(std::hypot(x - r, r - y) / r, 1.0)};
}

// The inverse of hueSaturationAt() for points inside the disc: hue 90 and saturation 0.5 with r =
// 100 give (100, 50).
std::pair<double, double> ColorWheelEditor::puckPosition(const ColorWheelValue& value, double r) {
    const double theta = value.hue * std::numbers::pi / 180;
    return {r + r * std::cos(theta) * value.saturation, r - r * std::sin(theta) * value.saturation};
}

void ColorWheelEditor::updateValue(double x, double y, double radius) {
    std::optional<HueSaturation> at = hueSaturationAt(x, y, radius);
    if (!at) return;
    // Text editing ends before the value is read and the drag's edit begins, so that anything this
    // commits is included in the copy below.
    if (!dragging_) store_->services().interface->endTextEditing();
    ColorWheelValue value = get_();
    // A press exactly on the current colour opens no edit, so a click without effect has nothing
    // to close.
    if (at->hue == value.hue && at->saturation == value.saturation) return;
    if (!dragging_) {
        store_->beginEditing();
        dragging_ = true;
    }
    // Only these two fields change; luminance keeps the value just read.
    value.hue = at->hue;
    value.saturation = at->saturation;
    set_(value);
    refresh();
}

void ColorWheelEditor::finishDrag() {
    if (!dragging_) return;
    // Cleared before the edit closes, so a context change signalled during the close cannot close
    // it a second time.
    dragging_ = false;
    closeColorEdit(*store_);
    refresh();
}

// The pointer counts as active even before any value changes, so a context change between the
// press and the first real move still blocks the rest of the gesture.
void ColorWheelEditor::pointerChanged(double x, double y, double radius) {
    pointerActive_ = true;
    if (!ignoreUntilMouseUp_) updateValue(x, y, radius);
}

// Applies the release position, if there is one, then closes the edit. The block is lifted last,
// so it covers the whole gesture, and the next press starts afresh.
void ColorWheelEditor::pointerEnded(std::optional<std::pair<double, double>> at, double radius) {
    if (at && !ignoreUntilMouseUp_) updateValue(at->first, at->second, radius);
    pointerActive_ = false;
    finishDrag();
    ignoreUntilMouseUp_ = false;
}

void ColorWheelEditor::hideEvent(QHideEvent* event) {
    // A hidden editor may not receive the release, so the gesture ends here with the last value
    // kept.
    if (pointerActive_ || dragging_) pointerEnded(std::nullopt, 0);
    QWidget::hideEvent(event);
}

}  // namespace kavri
