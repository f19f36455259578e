#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "Motion/MotionTimingCurve.hpp"

namespace kavri {

// Two dots running along two tracks over the same time, again and again: "일정 속도" at constant
// speed and "선택 곡선" on the chosen curve, so acceleration shows without playing the clip. A run
// lasts the duration (0.3 … 10 s) and rests 0.7 s at the end; a new curve or duration restarts it.
class MotionAccelerationComparison : public QWidget {
public:
    MotionAccelerationComparison(const MotionTimingCurve& curve, double duration, QWidget* parent = nullptr);

    void setCurve(const MotionTimingCurve& curve);
    void setDuration(double duration);
    const MotionTimingCurve& curve() const { return curve_; }
    double duration() const { return duration_; }
    // Seconds since the current series of runs began.
    double elapsed() const { return epoch_.elapsed() / 1000.0; }

    QSize sizeHint() const override { return {240, 8 + 14 + 8 + 14 + 8}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void restart();

    MotionTimingCurve curve_;
    double duration_;
    QElapsedTimer epoch_;
    QTimer frames_;
};

}  // namespace kavri
