/*
 * Drives the motion editor and the quick motion panel through their widgets and checks what
 * reaches the store. Each harness opens one panel on the first clip of a video project and then
 * gives the store a fresh history, so undo counts start at the test's own edits. Clicks, typed
 * text and drags go in through widgets found by name or label, and the tests read back the
 * project, the playhead and the undo count. The panels follow store changes on the event loop, so
 * events are processed after a change and widgets are looked up again instead of being kept.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "Motion/ClipQuickMotion.hpp"
#include "Motion/QuickMotionPresets.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Motion/MotionCurveGraphView.hpp"
#include "Views/Motion/MotionCurvePresetMenuView.hpp"
#include "Views/Motion/MotionEditorPanel.hpp"
#include "Views/Motion/MotionQuickPanel.hpp"
#include "Store/MotionEditing.hpp"

namespace kavri::test {
namespace {

// Several widgets can share an object name, for example on pages that are not showing, so this
// returns the first one that is a W and not hidden below the root. The test is relative to the
// root, so it works even if the root itself is not on screen. Null means no match, which some
// tests expect.
template <class W>
W* shown(QWidget* root, const QString& objectName) {
    for (QWidget* w : root->findChildren<QWidget*>(objectName))
        if (auto* found = dynamic_cast<W*>(w); found && w->isVisibleTo(root)) return found;
    return nullptr;
}

// Compares the whole label text, and a matching label on a hidden page does not count.
bool showsText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(root)) return true;
    return false;
}

// The video project's first clip (5 s) with keyframes stored out of time order: 2 s, 0.5 s, 3 s.
struct KeyframePanelHarness : PanelHarness {
    // Each id is named after its key's time, so at05 is the key at 0.5 s.
    Uuid clipID, at05, at2, at3;
    KeyframePanelHarness() {
        StudioProject p = videoProject();
        MotionKeyframe a, b, c;
        a.time = 2;
        b.time = 0.5;
        c.time = 3;
        at2 = a.id;
        at05 = b.id;
        at3 = c.id;
        // Storage order differs from time order on purpose of the check: a panel that paired
        // neighbours as stored would list 2 to 0.5 as a segment.
        p.clips.mutableAt(0).keyframes = {a, b, c};
        clipID = p.clips[0].id;
        open(p, "효과", [](std::shared_ptr<StudioStore> s) { return new MotionEditorPanel(s); });
        store->selectedClip = clipID;
        // Replaced after the setup, so that undoCount() counts just the steps a test makes.
        store->workspaceHistory = WorkspaceHistory{};
        QApplication::processEvents();
    }
    // The cast holds because the factory passed to open() creates a MotionEditorPanel.
    MotionEditorPanel& editor() const { return *static_cast<MotionEditorPanel*>(panel.get()); }
    // Gives nullopt in two cases: the key stores no curve of its own, or no key has this id.
    std::optional<MotionTimingCurve> curveOf(const Uuid& key) const {
        for (const MotionKeyframe& k : store->project->clips[0].keyframes)
            if (k.id == key) return k.outgoingCurve;
        return std::nullopt;
    }
};

// Three keys make two segments, 0.5 to 2 and 2 to 3. A segment is identified by the key that
// starts it, so choosing at2 selects the second entry, and removing at2 leaves 0.5 to 3 as the
// single segment.
TEST(MotionEditorPanel, ListsSegmentsInTimeOrderAndFollowsTheChosenOne) {
    KeyframePanelHarness h;
    auto* picker = shown<QComboBox>(h.panel.get(), QStringLiteral("segmentPicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("0.50–2.00 초"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("2.00–3.00 초"));
    // The keys were made without a curve, and the menu shows that as the linear one.
    EXPECT_EQ(h.find<MotionCurvePresetMenu>(QStringLiteral("모션 속도 곡선"))->text(), QStringLiteral("일정하게"));

    h.editor().selectSegment(h.at2);
    QApplication::processEvents();
    // Looked up again, since the panel may have built a new picker while events ran.
    picker = shown<QComboBox>(h.panel.get(), QStringLiteral("segmentPicker"));
    EXPECT_EQ(picker->currentIndex(), 1);

    // The chosen segment's keyframe goes away: the first segment is current again.
    StudioProject p = *h.store->project;
    // The edit is made on a copy and assigned back below, so the panel sees one change of the
    // whole project while its chosen key no longer exists.
    std::erase_if(p.clips.mutableAt(0).keyframes, [&](const MotionKeyframe& k) { return k.id == h.at2; });
    h.store->project = p;
    QApplication::processEvents();
    picker = shown<QComboBox>(h.panel.get(), QStringLiteral("segmentPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 1);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("0.50–3.00 초"));
}

// Runs the three ways of editing a curve in sequence on one harness, so the undo count grows from
// 1 to 3 and each step starts from the curve the previous one left.
TEST(MotionEditorPanel, MenuChoicesTypedPointsAndDragsAreOneUndoStepEach) {
    KeyframePanelHarness h;
    h.find<MotionCurvePresetMenu>(QStringLiteral("모션 속도 곡선"))->choosePreset(MotionCurvePreset::smooth);
    // No segment was chosen, so the first one is current and the curve lands on its starting key,
    // at05.
    EXPECT_EQ(h.curveOf(h.at05), curve(MotionCurvePreset::smooth));
    EXPECT_EQ(h.undoCount(), 1u);
    EXPECT_EQ(h.find<MotionCurvePresetMenu>(QStringLiteral("모션 속도 곡선"))->text(), QStringLiteral("부드럽게"));

    MotionCurveGraph* graph = h.editor().graph();
    ASSERT_NE(graph, nullptr);
    const QSizeF plot = graph->plotRect().size();
    // The translations are totals from the start of the drag, not steps. The last two calls both
    // pass 0.2 of the plot's width to the left, and x2 ends at 0.58 - 0.2 = 0.38.
    graph->handleDragChanged(2, {0, 0}, plot);
    graph->handleDragChanged(2, {-plot.width() * 0.1, 0}, plot);
    graph->handleDragChanged(2, {-plot.width() * 0.2, 0}, plot);
    graph->handleDragEnded(2, {-plot.width() * 0.2, 0}, plot);
    EXPECT_NEAR(h.curveOf(h.at05)->x2, 0.38, 1e-9);
    EXPECT_EQ(h.undoCount(), 2u) << "the whole drag is one step";
    // The end of the drag has to close the edit it opened, or the store would still count as being
    // in the middle of one.
    EXPECT_FALSE(h.store->editing);
    // After the drag the curve equals no preset, so the menu falls back to its custom title.
    EXPECT_EQ(h.find<MotionCurvePresetMenu>(QStringLiteral("모션 속도 곡선"))->text(), QStringLiteral("사용자 곡선"));

    // The number fields sit behind this disclosure, so it is opened before anything is typed into
    // X1 and Y1.
    shown<QToolButton>(h.panel.get(), QStringLiteral("controlPointsDisclosure"))->click();
    QApplication::processEvents();
    h.type(QStringLiteral("X1"), QStringLiteral("1.5"));
    EXPECT_EQ(h.curveOf(h.at05)->x1, 1) << "held to 0…1";
    EXPECT_EQ(h.undoCount(), 3u);
    h.type(QStringLiteral("Y1"), QStringLiteral("-3"));
    EXPECT_EQ(h.curveOf(h.at05)->y1, 0) << "a value that makes progress fall changes nothing";
    // The rejected -3 does not stay in the field, which goes back to the stored value.
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("Y1"))->text(), QStringLiteral("0"));
}

// A binding remembers the clip and key it was made for. It can outlive the selection, for example
// in a control that is still finishing an edit, so its write has to check that the clip is still
// the selected one.
TEST(MotionEditorPanel, WritesForAnotherClipOrSessionAreDroppedAndFewKeysShowACount) {
    KeyframePanelHarness h;
    // Made while the first clip is selected and used after the second one has taken its place.
    const MotionEditorPanel::CurveBinding binding = h.editor().segmentCurveBinding(h.clipID, h.at05);
    h.editor().selectSegment(h.at2);
    h.store->selectedClip = h.store->project->clips[1].id;
    QApplication::processEvents();
    EXPECT_EQ(h.editor().selectedKey(), std::nullopt) << "another clip clears the chosen segment";
    binding.write(curve(MotionCurvePreset::snap));
    // The first clip's key still has no curve, so the write was dropped and did not reach its old
    // target.
    EXPECT_EQ(h.curveOf(h.at05), std::nullopt);
    // The second clip has no keyframes and so no segment to pick, and the panel shows the count
    // instead.
    EXPECT_TRUE(showsText(h.panel.get(), QStringLiteral("키프레임 0")));
    // Reading through the outdated binding still gives a usable curve, the linear one.
    EXPECT_EQ(binding.read(), MotionTimingCurve::linear);

    h.store->selectedClip = std::nullopt;
    QApplication::processEvents();
    EXPECT_TRUE(showsText(h.panel.get(), QStringLiteral("선택 없음")));

    h.store->selectedClip = h.clipID;
    QApplication::processEvents();
    // The page tabs are matched by their text, because the test has no object name to look for.
    for (QToolButton* tab : h.panel->findChildren<QToolButton*>())
        if (tab->text() == QStringLiteral("프리셋")) tab->click();
    EXPECT_EQ(*h.store->motionEditorPage, "프리셋");
    h.find<QPushButton>(QStringLiteral("키프레임 추가"))->click();
    // The three keys of the harness plus the new one. None of them lies at 0 s, so the added key
    // does not meet an existing one.
    EXPECT_EQ(h.store->project->clips[0].keyframes.size(), 4u) << "a keyframe at the playhead (0 s)";
}

// The quick motion panel over the video project's first clip, whose length the test sets.
struct QuickPanelHarness : PanelHarness {
    // The id is kept because the tests clear the selection or pass the clip to store functions
    // directly.
    Uuid clipID;
    explicit QuickPanelHarness(double clipDuration = 2, int width = 400) {
        StudioProject p = videoProject();
        // The clip starts at 1 s, so a time inside the clip and a time on the timeline differ and
        // cannot be mixed up unnoticed. The next clip is moved to the first one's end: with a
        // length of 2 s the first covers 1 to 3 and the second starts at 3.
        p.clips.mutableAt(0).start = 1;
        p.clips.mutableAt(0).duration = clipDuration;
        p.clips.mutableAt(1).start = 1 + clipDuration;
        clipID = p.clips[0].id;
        open(p, "효과", [](std::shared_ptr<StudioStore> s) { return new MotionQuickPanel(s); });
        store->selectedClip = clipID;
        store->workspaceHistory = WorkspaceHistory{};
        // The default width of 400 is below the 620 at which the panel changes to two columns.
        panel->resize(width, 1400);
        QApplication::processEvents();
    }
    MotionQuickPanel& quick() const { return *static_cast<MotionQuickPanel*>(panel.get()); }
    const TimelineClip& clip() const { return store->project->clips[0]; }
    // Gives nullopt both when the clip has no quick motion at all and when just this phase is
    // empty.
    std::optional<QuickMotionEffect> effect(MotionPresetPhase phase) const {
        if (!clip().quickMotion) return std::nullopt;
        return phase == MotionPresetPhase::entrance ? clip().quickMotion->entrance : clip().quickMotion->exit;
    }
    // Clicks a preset tile by its raw kind name and lets the panel rebuild. A failed assertion
    // leaves this helper but not the test that called it.
    void tile(const char* raw) {
        QToolButton* t = shown<QToolButton>(panel.get(), QStringLiteral("tile-") + QString::fromUtf8(raw));
        ASSERT_NE(t, nullptr) << raw;
        t->click();
        QApplication::processEvents();
    }
};

// A new effect lasts 0.6 s or half the clip, whichever is shorter, and the playhead moves to its
// middle so that the preview shows it.
TEST(MotionQuickPanel, PresetTilesApplyAnEffectAndShowTheMiddleOfIt) {
    struct Case {
        const char* why;
        double clipDuration;
        MotionPresetPhase phase;
        double length;
        double playhead;
    };
    // For a clip of 0.5 s half is 0.25, so the playhead goes to 1 + 0.125. For a clip of 2 s half
    // is 1, so 0.6 stands: the entrance has its middle at 1.3, and the exit, which runs from 2.4
    // to 3, at 2.7.
    const std::vector<Case> cases{
        {"a short clip gets half its length", 0.5, MotionPresetPhase::entrance, 0.25, 1 + 0.125},
        {"an entrance of 0.6 s", 2, MotionPresetPhase::entrance, 0.6, 1 + 0.3},
        {"an exit ends at the clip's end", 2, MotionPresetPhase::exit, 0.6, 1 + 2 - 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QuickPanelHarness h(c.clipDuration);
        if (c.phase == MotionPresetPhase::exit) {
            shown<QToolButton>(h.panel.get(), QStringLiteral("pickExit"))->click();
            QApplication::processEvents();  // the rebuilt controls show on the next turn
        }
        h.tile("left");
        ASSERT_TRUE(h.effect(c.phase).has_value());
        EXPECT_DOUBLE_EQ(h.effect(c.phase)->duration, c.length);
        EXPECT_EQ(h.effect(c.phase)->referenceWidth, 1920);
        EXPECT_NEAR(*h.store->playheadTime, c.playhead, 1e-9);
        EXPECT_EQ(h.undoCount(), 1u);
        // The default curve depends on the phase: an entrance slows to a stop, an exit speeds up.
        const char* expectedCurve = c.phase == MotionPresetPhase::entrance ? "천천히 멈추기" : "점점 빠르게";
        EXPECT_EQ(h.find<MotionCurvePresetMenu>(QStringLiteral("빠른 모션 가속도"))->text(), QString::fromUtf8(expectedCurve));
    }

    QuickPanelHarness h(2);
    h.tile("left");
    // A changed copy of the effect, applied through the store function. Its 1.5 s is more than
    // half of the 2 s clip, so the next tile has a length to cut, and its distance is one that the
    // tile must carry over.
    QuickMotionEffect longer = *h.effect(MotionPresetPhase::entrance);
    longer.duration = 1.5;
    longer.distance = 0.8;
    applyQuickMotion(*h.store, longer, MotionPresetPhase::entrance, h.clipID);
    QApplication::processEvents();
    h.tile("large");
    EXPECT_EQ(h.effect(MotionPresetPhase::entrance)->kind, MotionPresetKind::large);
    EXPECT_DOUBLE_EQ(h.effect(MotionPresetPhase::entrance)->duration, 1.0) << "at most half the clip";
    EXPECT_EQ(h.effect(MotionPresetPhase::entrance)->distance, 0.8) << "the distance is kept";

    shown<QPushButton>(h.panel.get(), QStringLiteral("removeMotion"))->click();
    QApplication::processEvents();
    // Just an entrance was applied, so after the removal the clip holds no quick motion value, not
    // one with two empty phases.
    EXPECT_FALSE(h.clip().quickMotion.has_value());
}

// A typed length may use the whole clip, unlike the length a preset tile gives. Here 9 becomes 2,
// the clip's length, while 0 and -1 become 0.001, so a length never reaches zero.
TEST(MotionQuickPanel, TypedAndDraggedLengthsAreClampedAndADragIsOneUndoStep) {
    QuickPanelHarness h(2);
    h.tile("fade");
    struct Case {
        const char* typed;
        double stored;
    };
    for (const Case& c : {Case{"0", 0.001}, Case{"-1", 0.001}, Case{"9", 2}, Case{"1.2", 1.2}}) {
        SCOPED_TRACE(c.typed);
        h.type(QStringLiteral("모션 길이"), QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(h.effect(MotionPresetPhase::entrance)->duration, c.stored);
    }
    // The typed values above have already added steps, so the drag is measured against the count
    // at this point.
    const std::size_t before = h.undoCount();
    h.drag(QStringLiteral("모션 길이"), {1.0, 0.8, 0.6});
    EXPECT_NEAR(h.effect(MotionPresetPhase::entrance)->duration, 0.6, 0.02);
    EXPECT_EQ(h.undoCount(), before + 1);
    EXPECT_FALSE(h.quick().isEditing());
    EXPECT_FALSE(h.store->editing);

    // A binding made before the phase changed writes nothing.
    const MotionQuickPanel::ValueBinding stale = h.quick().effectValueBinding(&QuickMotionEffect::duration, h.clip());
    h.quick().choosePhase(MotionPresetPhase::exit, false);
    stale.write(0.3);
    // The entrance keeps the dragged length, so the late 0.3 did not reach the phase the binding
    // was made for.
    EXPECT_NEAR(h.effect(MotionPresetPhase::entrance)->duration, 0.6, 0.02);
}

// The second column appears from a width of 620. One pixel less gives the narrow layout, where the
// lookup of the column returns null.
TEST(MotionQuickPanel, LayoutFollowsTheWidthAndTheSelection) {
    struct Case {
        int width;
        bool wide;
        int leftColumn;
    };
    for (const Case& c : {Case{619, false, 0}, Case{620, true, 230}, Case{1000, true, 280}}) {
        SCOPED_TRACE(c.width);
        QuickPanelHarness h(2, c.width);
        QWidget* left = shown<QWidget>(h.panel.get(), QStringLiteral("motionQuickLeftColumn"));
        EXPECT_EQ(left != nullptr, c.wide);
        if (left) {
            EXPECT_EQ(left->width(), c.leftColumn);
        }
    }
    // The computed width has a fraction, 230.4 at 620, while the laid out widget above has 230
    // whole pixels.
    EXPECT_NEAR(MotionQuickPanel::leftColumnWidth(620), 230.4, 1e-9);

    QuickPanelHarness h(2);
    h.store->selectedClip = std::nullopt;
    QApplication::processEvents();
    EXPECT_TRUE(showsText(h.panel.get(), QStringLiteral("클립 선택")));
}

// Comparing is a state of the store, held as a clip id, and not an edit: the project keeps its
// motion while the renderable project leaves it out for that clip.
TEST(MotionQuickPanel, ComparisonAndTheKeyframePage) {
    QuickPanelHarness h(2);
    h.tile("right");
    auto* before = shown<QPushButton>(h.panel.get(), QStringLiteral("compareWithoutMotion"));
    ASSERT_NE(before, nullptr);
    before->click();
    EXPECT_EQ(*h.store->quickMotionComparisonClipID, std::optional<Uuid>(h.clipID));
    EXPECT_TRUE(h.clip().quickMotion.has_value());
    EXPECT_FALSE(h.store->renderableProject(true).clips[0].quickMotion.has_value()) << "only the preview leaves it out";
    h.tile("bottom");
    EXPECT_EQ(*h.store->quickMotionComparisonClipID, std::nullopt) << "applying a preset ends the comparison";

    // The keyframe editor opens inside this panel, so it is found below the same root and is gone
    // again after the way back.
    shown<QPushButton>(h.panel.get(), QStringLiteral("openKeyframes"))->click();
    QApplication::processEvents();
    EXPECT_EQ(*h.store->motionEditorPage, "키프레임");
    EXPECT_NE(shown<MotionEditorPanel>(h.panel.get(), QStringLiteral("MotionEditorPanel")), nullptr);
    // The phase cards above the editor still say what each phase holds.
    EXPECT_TRUE(showsText(h.panel.get(), QStringLiteral("없음"))) << "no exit motion";
    QWidget* entrance = shown<QPushButton>(h.panel.get(), QStringLiteral("entranceCard"));
    ASSERT_NE(entrance, nullptr);
    // The expected text is built with the same helpers from the stored effect and the clip's
    // length, so the check does not depend on the wording of the summary.
    const double applied =
        quickMotionActiveDuration(h.clip().quickMotion, MotionPresetPhase::entrance, h.clip().duration);
    const std::string expected = quickMotionPhaseSummary(h.effect(MotionPresetPhase::entrance), applied);
    // Without this guard an entrance card that reads as empty could pass the comparison below.
    ASSERT_NE(expected, "없음");
    bool entranceSummary = false;
    for (QLabel* label : entrance->findChildren<QLabel*>())
        entranceSummary = entranceSummary || label->text() == QString::fromStdString(expected);
    EXPECT_TRUE(entranceSummary) << "the entrance card shows its kind and length: " << expected;
    shown<QPushButton>(h.panel.get(), QStringLiteral("backToQuickMotion"))->click();
    QApplication::processEvents();
    EXPECT_EQ(*h.store->motionEditorPage, "프리셋");
    EXPECT_EQ(shown<MotionEditorPanel>(h.panel.get(), QStringLiteral("MotionEditorPanel")), nullptr);

    // With its own keyframe action the panel never hosts the editor.
    bool opened = false;
    // The callback writes to a local by reference, which is declared before the panel and so
    // outlives it.
    MotionQuickPanel hosted(h.store, [&] { opened = true; });
    hosted.openKeyframes();
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// One click has to set three things in the store, the editor page, the library page and the
// library panel's visibility, because the editor can be seen just when they agree.
TEST(MotionEditorOpening, TheInspectorsMotionCurveButtonOpensTheKeyframePage) {
    PanelHarness h;
    h.open(videoProject(), "구성");
    h.store->selectedClip = h.store->project->clips[0].id;
    // The button depends on the selected clip, so the inspector gets a turn to follow the
    // selection before the button is looked up.
    QApplication::processEvents();
    auto* curves = shown<QPushButton>(h.panel.get(), QStringLiteral("motionCurves"));
    ASSERT_NE(curves, nullptr);
    ASSERT_TRUE(curves->isEnabled());
    curves->click();
    EXPECT_EQ(*h.store->motionEditorPage, "키프레임");
    EXPECT_EQ(*h.store->effectLibraryPage, "모션");
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::effectLibrary));
}

}  // namespace
}  // namespace kavri::test
