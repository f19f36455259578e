/*
 * Maps a slider of whole steps onto a range of doubles and wraps each change the user makes in a
 * begin and an end report. User input reaches onValue through Qt's valueChanged signal, while
 * setDoubleValue moves the handle with that report muted, so a value shown from outside is not
 * echoed back as an edit.
 */
#include "Platform/Interface/StudioContinuousSlider.hpp"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

StudioContinuousSlider::StudioContinuousSlider(double lower, double upper, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), lower_(lower), upper_(upper) {
    setRange(0, kSteps);
    setFixedHeight(18);
    connect(this, &QSlider::sliderPressed, this, [this] { begin(); });
    connect(this, &QSlider::sliderReleased, this, [this] { end(); });
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (showing_) return;
        // Read before begin() sets dragging_: a track click or key step closes its own edit below,
        // whereas a step inside a drag leaves the end to sliderReleased.
        const bool single = !dragging_;
        if (single) begin();
        if (onValue) onValue(valueOfPosition(position));
        if (single) end();
    });
}

// For a range of -1 to 1, position 750 gives -1 + 2 * 0.75 = 0.5.
double StudioContinuousSlider::valueOfPosition(int position) const {
    return lower_ + (upper_ - lower_) * static_cast<double>(position) / kSteps;
}

double StudioContinuousSlider::doubleValue() const { return valueOfPosition(value()); }

void StudioContinuousSlider::setDoubleValue(double v) {
    // Turning away NaN and an empty range keeps the division and lround below defined.
    if (dragging_ || !std::isfinite(v) || upper_ <= lower_) return;
    double t = std::clamp((v - lower_) / (upper_ - lower_), 0.0, 1.0);
    showing_ = true;
    setValue(static_cast<int>(std::lround(t * kSteps)));
    showing_ = false;
}

void StudioContinuousSlider::begin() {
    if (dragging_) return;
    dragging_ = true;
    if (onEditingChanged) onEditingChanged(true);
}

void StudioContinuousSlider::end() {
    dragging_ = false;
    if (onEditingChanged) onEditingChanged(false);
}

void StudioContinuousSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = 5;
    // Inset by the knob's radius so that the knob fits at both ends: at width 110 and t 0.25, x is
    // 5 + 25 = 30.
    QRectF track(radius, height() / 2.0 - 1.5, width() - 2 * radius, 3);
    double t = static_cast<double>(value() - minimum()) / std::max(1, maximum() - minimum());
    double x = track.left() + t * track.width();
    QColor tint = StudioPalette::grey(0.64);
    if (!isEnabled()) tint.setAlphaF(0.4f);
    p.setPen(Qt::NoPen);
    p.setBrush(StudioPalette::white(0.14));
    p.drawRoundedRect(track, 1.5, 1.5);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), track.height()), 1.5, 1.5);
    p.setBrush(isEnabled() ? StudioPalette::grey(0.9) : StudioPalette::grey(0.5));
    p.drawEllipse(QPointF(x, height() / 2.0), radius, radius);
}

}  // namespace kavri
