/*
 * Builds the small controls that AudioEffectsPanel assembles: a painted on/off switch, a
 * collapsible group, a labelled value row and a divider line. A value row keeps the raw setting
 * and its displayed number apart: show() multiplies by the scale on the way out, and the field's
 * commit handler divides by it on the way back, while the slider works in raw values throughout.
 * Rows and dividers are created without a parent, so the caller has to place them in a layout that
 * takes them over.
 */
#include "AudioEffectControlsView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

AudioSwitchView::AudioSwitchView(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// At the hinted size of 30 × 17 the track is 28 × 15 and the knob 12 wide. The knob starts at x =
// 2.5 when off and at 29 - 12 - 1.5 = 15.5 when on, which leaves the same 1.5 gap at either end.
void AudioSwitchView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? StudioPalette::accent() : StudioPalette::white(0.18);
    // Dimming scales the existing alpha, so on and off stay distinguishable while disabled: the
    // off track goes from 0.18 to about 0.08.
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.45f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - knob - 1.5 : track.left() + 1.5;
    p.setBrush(isEnabled() ? StudioPalette::grey(0.95) : StudioPalette::grey(0.6));
    p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

AudioDisclosureView::AudioDisclosureView(const QString& title, const QString& help, bool open, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new QToolButton(this);
    header_->setText(title);
    header_->setToolTip(help);
    header_->setAccessibleName(title);
    header_->setCheckable(true);
    header_->setChecked(open);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    header_->setAutoRaise(true);
    header_->setFont(studioFont(13.5, QFont::Medium));
    header_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: rgba(230,230,230,1); }"));
    layout->addWidget(header_);
    body_ = new QWidget(this);
    content_ = new QVBoxLayout(body_);
    content_->setContentsMargins(0, 10, 0, 0);
    content_->setSpacing(12);
    layout->addWidget(body_);
    body_->setVisible(open);
    // Connected after the initial setChecked, so construction does not report a change. Later
    // setChecked calls from code take this path too, which keeps the arrow, the body and the
    // owner's remembered state in step.
    QObject::connect(header_, &QToolButton::toggled, this, [this](bool on) {
        header_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        body_->setVisible(on);
        if (opened) opened(on);
    });
}

bool AudioDisclosureView::isOpen() const { return header_->isChecked(); }

void AudioValueRow::show(double value) {
    if (field) field->setValue(value * scale);
    // A slider under the pointer is left alone, since store updates arriving in mid-drag would
    // otherwise pull it away from the hand. The field still follows them.
    if (slider && !slider->isDragActive()) slider->setValue(value);
}

AudioValueRow makeAudioValueRow(const std::shared_ptr<StudioStore>& store, const AudioValueRowSpec& spec,
                                std::function<void(double)> write, std::function<void(bool)> editing) {
    AudioValueRow row;
    row.scale = spec.scale;
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QWidget(stack);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(studioLabel(spec.label, 13.5, QFont::Normal, StudioPalette::primaryText(), line));
    h->addStretch(1);
    row.field = new StudioNumberField(spec.digits, line);
    row.field->setFixedWidth(spec.fieldWidth);
    row.field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.field->setFont(studioFont(12.5));
    row.field->setAccessibleName(spec.fieldName);
    const double scale = spec.scale;
    // The scale is copied because spec is a reference that need not outlive this call. With scale
    // 100, a typed 150 is written as 1.5; a scale of 0 must not be passed. No range is applied
    // here, so lower and upper limit the slider only.
    row.field->onCommit = [write, scale](double typed) { write(typed / scale); };
    h->addWidget(row.field);
    auto* unit = studioLabel(spec.unit, 12.5, QFont::Normal, StudioPalette::secondaryText(), line);
    unit->setFixedWidth(24);
    unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->addWidget(unit);
    column->addWidget(line);
    // Without a slider row.slider stays null, which show() allows for, and the editing callback
    // goes unused.
    if (spec.hasSlider) {
        auto* slider = new StoreContinuousSliderView(store, spec.lower, spec.upper, stack);
        slider->setAccessibleName(spec.sliderName.isEmpty() ? spec.label : spec.sliderName);
        slider->onValue = write;
        slider->onEditingChanged = std::move(editing);
        row.slider = slider;
        column->addWidget(slider);
    }
    row.widget = stack;
    return row;
}

QWidget* audioDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    return line;
}

}  // namespace kavri
