/*
 * Works the keyframe page as a user would, with buttons, typed values and curve drags, and reads
 * the results from the selected clip and the undo count. Edits take a context fetched anew from
 * the store, since an earlier edit may have changed the project. The editor rebuilds its widgets
 * after changes, so tests run pending events and fetch buttons, fields and the graph again. Two
 * rules run through the tests: the first and last key of a shot keep their times, and one gesture
 * makes one undo step.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

#include "Timeline/EffectKeyframeEdits.hpp"
#include "Views/Effects/EffectKeyframeEditor.hpp"
#include "Views/Effects/EffectKeyframeValueFieldView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "support/ModalAlertDuringDrag.hpp"
#include "support/UnrelatedProjectEdit.hpp"

namespace kavri::test {
namespace {

using P = EffectKeyframeProperty;

// The keyframe page over the inspector harness's video project in the motion workspace, its
// 5 s movie clip selected and the playhead 2 s into it.
struct KeyframeEditorHarness : PanelHarness {
    Uuid clipID;
    explicit KeyframeEditorHarness(std::vector<MotionKeyframe> keys = {}) {
        StudioProject p = videoProject();
        p.workspace = Workspace::motion;
        p.clips.mutableAt(0).keyframes = std::move(keys);
        clipID = p.clips[0].id;
        open(p, "효과", [](std::shared_ptr<StudioStore> s) { return new EffectKeyframeEditor(s); });
        panel->resize(520, 320);
        store->selectedClip = clipID;
        store->playheadTime = 2;
        // Cleared after the selection and the playhead are set, so the steps a test counts are
        // those of its own edits.
        store->workspaceHistory = WorkspaceHistory{};
        QApplication::processEvents();
    }
    EffectKeyframeEditor& editor() const { return *static_cast<EffectKeyframeEditor*>(panel.get()); }
    // Needs a selected clip in the motion workspace; without one there may be no context to
    // dereference.
    EffectKeyframeContext context() const { return *store->effectKeyframeContext(); }
    const TimelineClip& clip() const { return *store->selectedTimelineClip(); }
    QAbstractButton* button(const QString& name) const { return editor().button(name); }
    // Hidden labels may stay in the widget tree, so finding the text is not enough; isVisibleTo
    // asks whether the label would show whenever the panel does.
    bool showsText(const QString& text) const {
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(panel.get())) return true;
        return false;
    }
    // Types into a value field and presses Return, as a user does.
    void type(P property, const QString& text) {
        EffectKeyframeValueField* field = editor().valueField(property);
        // An ASSERT leaves only this function, so the calling test goes on and its own
        // expectations fail too.
        ASSERT_NE(field, nullptr);
        QLineEdit* edit = field->field();
        edit->setFocus();
        // Selecting the old text first makes the typed text replace it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // A missing field gives a text that matches no expected value, so the comparison fails instead
    // of the test crashing.
    QString shown(P property) const {
        EffectKeyframeValueField* field = editor().valueField(property);
        return field ? field->draft() : QStringLiteral("(no field)");
    }
};

TEST(EffectKeyframeEditor, AsksForAPictureClipOutsideTheMotionWorkOrWithoutOne) {
    KeyframeEditorHarness h;
    EXPECT_FALSE(h.showsText(QStringLiteral("영상 클립 선택")));
    h.store->selectedClip = std::nullopt;
    QApplication::processEvents();
    EXPECT_TRUE(h.showsText(QStringLiteral("영상 클립 선택")));
    EXPECT_EQ(h.button(QStringLiteral("현재 위치에 모션 키프레임 추가")), nullptr);

    // The clip is selected again before the workspace changes, so the page can be asking only
    // because of the workspace.
    h.store->selectedClip = h.clipID;
    StudioProject video = *h.store->project;
    video.workspace = Workspace::video;
    h.store->project = video;
    QApplication::processEvents();
    EXPECT_TRUE(h.showsText(QStringLiteral("영상 클립 선택")));
}

TEST(EffectKeyframeEditor, AClipWithoutKeysOffersTheFirstKeyAndThenSelectsThePlayheadKey) {
    KeyframeEditorHarness h;
    EXPECT_NE(h.editor().timeStrip(), nullptr);
    EXPECT_EQ(h.button(QStringLiteral("모션 키프레임 0.000초")), nullptr);
    EXPECT_EQ(h.editor().curveGraph(), nullptr) << "no segment: the curve area stays empty";
    EXPECT_FALSE(h.button(QStringLiteral("이전 모션 키프레임"))->isEnabled());
    QAbstractButton* first = h.button(QStringLiteral("키프레임 추가"));
    ASSERT_NE(first, nullptr);
    first->click();
    QApplication::processEvents();
    // One click makes three keys: the one asked for at 2 s and the fixed ends at 0 and 5 s.
    ASSERT_EQ(h.clip().keyframes.size(), 3u);
    ASSERT_TRUE(h.editor().selectedKeyframe());
    // Adding through the editor's button picks the new key; adding through the store, as the next
    // test does, leaves the earliest one shown.
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 2);
    EXPECT_EQ(h.shown(P::time), QStringLiteral("2.000"));
    EXPECT_TRUE(h.button(QStringLiteral("선택 모션 키프레임 삭제"))->isEnabled());
    EXPECT_NE(h.editor().curveGraph(), nullptr) << "the segment from 2 s to the end";
    // The one key added at the playhead is a diamond; the shot's fixed start and end keys that come
    // with the first one are its ends, drawn and named as such.
    for (const char* name : {"시작 키프레임 0.000초", "모션 키프레임 2.000초", "끝 키프레임 5.000초"})
        EXPECT_NE(h.button(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(h.button(QStringLiteral("시작 키프레임 0.000초"))->toolTip(), QStringLiteral("샷의 시작 키프레임 · 시간 고정"));
    EXPECT_TRUE(h.button(QStringLiteral("모션 키프레임 2.000초"))->toolTip().isEmpty());
}

TEST(EffectKeyframeEditor, TheEarliestKeyIsSelectedUntilAnotherIsPickedAndItsTimeIsLocked) {
    KeyframeEditorHarness h;
    h.store->addEffectKeyframe(h.context(), 2);
    QApplication::processEvents();
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 0);
    // An end key cannot be deleted or moved in time, but its other values, such as x, stay open to
    // edits.
    EXPECT_FALSE(h.button(QStringLiteral("선택 모션 키프레임 삭제"))->isEnabled());
    EXPECT_FALSE(h.editor().valueField(P::time)->field()->isEnabled());
    EXPECT_TRUE(h.editor().valueField(P::x)->field()->isEnabled());

    h.button(QStringLiteral("끝 키프레임 5.000초"))->click();
    QApplication::processEvents();
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 5);
    // The clip covers 0 up to but not including 5 s, so at 30 frames a second its last frame
    // starts at 5 - 1/30, about 4.967 s. The key itself stays at 5.
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 5 - 1.0 / 30) << "the end key shows the last frame";
    EXPECT_EQ(h.editor().curveGraph(), nullptr) << "the end key starts no segment";

    h.button(QStringLiteral("다음 모션 키프레임"))->click();
    QApplication::processEvents();
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 5) << "next on the last key stays there";
    h.button(QStringLiteral("이전 모션 키프레임"))->click();
    QApplication::processEvents();
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 2);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 2);

    h.button(QStringLiteral("선택 모션 키프레임 삭제"))->click();
    QApplication::processEvents();
    // Only the two fixed ends remain.
    EXPECT_EQ(h.clip().keyframes.size(), 2u);
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 0) << "the earliest key after a delete";
}

TEST(EffectKeyframeEditor, ValueFieldsReadFullStopsWhateverTheLocaleAndShowWhatWasStored) {
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QLocale before;
    // German writes decimals with a comma, so a field that followed the locale would read 50,5 as
    // a number and show 100 as 100,000. Set before the harness, so the fields are built under it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KeyframeEditorHarness h;
    h.store->addEffectKeyframe(h.context(), 2);
    // Index 1 is the key at 2 s, between the fixed ends, so its time can be edited too.
    h.editor().selectKeyframe(h.clip().keyframes[1].id, h.context());
    QApplication::processEvents();
    EXPECT_EQ(h.shown(P::scale), QStringLiteral("100.000"));

    // Scale is typed in percent and stored as a factor: 150 becomes 1.5. The blanks around the
    // number are ignored.
    h.type(P::scale, QStringLiteral("  150  "));
    EXPECT_DOUBLE_EQ(h.clip().keyframes[1].scale, 1.5);
    EXPECT_EQ(h.shown(P::scale), QStringLiteral("150.000"));
    const std::size_t steps = h.undoCount();

    // The comma makes the whole entry invalid: it is not cut down to 50, and the field returns to
    // the stored value.
    h.type(P::opacity, QStringLiteral("50,5"));
    EXPECT_EQ(h.clip().keyframes[1].opacity, 1);
    EXPECT_EQ(h.shown(P::opacity), QStringLiteral("100.000"));
    h.type(P::scale, QStringLiteral("150"));  // the value it has: nothing committed
    EXPECT_EQ(h.undoCount(), steps);

    // Exponents are read, so 1e2 is 100, but nan is refused and y keeps its 0.
    h.type(P::x, QStringLiteral("1e2"));
    EXPECT_EQ(h.clip().keyframes[1].x, 100);
    h.type(P::y, QStringLiteral("nan"));
    EXPECT_EQ(h.clip().keyframes[1].y, 0);
    EXPECT_EQ(h.shown(P::y), QStringLiteral("0.000"));

    // Times snap to whole frames: 1.234 s times 30 is 37.02, which rounds to frame 37, and 37/30
    // shows as 1.233.
    h.type(P::time, QStringLiteral("1.234"));
    EXPECT_DOUBLE_EQ(h.clip().keyframes[1].time, 37.0 / 30);
    EXPECT_EQ(h.shown(P::time), QStringLiteral("1.233"));

    // 0 is the start key's time, and a key may not reach its neighbour. The store sets the message
    // and the field falls back to the stored time.
    h.type(P::time, QStringLiteral("0"));
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kKeyframeNeighbourTimeMessage));
    EXPECT_EQ(h.shown(P::time), QStringLiteral("1.233"));
    // Read correctly but out of range: 20000 percent would be a factor of 200.
    h.type(P::scale, QStringLiteral("20000"));
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kKeyframeScaleMessage));
    EXPECT_EQ(h.shown(P::scale), QStringLiteral("150.000"));
    QLocale::setDefault(before);
}

TEST(EffectKeyframeValueField, AValueArrivingWhileTheUserTypesLeavesTheTypingAlone) {
    KeyframeEditorHarness h;
    // The callback stands in for the editor: it takes the value in stored units and returns what
    // the field should show, here the same value.
    EffectKeyframeValueField field(P::opacity, 0.5, false, [](double v) { return std::optional<double>(v); }, h.panel.get());
    field.show();
    EXPECT_EQ(field.draft(), QStringLiteral("50.000"));
    field.field()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field.field()->hasFocus());
    field.field()->setText(QStringLiteral("7"));
    // Without the focus this would show 25.000; while the user types, the draft is kept.
    field.setValue(0.25);
    EXPECT_EQ(field.draft(), QStringLiteral("7"));
    // Losing the focus commits: 7 percent goes to the callback as 0.07, comes back unchanged and
    // is shown with three decimals.
    field.field()->clearFocus();
    EXPECT_EQ(field.draft(), QStringLiteral("7.000")) << "the commit's answer";
    EffectKeyframeValueField locked(P::time, 0, true, nullptr, h.panel.get());
    EXPECT_FALSE(locked.field()->isEnabled());
}

TEST(EffectKeyframeEditor, ACurveDragIsOneUndoStepAndAnotherActionClosesItFirst) {
    KeyframeEditorHarness h;
    h.store->addEffectKeyframe(h.context(), 2);
    QApplication::processEvents();
    const std::size_t start = h.undoCount();
    MotionCurveGraph* graph = h.editor().curveGraph();
    ASSERT_NE(graph, nullptr);
    const QSizeF plot = graph->plotRect().size();
    // These three calls are one drag of the second handle, 20 percent of the plot's width to the
    // left. Later steps join the first, so the whole drag adds a single undo step.
    graph->handleDragChanged(2, {0, 0}, plot);
    graph->handleDragChanged(2, {-plot.width() * 0.2, 0}, plot);
    graph->handleDragEnded(2, {-plot.width() * 0.2, 0}, plot);
    EXPECT_EQ(h.undoCount(), start + 1);
    EXPECT_FALSE(h.editor().editingContext());
    // A segment's curve is stored on the key that starts it, here the one at 0 s.
    EXPECT_NE(h.clip().keyframes[0].outgoingCurve, std::nullopt);

    // A drag still open when the preset is chosen: the drag's step, then the preset's.
    graph = h.editor().curveGraph();
    graph->handleDragChanged(1, {0, 0}, plot);
    graph->handleDragChanged(1, {plot.width() * 0.1, 0}, plot);
    // No end call was made, so the drag is still open; the preset has to close it before it writes
    // its own curve.
    ASSERT_TRUE(h.editor().editingContext());
    h.editor().applyCurvePreset(MotionCurvePreset::snap, h.context(), h.clip().keyframes[0].id);
    EXPECT_FALSE(h.editor().editingContext());
    EXPECT_FALSE(h.store->editing);
    // Three steps: the finished drag, the one the preset closed, and the preset.
    EXPECT_EQ(h.undoCount(), start + 3);
    EXPECT_EQ(h.clip().keyframes[0].outgoingCurve, curve(MotionCurvePreset::snap));
}

// A point of the graph whose press takes the handle.
QPointF handleCentre(const MotionCurveGraph& graph, int handle) {
    // Scanning row by row from the top left, the first hit is the upper left corner of the
    // handle's square hit area, so half the side added both ways gives its centre. A handle that
    // is never hit gives (-1, -1), which the caller checks for.
    for (int y = 0; y < graph.height(); ++y)
        for (int x = 0; x < graph.width(); ++x)
            if (graph.handleAt(QPointF(x, y)) == handle)
                return QPointF(x, y) + QPointF(1, 1) * (MotionCurveGraph::kHandleHitSide / 2);
    return {-1, -1};
}

void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    // Qt reports a move with no button of its own; the buttons still down travel separately in
    // held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// An alert that takes the release of a curve drag ends the drag at its last step: the graph
// follows the pointer no further, the next edit elsewhere is an undo step of its own, and
// undoing it leaves the curve as the drag left it.
TEST(EffectKeyframeEditor, ACurveDragWhoseReleaseAnAlertTakesIsAnUndoStepOfItsOwn) {
    KeyframeEditorHarness h;
    h.store->addEffectKeyframe(h.context(), 2);
    QApplication::processEvents();
    const std::size_t start = h.undoCount();
    MotionCurveGraph* graph = h.editor().curveGraph();
    ASSERT_NE(graph, nullptr);
    const QPointF handle = handleCentre(*graph, 2);
    ASSERT_GE(handle.x(), 0);
    const QPointF moved = handle - QPointF(graph->plotRect().width() * 0.2, 0);
    // Real mouse events, unlike the direct drag calls in the test above, so pressing, tracking and
    // losing the release all run through the widget.
    mouse(*graph, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    mouse(*graph, QEvent::MouseMove, moved, Qt::LeftButton);
    ASSERT_TRUE(h.store->editing);
    alertTakesTheRelease(*graph);
    EXPECT_FALSE(h.store->editing) << "the drag ends with the alert";
    EXPECT_FALSE(h.editor().editingContext());
    const std::optional<MotionTimingCurve> dragged = h.clip().keyframes[0].outgoingCurve;
    ASSERT_NE(dragged, std::nullopt);
    EXPECT_EQ(h.undoCount(), start + 1);

    // The graph tracks the pointer for its hints: a move without the button edits nothing.
    graph = h.editor().curveGraph();
    // Back to the handle's first place: if the drag were still alive, this move would put the old
    // curve back and the comparison would fail.
    mouse(*graph, QEvent::MouseMove, handle, Qt::NoButton);
    EXPECT_EQ(h.clip().keyframes[0].outgoingCurve, dragged);

    renameProjectElsewhere(*h.store, "다른 이름");
    EXPECT_EQ(h.undoCount(), start + 2) << "the drag and the rename are two steps";
    // Passing false undoes; the rename is the newest step and so goes first.
    h.store->applyUndoRedo(false);
    EXPECT_NE(std::string(h.store->project->name), "다른 이름");
    EXPECT_EQ(h.clip().keyframes[0].outgoingCurve, dragged) << "one undo takes back the rename only";
}

TEST(EffectKeyframeEditor, AnUndoClearsThePickAndRebuildsTheFieldsWithFreshDrafts) {
    KeyframeEditorHarness h;
    h.store->addEffectKeyframe(h.context(), 2);
    h.editor().selectKeyframe(h.clip().keyframes[1].id, h.context());
    QApplication::processEvents();
    h.type(P::x, QStringLiteral("40"));
    // Kept only to compare addresses; the field may be gone after the undo, so it must not be
    // dereferenced.
    EffectKeyframeValueField* before = h.editor().valueField(P::x);
    h.store->applyUndoRedo(false);
    QApplication::processEvents();
    // The picked id is empty after the undo, while selectedKeyframe() falls back to the earliest
    // key. So the x field shows the start key's 0 and not the typed 40.
    EXPECT_FALSE(h.editor().selectedKeyID());
    EXPECT_NE(h.editor().valueField(P::x), before);
    EXPECT_EQ(h.editor().selectedKeyframe()->time, 0);
    EXPECT_EQ(h.shown(P::x), QStringLiteral("0.000"));
}

}  // namespace
}  // namespace kavri::test
