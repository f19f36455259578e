/*
 * Checks when a still frame is laid over the program monitor's player and what that cover holds
 * while it shows. One test runs the whole monitor on a store with a real scheduler and player,
 * then writes paused frames, playhead times and shuttle rates into the store and scheduler and
 * reads the cover straight after. The other drives a cover alone through showing, hiding and
 * removing. Both tell frames apart by solid colours and by the address of the pixels.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "App/VideoPreviewCoverView.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "Platform/Interface/NativePlayerView.hpp"
#include "Store/AVTransportPlayer.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "WidgetHarness.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::test {
namespace {

// A store whose window preview has shown a generated one-second movie on a real player; the
// paused frames are then set by the test.
struct CoverHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    testing::TempFolder folder;
    std::shared_ptr<av::Player> player = std::make_shared<av::Player>();
    std::shared_ptr<TimelinePreviewScheduler> preview = std::make_shared<TimelinePreviewScheduler>(player, nullptr);
    // Declared last, so destroyed first: the store was given the plain address of defaults, which
    // must still be alive while the store is torn down.
    std::shared_ptr<StudioStore> store;

    CoverHarness() {
        StudioStore::Options options;
        options.services.videoPreviewScheduler = preview;
        options.services.transportPlayer = std::make_shared<AVTransportPlayer>(player);
        options.defaults = &defaults;
        options.recoveryDirectory = app.folders().applicationSupport;
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject p;
        p.workspace = Workspace::video;
        p.canvasWidth = 64;
        p.canvasHeight = 32;
        p.frameRate = 30;
        const MediaAsset movie = testing::writeMovieAsset(folder, "m.mp4", 64, 32, 30, /*withSound=*/false);
        p.assets = {movie};
        // On track 0 from 0 s, 1 s long: the 30 frames of the movie at 30 fps.
        p.clips = {testing::timelineClip(movie.id, 0, 0, 1)};
        store->project = p;
        store->showingHome = false;
        store->refreshPreview();
        // Prepared, shown and sought to the playhead: the preview's own paused frame is published.
        queue->advance(1);
        // A false waitForWork ends the loop, so a preview that publishes no frame leaves the
        // matter to the tests' checks instead of spinning here.
        while (!preview->pausedPreviewFrame->has_value()) {
            if (!queue->waitForWork()) break;
            queue->runUntilIdle();
        }
        // Ten seconds is far past the one-second clip, so the frame just published at 0 s cannot
        // count as near the playhead.
        store->playheadTime = 10.0;
    }
};

// The arguments come in memory order, blue first: filled(0, 0, 255) is red and filled(255, 0, 0)
// is blue. Alpha is 255, so a grab shows the colour unmixed.
av::PixelBuffer filled(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    av::PixelBuffer buffer(64, 32, av::PixelFormat::bgra8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Each line starts from its own row address, so padding between lines does not matter;
            // pixel x begins 4 * x bytes in.
            std::uint8_t* p = buffer.row(0, y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return buffer;
}

TEST(VideoPreviewCover, TheMonitorLaysThePausedFrameOverItsItemOnlyNearTheStoppedPlayhead) {
    CoverHarness h;
    VideoProgramMonitorView monitor(h.store);
    monitor.resize(400, 300);
    monitor.show();
    VideoPreviewCoverView* cover = monitor.coverView();
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isVisible()) << "the preview's own paused frame lies at 0 s, away from the playhead";

    ASSERT_TRUE(h.preview->shownItemID());
    const Uuid item = *h.preview->shownItemID();
    const av::PixelBuffer red = filled(0, 0, 255);
    // A frame of the shown item at exactly the playhead time. Assigning it must bring the cover up
    // at once, since no queue work is run before the check.
    h.preview->pausedPreviewFrame = videoengine::PausedVideoFrame{10.0, item, false, red, VideoColorMode::rec709};
    ASSERT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), monitor.playerView()->geometry()) << "exactly over the player's picture";
    ASSERT_TRUE(cover->shownBuffer());
    // Equal addresses mean that the cover shares the pixels and has not copied them.
    EXPECT_EQ(cover->shownBuffer()->data(0), red.data(0));
    const QImage drawn = cover->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(255, 0, 0));

    struct Case {
        const char* why;
        std::function<void()> change;
        bool shown;
    };
    // The cases run in order on one store, each starting from what the last one left: "stopped
    // again" shows the cover only because the playhead went back to 10.0 two cases earlier. Half a
    // frame at 30 fps is 1 / 60 = 0.01667 s, so 10.016 lies inside and 10.017 just outside.
    const Case cases[] = {
        {"within half a frame (10.016 s at 30 fps)", [&] { h.store->playheadTime = 10.016; }, true},
        {"beyond half a frame (10.017 s)", [&] { h.store->playheadTime = 10.017; }, false},
        {"back under the playhead", [&] { h.store->playheadTime = 10.0; }, true},
        {"playing", [&] { h.store->shuttleRate = 1.0; }, false},
        {"stopped again", [&] { h.store->shuttleRate = 0.0; }, true},
        {"a frame of another item", [&] {
             h.preview->pausedPreviewFrame = videoengine::PausedVideoFrame{10.0, Uuid::random(), false, red, VideoColorMode::rec709};
         }, false},
        {"a transition frame of the shown item, anywhere", [&] {
             // 3.0 s is seven seconds from the playhead, yet the cover shows: the true flag marks
             // a transition frame, which needs only the right item.
             h.preview->pausedPreviewFrame = videoengine::PausedVideoFrame{3.0, item, true, red, VideoColorMode::rec709};
         }, true},
        {"no paused frame", [&] { h.preview->pausedPreviewFrame = std::nullopt; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.change();
        EXPECT_EQ(cover->isVisible(), c.shown);
        EXPECT_EQ(cover->shownBuffer().has_value(), c.shown);
    }
}

TEST(VideoPreviewCover, TakesEachFrameOnceAndShowsTheSameFrameAfterBeingHidden) {
    ScopedMainQueue queue;
    VideoPreviewCoverView cover;
    cover.resize(64, 32);
    cover.show();
    const av::PixelBuffer green = filled(0, 255, 0);
    const videoengine::PausedVideoFrame frame{1.0, Uuid::random(), false, green, VideoColorMode::rec709};
    cover.showFrame(frame);
    cover.showFrame(frame);
    EXPECT_EQ(cover.sequence(), 1) << "the same pixels are taken once";
    ASSERT_TRUE(cover.shownBuffer());
    EXPECT_TRUE(cover.shownBuffer()->colorTags.primaries != av::ColorPrimaries::unspecified) << "tagged for its mode";

    cover.hide();
    EXPECT_FALSE(cover.shownBuffer()) << "a hidden cover lets go of its picture";
    cover.show();
    ASSERT_TRUE(cover.shownBuffer());
    EXPECT_EQ(cover.shownBuffer()->data(0), green.data(0));

    // Time and item repeat those of the green frame and only the pixels differ, which is enough to
    // count as new. Hiding and showing took the green frame a second time, so this is the third.
    cover.showFrame(videoengine::PausedVideoFrame{1.0, frame.itemID, false, filled(255, 0, 0), VideoColorMode::rec709});
    EXPECT_EQ(cover.sequence(), 3);
    const QImage drawn = cover.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(32, 16), QColor(0, 0, 255));

    cover.removeFrame();
    EXPECT_FALSE(cover.shownBuffer());
}

}  // namespace
}  // namespace kavri::test
