/*
 * Draws two dots whose places are worked out afresh on each repaint from the time since the last
 * restart, so no animation state is kept between frames. The timer only asks for a repaint;
 * paintEvent turns the curve, the duration and the elapsed time into two positions and draws one
 * row for each. A setter that gets a different value restarts the clock, which sends both dots
 * back together.
 */
#include "MotionAccelerationComparisonView.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Motion/MotionKeyframeSegments.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

constexpr double kLabelWidth = 58;
constexpr double kTrackHeight = 14;
constexpr double kDot = 9;

}  // namespace

MotionAccelerationComparison::MotionAccelerationComparison(const MotionTimingCurve& curve, double duration,
                                                           QWidget* parent)
    : QWidget(parent), curve_(curve), duration_(duration) {
    setObjectName(QStringLiteral("MotionAccelerationComparison"));
    setAccessibleName(QStringLiteral("일정 속도와 선택한 가속도 비교"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The hint gives 52, which fits the rows of paintEvent: they start at 8 and 30, and the second
    // ends at 44 with 8 left below.
    setFixedHeight(sizeHint().height());
    epoch_.start();
    frames_.setInterval(1000 / 30);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    frames_.start();
}

void MotionAccelerationComparison::restart() {
    epoch_.restart();
    update();
}

void MotionAccelerationComparison::setCurve(const MotionTimingCurve& curve) {
    if (curve == curve_) return;
    curve_ = curve;
    restart();
}

void MotionAccelerationComparison::setDuration(double duration) {
    // NaN never equals itself, so without the second test a NaN duration would restart the run on
    // each call.
    if (duration == duration_ || (std::isnan(duration) && std::isnan(duration_))) return;
    duration_ = duration;
    restart();
}

void MotionAccelerationComparison::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MotionAccelerationPositions at = motionAccelerationPositions(curve_, duration_, elapsed());
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const double trackLeft = kLabelWidth + 10;
    const double trackWidth = std::max(width() - trackLeft, 0.0);
    struct Row {
        const char* label;
        QColor dot;
        double position;
    };
    const Row rows[] = {{"일정 속도", StudioPalette::grey(0.56), at.constant},
                        {"선택 곡선", StudioPalette::accent(), at.curved}};
    double top = 8;
    for (const Row& row : rows) {
        painter.setPen(StudioPalette::secondaryText());
        painter.drawText(QRectF(0, top, kLabelWidth, kTrackHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(row.label));
        const double mid = top + kTrackHeight / 2;
        painter.fillRect(QRectF(trackLeft, mid - 0.5, trackWidth, 1), StudioPalette::white(0.09));
        // The position places the dot's left edge. At a width of 240 the track is 172 long and the
        // dot travels 163, so 0.5 gives x = 68 + 81.5 = 149.5; positions outside 0 to 1 stop at an
        // end.
        const double x = trackLeft + std::clamp(row.position, 0.0, 1.0) * std::max(trackWidth - kDot, 0.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.dot);
        painter.drawEllipse(QRectF(x, mid - kDot / 2, kDot, kDot));
        top += kTrackHeight + 8;
    }
}

}  // namespace kavri
