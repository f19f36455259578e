/*
 * Clicks, drags and types in the advanced colour panel, then reads the result from the store's
 * project, so the checks cross the widgets, the colour binding and the undo history. A harness
 * copies its project into the store when it shows the panel, which is why starting settings go
 * into the harness project before that call. View state such as open sections, the chosen band,
 * channel or tone is asked of the panel itself. Sections can rebuild after a click or an edit, so
 * the tests process events and look controls up again before touching them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ColorPanelHarness.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri::test {
namespace {

using S = AdvancedColorSection;

// The cast is unchecked: it holds because these tests show the harness with colorPanel(), which
// makes an AdvancedColorPanel. Call it after show(), when the harness has a panel.
AdvancedColorPanel* panelOf(ColorHarness& h) { return static_cast<AdvancedColorPanel*>(h.panel.get()); }

// Returns the first visible control whose accessible name or text equals the name, or null when
// there is none. Several sections can carry the same label, such as the reset button, so tests
// that press one show a single section. Null is also how the tests prove that a control is gone.
template <class W = QAbstractButton>
W* button(QWidget* root, const QString& name) {
    QApplication::processEvents();  // a rebuilt section shows its new controls on the next pass
    for (W* b : descendantsOfType<W>(root))
        if ((b->accessibleName() == name || b->text() == name) && b->isVisibleTo(root)) return b;
    return nullptr;
}

// The titles of the colour wheels shown (Qt's own lookups cannot tell these widget types apart).
std::vector<QString> visibleWheels(QWidget* root) {
    // The names keep the order in which findChildren walks the widget tree, and the overview check
    // below compares that order as an exact list.
    std::vector<QString> names;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (dynamic_cast<ColorWheelEditor*>(w) && w->isVisibleTo(root)) names.push_back(w->objectName());
    return names;
}

// Only the sampled red differs between calls. The tests below tell points apart by id, so they
// depend on each new adjustment having an id of its own.
PointColorAdjustment pointWith(double red) {
    PointColorAdjustment p;
    p.sample = {red, 0.2, 0.1};
    return p;
}

// The open state belongs to the section and not to what is on screen: on the page that lists
// grading alone, the mixer still counts as open. Putting grading first also opens it, while the
// mask panel starts with grading folded.
TEST(AdvancedColorPanel, ShowsItsSectionsInOrderAndOneSectionAlone) {
    struct Case { bool grading; std::optional<S> only; std::vector<S> order; const char* why; };
    for (const Case& c : {Case{false, std::nullopt, {S::mixer, S::curves, S::grading, S::perceptual, S::point}, "mask panel"},
                          Case{true, std::nullopt, {S::grading, S::mixer, S::curves, S::perceptual, S::point}, "grading first"},
                          Case{true, S::grading, {S::grading}, "one page"}}) {
        SCOPED_TRACE(c.why);
        // A fresh harness for each row keeps open sections and undo steps of one case out of the
        // next.
        ColorHarness h;
        h.show(colorPanel(c.grading, c.only));
        AdvancedColorPanel* panel = panelOf(h);
        EXPECT_EQ(panel->sections(), c.order);
        EXPECT_EQ(panel->isOpen(S::mixer), true);
        EXPECT_EQ(panel->isOpen(S::grading), c.grading);
        EXPECT_EQ(panel->isOpen(S::curves), false);
    }
    // Curves start closed and a page has no button to unfold them, so the page has to show the
    // body whatever the open state says. Otherwise the curve would be out of reach.
    ColorHarness h;
    h.show(colorPanel(false, S::curves));
    EXPECT_EQ(button<QToolButton>(h.panel.get(), QStringLiteral("곡선")), nullptr) << "no disclosure on a page";
    EXPECT_TRUE(panelOf(h)->body(S::curves)->isVisibleTo(h.panel.get())) << "the body shows although curves start closed";
}

TEST(AdvancedColorPanel, HeadersFoldAndSwitchSectionsAndAnOffSectionIsDimmedAndInert) {
    ColorHarness h;
    h.show(colorPanel(false, std::nullopt));
    AdvancedColorPanel* panel = panelOf(h);
    // The same pointer is read again after the click, so folding has to update this header button
    // in place and not replace it.
    auto* fold = button<QToolButton>(h.panel.get(), QStringLiteral("곡선"));
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->accessibleDescription(), QStringLiteral("접힘"));
    fold->click();
    EXPECT_TRUE(panel->isOpen(S::curves));
    EXPECT_EQ(fold->accessibleDescription(), QStringLiteral("펼침"));
    EXPECT_EQ(h.undoCount(), 0u) << "folding is view state";

    auto* eye = button<QToolButton>(h.panel.get(), QStringLiteral("색상 혼합 사용"));
    ASSERT_NE(eye, nullptr);
    // Unlike folding, the switch is part of the project: the click writes mixerEnabled and adds an
    // undo step.
    eye->click();
    EXPECT_FALSE(h.settings().mixerEnabled);
    EXPECT_EQ(h.undoCount(), 1u);
    QWidget* body = panel->body(S::mixer);
    // Disabling the body disables the controls inside it as well, which is what makes an off
    // section inert. The opacity is only the visible sign, so both are checked.
    EXPECT_FALSE(body->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(body->graphicsEffect())->opacity(), 0.45);
    EXPECT_EQ(eye->accessibleDescription(), QStringLiteral("꺼짐"));
    eye->click();
    EXPECT_TRUE(h.settings().mixerEnabled);
    EXPECT_TRUE(body->isEnabled());

    // The perceptual switch is an optional that starts absent and reads as on. The first click
    // stores false and the second stores true; it does not return to absent, so the settings
    // differ from the start although the section looks the same.
    auto* perceptualEye = button<QToolButton>(h.panel.get(), QStringLiteral("지각 색상 사용"));
    EXPECT_EQ(perceptualEye->accessibleDescription(), QStringLiteral("켜짐")) << "absent reads as on";
    perceptualEye->click();
    EXPECT_EQ(h.settings().perceptualEnabled, std::optional<bool>(false));
    perceptualEye->click();
    EXPECT_EQ(h.settings().perceptualEnabled, std::optional<bool>(true)) << "a present value";
}

// Choosing a band is view state: the count of two steps further down leaves no room for the click
// on the band.
TEST(AdvancedColorPanel, MixerSlidersEditTheChosenBandAndResetKeepsTheBandAndSwitch) {
    ColorHarness h;
    h.show(colorPanel(false, S::mixer));
    AdvancedColorPanel* panel = panelOf(h);
    auto* aqua = button(h.panel.get(), QStringLiteral("청록"));
    ASSERT_NE(aqua, nullptr);
    aqua->click();
    QApplication::processEvents();
    EXPECT_EQ(panel->band(), HSLBand::aqua);
    // The drag passes 30 and ends at 60, and both steps share one undo entry. The typed 50 is a
    // percentage and is stored as 0.5.
    h.drag(QStringLiteral("청록 색조"), {30, 60});
    h.type(QStringLiteral("청록 채도"), QStringLiteral("50"));
    const AdvancedColorSettings s = h.settings();
    // Walks the whole mixer so that an edit leaking into another band shows up. The dragged hue
    // gets a tolerance of 0.5, while the typed saturation has to match exactly.
    for (const HSLBandAdjustment& band : s.mixer) {
        SCOPED_TRACE(std::string(toString(band.band)));
        EXPECT_NEAR(band.hue, band.band == HSLBand::aqua ? 60 : 0, 0.5);
        EXPECT_EQ(band.saturation, band.band == HSLBand::aqua ? 0.5 : 0);
    }
    EXPECT_EQ(h.undoCount(), 2u) << "one drag and one typed value";
    bool caption = false;
    // Matches by text alone, so a hidden label with this caption would count too.
    for (QLabel* l : h.panel->findChildren<QLabel*>()) caption |= l->text() == QStringLiteral("청록 조정");
    EXPECT_TRUE(caption);

    // Reset puts back the adjustments of the whole mixer, but the chosen band and the section's
    // switch are left as they were.
    button(h.panel.get(), QStringLiteral("초기화"))->click();
    EXPECT_EQ(h.settings().mixer, AdvancedColorSettings::defaultMixer());
    EXPECT_EQ(panel->band(), HSLBand::aqua);
    EXPECT_TRUE(h.settings().mixerEnabled);
}

TEST(AdvancedColorPanel, CurveChannelsEditTheirOwnCurveAndResetClearsAllFour) {
    ColorHarness h;
    h.show(colorPanel(false, S::curves));
    AdvancedColorPanel* panel = panelOf(h);
    // The editor is named after its channel, so it is looked up after the events that follow the
    // click, once the G editor exists.
    button(h.panel.get(), QStringLiteral("G"))->click();
    QApplication::processEvents();
    EXPECT_EQ(panel->curveChannel(), QStringLiteral("G"));
    auto* editor = dynamic_cast<ToneCurveEditor*>(h.panel->findChild<QWidget*>(QStringLiteral("curve:G")));
    ASSERT_NE(editor, nullptr);
    // The curve starts with its two end points, so one added point makes three in green while
    // master stays at two.
    editor->addPoint();
    AdvancedColorSettings s = h.settings();
    EXPECT_EQ(s.curves.green.size(), 3u);
    EXPECT_EQ(s.curves.master.size(), 2u);

    // The settings were read after the point was added, so green is still changed when master is
    // changed too. Reset is then pressed with B on show, which proves that it clears curves other
    // than the visible one.
    s.curves.master = {{0, 0.1}, {1, 1}};
    h.setSettings(s);
    button(h.panel.get(), QStringLiteral("B"))->click();
    button(h.panel.get(), QStringLiteral("초기화"))->click();
    EXPECT_EQ(h.settings().curves, ColorCurves{});
    EXPECT_EQ(panel->curveChannel(), QStringLiteral("B"));
}

// The perceptual stage is an optional: while it is absent the fields show the neutral 100 and 0.
// The first typed value creates it, with 150 stored as 1.5 and the untouched compression at 0.
TEST(AdvancedColorPanel, PerceptualSlidersCreateTheStageAndResetRemovesIt) {
    ColorHarness h;
    h.show(colorPanel(false, S::perceptual));
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("지각 채도"))->text(), QStringLiteral("100"));
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("SDR 색역 압축"))->text(), QStringLiteral("0"));
    h.type(QStringLiteral("지각 채도"), QStringLiteral("150"));
    ASSERT_TRUE(h.settings().perceptual.has_value());
    EXPECT_EQ(h.settings().perceptual->saturation, 1.5);
    EXPECT_EQ(h.settings().perceptual->gamutCompression, 0);
    // Reset removes the stage altogether; a stage left behind with neutral values would fail here
    // although the fields would look the same.
    button(h.panel.get(), QStringLiteral("초기화"))->click();
    EXPECT_FALSE(h.settings().perceptual.has_value());
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("지각 채도"))->text(), QStringLiteral("100"));
}

TEST(AdvancedColorPanel, GradingPageChoosesOneWheelByToneAndTheOverviewShowsThree) {
    ColorHarness h;
    h.show(colorPanel(true, S::grading));
    AdvancedColorPanel* panel = panelOf(h);
    // Without a choice the page starts on the midtones, and it shows one wheel at a time.
    EXPECT_EQ(panel->gradingTone(), QStringLiteral("중간 톤"));
    auto wheels = [&] { return visibleWheels(h.panel.get()); };
    EXPECT_EQ(wheels(), std::vector<QString>{QStringLiteral("중간 톤")});
    button(h.panel.get(), QStringLiteral("전체"))->click();
    QApplication::processEvents();
    EXPECT_EQ(wheels(), std::vector<QString>{QStringLiteral("전체")});
    // The field's name begins with the tone, so this lookup also shows that the sliders follow the
    // chosen wheel. 30 is stored as 0.3 in the global wheel and the midtones stay at their
    // default.
    h.type(QStringLiteral("전체 채도"), QStringLiteral("30"));
    EXPECT_NEAR(h.settings().grading.global.saturation, 0.3, 1e-12);
    EXPECT_EQ(h.settings().grading.midtones, ColorWheelValue{});
    // Blending and balance belong to the grading as a whole and not to a wheel. Both are typed as
    // percentages, and balance is signed: -40 becomes -0.4.
    h.type(QStringLiteral("혼합"), QStringLiteral("25"));
    h.type(QStringLiteral("균형"), QStringLiteral("-40"));
    EXPECT_EQ(h.settings().grading.blending, 0.25);
    EXPECT_EQ(h.settings().grading.balance, -0.4);
    // Clears the wheels, blending and balance together, yet the page stays on the tone that was
    // chosen.
    button(h.panel.get(), QStringLiteral("초기화"))->click();
    EXPECT_EQ(h.settings().grading, ColorGrading{});
    EXPECT_EQ(panel->gradingTone(), QStringLiteral("전체"));

    ColorHarness overview;
    overview.show(colorPanel(false, std::nullopt), 420);
    // Grading starts folded when it is not put first, so it has to be opened before its wheels
    // count as visible.
    panelOf(overview)->setOpen(S::grading, true);
    EXPECT_EQ(visibleWheels(overview.panel.get()), (std::vector<QString>{QStringLiteral("어두운 영역"), QStringLiteral("중간 톤"), QStringLiteral("밝은 영역")}));
    // The global wheel is not among the three and appears once its own disclosure is pressed. It
    // is matched by accessible name here.
    button<QToolButton>(overview.panel.get(), QStringLiteral("전체 색상"))->click();
    bool globalWheel = false;
    for (QWidget* w : overview.panel->findChildren<QWidget*>())
        globalWheel |= w->accessibleName() == QStringLiteral("전체 색상 휠") && w->isVisibleTo(overview.panel.get());
    EXPECT_TRUE(globalWheel);
}

TEST(AdvancedColorPanel, PointSectionSelectsEditsAndDeletesPointsById) {
    ColorHarness h;
    AdvancedColorSettings start;
    start.pointColors = {pointWith(0.9), pointWith(0.5), pointWith(0.1)};
    start.pointColors[1].isEnabled = false;
    // Has to come before show(), which copies the harness project into the store.
    h.project.layers.mutableAt(0).adjustments.advancedColor = start;
    h.show(colorPanel(false, S::point));
    AdvancedColorPanel* panel = panelOf(h);
    // selectedPoint() falls back to the first point while nothing has been chosen; pointID() is
    // the choice itself. Swatch labels count from 1, so label 2 is the point at index 1.
    EXPECT_EQ(panel->selectedPoint()->id, start.pointColors[0].id) << "the first point without a choice";
    auto* first = button(h.panel.get(), QStringLiteral("선택 색상 1"));
    auto* second = button(h.panel.get(), QStringLiteral("선택 색상 2"));
    ASSERT_TRUE(first && second && button(h.panel.get(), QStringLiteral("선택 색상 3")));
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(second->accessibleDescription(), QStringLiteral("꺼짐"));

    second->click();
    QApplication::processEvents();
    EXPECT_EQ(panel->pointID(), start.pointColors[1].id);
    // Edits can rebuild the swatches, so the description is read from a newly found button and not
    // from the earlier pointer.
    button<QCheckBox>(h.panel.get(), QStringLiteral("사용"))->click();
    EXPECT_TRUE(h.settings().pointColors[1].isEnabled);
    EXPECT_EQ(button(h.panel.get(), QStringLiteral("선택 색상 2"))->accessibleDescription(), QStringLiteral("사용 중"));
    // The three fields scale differently: saturation 50 is stored as 0.5 and softness 100 as 1,
    // but the hue range keeps the typed 45.
    h.type(QStringLiteral("채도"), QStringLiteral("50"));
    h.type(QStringLiteral("유사 색상 범위"), QStringLiteral("45"));
    h.type(QStringLiteral("부드러움"), QStringLiteral("100"));
    const PointColorAdjustment edited = h.settings().pointColors[1];
    EXPECT_EQ(edited.saturation, 0.5);
    EXPECT_EQ(edited.hueRange, 45);
    EXPECT_EQ(edited.softness, 1);
    // Edits go to the chosen point only, so its neighbour has to equal the starting value in full.
    EXPECT_EQ(h.settings().pointColors[0], start.pointColors[0]);

    auto* range = button<QCheckBox>(h.panel.get(), QStringLiteral("범위 시각화"));
    range->click();
    // The preview is kept in the store, apart from the colour settings, and names both the target
    // and the point's id. Editing the same point leaves it on, and choosing another point ends it.
    EXPECT_EQ(*h.store->pointRangePreview,
              std::optional(PointRangePreview{ColorAdjustmentTarget::global(), start.pointColors[1].id}));
    h.type(QStringLiteral("명도 범위"), QStringLiteral("40"));
    EXPECT_TRUE(button<QCheckBox>(h.panel.get(), QStringLiteral("범위 시각화"))->isChecked()) << "stays on while editing";
    button(h.panel.get(), QStringLiteral("선택 색상 3"))->click();
    QApplication::processEvents();
    EXPECT_EQ(*h.store->pointRangePreview, std::nullopt);
    EXPECT_FALSE(button<QCheckBox>(h.panel.get(), QStringLiteral("범위 시각화"))->isChecked());

    // Taken as a baseline because the edits above have already added steps; the deletion has to
    // add exactly one.
    const std::size_t steps = h.undoCount();
    // The third point is the chosen one, so it is the one deleted. The choice then names no point,
    // and the selection falls back to the first.
    button<QPushButton>(h.panel.get(), QStringLiteral("삭제"))->click();
    QApplication::processEvents();
    ASSERT_EQ(h.settings().pointColors.size(), 2u);
    EXPECT_EQ(h.undoCount(), steps + 1);
    EXPECT_EQ(panel->selectedPoint()->id, start.pointColors[0].id) << "the first remaining point";
    EXPECT_EQ(button(h.panel.get(), QStringLiteral("선택 색상 3")), nullptr);
}

TEST(AdvancedColorPanel, NewPointsAreSelectedAndAnEmptyListShowsOnlyTheEyedropper) {
    ColorHarness h;
    h.show(colorPanel(false, S::point));
    AdvancedColorPanel* panel = panelOf(h);
    EXPECT_EQ(h.panel->findChild<QWidget*>(QStringLiteral("pointSwatches")), nullptr);
    EXPECT_EQ(h.panel->findChild<QWidget*>(QStringLiteral("pointEditor")), nullptr);
    auto* eyedropper = h.panel->findChild<QPushButton*>(QStringLiteral("eyedropper"));
    ASSERT_NE(eyedropper, nullptr);
    EXPECT_TRUE(eyedropper->isEnabled());

    AdvancedColorSettings s = h.settings();
    s.pointColors = {pointWith(0.3), pointWith(0.6)};
    // The points come in through the store and not through the panel's own controls, so the panel
    // has to notice by itself that the list grew. It then selects the last one.
    h.store->setAdvancedColorSettings(s, ColorAdjustmentTarget::global());
    QApplication::processEvents();
    EXPECT_EQ(panel->pointID(), s.pointColors[1].id) << "the last added";
    EXPECT_NE(h.panel->findChild<QWidget*>(QStringLiteral("pointEditor")), nullptr);
    // Both deletions run before events are processed. The second one works because points are
    // found by id, not by an index that the first deletion would have shifted.
    panel->deletePoint(s.pointColors[0].id);
    panel->deletePoint(s.pointColors[1].id);
    QApplication::processEvents();
    EXPECT_EQ(panel->selectedPoint(), std::nullopt);
    // The choice itself has to be cleared as well, not left naming a deleted point.
    EXPECT_EQ(panel->pointID(), std::nullopt);

    // Looked up again because the list changes above may have rebuilt the section, leaving the old
    // pointer dangling.
    eyedropper = h.panel->findChild<QPushButton*>(QStringLiteral("eyedropper"));
    eyedropper->click();
    QApplication::processEvents();
    // Sampling is a state of the store. The cancel button exists on the panel only while it lasts,
    // so each change needs a pass of events before the button is looked up.
    EXPECT_TRUE(h.store->isColorSamplingActive());
    auto* cancel = button<QPushButton>(h.panel.get(), QStringLiteral("색상 선택 취소"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    QApplication::processEvents();
    EXPECT_FALSE(h.store->isColorSamplingActive());
    EXPECT_EQ(button<QPushButton>(h.panel.get(), QStringLiteral("색상 선택 취소")), nullptr);
}

}  // namespace
}  // namespace kavri::test
