/*
 * Checks the tone curve's insert and move rules as plain functions, then drives a live editor
 * through its graph, buttons, point picker and number fields. Pointer positions become curve
 * values between 0 and 1 with y turned upside down, and the results are read from the first
 * layer's master curve in the store. The selected index belongs to the editor, while the points
 * belong to the project and its undo history. Further tests cover drags cut short by a selection
 * change or an alert, and the cache of the drawn path.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "ColorPanelHarness.hpp"
#include "support/ModalAlertDuringDrag.hpp"
#include "support/UnrelatedProjectEdit.hpp"

namespace kavri::test {
namespace {

using Points = std::vector<CurvePoint>;

const Points kIdentity{{0, 0}, {1, 1}};
// The middle point lies on the identity line, so it gives the tests an inner point to move.
const Points kThree{{0, 0}, {0.5, 0.5}, {1, 1}};

// Evenly spaced points on the identity line. Dividing by count - 1 puts the last one at exactly 1,
// so count has to be at least 2; a count of 1 would divide zero by zero.
Points many(std::size_t count) {
    Points p;
    for (std::size_t i = 0; i < count; ++i) {
        double x = static_cast<double>(i) / static_cast<double>(count - 1);
        p.push_back({x, x});
    }
    return p;
}

// A tone curve editor over the selected photo layer's master curve, through the store's binding.
std::function<QWidget*(std::shared_ptr<StudioStore>)> masterCurve() {
    // The editor reaches the curve through two lambdas that hold the binding by value, as they
    // outlive this call.
    return [](std::shared_ptr<StudioStore> store) -> QWidget* {
        auto binding = store->advancedColorBinding(ColorAdjustmentTarget::global());
        return new ToneCurveEditor(
            store, [binding] { return binding.get().curves.master; },
            [binding](const Points& points) {
                // Starts from the current settings, so writing the master curve leaves the other
                // channels and adjustments alone.
                AdvancedColorSettings s = binding.get();
                s.curves.master = points;
                binding.set(s);
            },
            Qt::white);
    };
}

TEST(ToneCurveEditor, InsertsAtAClickOrSelectsThePointAtTheSameX) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { Points points; double a, b; std::optional<Points> result; std::size_t index; const char* why; };
    for (const Case& c : {
             Case{kIdentity, 50, 50, Points{{0, 0}, {0.5, 0.5}, {1, 1}}, 1, "the centre of the identity"},
             Case{kIdentity, 150, -20, Points{{0, 0}, {1, 1}}, 1, "clamped onto the last point's x"},
             Case{kThree, 50.01, 10, kThree, 1, "within 0.0002 of a point's x selects it"},
             Case{kThree, 25, 10, Points{{0, 0}, {0.25, 0.9}, {0.5, 0.5}, {1, 1}}, 1, "between two points"},
             Case{many(32), 51.5, 50, std::nullopt, 0, "a full curve takes no more"},
             Case{{{0, 0}}, 50, 50, std::nullopt, 0, "fewer than two points"},
             Case{kIdentity, nan, 50, std::nullopt, 0, "not finite"},
         }) {
        SCOPED_TRACE(c.why);
        auto inserted = ToneCurveEditor::pointsInserting(c.points, c.a, c.b, 100, 100);
        ASSERT_EQ(inserted.has_value(), c.result.has_value());
        if (!inserted) continue;
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(inserted->points.size(), c.result->size());
        for (std::size_t i = 0; i < c.result->size(); ++i) {
            EXPECT_NEAR(inserted->points[i].x, (*c.result)[i].x, 1e-12);
            EXPECT_NEAR(inserted->points[i].y, (*c.result)[i].y, 1e-12);
        }
        EXPECT_EQ(inserted->index, c.index);
    }
    EXPECT_FALSE(ToneCurveEditor::pointsInserting(kIdentity, 5, 5, 0, 100).has_value()) << "a graph of no size";
}

TEST(ToneCurveEditor, MovesKeepTheEndsAndTheOrder) {
    struct Case { std::size_t index; double a, b; CurvePoint expected; const char* why; };
    for (const Case& c : {Case{1, 30, 40, {0.3, 0.6}, "an inner point"},
                          Case{1, 150, 40, {1 - 0.000100001, 0.6}, "past its right neighbour"},
                          Case{0, 40, 70, {0, 0.3}, "the first point keeps x 0"},
                          Case{2, 10, -30, {1, 1}, "the last point, above the top"},
                          Case{1, 50, 130, {0.5, 0}, "below the bottom"}}) {
        SCOPED_TRACE(c.why);
        Points moved = ToneCurveEditor::pointsMoving(kThree, c.index, c.a, c.b, 100, 100);
        EXPECT_NEAR(moved[c.index].x, c.expected.x, 1e-12);
        EXPECT_NEAR(moved[c.index].y, c.expected.y, 1e-12);
    }
    EXPECT_EQ(ToneCurveEditor::pointsMoving(kThree, 5, 1, 1, 100, 100), kThree) << "an index outside the list";
    // The neighbours at 0 and 0.0002 are too close: with the same gap kept on both sides, the
    // lower limit would be 0.000100001 and the upper one 0.000099999. No x fits, so the point
    // keeps its own.
    const Points tight{{0, 0}, {0.0001, 0.2}, {0.0002, 0.4}, {1, 1}};
    EXPECT_EQ(ToneCurveEditor::pointsMoving(tight, 1, 50, 50, 100, 100)[1].x, 0.0001) << "no room between neighbours";
}

TEST(ToneCurveEditor, AGraphDragAddsAndMovesAPointAsOneUndoStep) {
    ColorHarness h;
    h.show(masterCurve(), 220);
    auto* editor = static_cast<ToneCurveEditor*>(h.panel.get());
    QWidget* graph = editor->graph();
    // Positions inside the plot, which sits within the graph's handle margin.
    const double inset = ToneCurveEditor::kPlotInset;
    const double w = graph->width() - 2 * inset, hh = graph->height() - 2 * inset;
    ASSERT_GT(w, 50);
    // The press adds a point at (0.5, 0.5), the move lifts it to 0.7 and the release to 0.75. The
    // release position counts as a last step, and adding and moving share one undo step.
    mouse(graph, QEvent::MouseButtonPress, {inset + w * 0.5, inset + hh * 0.5});
    mouse(graph, QEvent::MouseMove, {inset + w * 0.5, inset + hh * 0.3});
    mouse(graph, QEvent::MouseButtonRelease, {inset + w * 0.5, inset + hh * 0.25});
    Points master = h.settings().curves.master;
    ASSERT_EQ(master.size(), 3u);
    EXPECT_NEAR(master[1].x, 0.5, 1e-9);
    EXPECT_NEAR(master[1].y, 0.75, 1e-9) << "the new point follows the pointer";
    EXPECT_EQ(editor->selectedIndex(), std::optional<std::size_t>(1));
    EXPECT_EQ(h.undoCount(), 1u);

    // A press 5 points from the point grabs it: it keeps its offset to the pointer.
    mouse(graph, QEvent::MouseButtonPress, {inset + w * 0.5 + 5, inset + hh * 0.25});
    // There is no move event in between, so the release alone carries the point down by 0.1, from
    // 0.75 to 0.65. Its x stays at 0.5 although the pointer is 5 to the right.
    mouse(graph, QEvent::MouseButtonRelease, {inset + w * 0.5 + 5, inset + hh * 0.25 + hh * 0.1});
    master = h.settings().curves.master;
    ASSERT_EQ(master.size(), 3u) << "grabbed, not added";
    EXPECT_NEAR(master[1].x, 0.5, 1e-9);
    EXPECT_NEAR(master[1].y, 0.65, 1e-9);
    EXPECT_EQ(h.undoCount(), 2u);

    // 0.35 from the top is y 0.65, exactly where the point now sits, so press and release leave
    // the curve as it was.
    mouse(graph, QEvent::MouseButtonPress, {inset + w * 0.5, inset + hh * 0.35});
    mouse(graph, QEvent::MouseButtonRelease, {inset + w * 0.5, inset + hh * 0.35});
    EXPECT_EQ(h.undoCount(), 2u) << "a press that changes no point records nothing";

    // Adds a fourth point at (0.8, 0.8). The selection change commits it at once as the third undo
    // step and clears the selected index, and the rest of the press is then ignored for both
    // layers.
    mouse(graph, QEvent::MouseButtonPress, {inset + w * 0.8, inset + hh * 0.2});
    h.store->selectedLayer = h.project.layers[1].id;
    EXPECT_FALSE(h.store->editing) << "the context change commits the drag";
    EXPECT_EQ(editor->selectedIndex(), std::nullopt);
    mouse(graph, QEvent::MouseMove, {inset + w * 0.1, inset + hh * 0.9});
    mouse(graph, QEvent::MouseButtonRelease, {inset + w * 0.1, inset + hh * 0.9});
    EXPECT_EQ(h.settings().curves.master.size(), 4u);
    EXPECT_EQ(h.store->project->layers[1].adjustments.advancedColor, std::nullopt);
    EXPECT_EQ(h.undoCount(), 3u);
}

TEST(ToneCurveEditor, ButtonsAddInTheWidestGapDeleteInnerPointsAndRespectTheLimit) {
    ColorHarness h;
    AdvancedColorSettings start;
    start.curves.master = {{0, 0}, {0.2, 0.5}, {1, 1}};
    h.project.layers.mutableAt(0).adjustments.advancedColor = start;
    h.show(masterCurve(), 260);
    auto* editor = static_cast<ToneCurveEditor*>(h.panel.get());
    auto button = [&](const QString& title) {
        for (auto* b : editor->findChildren<QPushButton*>())
            if (b->text() == title) return b;
        // The cast gives both returns of the lambda the same type; a bare nullptr would make the
        // deduced return types conflict.
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* add = button(QStringLiteral("점 추가"));
    QPushButton* remove = button(QStringLiteral("점 삭제"));
    ASSERT_TRUE(add && remove);
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";
    // The gaps are 0.2 and 0.8 wide, so the new point goes in the middle of the second, at x 0.6
    // and index 2. Its y is read from the curve before the change, so the point starts out on the
    // drawn line.
    add->click();
    Points master = h.settings().curves.master;
    ASSERT_EQ(master.size(), 4u);
    EXPECT_NEAR(master[2].x, 0.6, 1e-12);
    EXPECT_NEAR(master[2].y, toneCurveValue(start.curves.master, 0.6), 1e-12) << "on the drawn curve";
    EXPECT_EQ(editor->selectedIndex(), std::optional<std::size_t>(2));
    EXPECT_EQ(h.undoCount(), 1u);

    auto* picker = editor->findChild<QComboBox*>();
    // Four points give five entries because one comes before them. Entry 3 is therefore labelled
    // as point 3, which is index 2.
    ASSERT_EQ(picker->count(), 5);
    EXPECT_EQ(picker->itemText(3), QStringLiteral("점 3"));
    // Emitted by hand because QComboBox sends activated for a choice by the user and not when code
    // sets the index. Entry 1 is the first end point, which cannot be deleted.
    Q_EMIT picker->activated(1);
    EXPECT_FALSE(remove->isEnabled()) << "the first point stays";
    // Picks the point that was just added, so deleting it has to bring back exactly the starting
    // curve.
    Q_EMIT picker->activated(3);
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(h.settings().curves.master, start.curves.master);
    EXPECT_EQ(editor->selectedIndex(), std::nullopt);
    EXPECT_EQ(h.undoCount(), 2u);

    start.curves.master = many(32);
    h.setSettings(start);
    // The curve was replaced in the store from outside, so the editor is brought up to date before
    // its button is checked.
    editor->refresh();
    EXPECT_FALSE(add->isEnabled());
    // Calls the method directly, past the disabled button, to show that the limit of 32 holds
    // there as well.
    editor->addPoint();
    EXPECT_EQ(h.settings().curves.master.size(), 32u);
}

TEST(ToneCurveEditor, InputAndOutputFieldsMoveTheSelectedPointWithinItsLimits) {
    ColorHarness h;
    AdvancedColorSettings start;
    start.curves.master = kThree;
    h.project.layers.mutableAt(0).adjustments.advancedColor = start;
    h.show(masterCurve(), 300);
    auto* editor = static_cast<ToneCurveEditor*>(h.panel.get());
    // The number fields work on the selected point, so one is chosen, and events are processed,
    // before they are used.
    editor->select(1);
    QApplication::processEvents();
    h.type(QStringLiteral("입력"), QStringLiteral("30"));
    EXPECT_NEAR(h.settings().curves.master[1].x, 0.3, 1e-12);
    // The field counts in percent: 150 is first limited to 100 and then stored as 1, while the 30
    // typed above became 0.3.
    h.type(QStringLiteral("출력"), QStringLiteral("150"));
    EXPECT_EQ(h.settings().curves.master[1].y, 1) << "clamped to 100 first";
    editor->select(0);
    QApplication::processEvents();
    EXPECT_FALSE(h.find<StudioNumberField>(QStringLiteral("입력"))->isEnabled()) << "the ends keep their x";
}

// Counts how often the path is prepared. repaint() draws at once where update() would only queue a
// paint, so two paints of an unchanged curve really take place and share one path. Adding a point
// changes the curve, so the next paint prepares a second.
TEST(ToneCurveEditor, DrawingTheSameCurveBuildsItsPathOnce) {
    ColorHarness h;
    h.show(masterCurve(), 220);
    auto* editor = static_cast<ToneCurveEditor*>(h.panel.get());
    editor->graph()->repaint();
    editor->graph()->repaint();
    EXPECT_EQ(editor->pathCache().preparations(), 1);
    editor->addPoint();
    editor->graph()->repaint();
    EXPECT_EQ(editor->pathCache().preparations(), 2);
}

// An alert that takes the release of a curve drag ends the drag at its last step: the next edit
// elsewhere is an undo step of its own, and undoing it leaves the curve as the drag left it.
TEST(ToneCurveEditor, ADragWhoseReleaseAnAlertTakesIsAnUndoStepOfItsOwn) {
    ColorHarness h;
    h.show(masterCurve(), 220);
    auto* editor = static_cast<ToneCurveEditor*>(h.panel.get());
    QWidget* graph = editor->graph();
    const double inset = ToneCurveEditor::kPlotInset;
    const double w = graph->width() - 2 * inset, hh = graph->height() - 2 * inset;
    ASSERT_GT(w, 50);
    mouse(graph, QEvent::MouseButtonPress, {inset + w * 0.5, inset + hh * 0.5});
    mouse(graph, QEvent::MouseMove, {inset + w * 0.5, inset + hh * 0.3});
    ASSERT_TRUE(h.store->editing);
    // Stands in for the release event. The press added a point at y 0.5 and the move lifted it to
    // 0.7, which is the value the commit has to keep.
    alertTakesTheRelease(*graph);
    EXPECT_FALSE(h.store->editing) << "the drag ends with the alert";
    const Points dragged = h.settings().curves.master;
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_NEAR(dragged[1].y, 0.7, 1e-9) << "at its last step";

    renameProjectElsewhere(*h.store, "다른 이름");
    EXPECT_EQ(h.undoCount(), 2u) << "the drag and the rename are two steps";
    // False means undo. Had the rename joined the drag's step, this would take the added point
    // away as well and leave two points.
    h.store->applyUndoRedo(false);
    EXPECT_NE(std::string(h.store->project->name), "다른 이름");
    EXPECT_EQ(h.settings().curves.master.size(), 3u) << "one undo takes back the rename only";
    EXPECT_NEAR(h.settings().curves.master[1].y, 0.7, 1e-9);

    // The next press starts a drag of its own.
    mouse(graph, QEvent::MouseButtonPress, {inset + w * 0.5, inset + hh * 0.3});
    mouse(graph, QEvent::MouseMove, {inset + w * 0.5, inset + hh * 0.6});
    mouse(graph, QEvent::MouseButtonRelease, {inset + w * 0.5, inset + hh * 0.6});
    EXPECT_FALSE(h.store->editing);
    // The press at 0.3 from the top lands on the point at y 0.7 and grabs it, and the pointer then
    // goes down to 0.6, so y ends at 1 - 0.6 = 0.4.
    EXPECT_NEAR(h.settings().curves.master[1].y, 0.4, 1e-9);
}

}  // namespace
}  // namespace kavri::test
