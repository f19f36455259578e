#pragma once

#include <QToolButton>

#include <functional>

#include "Motion/MotionTimingCurve.hpp"

namespace kavri {

// A borderless menu button showing the name of a curve ("부드럽게", or "사용자 곡선" for a curve no
// preset matches) and a chevron; its items are the six named curves, in preset order, and
// choosing one hands that preset's exact control points to `choose`.
class MotionCurvePresetMenu : public QToolButton {
public:
    MotionCurvePresetMenu(const QString& accessibleName, std::function<MotionTimingCurve()> read,
                          std::function<void(const MotionTimingCurve&)> choose, QWidget* parent = nullptr);

    // Shows the name of the curve read now.
    void refresh();
    // Runs the item of a preset, as a click on it does.
    void choosePreset(MotionCurvePreset preset);

private:
    std::function<MotionTimingCurve()> read_;
    std::function<void(const MotionTimingCurve&)> choose_;
};

}  // namespace kavri
