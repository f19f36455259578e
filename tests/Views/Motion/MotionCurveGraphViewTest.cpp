/*
 * Checks how dragging a handle of the timing curve turns into edits of a value that the graph does
 * not own. The graph reads the curve and writes it through callbacks, and a further callback marks
 * the begin and end of an edit, so the order in the log is what the owner would see. Drags are fed
 * in directly as offsets or as real mouse events. The tests also cover cancelled drags and the
 * mapping between curve values and the plot.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "Views/Motion/MotionCurveGraphView.hpp"

namespace kavri {
namespace {

// A graph over a curve held here, logging the owner's callbacks in order.
struct GraphHarness {
    MotionTimingCurve curve{0.4, 0.2, 0.6, 0.8};
    std::vector<std::string> log;
    int revision = 0;
    // The callbacks capture this, so the harness must not be moved, and curve and log are declared
    // above the graph so that they exist before it.
    MotionCurveGraph graph{[this] { return curve; },
                           [this](const MotionTimingCurve& c) {
                               curve = c;
                               log.push_back("write");
                           },
                           0,
                           [this](bool editing) { log.push_back(editing ? "begin" : "end"); }};
    GraphHarness() {
        graph.resize(232, MotionCurveGraph::kHeight);  // a 200 × 148 plot
        // Showing the widget and running its events comes first, then the log is cleared, so each
        // test starts with an empty one.
        graph.show();
        QApplication::processEvents();
        log.clear();
    }
    void mouse(QEvent::Type type, QPointF at) {
        // Follows Qt's convention: a move names no changed button but lists the held one, and a
        // release names the button but no longer lists it as held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, graph.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&graph, &event);
    }
};

TEST(MotionCurveGraph, ADragBeginsBeforeItsFirstWriteAndEndsAfterItsLast) {
    GraphHarness h;
    const QSizeF plot = h.graph.plotRect().size();
    ASSERT_EQ(plot, QSizeF(200, 148));
    h.graph.handleDragChanged(1, {0, 0}, plot);
    EXPECT_TRUE(h.log.empty()) << "the press alone changes nothing";
    // Offsets count from the press, not from the last event. The final 60 of 200 points is 0.3, so
    // x1 goes from 0.4 to 0.7; adding up 20, 40 and 60 would give 1.0 instead.
    h.graph.handleDragChanged(1, {20, 0}, plot);
    h.graph.handleDragChanged(1, {40, 0}, plot);
    // The end carries an offset of its own and writes it before closing the edit, hence three
    // writes for two moves and an end.
    h.graph.handleDragEnded(1, {60, 0}, plot);
    EXPECT_EQ(h.log, (std::vector<std::string>{"begin", "write", "write", "write", "end"}));
    EXPECT_NEAR(h.curve.x1, 0.7, 1e-12);

    h.log.clear();
    h.graph.handleDragChanged(2, {0, 0}, plot);
    h.graph.handleDragEnded(2, {0, 0}, plot);
    EXPECT_TRUE(h.log.empty()) << "a press without a change calls neither";
}

TEST(MotionCurveGraph, PointerDragsMoveTheHandleUnderThePointer) {
    GraphHarness h;
    const QPointF handle = h.graph.mapped(h.curve.x1, h.curve.y1);
    // Ten points off the centre is still inside, as half of the square is 13.
    ASSERT_EQ(h.graph.handleAt(handle + QPointF(10, 10)), std::optional<int>(1)) << "the 26-point square is the hit area";
    EXPECT_EQ(h.graph.handleAt(h.graph.mapped(h.curve.x2, h.curve.y2)), std::optional<int>(2));
    EXPECT_EQ(h.graph.handleAt(QPointF(1, 1)), std::nullopt);

    const QPointF press = handle + QPointF(5, 5);  // beside the centre: the handle must not jump
    h.mouse(QEvent::MouseButtonPress, press);
    // 20 of 200 points is 0.1, so x1 becomes 0.5 and y1 stays. Had the handle jumped to the
    // pointer, the 5 points beside the centre would have added 0.025 to x1 and lowered y1.
    h.mouse(QEvent::MouseMove, press + QPointF(20, 0));
    h.mouse(QEvent::MouseButtonRelease, press + QPointF(20, 0));
    EXPECT_NEAR(h.curve.x1, 0.5, 1e-12);
    EXPECT_NEAR(h.curve.y1, 0.2, 1e-12);
    EXPECT_EQ(h.log.front(), "begin");
    EXPECT_EQ(h.log.back(), "end");
}

TEST(MotionCurveGraph, ACancellationEndsTheDragAndRefusesTheRestOfThePress) {
    struct Case {
        const char* why;
        std::function<void(GraphHarness&)> cancel;
    };
    const std::vector<Case> cases{
        {"the owner's revision changes", [](GraphHarness& h) { h.graph.setCancellationRevision(1); }},
        {"the graph is disabled", [](GraphHarness& h) { h.graph.setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GraphHarness h;
        const QPointF press = h.graph.mapped(h.curve.x1, h.curve.y1);
        h.mouse(QEvent::MouseButtonPress, press);
        h.mouse(QEvent::MouseMove, press + QPointF(20, 0));
        c.cancel(h);
        // The cancellation itself closes the edit, without a further write and without waiting for
        // the release.
        EXPECT_EQ(h.log, (std::vector<std::string>{"begin", "write", "end"}));
        const MotionTimingCurve kept = h.curve;
        // Enabling the graph again must not revive the old press. If it did, the move by 40 would
        // take x1 from 0.5 to 0.6.
        h.graph.setEnabled(true);
        h.mouse(QEvent::MouseMove, press + QPointF(40, 0));
        h.mouse(QEvent::MouseButtonRelease, press + QPointF(40, 0));
        EXPECT_EQ(h.curve, kept) << "the rest of the press changes nothing";
        QApplication::processEvents();

        // The handle has moved since the first press, so its place is worked out again. Dragging
        // back by 20 points takes x1 from 0.5 to 0.4.
        const QPointF again = h.graph.mapped(h.curve.x1, h.curve.y1);
        h.mouse(QEvent::MouseButtonPress, again);
        h.mouse(QEvent::MouseMove, again + QPointF(-20, 0));
        h.mouse(QEvent::MouseButtonRelease, again + QPointF(-20, 0));
        EXPECT_NEAR(h.curve.x1, kept.x1 - 0.1, 1e-12) << "the next press works";
    }
}

TEST(MotionCurveGraph, ThePlotKeepsItsInsetAndWidensItsRangeForOvershoot) {
    GraphHarness h;
    // The plot is 32 points narrower than the widget, 200 for 232. At a width of 20 that would be
    // -12, so the width is held at 1.
    h.graph.resize(20, MotionCurveGraph::kHeight);
    EXPECT_EQ(h.graph.plotRect().width(), 1) << "a narrow graph keeps a plot one point wide";
    h.graph.resize(232, MotionCurveGraph::kHeight);
    EXPECT_EQ(h.graph.valueRange(), (MotionCurveDrag::Range{0, 1}));
    // Only y1 leaves the usual 0 to 1. The range grows just far enough to hold it, so 1.2 maps to
    // the top edge of the plot and the lower end stays at 0.
    h.curve = {0.4, 1.2, 0.6, 0.72};
    EXPECT_EQ(h.graph.valueRange(), (MotionCurveDrag::Range{0, 1.2}));
    EXPECT_DOUBLE_EQ(h.graph.mapped(0, 1.2).y(), h.graph.plotRect().top());
    EXPECT_EQ(h.graph.accessibleName(), QStringLiteral("모션 진행 곡선"));
}

}  // namespace
}  // namespace kavri
