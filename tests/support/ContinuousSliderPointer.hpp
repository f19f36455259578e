#pragma once

// Pointer gestures on a continuous slider, sent as the window system delivers them: a press,
// moves with the button held, a release, at exact (fractional) positions along the slider.

#include <QApplication>
#include <QMouseEvent>

#include <initializer_list>

#include "Platform/Interface/ContinuousSlider.hpp"

namespace kavri::test {

// Where a value lies along the slider at its current width.
inline double sliderPosition(const ContinuousSlider& slider, double value) {
    const double r = ContinuousSlider::kThumbRadius;
    return r + (slider.width() - 2 * r) * (value - slider.lower()) / (slider.upper() - slider.lower());
}

inline void sliderPointer(ContinuousSlider* slider, QEvent::Type type, double x) {
    const QPointF at(x, slider->height() / 2.0);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, slider->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
}

// A press on the thumb, a move to where each value lies, and a release at the last.
inline void dragSlider(ContinuousSlider* slider, std::initializer_list<double> values) {
    double x = slider->thumbCentre();
    sliderPointer(slider, QEvent::MouseButtonPress, x);
    for (double v : values) {
        x = sliderPosition(*slider, v);
        sliderPointer(slider, QEvent::MouseMove, x);
    }
    sliderPointer(slider, QEvent::MouseButtonRelease, x);
}

}  // namespace kavri::test
