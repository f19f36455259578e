#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// What a slider edits, as its owner sees it: a drag is abandoned when this changes under it
// (another project, workspace, selection, inspector tab, or an editing cancellation).
struct ContinuousSliderContext {
    Uuid project;
    std::string workspace;
    std::optional<Uuid> layer;
    std::optional<Uuid> clip;
    std::optional<Uuid> mask;
    std::optional<Uuid> component;
    std::string tab;
    int cancellationRevision = 0;
    friend bool operator==(const ContinuousSliderContext&, const ContinuousSliderContext&) = default;
};

// The horizontal value slider of the editor's panels over a closed range of doubles. It writes
// every finite value within the range through onValue while the pointer moves, and brackets each
// gesture with onEditingChanged(true) before the first change and onEditingChanged(false) after
// the last, so that an owner records one change per gesture. A press that changes nothing sends
// neither. A key step (arrows, Home, End) and an adjustment made through accessibility (a value
// set, or the increase and decrease actions) are gestures of their own. A drag is given up,
// keeping what it wrote, when the range, the context, the enabled state or the window's
// activation changes, or when its release goes elsewhere (a modal alert over the window takes
// it); the rest of that press is ignored. To assistive technology it is a slider
// named by its accessible name, with the bound value and the range.
class ContinuousSlider : public QWidget {
public:
    ContinuousSlider(double lower, double upper, QWidget* parent = nullptr);
    ~ContinuousSlider() override;

    // The bound value as shown; setting it sends nothing.
    double value() const { return value_; }
    void setValue(double value);
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    void setRange(double lower, double upper);

    std::function<void(double)> onValue;
    std::function<void(bool)> onEditingChanged;
    // The live context; without it every context counts as the same.
    std::function<ContinuousSliderContext()> currentContext;
    // The owner saw a value of the context change: a drag whose context differs is given up.
    void contextChanged();

    bool isDragActive() const { return drag_.isActive; }
    bool isIgnoringDrag() const { return drag_.isIgnoring; }
    // The thumb centre's x for the current value and width.
    double thumbCentre() const;

    // The value within [lower, upper]; none for a value or range that is not usable.
    static std::optional<double> clamped(double value, double lower, double upper);
    static constexpr double kThumbRadius = 5;
    static constexpr int kHeight = 14;
    // A key step or an increase or decrease action: this share of the range, a tenth of it with Shift.
    static constexpr double kStepShare = 0.01;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    friend class ContinuousSliderAccessible;
    struct Drag {
        bool isActive = false;
        bool isIgnoring = false;
        bool editing = false;
        double offset = 0;
        double width = 0;
    };
    void updateDrag(double start, double position);
    void endDrag(double start, double position);
    void finishDrag();
    void abandonDrag();
    void commitDiscreteValue(double value);
    void step(double share);
    void write(double value);
    void announceValue();
    std::optional<ContinuousSliderContext> liveContext() const;

    double lower_;
    double upper_;
    double value_ = 0;
    Drag drag_;
    std::optional<std::optional<ContinuousSliderContext>> dragContext_;
    std::optional<double> pressX_;
    bool pointerActive_ = false;
};

// Which slider has keyboard focus, so that the editor's keys leave the arrows, Home and End to it.
namespace ContinuousSliderFocus {
// True when a slider of `window` has keyboard focus.
bool hasFocus(const QWidget* window);
}  // namespace ContinuousSliderFocus

}  // namespace kavri
