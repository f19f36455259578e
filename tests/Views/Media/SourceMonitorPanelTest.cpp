/*
 * Exercises the source monitor from its controller through the panel to the timeline, plus the
 * window's frame text and screen clamping. The panel tests open a generated movie, run the queue
 * until the controller is ready, then replace its selection; the readouts and the drag payload
 * follow that range. The drop test stands in for the timeline with callbacks in the shared drop
 * targets, which pass the payload to the store. The window test calls static functions only and
 * needs no store.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "PointerInput.hpp"
#include "Media/MediaAssetProbe.hpp"
#include "Views/Media/MediaDragSourceView.hpp"
#include "Views/Media/SourceMonitorPanel.hpp"
#include "Views/Media/SourceMonitorWindowView.hpp"
#include "MediaViewHarness.hpp"
#include "Store/SourceMonitorController.hpp"
#include "support/GeneratedMediaFiles.hpp"

namespace kavri::test {
namespace {

TEST(SourceMonitorPanel, ShowsTheSourceItsRangeAndItsDrag) {
    MediaViewHarness h;
    GeneratedMediaFiles files;
    MediaAsset movie = makeMediaAsset(files.movie("shot.mp4"));
    movie.name = "인터뷰";
    StudioProject p;
    p.workspace = Workspace::video;
    p.assets = {movie};
    h.open(p);
    // The controller is installed by hand with no source open, so the panel's empty state can be
    // checked before open() is called.
    h.store->sourceMonitor = std::make_shared<SourceMonitorController>(*h.store);
    SourceMonitorController& source = **h.store->sourceMonitor;
    SourceMonitorPanel panel(*h.store->sourceMonitor, h.store);
    panel.resize(540, 410);
    EXPECT_EQ(panel.title()->text(), QStringLiteral("소스"));
    EXPECT_FALSE(panel.transportRow()->isEnabled());
    EXPECT_FALSE(panel.dragLayer()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.slider()->isVisibleTo(&panel));

    source.open(movie);
    // The next line dereferences the selection, so the test has to stop here if the source never
    // becomes ready. settleUntil returns false once there is no more work to wait for.
    ASSERT_TRUE(h.settleUntil([&] { return source.isReady(); }));
    // Only the range is replaced; the duration found on opening is carried over. The queue is not
    // run again before the checks below, so the readouts must show the new range at once, with a
    // length of 0.3 − 0.1 = 0.2 s.
    source.selection = SourceSelection{{0.1, 0.3}, (*source.selection)->duration};
    EXPECT_EQ(panel.title()->text(), QStringLiteral("인터뷰"));
    EXPECT_TRUE(panel.transportRow()->isEnabled());
    EXPECT_TRUE(panel.slider()->isVisibleTo(&panel));
    EXPECT_EQ(panel.readout(1)->text(), QStringLiteral("In 00:00.100"));
    EXPECT_EQ(panel.readout(2)->text(), QStringLiteral("Out 00:00.300"));
    EXPECT_EQ(panel.readout(3)->text(), QStringLiteral("길이 00:00.200"));
    ASSERT_TRUE(panel.dragLayer()->isVisibleTo(&panel));
    const auto payload = panel.dragLayer()->configuration().payload;
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->sourceRange, (SourceMediaRange{0.1, 0.3}));
    EXPECT_EQ(payload->documentSessionID, h.store->session);

    // An operation ID being present is enough to show the import row; no import runs here.
    h.store->timelineImportOperationID = Uuid::random();
    EXPECT_TRUE(panel.importRow()->isVisibleTo(&panel));
    h.store->timelineImportOperationID = std::nullopt;
    EXPECT_FALSE(panel.importRow()->isVisibleTo(&panel));

    source.error = std::string("영상 프레임을 찾을 수 없습니다.");
    EXPECT_TRUE(panel.errorLabel()->isVisibleTo(&panel));
    EXPECT_EQ(panel.errorLabel()->text(), QStringLiteral("영상 프레임을 찾을 수 없습니다."));
}

TEST(SourceMonitorPanel, DraggingThePicturePlacesTheMarkedRangeWithItsSound) {
    MediaViewHarness h;
    GeneratedMediaFiles files;
    const MediaAsset movie = makeMediaAsset(files.movie("shot.mp4"));
    StudioProject p;
    p.workspace = Workspace::video;
    // At 30 fps the numbers used here fall on whole frames: in point 0.1 s is 3, length 0.3 s is 9
    // and start 2 s is 60. Frame rounding therefore cannot shift the expected values.
    p.frameRate = 30;
    p.assets = {movie};
    h.open(p);
    h.store->openSourceMonitor(movie.id);
    SourceMonitorController& source = **h.store->sourceMonitor;
    SourceMonitorPanel panel(*h.store->sourceMonitor, h.store);
    panel.resize(540, 410);
    panel.show();
    ASSERT_TRUE(h.settleUntil([&] { return source.isReady(); }));
    source.selection = SourceSelection{{0.1, 0.4}, (*source.selection)->duration};

    // The timeline lane under the pointer is picture track 3 at 2 s.
    std::vector<bool> hovers;
    // Both callbacks capture locals by reference, and the hover answer comes from the store's own
    // check rather than a fixed true.
    nativeDropTargets().updateNativeHover = [&](const MediaTimelinePayload& payload, const QPoint&) {
        hovers.push_back(h.store->canDropMediaOnTimeline(payload));
        return hovers.back();
    };
    nativeDropTargets().performNativeDrop = [&](const MediaTimelinePayload& payload, const QPoint&) {
        // Track indices count from zero, so 2 is the third picture track.
        return h.store->dropMediaOnTimeline(payload, {2.0, 2, TimelineMediaRole::video, std::nullopt});
    };
    MediaDragSourceView& picture = *panel.dragLayer();
    sendPointer(picture, QEvent::MouseButtonPress, {100, 100});
    // One long move both starts the drag and leaves the panel: y = 600 lies below its height of
    // 410.
    sendPointer(picture, QEvent::MouseMove, {400, 600});
    sendPointer(picture, QEvent::MouseButtonRelease, {400, 620});
    // The targets outlive this test, so they are reset before the locals their callbacks refer to
    // go away. No ASSERT stands between setting and resetting them, as its early return would skip
    // this line.
    nativeDropTargets() = NativeDropTargets{};

    // The single move gives one hover; the release performs the drop without asking again.
    EXPECT_EQ(hovers, std::vector<bool>{true});
    const StudioProject& now = *h.store->project;
    ASSERT_EQ(now.clips.size(), 2u);
    EXPECT_EQ(now.clips[0].mediaRole, TimelineMediaRole::video);
    EXPECT_EQ(now.clips[0].track, 2);
    EXPECT_EQ(now.clips[1].mediaRole, TimelineMediaRole::audio);
    // The picture and its sound share one link ID, which ties the two clips together.
    EXPECT_EQ(now.clips[0].linkID, now.clips[1].linkID);
    for (const TimelineClip& clip : now.clips) {
        EXPECT_NEAR(clip.start, 2.0, 1e-9);
        EXPECT_NEAR(clip.sourceIn, 0.1, 1e-9);
        EXPECT_NEAR(clip.duration, 0.3, 1e-9);
    }
    // The status counts the one source dropped, not the two clips it became.
    EXPECT_EQ(*h.store->status, "1개 미디어 · 2.00초에 배치");
}

TEST(SourceMonitorWindowView, ReadsItsStoredFrameAndKeepsItOnTheScreens) {
    struct Parse {
        const char* text;
        std::optional<QRect> frame;
    };
    // The text nests origin and size in their own braces, so four numbers in one pair are
    // rejected. Fractions are rounded, not cut off: −40.5 becomes −41.
    for (const Parse& c : {Parse{"{{312, 220}, {540, 410}}", QRect(312, 220, 540, 410)},
                           Parse{"{{-40.5, 10}, {600, 400}}", QRect(-41, 10, 600, 400)},
                           Parse{"{312, 220, 540, 410}", std::nullopt}, Parse{"", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SourceMonitorWindowView::parseFrameText(QString::fromUtf8(c.text)), c.frame);
    }
    EXPECT_EQ(SourceMonitorWindowView::frameText(QRect(1, 2, 540, 410)), QStringLiteral("{{1, 2}, {540, 410}}"));
    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Clamp {
        const char* why;
        QRect frame;
        QRect kept;
    };
    // A frame off every screen moves to the nearest fitting corner of the first one: 1920 − 540 =
    // 1380 and 1080 − 410 = 670. A frame that is too small grows to 320 × 300 and keeps its
    // origin.
    for (const Clamp& c : {Clamp{"inside stays", QRect(100, 100, 540, 410), QRect(100, 100, 540, 410)},
                           Clamp{"on the second screen", QRect(2000, 50, 540, 410), QRect(2000, 50, 540, 410)},
                           Clamp{"off every screen goes to the first", QRect(5000, 5000, 540, 410),
                                 QRect(1380, 670, 540, 410)},
                           Clamp{"too small grows to the minimum", QRect(10, 10, 200, 100), QRect(10, 10, 320, 300)}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SourceMonitorWindowView::clampFrameToVisibleScreens(screens, c.frame), c.kept);
    }
    // With no screens the frame comes back untouched, and even the minimum size is not applied.
    EXPECT_EQ(SourceMonitorWindowView::clampFrameToVisibleScreens({}, QRect(5, 5, 10, 10)), QRect(5, 5, 10, 10));
}

}  // namespace
}  // namespace kavri::test
