#pragma once

#include <QSlider>

#include <functional>

namespace kavri {

// The drag slider of the inspectors over a closed range of doubles. A drag reports true through
// onEditingChanged when it begins, every value within the range on each step through onValue,
// and false when it ends; a click on the track or a key step is a short drag of its own, so every
// change arrives between a begin and an end.
class StudioContinuousSlider : public QSlider {
public:
    StudioContinuousSlider(double lower, double upper, QWidget* parent = nullptr);

    // Shows a value, clamped to the range; ignored while a drag runs.
    void setDoubleValue(double value);
    double doubleValue() const;
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    bool isDragging() const { return dragging_; }

    std::function<void(double)> onValue;
    std::function<void(bool)> onEditingChanged;

    static constexpr int kSteps = 1000;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void begin();
    void end();
    double valueOfPosition(int position) const;

    double lower_;
    double upper_;
    bool dragging_ = false;
    bool showing_ = false;
};

}  // namespace kavri
