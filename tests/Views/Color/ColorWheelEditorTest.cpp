/*
 * Checks the colour wheel's geometry as plain functions, then drives a live wheel with synthetic
 * mouse events and reads the midtones back from the store. A press opens an edit, moves change the
 * value within it and the release closes it as one undo step. Two tests end the drag some other
 * way, by a selection change or an alert, and check that the edit is committed there and later
 * input does not join it. The last tests cover the numeric sliders beside the wheel: their labels,
 * limits, scaling and undo steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ColorPanelHarness.hpp"
#include "support/ModalAlertDuringDrag.hpp"
#include "support/UnrelatedProjectEdit.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"

namespace kavri::test {
namespace {

// A wheel editor over the selected photo layer's midtones wheel, through the store's binding.
std::function<QWidget*(std::shared_ptr<StudioStore>)> midtonesWheel() {
    // The editor gets a getter and a setter instead of the binding. Both lambdas hold the binding
    // by value, because they outlive this call.
    return [](std::shared_ptr<StudioStore> store) -> QWidget* {
        auto binding = store->advancedColorBinding(ColorAdjustmentTarget::global());
        return new ColorWheelEditor(
            store, QStringLiteral("중간 톤"), [binding] { return binding.get().grading.midtones; },
            [binding](const ColorWheelValue& v) {
                // Reads the current settings, replaces one wheel and writes everything back, so
                // the other colour adjustments survive the edit.
                AdvancedColorSettings s = binding.get();
                s.grading.midtones = v;
                binding.set(s);
            });
    };
}

// Widget y grows downwards while hue grows anticlockwise, so the top of the wheel is 90. In the
// corner row, (0, 0) lies 50 left of and 50 above the centre: the angle is 135, and the distance
// of about 70.7 over a radius of 50 is limited to saturation 1.
TEST(ColorWheelEditor, MapsPointerPositionsToHueAndSaturation) {
    const double r = 50;
    struct Case { double x, y; std::optional<double> hue, saturation; const char* why; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{100, 50, 0.0, 1.0, "rim at three o'clock"}, Case{50, 0, 90.0, 1.0, "twelve o'clock"},
                          Case{0, 50, 180.0, 1.0, "nine o'clock"}, Case{50, 100, 270.0, 1.0, "six o'clock"},
                          Case{50, 50, 0.0, 0.0, "the centre"}, Case{75, 50, 0.0, 0.5, "half way out"},
                          Case{0, 0, 135.0, 1.0, "a corner outside the disc"},
                          Case{200, 50, 0.0, 1.0, "far outside keeps the angle"},
                          Case{nan, 50, std::nullopt, std::nullopt, "not finite"}}) {
        SCOPED_TRACE(c.why);
        auto at = ColorWheelEditor::hueSaturationAt(c.x, c.y, r);
        ASSERT_EQ(at.has_value(), c.hue.has_value());
        // Rows that expect no result stop here, before the optionals are read.
        if (!at) continue;
        EXPECT_NEAR(at->hue, *c.hue, 1e-9);
        EXPECT_NEAR(at->saturation, *c.saturation, 1e-9);
        // The hue lies in the half-open range from 0 up to 360, so six o'clock has to come out as
        // 270 and not as -90.
        EXPECT_GE(at->hue, 0);
        EXPECT_LT(at->hue, 360);
    }
    EXPECT_FALSE(ColorWheelEditor::hueSaturationAt(1, 1, 0).has_value()) << "a wheel of no size";
    // The reverse mapping: hue 90 at saturation 0.5 lies half a radius above the centre, so y is
    // 50 - 25 = 25.
    auto [px, py] = ColorWheelEditor::puckPosition({90, 0.5, 0}, r);
    EXPECT_NEAR(px, 50, 1e-9);
    EXPECT_NEAR(py, 25, 1e-9) << "hue 90 sits above the centre";
}

TEST(ColorWheelEditor, AWheelDragIsOneUndoStepAndKeepsTheLuminance) {
    ColorHarness h;
    AdvancedColorSettings start;
    start.grading.midtones.luminance = 0.25;
    h.project.layers.mutableAt(0).adjustments.advancedColor = start;
    h.show(midtonesWheel(), 200);
    auto* editor = static_cast<ColorWheelEditor*>(h.panel.get());
    QWidget* wheel = editor->wheel();
    // The disc fits the shorter side, so the radius comes from the smaller of width and height.
    const double r = std::min(wheel->width(), wheel->height()) / 2.0;
    ASSERT_GT(r, 10);
    // The press gives hue 90 at saturation 0.5, the first move hue 0 at 0.5 and the second hue 0
    // at 1. The three values make one undo step, and the luminance, which the wheel does not show,
    // has to come through unchanged.
    mouse(wheel, QEvent::MouseButtonPress, {r, r * 0.5});
    mouse(wheel, QEvent::MouseMove, {r * 1.5, r});
    mouse(wheel, QEvent::MouseMove, {r * 2, r});
    EXPECT_TRUE(h.store->editing) << "the drag is open";
    mouse(wheel, QEvent::MouseButtonRelease, {r * 2, r});
    const ColorWheelValue v = h.settings().grading.midtones;
    EXPECT_NEAR(v.hue, 0, 1e-6);
    EXPECT_NEAR(v.saturation, 1, 1e-6);
    EXPECT_EQ(v.luminance, 0.25);
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), 1u);

    // A press alone already sets the value, so a click without movement is a complete edit with
    // its own undo step.
    mouse(wheel, QEvent::MouseButtonPress, {r, 0});
    mouse(wheel, QEvent::MouseButtonRelease, {r, 0});
    EXPECT_NEAR(h.settings().grading.midtones.hue, 90, 1e-6) << "a press without movement";
    EXPECT_EQ(h.undoCount(), 2u);
    // The same position gives the same hue and saturation, so no step is recorded.
    mouse(wheel, QEvent::MouseButtonPress, {r, 0});
    mouse(wheel, QEvent::MouseButtonRelease, {r, 0});
    EXPECT_EQ(h.undoCount(), 2u) << "a press on the puck changes nothing";
}

TEST(ColorWheelEditor, ASelectionChangeDuringADragCommitsItAndIgnoresTheRestOfThePress) {
    ColorHarness h;
    h.show(midtonesWheel(), 200);
    auto* editor = static_cast<ColorWheelEditor*>(h.panel.get());
    QWidget* wheel = editor->wheel();
    const double r = wheel->width() / 2.0;
    mouse(wheel, QEvent::MouseButtonPress, {r * 2, r});
    // The store is asked right after this assignment, with no events processed in between: the
    // commit has to happen inside the selection change, before an edit could reach the newly
    // selected layer.
    h.store->selectedLayer = h.project.layers[1].id;
    EXPECT_FALSE(h.store->editing) << "committed at once";
    EXPECT_EQ(h.undoCount(), 1u);
    EXPECT_TRUE(editor->isIgnoringUntilMouseUp());
    // The button is still held, so these events belong to the abandoned press. They must change
    // neither layer, and the release ends the ignoring.
    mouse(wheel, QEvent::MouseMove, {r, 0});
    mouse(wheel, QEvent::MouseButtonRelease, {r, 0});
    EXPECT_EQ(h.store->project->layers[1].adjustments.advancedColor, std::nullopt) << "the other layer is untouched";
    // settings() reads the first layer by index and not the selected one, so it still shows the
    // dragged wheel, at hue 0.
    EXPECT_NEAR(h.settings().grading.midtones.hue, 0, 1e-9);
    EXPECT_FALSE(editor->isIgnoringUntilMouseUp());
    // The binding was made for the first layer, so that layer is selected again before the next
    // drag.
    h.store->selectedLayer = h.project.layers[0].id;
    mouse(wheel, QEvent::MouseButtonPress, {r, 0});
    mouse(wheel, QEvent::MouseButtonRelease, {r, 0});
    EXPECT_NEAR(h.settings().grading.midtones.hue, 90, 1e-6) << "the next drag works";
}

// An alert that takes the release of a wheel drag ends the drag at its last step: the next edit
// elsewhere is an undo step of its own, and undoing it leaves the wheel as the drag left it.
TEST(ColorWheelEditor, ADragWhoseReleaseAnAlertTakesIsAnUndoStepOfItsOwn) {
    ColorHarness h;
    h.show(midtonesWheel(), 200);
    auto* editor = static_cast<ColorWheelEditor*>(h.panel.get());
    QWidget* wheel = editor->wheel();
    const double r = std::min(wheel->width(), wheel->height()) / 2.0;
    ASSERT_GT(r, 10);
    mouse(wheel, QEvent::MouseButtonPress, {r, r * 0.5});
    mouse(wheel, QEvent::MouseMove, {r * 2, r});
    ASSERT_TRUE(h.store->editing);
    // Takes the place of the release, so the wheel gets no release event from this test for the
    // press above.
    alertTakesTheRelease(*wheel);
    EXPECT_FALSE(h.store->editing) << "the drag ends with the alert";
    EXPECT_NEAR(h.settings().grading.midtones.hue, 0, 1e-6);

    renameProjectElsewhere(*h.store, "다른 이름");
    EXPECT_EQ(h.undoCount(), 2u) << "the drag and the rename are two steps";
    // Passing false undoes. With the drag and the rename as separate steps, only the name goes
    // back and the wheel keeps hue 0 at saturation 1.
    h.store->applyUndoRedo(false);
    EXPECT_NE(std::string(h.store->project->name), "다른 이름");
    EXPECT_NEAR(h.settings().grading.midtones.hue, 0, 1e-6) << "one undo takes back the rename only";
    EXPECT_NEAR(h.settings().grading.midtones.saturation, 1, 1e-6);

    mouse(wheel, QEvent::MouseButtonPress, {r, 0});
    mouse(wheel, QEvent::MouseButtonRelease, {r, 0});
    EXPECT_FALSE(h.store->editing);
    EXPECT_NEAR(h.settings().grading.midtones.hue, 90, 1e-6) << "the next press is a drag of its own";
}

TEST(ColorNumericSlider, LabelsTypedValuesAndPercentFollowTheirRules) {
    ColorHarness h;
    h.show(midtonesWheel(), 200);
    auto* editor = static_cast<ColorWheelEditor*>(h.panel.get());
    ASSERT_EQ(editor->sliders().size(), 3u);
    ColorNumericSlider* hue = editor->sliders()[0];
    ColorNumericSlider* saturation = editor->sliders()[1];
    EXPECT_EQ(hue->accessibilityLabel(), QStringLiteral("중간 톤 색조"));
    // Typed values are limited to the slider's range: 400 becomes 360, an end that typing can
    // reach although the wheel's own mapping stays below it. Saturation is typed as a percentage,
    // so 40 becomes 0.4 and -5 becomes 0.
    hue->commitTyped(400);
    EXPECT_EQ(h.settings().grading.midtones.hue, 360);
    saturation->commitTyped(-5);
    EXPECT_EQ(h.settings().grading.midtones.saturation, 0);
    saturation->commitTyped(40);
    EXPECT_NEAR(h.settings().grading.midtones.saturation, 0.4, 1e-12);
    const std::size_t steps = h.undoCount();
    hue->commitTyped(std::numeric_limits<double>::infinity());
    EXPECT_EQ(h.undoCount(), steps) << "not finite: ignored";
    // The field shows at most two decimals and drops trailing zeros: 33.333 reads as 33.33, and 50
    // has no decimal point.
    hue->commitTyped(100.0 / 3);
    EXPECT_EQ(hue->field()->text(), QStringLiteral("33.33"));
    hue->commitTyped(50);
    EXPECT_EQ(hue->field()->text(), QStringLiteral("50"));

    // Only the labels are checked here, so the getter gives a fixed 0 and the setter drops its
    // value.
    ColorNumericSlider plain(h.store, QStringLiteral("채도"), {[] { return 0.0; }, [](double) {}}, 0, 1, QString(), false, QString());
    EXPECT_EQ(plain.accessibilityLabel(), QStringLiteral("채도"));
    EXPECT_EQ(plain.slider()->accessibleName(), QStringLiteral("채도"));
}

TEST(ColorNumericSlider, ASliderDragIsOneUndoStep) {
    ColorHarness h;
    h.show(midtonesWheel(), 260);
    // The last step, 60, is stored as about 0.6; the tolerance allows for the slider's resolution.
    // The steps at 20 and 40 leave no undo entries of their own.
    h.drag(QStringLiteral("중간 톤 밝기"), {20, 40, 60});
    EXPECT_NEAR(h.settings().grading.midtones.luminance, 0.6, 0.02);
    EXPECT_EQ(h.undoCount(), 1u);
    EXPECT_FALSE(h.store->editing);
}

}  // namespace
}  // namespace kavri::test
