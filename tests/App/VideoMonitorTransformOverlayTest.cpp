/*
 * These tests drive the monitor's mouse layers with synthetic Qt events and compare the results
 * with the shared store, whose project, playhead and tool decide what is shown. Input flows from a
 * press, move and release on the input widget, through pointer events, to a clip position in the
 * store. Overlays are then expected to follow the store, several of them without the event loop
 * running in between. The store lives in the harness, which is created before any view so that it
 * outlives them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "App/VideoMonitorTransformOverlay.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "Views/Effects/TitleTypeOverlay.hpp"
#include "Views/Timeline/SequenceCanvasBoundaryOverlay.hpp"
#include "Platform/Interface/NativePlayerView.hpp"
#include "Platform/Interface/NativeVideoMonitorInput.hpp"
#include "WidgetHarness.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

// Delivers the event synchronously and straight to the widget, so callers can check results on the
// next line. Qt's hit testing is bypassed: even a widget that the real mouse could not reach
// receives it.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports the buttons still down after the event, so a release carries none, while a move
    // names no changed button but keeps the held one. Without the held button a move would look
    // like hovering, not dragging.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(w, &event);
}

// A video project of one full-frame 1920 × 1080 clip at 0…10 s, playhead at 2 s.
void openClipProject(StudioStore& store) {
    store.project = makeOneClipProject();
    store.showingHome = false;
    store.playheadTime = 2.0;
}

TEST(VideoMonitorTransformOverlay, MouseDragsMoveTheClipAsOneUndoStepAndTheOutlineFollows) {
    ViewHarness h;
    openClipProject(*h.store);
    VideoMonitorTransformOverlay overlay(h.store);
    overlay.resize(960, 540);
    overlay.show();
    EXPECT_FALSE(overlay.outlineRect().has_value());  // nothing selected yet
    QWidget* input = overlay.input();
    EXPECT_EQ(input->geometry(), overlay.rect());

    // The overlay is half the size of the 1920 × 1080 frame, so each widget pixel is worth two
    // frame pixels. The release lies (20, -10) from the press, which gives the clip (40, -20); the
    // intermediate moves must not add to that.
    mouse(input, QEvent::MouseButtonPress, {100, 100});
    EXPECT_EQ(h.timeline->pauses, 1);
    mouse(input, QEvent::MouseMove, {105, 102});
    mouse(input, QEvent::MouseMove, {110, 95});
    mouse(input, QEvent::MouseButtonRelease, {120, 90});
    const TimelineClip& clip = h.store->project->clips[0];
    EXPECT_EQ(clip.x, 40);
    EXPECT_EQ(clip.y, -20);
    EXPECT_FALSE(h.store->editing);
    ASSERT_TRUE(overlay.outlineRect().has_value());
    // The outline is in overlay coordinates: the clip offset (40, -20) halves to (20, -10), and
    // the full frame halves to 960 × 540. It may extend past the overlay's edge.
    EXPECT_EQ(*overlay.outlineRect(), (Rect{20, -10, 960, 540}));

    // One undo has to revert both moves and the release together. The clip is read through the
    // store again, so the check does not rely on the earlier reference surviving the undo.
    h.store->applyUndoRedo(false);
    EXPECT_EQ(h.store->project->clips[0].x, 0);
    EXPECT_EQ(h.store->project->clips[0].y, 0);
}

TEST(VideoMonitorTransformOverlay, SitsOnThePictureOfTheMonitorAndTakesPressesOnItsVisiblePart) {
    ViewHarness h;
    openClipProject(*h.store);
    // The inner block destroys the monitor while the harness stays alive, so the store can be
    // examined afterwards. The overlay pointer must not be used past that block.
    VideoMonitorTransformOverlay* overlay = nullptr;
    {
        VideoProgramMonitorView monitor(h.store);
        monitor.resize(1000, 700);
        monitor.show();
        // Lets pending show and layout events run, so the geometry read below is settled.
        QApplication::processEvents();
        overlay = monitor.transformOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->geometry(), monitor.playerView()->geometry());
        const Rect visible = monitor.visibleRect();
        ASSERT_TRUE(overlay->input()->interactiveRect().has_value());
        EXPECT_EQ(*overlay->input()->interactiveRect(), QRectF(visible.x, visible.y, visible.width, visible.height));
        EXPECT_EQ(overlay->accessibleName(), QStringLiteral("클립 위치"));
        SequenceCanvasBoundaryOverlay* boundary = monitor.canvasBoundary();
        ASSERT_NE(boundary, nullptr);
        EXPECT_TRUE(boundary->isVisible());
        EXPECT_EQ(boundary->geometry(), monitor.canvas()->rect()) << "the outline covers the whole picture area";
        EXPECT_EQ(boundary->canvasRect(), monitor.pictureRect());

        // A drag still held when the monitor goes away is kept.
        mouse(overlay->input(), QEvent::MouseButtonPress, {50, 50});
        mouse(overlay->input(), QEvent::MouseMove, {50 + overlay->width() / 4.0, 50});
    }
    // A quarter of the picture's width is a quarter of 1920, or 480, whatever size the monitor
    // gave it. The tolerance absorbs rounding, since the displayed size need not divide evenly
    // into the frame. No release was sent, so closing the monitor alone must have ended the edit.
    EXPECT_NEAR(h.store->project->clips[0].x, 480, 1);
    EXPECT_FALSE(h.store->editing);
}

TEST(VideoProgramMonitorView, OutlinesTheSequenceCanvasOnlyWhileATimelineHasClips) {
    ViewHarness h;
    openClipProject(*h.store);
    VideoProgramMonitorView monitor(h.store);
    monitor.resize(1000, 700);
    monitor.show();
    QApplication::processEvents();
    EXPECT_TRUE(monitor.canvasBoundary()->isVisible());
    // Both variations start from this copy. Visibility is checked right after each assignment, so
    // the monitor has to react to the store change immediately.
    const StudioProject withClip = *h.store->project;
    StudioProject empty = withClip;
    empty.clips = {};
    h.store->project = empty;
    EXPECT_FALSE(monitor.canvasBoundary()->isVisible());
    // The clip is still present here, so only the workspace can be what hides the outline.
    StudioProject photo = withClip;
    photo.workspace = Workspace::image;
    h.store->project = photo;
    EXPECT_FALSE(monitor.canvasBoundary()->isVisible()) << "a workspace without a timeline";
}

TEST(NativeVideoMonitorInput, TakesLeftPressesInsideItsRectangleAndCancelsOnChanges) {
    // The handler captures the recorder's address, so the recorder has to stay in place while
    // events are delivered.
    struct Recorder {
        std::vector<CanvasPointerEvent> events;
        NativeVideoMonitorInput::Handler handler() {
            return [this](const CanvasPointerEvent& e) { events.push_back(e); };
        }
    };
    const QRectF area(20, 20, 100, 100);
    struct Case {
        const char* name;
        bool enabled;
        QPointF press;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButton button;
        bool taken;
    };
    // The area spans 20 to 120 both ways, so (50, 60) is inside and (5, 60) is left of it. On
    // macOS Qt reports the Control key as MetaModifier, hence its use for the control click.
    const Case cases[] = {
        {"inside", true, {50, 60}, Qt::NoModifier, Qt::LeftButton, true},
        {"input off", false, {50, 60}, Qt::NoModifier, Qt::LeftButton, false},
        {"outside the rectangle", true, {5, 60}, Qt::NoModifier, Qt::LeftButton, false},
        {"control click", true, {50, 60}, Qt::MetaModifier, Qt::LeftButton, false},
        {"right button", true, {50, 60}, Qt::NoModifier, Qt::RightButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(200, 200);
        auto* input = new NativeVideoMonitorInput(&parent);
        input->resize(200, 200);
        Recorder r;
        input->configure(c.enabled, area, r.handler());
        // childAt skips hidden and mouse-transparent children, so a switched-off layer must leave
        // the mouse to whatever else is there.
        EXPECT_EQ(parent.childAt(50, 60) == input, c.enabled);
        mouse(input, QEvent::MouseButtonPress, c.press, c.modifiers, c.button);
        mouse(input, QEvent::MouseMove, c.press + QPointF(7, -3), c.modifiers, c.button);
        mouse(input, QEvent::MouseButtonRelease, c.press + QPointF(9, -4), c.modifiers, c.button);
        // Refusing the press refuses the whole gesture: the later move and release must stay
        // silent too.
        if (!c.taken) {
            EXPECT_TRUE(r.events.empty());
            continue;
        }
        ASSERT_EQ(r.events.size(), 3u);
        // Each event holds the current point, the press point and the total offset from the press.
        // The release therefore reports (9, -4), not the (2, -1) step since the move.
        EXPECT_EQ(r.events[0], (CanvasPointerEvent{PointerPhase::began, {50, 60}, {50, 60}, 0, 0}));
        EXPECT_EQ(r.events[1], (CanvasPointerEvent{PointerPhase::changed, {57, 57}, {50, 60}, 7, -3}));
        EXPECT_EQ(r.events[2], (CanvasPointerEvent{PointerPhase::ended, {59, 56}, {50, 60}, 9, -4}));
    }

    struct Interruption {
        const char* name;
        std::function<void(NativeVideoMonitorInput&, NativeVideoMonitorInput::Handler)> interrupt;
        bool cancels;
    };
    // The resized layer still contains the whole area, so the size change itself must cancel. The
    // last case passes a newly built handler; std::function objects cannot be compared, so
    // sameness has to rest on the flag and rectangle.
    const Interruption interruptions[] = {
        {"resized", [](NativeVideoMonitorInput& i, auto) { i.resize(180, 200); }, true},
        {"other rectangle", [&](NativeVideoMonitorInput& i, auto handler) { i.configure(true, QRectF(0, 0, 50, 50), handler); }, true},
        {"switched off", [&](NativeVideoMonitorInput& i, auto handler) { i.configure(false, area, handler); }, true},
        {"same configuration", [&](NativeVideoMonitorInput& i, auto handler) { i.configure(true, area, handler); }, false},
    };
    for (const Interruption& c : interruptions) {
        SCOPED_TRACE(c.name);
        NativeVideoMonitorInput input;
        input.resize(200, 200);
        input.show();
        Recorder r;
        input.configure(true, area, r.handler());
        mouse(&input, QEvent::MouseButtonPress, {50, 60});
        mouse(&input, QEvent::MouseMove, {55, 60});
        c.interrupt(input, r.handler());
        // These arrive after the interruption: a cancelled drag must report nothing more, while an
        // undisturbed one continues to its end.
        mouse(&input, QEvent::MouseMove, {60, 60});
        mouse(&input, QEvent::MouseButtonRelease, {65, 60});
        std::vector<PointerPhase> phases;
        for (const auto& e : r.events) phases.push_back(e.phase);
        if (c.cancels)
            EXPECT_EQ(phases, (std::vector{PointerPhase::began, PointerPhase::changed, PointerPhase::cancelled}));
        else
            EXPECT_EQ(phases, (std::vector{PointerPhase::began, PointerPhase::changed, PointerPhase::changed,
                                           PointerPhase::ended}));
        // The released press left the layer idle: a new press is taken.
        input.configure(true, area, r.handler());
        // Some cases left another rectangle or a disabled layer behind, so the original
        // configuration is restored before pressing. Clearing the record makes the count cover the
        // new press alone.
        r.events.clear();
        mouse(&input, QEvent::MouseButtonPress, {50, 60});
        EXPECT_EQ(r.events.size(), 1u);
    }
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(VideoProgramMonitorView, LaysTheTitleOverlayOverThePictureOnlyForTheTypeToolInVideoWork) {
    ViewHarness h;
    openClipProject(*h.store);
    VideoProgramMonitorView monitor(h.store);
    monitor.resize(1000, 700);
    monitor.show();
    QApplication::processEvents();
    EXPECT_FALSE(monitor.titleOverlay()->isVisible());
    h.store->timelineTool = TimelineTool::type;
    EXPECT_TRUE(monitor.titleOverlay()->isVisible());
    const Rect picture = monitor.pictureRect();
    // The picture rectangle can be fractional, while widget geometry is whole pixels.
    // toAlignedRect rounds outwards, so 0.5 to 9.5 becomes 0 to 10 and no edge of the picture is
    // left uncovered.
    EXPECT_EQ(monitor.titleOverlay()->geometry(), QRectF(picture.x, picture.y, picture.width, picture.height).toAlignedRect());
    StudioProject photo = *h.store->project;
    photo.workspace = Workspace::image;
    h.store->project = photo;
    EXPECT_FALSE(monitor.titleOverlay()->isVisible());
    // The type tool stayed selected through the image workspace, so changing the workspace alone
    // must bring the overlay back.
    photo.workspace = Workspace::motion;
    h.store->project = photo;
    EXPECT_TRUE(monitor.titleOverlay()->isVisible());
    h.store->timelineTool = TimelineTool::selection;
    EXPECT_FALSE(monitor.titleOverlay()->isVisible());
}

}  // namespace
}  // namespace kavri::test
