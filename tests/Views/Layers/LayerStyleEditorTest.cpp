/*
 * Drives the layer style editor and the applied edits panel through their own widgets, then reads
 * the layer back from the store to see what was written. Input arrives as clicks, typed commits
 * and picker signals, and undo steps are counted where one action must cost exactly one step.
 * State also flows the other way: an undo, a replaced project or a busy flag set on the store must
 * show up in widgets that are already open. Controls are found by object name, so those names are
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include "Views/Color/ColorWheelEditor.hpp"
#include "Views/Layers/AppliedLayerEditsPanel.hpp"
#include "Views/Layers/LayerStyleEditor.hpp"
#include "Views/Photo/PhotoClipboardHarness.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Store/PhotoLayerEdits.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri::test {
namespace {

using Section = LayerStyleEditor::Section;

// Member order matters: the editor's initializer reads the store, layer id and window from h, so h
// must stay declared first.
struct EditorFixture {
    PhotoClipboardHarness h;
    LayerStyleEditor* editor = new LayerStyleEditor(h.store, h.b, h.store->session, h.window.get());
    EditorFixture() { editor->show(); }
    // Looks the layer up again on each call, so a check made after a click sees the new state. An
    // empty optional means the layer has no style record at all, which differs from a record that
    // is switched off.
    const std::optional<ImageLayerStyles>& stored() const { return h.layer(h.b).layerStyles; }
    // Searches what the pane holds at the moment, so select the section first. A title that isn't
    // there gives nullptr, and the first match wins.
    ColorNumericSlider* slider(const QString& title) const {
        for (auto* s : descendantsOfType<ColorNumericSlider>(editor->pane()))
            if (s->objectName() == title) return s;
        return nullptr;
    }
    // Returns a list rather than one button, since each gradient stop brings its own remove
    // button. Buttons waiting for deleteLater are still children of the pane and would be counted
    // too.
    std::vector<QPushButton*> named(const char* objectName) const {
        std::vector<QPushButton*> out;
        for (auto* b : editor->pane()->findChildren<QPushButton*>())
            if (b->objectName() == objectName) out.push_back(b);
        return out;
    }
};

TEST(LayerStyleEditor, SectionsByTitle) {
    const std::pair<Section, const char*> titles[] = {
        {Section::blending, "혼합"},          {Section::stroke, "획"},          {Section::dropShadow, "그림자"},
        {Section::innerShadow, "내부 그림자"}, {Section::outerGlow, "외부 광선"}, {Section::innerGlow, "내부 광선"},
        {Section::color, "색상 오버레이"},     {Section::gradient, "그레이디언트 오버레이"}};
    for (const auto& [section, title] : titles) {
        EXPECT_STREQ(LayerStyleEditor::title(section), title);
        EXPECT_EQ(LayerStyleEditor::sectionNamed(title), std::optional<Section>(section));
    }
    // The trailing space is the point: a title must match exactly, without trimming.
    EXPECT_FALSE(LayerStyleEditor::sectionNamed("획 "));
}

TEST(LayerStyleEditor, ALayerWithoutStyleShowsTheDefaultsAndStoresAWholeRecordOnTheFirstChange) {
    EditorFixture f;
    EXPECT_EQ(f.editor->section(), Section::blending);
    EXPECT_TRUE(f.editor->previewSwitch()->isChecked());
    for (Section s : LayerStyleEditor::kSections) {
        if (s != Section::blending) { EXPECT_FALSE(f.editor->sectionSwitch(s)->isChecked()) << LayerStyleEditor::title(s); }
    }
    // Blending has no on/off switch, which is why the loop above skips it; calling isChecked on
    // this null pointer would crash.
    EXPECT_EQ(f.editor->sectionSwitch(Section::blending), nullptr);
    f.editor->selectSection(Section::stroke);
    ASSERT_NE(f.slider("크기"), nullptr);
    EXPECT_EQ(f.slider("크기")->field()->value(), 4);
    EXPECT_EQ(f.slider("불투명도")->field()->value(), 100);
    EXPECT_EQ(f.editor->pane()->findChild<QComboBox*>("strokePosition")->currentText(), "바깥쪽");

    // Counted after the section was selected, so the steps measured below come from edits to the
    // style alone.
    const std::size_t steps = f.h.undoCount();
    f.editor->sectionSwitch(Section::stroke)->click();
    // The expected record is a default one with just the stroke switched on. Comparing whole
    // records shows that the first click also stored the defaults of the untouched sections.
    ImageLayerStyles expected;
    expected.stroke.isEnabled = true;
    EXPECT_EQ(f.stored(), std::optional<ImageLayerStyles>(expected));
    EXPECT_EQ(f.h.undoCount(), steps + 1);
    QComboBox* position = f.editor->pane()->findChild<QComboBox*>("strokePosition");
    position->setCurrentIndex(1);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // raised by hand to imitate one.
    position->activated(1);
    EXPECT_EQ(f.stored()->stroke.position, LayerStrokePosition::center);
    f.slider("크기")->commitTyped(300);
    EXPECT_EQ(f.stored()->stroke.width, 250) << "a typed value is held to the slider's range";
    // Three edits, three steps: the switch, the position and the width. The clamped 300 still
    // counts as one.
    EXPECT_EQ(f.h.undoCount(), steps + 3);

    // Takes back the last step, the width, so 250 returns to the default 4 while the stroke stays
    // on.
    f.h.store->applyUndoRedo(false);
    EXPECT_EQ(f.stored()->stroke.width, 4);
    EXPECT_EQ(f.slider("크기")->field()->value(), 4) << "the sheet shows the stored style after an undo";

    f.editor->previewSwitch()->click();
    EXPECT_FALSE(f.stored()->isEnabled);
    EXPECT_TRUE(f.stored()->stroke.isEnabled) << "switching the style off keeps its effects";
}

TEST(LayerStyleEditor, GradientStopsAreAddedUpToEightAndRemovedDownToTwo) {
    EditorFixture f;
    f.editor->selectSection(Section::gradient);
    for (QPushButton* minus : f.named("removeStop")) EXPECT_FALSE(minus->isEnabled()) << "two stops stay";
    // A new gradient starts with two stops, so six additions reach the limit of eight.
    for (int i = 0; i < 6; ++i) {
        // No event loop runs here, so widgets released with deleteLater would linger. Flushing
        // them first lets the lookup find just the current add button; otherwise an old one could
        // be counted or clicked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(f.named("addStop").size(), 1u);
        f.named("addStop")[0]->click();
    }
    EXPECT_EQ(f.stored()->gradientOverlay.stops.size(), 8u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.named("addStop")[0]->isEnabled());
    EXPECT_EQ(f.named("removeStop").size(), 8u);
    f.named("removeStop")[0]->click();
    EXPECT_EQ(f.stored()->gradientOverlay.stops.size(), 7u);

    // A location typed onto another stop is refused and the field shows the stored value again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto fields = f.editor->pane()->findChildren<StudioNumberField*>("stopLocation");
    ASSERT_EQ(fields.size(), 7u);
    // A copy of the whole overlay, so a moved or reordered stop would fail the comparison as well
    // as a changed count.
    const auto before = f.stored()->gradientOverlay;
    fields[1]->onCommit(100);
    EXPECT_EQ(f.stored()->gradientOverlay, before);
}

TEST(LayerStyleEditor, NeitherChangesNorResetsInAnotherSessionATimelineOrWhileBusy) {
    EditorFixture f;
    // Gives the layer a style first, so that a reset has something to remove and a refused one can
    // be told apart.
    f.editor->sectionSwitch(Section::dropShadow)->click();
    ASSERT_TRUE(f.stored());
    const StudioProject styled = *f.h.store->project;
    const Uuid session = f.h.store->session;
    const std::optional<ImageLayerStyles> style = f.stored();

    struct Case {
        const char* why;
        std::function<void(StudioStore&)> refuse;
    };
    for (const Case& c : {Case{"busy", [](StudioStore& s) { s.isBusy = true; }},
                          Case{"a timeline workspace", [&styled](StudioStore& s) {
                                   // Copies the styled project and changes just its workspace. The
                                   // layers stay equal, so the style comparison below still holds.
                                   StudioProject video = styled;
                                   video.workspace = Workspace::video;
                                   s.project = video;
                               }},
                          Case{"another session", [](StudioStore& s) { s.session = Uuid::random(); }}}) {
        SCOPED_TRACE(c.why);
        c.refuse(*f.h.store);
        // The click flips the check box before the store refuses the change, so the editor has to
        // set it back itself.
        f.editor->sectionSwitch(Section::stroke)->click();
        EXPECT_EQ(f.stored(), style);
        EXPECT_FALSE(f.editor->sectionSwitch(Section::stroke)->isChecked()) << "a refused tick shows the stored value";
        f.editor->resetButton()->click();
        EXPECT_EQ(f.stored(), style) << "nor is the style reset";
        // Undoes all three kinds of refusal whichever case ran, so the next case starts from an
        // editable store.
        f.h.store->isBusy = false;
        f.h.store->project = styled;
        f.h.store->session = session;
    }
    // Shows that the button does work once nothing blocks it, so the unchanged style above was due
    // to the refusals.
    f.editor->resetButton()->click();
    EXPECT_FALSE(f.stored()) << "back in its own session the reset removes the style";
}

TEST(LayerStyleEditor, ClosingCommitsAnOpenDrag) {
    EditorFixture f;
    f.h.store->beginEditing();
    // The value is divided by the scale in the last argument: 50 / 100 stores 0.5. The accessor
    // spells out double& because a lambda would otherwise return a copy, leaving nothing to assign
    // through.
    f.editor->setStyleValue(50, [](ImageLayerStyles& s) -> double& { return s.fillOpacity; }, 100);
    EXPECT_EQ(f.stored()->fillOpacity, 0.5);
    f.editor->doneButton()->click();
    EXPECT_FALSE(f.h.store->editing);
    EXPECT_FALSE(f.editor->isVisible());
}

TEST(AppliedLayerEditsPanel, RowsShowHideOpenAndRemoveTheirEdits) {
    PhotoClipboardHarness h;
    AppliedLayerEditsPanel panel(h.store, h.a, h.window.get());
    panel.show();
    ASSERT_EQ(panel.edits().size(), 2u);
    EXPECT_EQ(panel.header()->text(), "적용된 편집 2");
    EXPECT_EQ(panel.header()->accessibleName(), "A 적용된 편집 2개");
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_EQ(panel.rows()[0]->findChild<QToolButton*>("visibility"), nullptr) << "a scalar has no switch";
    panel.toggleExpanded();
    EXPECT_TRUE(panel.rows().empty());
    EXPECT_EQ(panel.header()->text(), "적용된 편집 2") << "folded: the header stays with the count";
    panel.toggleExpanded();

    const std::size_t steps = h.undoCount();
    panel.rows()[0]->findChild<QToolButton*>("remove")->click();
    // Removing a scalar edit means putting its value back to 0, in one undo step.
    EXPECT_EQ(h.layer(h.a).adjustments.exposure, 0);
    EXPECT_EQ(h.undoCount(), steps + 1);
    ASSERT_EQ(panel.edits().size(), 1u);

    // A style that is switched off stays, dimmed, with its eye crossed out.
    ImageLayerStyles style;
    style.colorOverlay.isEnabled = true;
    // Edits a copy and assigns it back, so the open panel learns of the new style through the
    // store. The rows are fetched again afterwards for the same reason.
    StudioProject p = *h.store->project;
    p.layers.mutableAt(0).layerStyles = style;
    h.store->project = p;
    QWidget* styleRow = panel.rows().back();
    EXPECT_EQ(styleRow->property("editTitle").toString(), "레이어 스타일");
    styleRow->findChild<QToolButton*>("visibility")->click();
    EXPECT_FALSE(h.layer(h.a).layerStyles->isEnabled);
    EXPECT_EQ(panel.edits().back().isEnabled, std::optional<bool>(false));

    // Its edit button opens the style editor without touching the inspector.
    const std::string tab = *h.store->inspectorTab;
    panel.openEdit(panel.edits().back());
    ASSERT_NE(panel.styleEditor(), nullptr);
    EXPECT_EQ(*h.store->inspectorTab, tab);
    panel.styleEditor()->doneButton()->click();

    h.store->isBusy = true;
    EXPECT_FALSE(panel.isEnabled());
    h.store->isBusy = false;
    // Loops over a copy, because each removal changes the panel's own list and would upset a loop
    // running over it.
    for (const AppliedLayerEdit& e : std::vector<AppliedLayerEdit>(panel.edits())) updateAppliedLayerEdit(*h.store, e.id, h.a, false);
    EXPECT_FALSE(panel.isVisibleTo(h.window.get())) << "the last edit removed: the panel vanishes";
}

}  // namespace
}  // namespace kavri::test
