#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;

namespace kavri {

class StudioStore;
class StudioNumberField;
class StoreContinuousSliderView;

// One number a colour control edits, read and written through its owner.
struct ColorValueBinding {
    std::function<double()> get;
    std::function<void(double)> set;
};

// A fraction shown in percent: reads × 100, writes v / 100 (the slider clamps, not this).
ColorValueBinding percentBinding(ColorValueBinding fraction);

// Closes an edit a colour control opened: one commit without a date stamp, so the gesture is one
// undo step.
void closeColorEdit(StudioStore& store);

// Watches the store's editing context of a colour control's drag (the selected layer, clip,
// colour node and mask, the editing cancellations, the project's workspace and identity) and calls
// `changed` whenever one of them takes another value.
class ColorEditingContextWatch {
public:
    ColorEditingContextWatch(StudioStore& store, std::function<void()> changed);
    ~ColorEditingContextWatch();

private:
    struct Context;
    static Context contextOf(const StudioStore& store);
    std::unique_ptr<Context> context_;
    std::vector<Connection> connections_;
};

// A colour panel number: a title, a number field with its unit and a drag slider under them. A
// drag is one edit on the store (one undo step); a typed finite value is clamped to the range and
// written at once.
class ColorNumericSlider : public QWidget {
public:
    ColorNumericSlider(std::shared_ptr<StudioStore> store, const QString& title, ColorValueBinding value, double lower,
                       double upper, const QString& unit, bool compact, const QString& accessibilityContext,
                       QWidget* parent = nullptr);

    // Shows the bound value again.
    void refresh();
    // The typed number's path: not finite is ignored, anything else clamped to the range.
    void commitTyped(double value);
    QString accessibilityLabel() const { return label_; }
    StudioNumberField* field() const { return field_; }
    StoreContinuousSliderView* slider() const { return slider_; }

private:
    std::shared_ptr<StudioStore> store_;
    ColorValueBinding value_;
    double lower_;
    double upper_;
    QString label_;
    StudioNumberField* field_ = nullptr;
    StoreContinuousSliderView* slider_ = nullptr;
};

// One colour wheel: a hue and saturation disc dragged with the pointer, then hue, saturation and
// luminance sliders. A wheel drag is one edit on the store; a change of the store's editing
// context (selection, colour node, mask, cancellation, workspace, project) during a drag commits
// what was done and ignores the rest of that press.
class ColorWheelEditor : public QWidget {
public:
    ColorWheelEditor(std::shared_ptr<StudioStore> store, const QString& title,
                     std::function<ColorWheelValue()> get, std::function<void(const ColorWheelValue&)> set,
                     QWidget* parent = nullptr);
    ~ColorWheelEditor() override;

    void refresh();
    // Hue (degrees, 0 up to 360, counter-clockwise from three o'clock) and saturation (distance
    // from the centre over the radius, at most 1) of a position in a wheel square of radius r;
    // none for a radius or position that is not usable.
    struct HueSaturation {
        double hue = 0;
        double saturation = 0;
    };
    static std::optional<HueSaturation> hueSaturationAt(double x, double y, double radius);
    // Where the puck of a value sits in a wheel square of radius r.
    static std::pair<double, double> puckPosition(const ColorWheelValue& value, double radius);

    // The pointer at a position of the wheel square: writes its hue and saturation, opening the
    // edit at the first change.
    void updateValue(double x, double y, double radius);
    void finishDrag();
    bool isDragging() const { return dragging_; }
    bool isIgnoringUntilMouseUp() const { return ignoreUntilMouseUp_; }
    QWidget* wheel() const { return wheel_; }
    const std::vector<ColorNumericSlider*>& sliders() const { return sliders_; }

    // From the wheel square's pointer events.
    void pointerChanged(double x, double y, double radius);
    void pointerEnded(std::optional<std::pair<double, double>> at, double radius);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void contextChanged();

    std::shared_ptr<StudioStore> store_;
    std::function<ColorWheelValue()> get_;
    std::function<void(const ColorWheelValue&)> set_;
    QWidget* wheel_ = nullptr;
    std::vector<ColorNumericSlider*> sliders_;
    bool dragging_ = false;
    bool ignoreUntilMouseUp_ = false;
    bool pointerActive_ = false;
    std::unique_ptr<ColorEditingContextWatch> watch_;
};

}  // namespace kavri
