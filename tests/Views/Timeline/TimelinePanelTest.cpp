/*
 * Drives the timeline panel with pointer, wheel, gesture, button and accessibility input and
 * checks the results in the store, the drag router, painted pixels and the accessible tree. Most
 * tests build a fixture project, hand it to a PanelHarness, act on the panel and read the outcome
 * back. The harness's press, move and drag take x in points from time zero, 50 a second at zoom 1,
 * so 400 stands for 8 s. Where a change needs Qt events or queued work to settle, the test runs
 * those before it reads. Undo behaviour is checked by comparing the number of steps before and
 * after a gesture.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <set>

#include "Platform/Interface/StudioPalette.hpp"
#include "Views/Audio/TimelineAudioMeterPanel.hpp"
#include "Timeline/TimelineGeometry.hpp"
#include "TimelinePanelHarness.hpp"
#include "support/RunMainQueue.hpp"
#include "Timeline/TimelineSnapping.hpp"
#include "Timeline/TimelineTimecode.hpp"
#include "Views/Timeline/TimelineTrackHeaderView.hpp"
#include "Views/Timeline/TimelineWorkspaceView.hpp"

namespace kavri::test {
namespace {

// A at 0–4 s and B at 6–10 s on V1, with B's sound linked on A1; 30 frames a second.
struct Sequence {
    // Members initialise in the order they are declared, and the ones below call into f, so f must
    // stay first. The clips are added in the same order, which makes A index 0 of the project's
    // clips; some tests rely on that index.
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid a = f.clip(video, TimelineMediaRole::video, 0, 0, 4, 2);
    // Shared by b and bSound to tie picture and sound together. It has to be declared before both,
    // because their initialisers read it.
    Uuid link = Uuid::random();
    Uuid b = f.clip(video, TimelineMediaRole::video, 0, 6, 4, 2, link);
    Uuid bSound = f.clip(video, TimelineMediaRole::audio, 0, 6, 4, 2, link);
};

// Both rows make the same movement, so the modifier alone explains the difference. The proposed
// start of 4.1 s is 0.1 s, or 5 points, from A's end at 4 s, which is inside the snapping reach of
// 8 points.
TEST(TimelinePanelDrag, MovesAClipOntoANeighboursEdgeAndRecordsOneUndoStep) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double expectedStart;
        std::optional<double> guide;
        const char* why;
    };
    for (const Case& c : {Case{Qt::NoModifier, 4.0, 4.0, "snaps to A's end within 8 points"},
                          Case{Qt::ControlModifier, 4.1, std::nullopt, "Ctrl suspends snapping"}}) {
        SCOPED_TRACE(c.why);
        Sequence s;
        PanelHarness h(s.f.project);
        // Counted after the harness is built, so whatever its setup records does not enter the
        // comparison.
        std::size_t before = h.undoSteps();
        // From the middle of B (8 s) 95 points left: a proposed start of 4.1 s.
        h.press({400, kV1}, c.modifiers);
        // An intermediate position, which would put B at 5 s. The final start must come from the
        // whole distance since the press, not from the last movement alone.
        h.move({350, kV1}, c.modifiers);
        h.move({305, kV1}, c.modifiers);
        EXPECT_EQ(h.lanes().router().snapGuide(), c.guide);
        EXPECT_NEAR(h.clip(s.b).start, c.expectedStart, 1e-9);
        EXPECT_NEAR(h.clip(s.bSound).start, c.expectedStart, 1e-9) << "the linked sound moves along";
        // The readout is the same in both rows: it gives the proposed start before snapping, so it
        // says 4.10 even where the clip itself has snapped to 4.0.
        EXPECT_EQ(*h.store->status, "V1 · 4.10초");
        EXPECT_TRUE(h.store->editing) << "the gesture stays open while the pointer is down";
        EXPECT_EQ(h.undoSteps(), before);
        // The release is what closes the gesture. Until then the clips already show their new
        // place while the number of undo steps is unchanged.
        h.release({305, kV1}, c.modifiers);
        EXPECT_FALSE(h.store->editing);
        EXPECT_EQ(h.undoSteps(), before + 1);
        EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(s.b));
    }
}

// A piece one frame long moves when pressed within 2 points of its box's middle and dragged, at
// every zoom (zoomed out, fitted at 19 points a second, the first zoom of 50, and zoomed in, where
// the frame is wider than the narrowest box), as one undo step that leaves the cut in place; its
// first point still grabs its start and trims. Pointer input at whole points, as a mouse gives.
TEST(TimelinePanelDrag, AOneFramePieceMovesWhenPressedOnItsBoxAndTrimsAtItsBorder) {
    for (double pointsPerSecond : {9.5, 19.0, 50.0, 200.0}) {
        SCOPED_TRACE(::testing::Message() << pointsPerSecond << " points a second");
        Sequence s;
        PanelHarness h(s.f.project);
        // The zoom is a factor on 50 points a second, so 9.5 points a second is a zoom of 0.19 and
        // 200 is a zoom of 4.
        h.store->timelineZoom = pointsPerSecond / 50;
        QApplication::processEvents();
        QWidget* viewport = h.lanes().viewport();
        const int y = static_cast<int>(h.at(0, kV1).y());
        // A second left is the middle of the gap before the piece, out of snapping reach of its ends.
        const int dx = -static_cast<int>(std::lround(pointsPerSecond));
        // Worked back from the rounded dx rather than taken as 5 s. At 9.5 points a second dx is
        // -10, so the target is 6 - 10 / 9.5, about 4.947 s. Starts land on whole frames, hence
        // the tolerance of half a frame in the checks below.
        const double leftInTheGap = 6 + dx / pointsPerSecond;
        auto drag = [&](int fromX) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(fromX, y));
            // Four moves a quarter of the way apart, in whole points. With dx = -19 the offsets
            // are -4, -9, -14 and -19: the division truncates on the way, but the last move always
            // lands exactly on the release point.
            for (int i = 1; i <= 4; ++i) QTest::mouseMove(viewport, QPoint(fromX + dx * i / 4, y));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(fromX + dx, y));
        };
        // The split leaves the first piece, one frame long, under the id s.b, so the checks below
        // can keep asking for s.b.
        h.store->splitSelectedClipAtPlayhead(s.b, 6 + 1.0 / 30);
        ASSERT_NEAR(h.clip(s.b).duration, 1.0 / 30, 1e-9);
        const std::size_t clipsAfterSplit = h.store->project->clips.size();
        // Taken after the split, so that the split's own step is not counted as part of a drag.
        const std::size_t stepsAfterSplit = h.undoSteps();

        const double left = h.at(6 * pointsPerSecond, 0).x();
        // The drawn box is never narrower than kMinimumClipWidth. At 19 points a second a frame is
        // about 0.6 points, so the middle comes from the minimum width; at 200 it is about 6.7
        // points.
        const double middle = left + std::max(pointsPerSecond / 30, TimelineGeometry::kMinimumClipWidth) / 2;
        // Visits the whole points strictly within 2 points of the middle. With a middle of 322.0
        // that is 321, 322 and 323: the floor plus one leaves out 320, and the comparison leaves
        // out 324.
        for (int x = static_cast<int>(std::floor(middle - 2)) + 1; x < middle + 2; ++x) {
            SCOPED_TRACE(::testing::Message() << x - left << " points into the box");
            drag(x);
            EXPECT_NEAR(h.clip(s.b).start, leftInTheGap, 0.5 / 30) << "the piece moves";
            EXPECT_NEAR(h.clip(s.b).duration, 1.0 / 30, 1e-9) << "as it is";
            // An assertion and not an expectation, because the undo below would otherwise take
            // back something other than this one drag, such as the split, and spoil the next pass.
            ASSERT_EQ(h.undoSteps(), stepsAfterSplit + 1) << "as one step";
            // Passing false undoes. It puts the piece back at 6 s, so each pass of the loop starts
            // from the same state and the same number of steps.
            h.store->applyUndoRedo(false);
            EXPECT_NEAR(h.clip(s.b).start, 6, 1e-9) << "undo puts the piece back";
            EXPECT_EQ(h.store->project->clips.size(), clipsAfterSplit) << "and keeps the cut";
        }

        // Rounding up gives the first whole point that is not left of the box, so the press falls
        // on the piece and not in the gap before it.
        drag(static_cast<int>(std::ceil(left)));
        EXPECT_NEAR(h.clip(s.b).start, leftInTheGap, 0.5 / 30) << "the start edge trims";
        // This is what tells a trim from a move: the start goes to the same place as in the loop
        // above, but the end stays at 6 s plus one frame, so the piece grows by about a second.
        EXPECT_NEAR(h.clip(s.b).start + h.clip(s.b).duration, 6 + 1.0 / 30, 1e-9) << "the end stays";
    }
}

// A gesture that ends where it began must leave nothing to undo, even though the clip really moved
// in between. The check at 8 s proves that it did: 100 points right is 2 s.
TEST(TimelinePanelDrag, DraggingBackToTheStartRecordsNoUndoStep) {
    Sequence s;
    PanelHarness h(s.f.project);
    StudioProject original = *h.store->project;
    std::size_t before = h.undoSteps();
    h.press({400, kV1});
    h.move({500, kV1});
    EXPECT_NEAR(h.clip(s.b).start, 8, 1e-9);
    h.move({400, kV1});
    h.release({400, kV1});
    EXPECT_EQ(h.store->project->clips, original.clips);
    EXPECT_EQ(h.undoSteps(), before);
}

// The pointer goes 100 points right and down onto A1. The sideways part still counts, giving a
// start of 8 s, while the change of lane is refused because A1 holds sound.
TEST(TimelinePanelDrag, KeepsAVideoClipOnItsOwnRoleOverASoundLane) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.drag({400, kV1}, {500, kA1});
    EXPECT_EQ(h.clip(s.b).track, 0);
    EXPECT_EQ(h.clip(s.b).mediaRole, TimelineMediaRole::video);
    EXPECT_EQ(*h.store->status, "8.00초") << "no lane label over a lane of the other role";
}

TEST(TimelinePanelDrag, AltDragMovesADuplicateWithItsLinkAndAltClickMakesNone) {
    Sequence s;
    PanelHarness h(s.f.project);
    // The copy is made once the pointer travels, not at the press. Press and release on one spot
    // with Alt held therefore leave the three clips as they were.
    h.press({400, kV1}, Qt::AltModifier);
    h.release({400, kV1}, Qt::AltModifier);
    EXPECT_EQ(h.store->project->clips.size(), 3u) << "a click duplicates nothing";

    std::size_t before = h.undoSteps();
    // 400 points right is 8 s, so the copy starts at 6 + 8 = 14 s while the original stays at 6 s.
    // Picture and sound are both copied, which takes three clips to five.
    h.drag({400, kV1}, {800, kV1}, Qt::AltModifier);
    ASSERT_EQ(h.store->project->clips.size(), 5u);
    EXPECT_NEAR(h.clip(s.b).start, 6, 1e-9) << "the pressed clip stays";
    // The store's field is an observable that holds an optional id, hence the two dereferences. It
    // must be read after the drag, when the selection has passed from B to the copy.
    const TimelineClip& copy = h.clip(**h.store->selectedClip);
    EXPECT_NE(copy.id, s.b) << "the copy is selected";
    EXPECT_NEAR(copy.start, 14, 1e-9);
    ASSERT_TRUE(copy.linkID.has_value());
    // The copies share a link of their own. If they kept B's link, moving one pair would drag the
    // other along with it.
    EXPECT_NE(*copy.linkID, s.link);
    int linkedCopies = 0;
    for (const TimelineClip& c : h.store->project->clips) linkedCopies += c.linkID == copy.linkID;
    EXPECT_EQ(linkedCopies, 2) << "the sound was duplicated with it";
    // Searching backwards from position 0 can match only at the very beginning, so this checks
    // that the readout starts with the word for duplicating, whatever follows.
    EXPECT_EQ(h.store->status->rfind("복제 · ", 0), 0u);
    EXPECT_EQ(h.undoSteps(), before + 1);
}

// The same drag on the same edge under three tools. Selection changes A alone, ripple also shifts
// what follows by the same 0.3 s, and rolling moves the cut between A and C while D stays.
TEST(TimelinePanelDrag, EdgeDragsTrimRippleAndRollByWholeFrames) {
    // A at 0–4 s and C right after it at 4–8 s, D at 10–12 s; all with room in their source.
    struct Case {
        TimelineTool tool;
        double pressX;
        double aEnd, cStart, dStart;
        const char* readout;
    };
    // The press at 198 is 2 points inside A's end at 200, close enough to take hold of the edge.
    for (const Case& c : {Case{TimelineTool::selection, 198, 4.3, 4, 10, "선택 · 가장자리 트림 · 9프레임"},
                          Case{TimelineTool::ripple, 198, 4.3, 4.3, 10.3, "리플 편집 · 9프레임"},
                          Case{TimelineTool::rolling, 198, 4.3, 4.3, 10, "롤링 편집 · 9프레임"}}) {
        SCOPED_TRACE(c.readout);
        TimelineFixture f(30);
        Uuid video = f.asset(MediaKind::video, 30);
        Uuid a = f.clip(video, TimelineMediaRole::video, 0, 0, 4, 2);
        Uuid cc = f.clip(video, TimelineMediaRole::video, 0, 4, 4, 10);
        Uuid d = f.clip(video, TimelineMediaRole::video, 0, 10, 2, 20);
        if (c.tool == TimelineTool::selection) f.edit(cc).start = 5;  // a trim needs room after A
        PanelHarness h(f.project);
        h.store->timelineTool = c.tool;
        std::size_t before = h.undoSteps();
        // 15 points right at 50 points a second: 0.3 s, 9 frames.
        h.drag({c.pressX, kV1}, {c.pressX + 15, kV1});
        EXPECT_NEAR(h.clip(a).duration, c.aEnd, 1e-9);
        // The selection row's fixture has C moved to 5 s to make room, and a trim must leave it
        // there.
        double expectedC = c.tool == TimelineTool::selection ? 5 : c.cStart;
        EXPECT_NEAR(h.clip(cc).start, expectedC, 1e-9);
        EXPECT_NEAR(h.clip(d).start, c.dStart, 1e-9);
        EXPECT_EQ(*h.store->status, c.readout);
        EXPECT_EQ(h.undoSteps(), before + 1);
    }
}

// A press at 100 points is 2 s, the middle of A and far from either edge, so the ripple tool has
// nothing to trim. The press still selects the clip, and the readout tells the user what to do.
TEST(TimelinePanelDrag, RippleAwayFromAnEdgeSaysToDragTheEdgeAndChangesNothing) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.store->timelineTool = TimelineTool::ripple;
    StudioProject original = *h.store->project;
    h.drag({100, kV1}, {160, kV1});
    EXPECT_EQ(*h.store->status, "리플 편집: 클립 가장자리를 드래그하세요");
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(s.a)) << "the clip is still selected";
    EXPECT_EQ(h.store->project->clips, original.clips);
}

// Tool and zoom are changed between two moves with the button still down, as a keyboard shortcut
// could do. The drag must close by itself at that moment, before the pointer moves or is released
// again.
TEST(TimelinePanelDrag, AChangeOfToolOrZoomStopsTheDragAndKeepsWhatItDidAsOneStep) {
    for (bool byZoom : {false, true}) {
        SCOPED_TRACE(byZoom ? "zoom" : "tool");
        Sequence s;
        PanelHarness h(s.f.project);
        std::size_t before = h.undoSteps();
        h.press({400, kV1});
        h.move({500, kV1});
        if (byZoom) h.store->timelineZoom = 2.0;
        else h.store->timelineTool = TimelineTool::razor;
        // Read directly after the assignment, with no events run in between: the change itself
        // closes the gesture.
        EXPECT_FALSE(h.store->editing);
        EXPECT_EQ(h.undoSteps(), before + 1);
        // At the old zoom this would put B at 10 s. The move and release that still arrive after
        // the stop must neither carry on the drag nor begin a new one, which the idle route below
        // confirms.
        h.move({600, kV1});
        h.release({600, kV1});
        EXPECT_NEAR(h.clip(s.b).start, 8, 1e-9) << "further movement does nothing";
        EXPECT_EQ(h.lanes().router().route(), TimelineDragRouter::DragRoute::idle);
    }
}

// A drag works from the project it started on. If it went on after someone else replaced the
// project, its next move could write stale clips over the new ones, so both the outside rename and
// the last dragged position have to survive.
TEST(TimelinePanelDrag, AProjectChangedUnderTheDragCancelsIt) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.press({400, kV1});
    h.move({500, kV1});
    StudioProject changed = *h.store->project;
    changed.clips.mutableAt(0).name = "renamed elsewhere";
    h.store->project = changed;
    h.move({600, kV1});
    EXPECT_NEAR(h.clip(s.b).start, 8, 1e-9);
    EXPECT_EQ(h.store->project->clips[0].name, "renamed elsewhere");
    h.release({600, kV1});
}

TEST(TimelinePanelScrub, SeeksOnlyWhenTheFrameUnderThePointerChanges) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.store->selectTimelineGap(TimelineTrackKey{TimelineMediaRole::video, 0}, 5);
    ASSERT_TRUE(h.store->selectedTimelineGap->has_value());
    h.press({100, kRuler});
    EXPECT_FALSE(h.store->selectedTimelineGap->has_value()) << "the ruler has no lane: the gap selection clears";
    // A quarter of a point is 0.15 of a frame, so several moves in a row fall on the same frame:
    // the press and 40 moves yield seven seeks. Quarters are exact in binary, so the loop really
    // reaches 110.
    for (double x = 100.25; x <= 110; x += 0.25) h.move({x, kRuler});
    h.release({110, kRuler});
    // x 100…110 at 50 points and 30 frames a second covers frames 60…66.
    ASSERT_EQ(h.transport->seeks.size(), 7u);
    for (std::size_t i = 0; i < h.transport->seeks.size(); ++i)
        EXPECT_NEAR(h.transport->seeks[i], (60.0 + i) / 30, 1e-9);
    EXPECT_GT(h.transport->pauses, 0) << "playback pauses before each seek";
}

// The press does two things at once: it selects the gap and puts the playhead at 5 s. Travelling 6
// points turns the press into a scrub, and the gap selection is dropped.
TEST(TimelinePanelScrub, APressOnAnEmptyLaneSelectsItsGapUntilThePointerTravels) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.press({250, kV1});  // 5 s, between A and B
    std::optional<TimelineGap> gap = h.store->currentTimelineGap();
    ASSERT_TRUE(gap.has_value());
    EXPECT_NEAR(gap->start, 4, 1e-9);
    EXPECT_NEAR(gap->end, 6, 1e-9);
    EXPECT_NEAR(*h.store->playheadTime, 5, 1e-9);
    h.move({256, kV1});
    EXPECT_FALSE(h.store->currentTimelineGap().has_value());
    h.release({256, kV1});
}

// A is not linked to another clip, so the cut adds one clip and three become four. The same cut on
// B would split its sound too.
TEST(TimelinePanelTools, TheRazorSplitsTheClickedClipAtTheFrameUnderThePointer) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.store->timelineTool = TimelineTool::razor;
    h.press({101, kV1});
    h.release({101, kV1});
    // 101 points: 2.02 s, the frame 60.6 → 61, 2.0333 s.
    EXPECT_NEAR(h.clip(s.a).duration, 61.0 / 30, 1e-9);
    EXPECT_EQ(h.store->project->clips.size(), 4u);
}

TEST(TimelinePanelTools, TwoQuickClicksOnACaptionClipOpenItInTheCaptionInspector) {
    Sequence s;
    // Index 0 is clip A. The caption is put on it before the harness is built from the project.
    s.f.project.clips.mutableAt(0).caption = CaptionStyle{};
    s.f.project.clips.mutableAt(0).caption->text = Text("자막");
    PanelHarness h(s.f.project);
    // The router counts the interval in seconds, while Qt gives it in milliseconds.
    const double interval = h.lanes().router().doubleClickInterval;
    EXPECT_DOUBLE_EQ(interval, QApplication::doubleClickInterval() / 1000.0) << "the desktop's own interval";
    struct Case { double pause; double secondX; const char* why; bool opens; };
    // One row keeps both conditions, the other two break one each: the pause goes 0.05 s over the
    // interval, or the second click lands 10 points away, though still on the same clip.
    for (const Case& c : {Case{0, 100, "at once on the same spot", true}, Case{interval + 0.05, 100, "too slow", false},
                          Case{0, 110, "too far apart", false}}) {
        SCOPED_TRACE(c.why);
        // Set to another tab before each row, so that a tab opened by an earlier row cannot pass
        // for a result of this one.
        h.store->inspectorTab = std::string("색상");
        // The queue serves as the clock for clicks, so the test moves time forward instead of
        // sleeping. Without this the last click of one row and the first of the next could pair up
        // as a double click.
        h.queue->advance(10);  // forget earlier clicks
        h.press({100, kV1});
        h.release({100, kV1});
        h.queue->advance(c.pause);
        h.press({c.secondX, kV1});
        h.release({c.secondX, kV1});
        EXPECT_EQ(*h.store->inspectorTab == "자막", c.opens);
        if (c.opens) {
            EXPECT_EQ(*h.store->selectedClip, s.a);
        }
    }
    h.store->inspectorTab = std::string("색상");
    h.queue->advance(10);
    h.press({300, kV1});  // clip B carries no caption
    h.release({300, kV1});
    h.press({300, kV1});
    h.release({300, kV1});
    EXPECT_EQ(*h.store->inspectorTab, "색상");
}

TEST(TimelinePanelTools, TheHandPansTheLanes) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.store->timelineZoom = 8.0;
    // The wider scroll range has to be in place before the next line, because a scroll bar clamps
    // a value to its current range. At zoom 8 the ten seconds take 4000 points, which leaves room
    // for 1000.
    QApplication::processEvents();
    h.lanes().horizontalScrollBar()->setValue(1000);
    h.store->timelineTool = TimelineTool::hand;
    QWidget* viewport = h.lanes().viewport();
    // Sends events at fixed points of the viewport. Panning moves the content under the pointer,
    // so positions counted in content points would shift during the gesture.
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, viewport->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, {500, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {400, 100}, Qt::LeftButton);
    EXPECT_EQ(h.lanes().horizontalScrollBar()->value(), 1100) << "dragging left shows later time";
    // In a release event the set of buttons is the one still held afterwards, so it is empty here.
    send(QEvent::MouseButtonRelease, {400, 100}, Qt::NoButton);
}

// Covers both uses of the tool. A drag of at least 5 points fits the marked stretch into the view,
// in either direction; anything shorter counts as a click and doubles or halves the zoom.
TEST(TimelinePanelZoom, TheZoomToolZoomsAboutAClickOrToAMarquee) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double from, to;
        const char* why;
    };
    for (const Case& c : {Case{Qt::NoModifier, 100, 100, "a click doubles the zoom"},
                          Case{Qt::AltModifier, 100, 102, "Alt halves it; under 5 points is still a click"},
                          Case{Qt::NoModifier, 300, 100, "a marquee from right to left"},
                          Case{Qt::NoModifier, 100, 300, "a marquee from left to right"}}) {
        SCOPED_TRACE(c.why);
        Sequence s;
        PanelHarness h(s.f.project);
        h.store->timelineTool = TimelineTool::zoom;
        h.drag({c.from, kV1}, {c.to, kV1}, c.modifiers);
        double visible = h.lanes().viewport()->width();
        // The marquee spans 200 points, which is 4 s at zoom 1, and is fitted into the viewport
        // less 16 points at each side. In a viewport 832 points wide that gives (832 - 32) / 200,
        // a zoom of 4.
        double expected = std::abs(c.to - c.from) >= 5 ? (visible - 32) / (4 * 50)
                          : c.modifiers.testFlag(Qt::AltModifier) ? 0.5
                                                                  : 2;
        EXPECT_NEAR(*h.store->timelineZoom, expected, 1e-9);
        // The new zoom can be read at once, but the scroll position is checked only after the
        // queued work has run.
        h.queue->runUntilIdle();
        // The Alt click gets no scroll check. At zoom 0.5 the clicked 2 s stand 66 points in, and
        // holding them at 116 would take a scroll of -50, which a scroll bar starting at 0 cannot
        // give.
        if (std::abs(c.to - c.from) >= 5) {
            // The marquee's start (2 s) stands 16 points from the left edge.
            EXPECT_NEAR(h.lanes().horizontalScrollBar()->value(), std::round(2 * 50 * expected), 1);
        } else if (expected > 1) {
            // The clicked time (2 s, 116 points into the viewport) keeps its place.
            EXPECT_NEAR(h.lanes().horizontalScrollBar()->value(), 100, 1);
        }
    }
}

TEST(TimelinePanelZoom, CtrlWheelAndTheZoomGestureZoomAboutThePointerWithinTheLimits) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.store->timelineZoom = 4.0;
    QApplication::processEvents();
    h.lanes().horizontalScrollBar()->setValue(600);
    QWidget* viewport = h.lanes().viewport();
    auto wheel = [&](int delta, Qt::KeyboardModifiers m) {
        QPointF p(216, 100);  // 4 s at zoom 4, scrolled 600 points
        // The pixel delta is left empty and only the angle delta is set, as an ordinary mouse
        // wheel reports it; 120 is one notch.
        QWheelEvent e(p, viewport->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    wheel(120, Qt::ControlModifier);
    // One notch multiplies the zoom by e to the 0.1, about 1.105, so notches up and down cancel
    // out exactly.
    EXPECT_NEAR(*h.store->timelineZoom, 4 * std::exp(0.1), 1e-9);
    h.queue->runUntilIdle();
    // The time under the pointer stays there: 4 s was 216 points in, and is again.
    double x = h.lanes().horizontalScrollBar()->value();
    // At the new zoom 4 s lies at about 884 points plus the inset of 16, so the scroll has to go
    // from 600 to about 684. Scroll bars hold whole numbers, hence the tolerance of one point.
    EXPECT_NEAR(4 * 50 * 4 * std::exp(0.1) + 16 - x, 216, 1);

    QPointF p(216, 100);
    // A magnification of 100 would go far past the upper limit of 8, so the result shows the clamp
    // and not the gesture's own arithmetic.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, p,
                              viewport->mapToGlobal(p), viewport->mapToGlobal(p), 100.0, QPointF());
    QApplication::sendEvent(viewport, &pinch);
    EXPECT_NEAR(*h.store->timelineZoom, 8, 1e-9) << "a huge pinch is limited to the zoom range";
    double zoom = *h.store->timelineZoom;
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(*h.store->timelineZoom, zoom) << "a plain wheel scrolls";
}

// The sequence ends with B at 10 s, which is the length given to fitZoom. The slider's far end
// must stand for a zoom of 8, the same limit that holds for the pinch.
TEST(TimelinePanelZoom, FitShowsTheWholeSequenceAndTheSliderSetsTheZoom) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.panel->fitButton()->click();
    double visible = h.lanes().viewport()->width();
    EXPECT_NEAR(*h.store->timelineZoom, TimelineGeometry::fitZoom(10, visible), 1e-9);
    h.panel->zoomSlider()->setValue(h.panel->zoomSlider()->maximum());
    EXPECT_NEAR(*h.store->timelineZoom, 8, 1e-9);
}

TEST(TimelinePanelLanes, PaintsOnlyTheVisibleStretchOfAVeryWideSequence) {
    TimelineFixture f(30);
    Uuid video = f.asset(MediaKind::video, 7200);
    f.clip(video, TimelineMediaRole::video, 0, 0, 7200);
    PanelHarness h(f.project, 1100);  // lanes wide enough to show the last 836 points of the content
    h.store->timelineZoom = 8.0;
    QApplication::processEvents();
    // Two hours at 400 points a second: far beyond any widget's size, yet one scroll range.
    EXPECT_GT(h.lanes().documentWidth(), 2'800'000);
    h.lanes().horizontalScrollBar()->setValue(h.lanes().horizontalScrollBar()->maximum());
    QImage image(h.lanes().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Painting goes into an image no larger than the viewport, although the content is millions of
    // points wide. The painter works in viewport points, with the scroll already taken into
    // account.
    h.lanes().paintLanes(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    // The clip's box reaches the right end of the content: its colour is under V1 at the edge.
    QPointF inside = h.lanes().viewportPoint(QPointF(7200 * 400 - 20, kV1));
    ASSERT_GE(inside.x(), 0);
    QColor colour = image.pixelColor(inside.toPoint());
    EXPECT_GT(colour.blue(), colour.red()) << "the video clip's blue fill is drawn at the far end";
}

// A piece one frame long, cut by the razor one frame after a clip's start, shows as a box of its
// own a few points wide beside the rest of the clip, and a click on it selects it: zoomed out, where
// the frame is 1.7 points, and at 128 points a second, where it is 4.3.
TEST(TimelinePanelLanes, AOneFramePieceShowsAsABoxOfItsOwnAndAClickOnItSelectsIt) {
    for (double pointsPerSecond : {50.0, 128.0}) {
        SCOPED_TRACE(::testing::Message() << pointsPerSecond << " points a second");
        Sequence s;
        PanelHarness h(s.f.project);
        h.store->timelineZoom = pointsPerSecond / 50;
        QApplication::processEvents();
        const double cut = 6 + 1.0 / 30;
        h.store->timelineTool = TimelineTool::razor;
        // At 50 points a second the cut at one frame past 6 s is at about 301.7 points. B's linked
        // sound is cut with it, so three clips become five.
        h.press({cut * pointsPerSecond, kV1});
        h.release({cut * pointsPerSecond, kV1});
        ASSERT_EQ(h.store->project->clips.size(), 5u);
        ASSERT_NEAR(h.clip(s.b).duration, 1.0 / 30, 1e-9) << "the piece keeps the clip's identity";
        h.store->timelineTool = TimelineTool::selection;
        // With the selection cleared, the check at the end can pass only if the click itself
        // selects the piece.
        h.store->selectedClip = std::nullopt;
        QApplication::processEvents();

        QImage image(h.lanes().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        h.lanes().paintLanes(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter.end();
        // Along the middle of V1 from the piece's start to past the rest's start: the clip's blue
        // for a few points, then the lanes' background between it and the rest's blue.
        const QColor background = StudioPalette::surface();
        // Allows a difference of 2 in each channel, so that rounding while painting does not make
        // the background look like something else.
        auto isBackground = [&](const QColor& c) {
            return std::abs(c.red() - background.red()) <= 2 && std::abs(c.green() - background.green()) <= 2 &&
                   std::abs(c.blue() - background.blue()) <= 2;
        };
        auto isClip = [](const QColor& c) { return c.blue() > c.red() + 40; };
        const int y = static_cast<int>(h.at(0, kV1).y());
        const int start = static_cast<int>(std::floor(h.at(6 * pointsPerSecond, 0).x()));
        int pieceColumns = 0;
        int firstEdge = -1;
        // Walks right from the piece's start, counting blue columns, and stops at the first
        // background column after them. Blended columns at the borders match neither test: they
        // are not counted and do not end the walk.
        for (int x = start; x < start + 16 && firstEdge < 0; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (isClip(c)) ++pieceColumns;
            else if (pieceColumns > 0 && isBackground(c)) firstEdge = x;
        }
        EXPECT_GE(pieceColumns, 3) << "the piece is drawn a few points wide";
        EXPECT_GT(firstEdge, 0) << "the piece's edge parts it from the rest of the clip";
        bool restFollows = false;
        // If no edge was found firstEdge is still -1 and the loop does not run, so the check below
        // fails instead of reading pixels outside the image.
        for (int x = firstEdge; firstEdge > 0 && x < firstEdge + 4; ++x)
            restFollows = restFollows || isClip(image.pixelColor(x, y));
        EXPECT_TRUE(restFollows) << "the rest of the clip follows at once";

        // Three points in is inside the drawn box at both zooms. At 50 points a second it is also
        // 6.06 s, past the end of the one-frame piece, so the click has to go by the box on screen
        // and not by the time under it.
        h.press({6 * pointsPerSecond + 3, kV1});
        h.release({6 * pointsPerSecond + 3, kV1});
        ASSERT_TRUE(h.store->selectedClip->has_value());
        EXPECT_EQ(**h.store->selectedClip, s.b) << "a click on the piece selects it";
        EXPECT_NEAR(h.clip(s.b).start, 6, 1e-9) << "the click moves nothing";
        EXPECT_NEAR(h.clip(s.b).duration, 1.0 / 30, 1e-9);
    }
}

// The lanes draw what they hold and ask the waveform service for what they do not.
void paintOnce(PanelHarness& h) {
    // Calling paintLanes directly paints at once, so the loads it asks for have been requested by
    // the time the function returns. A repaint left to Qt would come at some later moment.
    QImage image(h.lanes().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    h.lanes().paintLanes(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

// Follows one file through changes of its version number, which stands for the file being written
// again. Each version counts as a waveform of its own, so a repaint asks for a new decode only
// when the version has changed.
TEST(TimelinePanelLanes, AVoiceRecordedAgainUnderItsNameIsDrawnAnewAndLoadsNoLongerDrawnAreGivenUp) {
    TimelineFixture f(30);
    const Uuid voice = f.asset(MediaKind::audio, 2);
    f.clip(voice, TimelineMediaRole::audio, 0, 0, 2);
    const std::string file = f.project.assets[0].path;
    PanelHarness h(f.project);
    paintOnce(h);
    // The finished waveform arrives through the main queue, so the test has to keep that queue
    // running while it waits.
    runMainQueueUntil([&] { return h.waveforms.isCached(file); });
    paintOnce(h);
    EXPECT_EQ(h.waveforms.decodeCount(), 1) << "drawn again from what the lanes hold";

    h.versions[file] = 1;  // recorded again under the same name
    paintOnce(h);
    runMainQueueUntil([&] { return h.waveforms.isCached(file); });
    EXPECT_EQ(h.waveforms.decodeCount(), 2) << "the new recording is read, not the old waveform kept";

    // A load the lanes no longer draw (its file changed again meanwhile) is given up, so the
    // decode of the newest version does not wait on a stalled one for nothing.
    h.gate = std::make_shared<dispatch::test::Gate>();
    h.versions[file] = 2;
    paintOnce(h);
    // Waits until the decode of version 2 has started and is held at the gate. Without this the
    // next version could arrive before there was a running load to give up.
    ASSERT_TRUE(h.gate->waitEntered(1));
    h.versions[file] = 3;
    paintOnce(h);
    EXPECT_EQ(h.waveforms.flightCount(), 1u) << "only the newest version is still asked for";
    // Lets the held decodes run on, so that version 3 can finish; version 2 passes the gate too,
    // but its result is not kept.
    h.gate->openWide();
    runMainQueueUntil([&] { return h.waveforms.isCached(file); });
    EXPECT_EQ(h.waveforms.cachedCount(), 3u) << "versions 0, 1 and 3; the given-up one is not kept";

    // Closed lanes ask for nothing more.
    h.gate = std::make_shared<dispatch::test::Gate>();
    h.versions[file] = 4;
    paintOnce(h);
    ASSERT_TRUE(h.gate->waitEntered(1));
    // Destroying the panel must drop the load while its decode is still held at the gate. The gate
    // is opened afterwards so that the worker does not stay blocked.
    h.panel.reset();
    EXPECT_EQ(h.waveforms.flightCount(), 0u);
    h.gate->openWide();
}

TEST(TimelinePanelLanes, ScreenReadersReadThePlayheadAndStepItByAFrame) {
    Sequence s;
    PanelHarness h(s.f.project);
    h.store->playheadTime = 1.0;
    QAccessibleInterface* lanes = QAccessible::queryAccessibleInterface(&h.lanes());
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(lanes->text(QAccessible::Name), "타임라인");
    EXPECT_EQ(lanes->text(QAccessible::Value), h.lanes().playheadTimecode());
    EXPECT_EQ(lanes->text(QAccessible::Value).toStdString(), timelineTimecode(1.0, 30));
    QAccessibleActionInterface* actions = lanes->actionInterface();
    ASSERT_NE(actions, nullptr);
    // One frame is 1/30 s, so the playhead goes from frame 30 to 31. The two steps back then reach
    // 29, which shows that a step starts from the current position.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(*h.store->playheadTime, 31.0 / 30, 1e-9);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_NEAR(*h.store->playheadTime, 29.0 / 30, 1e-9);
    EXPECT_EQ(h.transport->pauses, 3) << "each step pauses first";
}

TEST(TimelinePanelLanes, ScreenReadersListTheBoxesInViewAndPressingOneSelectsIt) {
    Sequence s;
    s.f.edit(s.b).name = "B컷";
    s.f.edit(s.b).labelColor = TimelineClipLabel::teal;
    PanelHarness h(s.f.project);
    QAccessibleInterface* lanes = QAccessible::queryAccessibleInterface(&h.lanes());
    ASSERT_NE(lanes, nullptr);
    std::vector<QAccessibleInterface*> boxes;
    // The scroll area's own parts are children as well, so the clip boxes are picked out by their
    // button role.
    for (int i = 0; i < lanes->childCount(); ++i)
        if (QAccessibleInterface* child = lanes->child(i); child && child->role() == QAccessible::Button)
            boxes.push_back(child);
    ASSERT_EQ(boxes.size(), 3u) << "A, B and B's sound are in view";
    QAccessibleInterface* b = nullptr;
    for (QAccessibleInterface* box : boxes)
        if (box->text(QAccessible::Name) == "B컷") b = box;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(QAccessible::Value), "V1, 6.00초 시작, 청록 라벨");
    // The boxes come last, in the order A, B, B's sound, which puts B second from the end.
    EXPECT_EQ(lanes->indexOfChild(b), lanes->childCount() - 2) << "boxes follow the scroll area's parts in list order";
    EXPECT_FALSE(b->rect().isEmpty());
    ASSERT_NE(b->actionInterface(), nullptr);
    // Pressing a box does more than select the clip: it also selects the clip's asset, pauses
    // playback and moves the playhead to the clip's start at 6 s.
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(s.b));
    EXPECT_EQ(*h.store->selectedAsset, std::optional<Uuid>(s.video));
    EXPECT_NEAR(*h.store->playheadTime, 6.0, 1e-9);
    EXPECT_EQ(h.transport->pauses, 1);
}

// The lanes' accessible children that are not the scroll area's own parts nor clip boxes.
std::vector<QAccessibleInterface*> gapChildren(TimelineLanesView& lanes) {
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&lanes);
    std::vector<QAccessibleInterface*> found;
    for (int i = 0; i < pane->childCount(); ++i)
        if (QAccessibleInterface* child = pane->child(i); child && !child->object() && child->role() != QAccessible::Button)
            found.push_back(child);
    return found;
}

TEST(TimelinePanelLanes, ScreenReadersReadTheSelectedGapWithItsLaneAndStretch) {
    struct Case {
        TimelineTrackKey lane;
        double time;
        const char* name;
        const char* value;
    };
    // One gap between two clips, one before a lane's first clip, which starts at zero, and one
    // whose bounds need all three decimals: 3.125 - 1.5 = 1.625 s.
    const Case cases[] = {
        {{TimelineMediaRole::video, 0}, 5, "V1 빈 구간 선택됨", "4.000초부터 6.000초, 길이 2.000초"},
        {{TimelineMediaRole::audio, 0}, 1, "A1 빈 구간 선택됨", "0.000초부터 6.000초, 길이 6.000초"},
        {{TimelineMediaRole::audio, 1}, 2, "A2 빈 구간 선택됨", "1.500초부터 3.125초, 길이 1.625초"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequence s;
        s.f.clip(s.video, TimelineMediaRole::audio, 1, 0, 1.5);
        s.f.clip(s.video, TimelineMediaRole::audio, 1, 3.125, 2);
        PanelHarness h(s.f.project);
        EXPECT_TRUE(gapChildren(h.lanes()).empty()) << "nothing is read out before a gap is selected";
        ASSERT_TRUE(h.store->selectTimelineGap(c.lane, c.time));
        std::vector<QAccessibleInterface*> gaps = gapChildren(h.lanes());
        ASSERT_EQ(gaps.size(), 1u);
        QAccessibleInterface* gap = gaps[0];
        EXPECT_TRUE(gap->isValid());
        EXPECT_EQ(gap->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(gap->text(QAccessible::Value).toStdString(), c.value);
        EXPECT_TRUE(gap->state().selected);
        EXPECT_FALSE(gap->rect().isEmpty());
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&h.lanes());
        EXPECT_EQ(gap->parent(), pane);
        // Index and child have to agree in both directions, since a screen reader walks the tree
        // from parent to child and back.
        EXPECT_EQ(pane->child(pane->indexOfChild(gap)), gap);

        h.store->clearTimelineGapSelection();
        EXPECT_TRUE(gapChildren(h.lanes()).empty()) << "a cleared selection is not read out";
        // A screen reader may still hold the interface after the selection is gone, so it has to
        // remain callable and report itself as no longer valid.
        EXPECT_FALSE(gap->isValid());
    }
}

// The switch reads as on while the lane is muted, the opposite of the track's own flag: pressing
// it makes isTrackEnabled false, its description goes from off to on, and its tooltip then offers
// to unmute.
TEST(TimelinePanelHeaders, TheSwitchOfALaneFlipsItsTrackAsOneUndoStep) {
    Sequence s;
    PanelHarness h(s.f.project);
    TimelineTrackHeaderView* headers = h.panel->trackHeaders();
    const TimelineLane a1{TimelineMediaRole::audio, 0};
    QAbstractButton* mute = nullptr;
    for (QAbstractButton* b : headers->switches())
        if (b->accessibleName() == "A1 음소거") mute = b;
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->geometry().topLeft(), headers->switchRect(a1).topLeft().toPoint());
    EXPECT_EQ(mute->toolTip(), "A1 음소거");
    EXPECT_EQ(mute->accessibleDescription(), "꺼짐");
    std::size_t before = h.undoSteps();
    QPointF p = QRectF(mute->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, mute->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, mute->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(mute, &press);
    QApplication::sendEvent(mute, &release);
    EXPECT_FALSE(h.store->project->isTrackEnabled(TimelineMediaRole::audio, 0));
    EXPECT_TRUE(h.store->project->isTrackEnabled(TimelineMediaRole::video, 0));
    EXPECT_EQ(h.undoSteps(), before + 1);
    EXPECT_EQ(mute->toolTip(), "A1 음소거 해제");
    EXPECT_EQ(mute->accessibleDescription(), "켜짐");

    // While the store is busy no switch may change the project, so each one is disabled.
    h.store->isBusy = true;
    for (QAbstractButton* b : headers->switches()) EXPECT_FALSE(b->isEnabled());
}

// Each lane drawn has its header beside it: the switches name the lanes top to bottom, each level
// with its lane's row.
void expectHeadersBesideTheLanes(PanelHarness& h) {
    TimelineTrackHeaderView* headers = h.panel->trackHeaders();
    const TimelineGeometry& lanes = h.lanes().geometry();
    ASSERT_EQ(headers->geometryValue().lanes, lanes.lanes);
    ASSERT_EQ(headers->switches().size(), lanes.lanes.size());
    for (std::size_t i = 0; i < lanes.lanes.size(); ++i) {
        const TimelineLane& lane = lanes.lanes[i];
        QAbstractButton* button = headers->switches()[i];
        const std::string kind = lane.role == TimelineMediaRole::video ? " 영상 출력" : " 음소거";
        EXPECT_EQ(button->accessibleName().toStdString(), lane.label() + kind);
        const Rect row = lanes.laneFrame(lane.role, lane.track, TimelineTrackHeaderView::kWidth);
        // The row is in content coordinates and the button in those of the header view, so the
        // scroll offset is taken off. Widget positions are whole numbers, hence the tolerance of
        // one point.
        EXPECT_NEAR(button->geometry().center().y(), row.y + row.height / 2 - headers->scrollOffset(), 1.0)
            << lane.label();
    }
}

// A clip dragged up onto the empty top video track makes a new empty track above it: the lanes
// gain a row at the release, with no project change of their own, and the headers gain it too.
TEST(TimelinePanelHeaders, FollowTheLanesWhenADragOntoTheTopTrackAddsALane) {
    Sequence s;
    PanelHarness h(s.f.project, 1000, 500);
    ASSERT_EQ(h.lanes().geometry().lanes.size(), 4u);  // V2, V1, A1, A2
    expectHeadersBesideTheLanes(h);

    // Straight up, with x unchanged, so that the clip changes track and keeps its time.
    h.drag({100, kV1}, {100, 66});  // A from V1 to V2
    ASSERT_EQ(h.clip(s.a).track, 1);
    ASSERT_EQ(h.lanes().geometry().lanes.size(), 5u) << "V3 comes above the track now used";
    EXPECT_EQ(h.lanes().geometry().lanes.front(), (TimelineLane{TimelineMediaRole::video, 2}));
    {
        SCOPED_TRACE("after the drag");
        expectHeadersBesideTheLanes(h);
    }

    // Undo empties V2 again, so the extra lane has to go from the lanes and the headers alike.
    h.store->applyUndoRedo(false);
    ASSERT_EQ(h.lanes().geometry().lanes.size(), 4u);
    {
        SCOPED_TRACE("after its undo");
        expectHeadersBesideTheLanes(h);
    }
}

// Snapping is on while nothing is stored. One click has to reach three places: the stored setting,
// the button's description for screen readers and the router, which decides during a drag.
TEST(TimelinePanelHeaders, TheSnappingButtonFlipsTheStoredSetting) {
    Sequence s;
    PanelHarness h(s.f.project);
    EXPECT_TRUE(TimelineSnapping::isEnabled(h.defaults));
    EXPECT_EQ(h.panel->snappingButton()->accessibleDescription(), "켜짐");
    h.panel->snappingButton()->click();
    EXPECT_FALSE(TimelineSnapping::isEnabled(h.defaults));
    EXPECT_EQ(h.panel->snappingButton()->accessibleDescription(), "꺼짐");
    EXPECT_FALSE(h.lanes().router().snappingEnabled);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// Goes from wide to narrow and back, since the second row also has to disappear once there is room
// again. Events are run after each resize so that the positions are read from the new layout.
TEST(TimelinePanelHeader, StacksItsControlsInTwoRowsWhenOneRowDoesNotFit) {
    TimelineFixture f(30);
    PanelHarness h(f.project, 1000, 400);
    EXPECT_FALSE(h.panel->headerHasTwoRows());
    EXPECT_EQ(h.panel->transportControls()->y(), h.panel->viewControls()->y());
    h.panel->resize(300, 400);
    QApplication::processEvents();
    EXPECT_TRUE(h.panel->headerHasTwoRows());
    EXPECT_GT(h.panel->transportControls()->y(), h.panel->viewControls()->y()) << "transport below the view controls";
    h.panel->resize(1000, 400);
    QApplication::processEvents();
    EXPECT_FALSE(h.panel->headerHasTwoRows());
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(TimelinePanelHeader, TheAudioMeterSettingShowsTheMeterColumnBesideNarrowerLanes) {
    TimelineFixture f(30);
    PanelHarness h(f.project, 1000, 400);
    ASSERT_NE(h.panel->audioMeter(), nullptr) << "shown while the setting is absent";
    EXPECT_EQ(h.panel->audioMeter()->width(), TimelineAudioMeterPanel::kWidth);
    EXPECT_EQ(h.panel->audioMeterButton()->toolTip(), QStringLiteral("오디오 미터 표시/숨기기"));
    const int narrow = h.lanes().width();
    EXPECT_GE(h.panel->audioMeter()->x(), h.lanes().x() + narrow) << "at the right of the lanes";

    h.panel->audioMeterButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(h.defaults.get<bool>(TimelinePanel::kAudioMeterKey), false);
    // A hidden meter is gone and not merely invisible, so the pointer is fetched from the panel
    // again at each step and never kept.
    EXPECT_EQ(h.panel->audioMeter(), nullptr);
    EXPECT_EQ(h.lanes().width(), narrow + 81) << "the meter and its separator";

    // The View menu's switch reaches the panel through the store.
    h.defaults.set(TimelinePanel::kAudioMeterKey, true);
    // The setting is written directly here, without the panel's button, so raising the revision is
    // what makes the panel read it again.
    h.store->timelineSettingsRevision = *h.store->timelineSettingsRevision + 1;
    QApplication::processEvents();
    ASSERT_NE(h.panel->audioMeter(), nullptr);
    EXPECT_EQ(h.lanes().width(), narrow);

    // The meter's own close button hides it as well.
    h.panel->audioMeter()->closeButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(h.panel->audioMeter(), nullptr);
    EXPECT_EQ(h.defaults.get<bool>(TimelinePanel::kAudioMeterKey), false);
}

}  // namespace
}  // namespace kavri::test
