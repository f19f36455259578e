/*
 * Drives ExportPreviewController against small generated movies and checks the state it publishes,
 * such as loading, ready, position and error. Results arrive through the main queue, so a test
 * calls update, pumps that queue until loading ends, and then reads them. The preparation function
 * given to the constructor lets the tests count rebuilds or swap in a compositor that breaks
 * partway. The memory and size checks are static and need no update call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Export/ExportPreviewController.hpp"
#include "Platform/AV/VideoCompositor.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

// Member order matters: the controller is declared last, so it is destroyed before the queue and
// folder it works with. Its lambda captures this, so a Preview has to stay where it was built.
struct Preview {
    test::ScopedMainQueue queue;
    testing::TempFolder folder;
    StudioProject project;
    int preparations = 0;
    ExportPreviewController controller{[this](const StudioProject& p, const dispatch::CancellationToken& token) {
                                           ++preparations;
                                           return videoengine::prepare(p, token);
                                       },
                                       [](double, double) {}};
    Preview() {
        const MediaAsset movie = testing::writeMovieAsset(folder, "clip.mp4", 64, 32, 30, false);
        project.workspace = Workspace::video;
        project.canvasWidth = 64;
        project.canvasHeight = 32;
        project.assets = {movie};
        TimelineClip c;
        c.assetID = movie.id;
        c.duration = 1;
        project.clips = {c};
    }
    // Pumps until loading clears, then drains once more for work queued by the last step. The
    // result of the wait is ignored, so a load that never ends would keep this loop going.
    void settle() {
        while (*controller.loading) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
        queue->runUntilIdle();
    }
};

TEST(ExportPreviewController, PreparesTheNewestPlanOnceAndSeeksToWholeFrames) {
    Preview p;
    VideoExportSettings settings;
    p.controller.update(p.project, settings);
    // Nothing has pumped the queue yet, so loading and the duration must already be set by update
    // itself.
    EXPECT_TRUE(*p.controller.loading);
    EXPECT_EQ(*p.controller.duration, 1.0);
    p.settle();
    EXPECT_TRUE(*p.controller.ready);
    EXPECT_FALSE(p.controller.error->has_value());
    EXPECT_EQ(p.preparations, 1);

    EXPECT_FALSE(p.controller.player().isMuted());

    settings.bitRateMbps = 5;  // not part of the picture: nothing restarts
    settings.includeAudio = false;
    p.controller.update(p.project, settings);
    EXPECT_TRUE(*p.controller.ready);
    EXPECT_EQ(p.preparations, 1);
    EXPECT_TRUE(p.controller.player().isMuted()) << "without sound in the export the preview is muted";
    settings.includeAudio = true;
    p.controller.update(p.project, settings);
    EXPECT_FALSE(p.controller.player().isMuted());
    EXPECT_EQ(p.preparations, 1);
    // Set here but not handed over until the update with the new frame rate, which then has to
    // rebuild and stay muted at once.
    settings.includeAudio = false;

    struct Case {
        double asked, shown;
    };
    // Seeking rounds down to a frame start and clamps to the timeline. At 30 fps, 0.51 s is frame
    // 15.3, shown as 15/30 = 0.5; 5 s is past the one-second end, so the last frame, 29/30, is
    // shown.
    for (const Case& c : {Case{0.5, 0.5}, Case{0.51, 0.5}, Case{5, 29.0 / 30}, Case{-1, 0}}) {
        SCOPED_TRACE(c.asked);
        p.controller.seek(c.asked);
        EXPECT_NEAR(*p.controller.position, c.shown, 1e-9);
    }

    // The frame rate does affect the picture, so the plan is prepared a second time.
    settings.frameRate = 25;
    p.controller.update(p.project, settings);
    p.settle();
    EXPECT_EQ(p.preparations, 2);
    EXPECT_TRUE(p.controller.player().isMuted()) << "a rebuilt preview keeps the sound choice";
    p.controller.seek(0.5);
    // At 25 fps, 0.5 s falls at frame 12.5; rounding down gives 12/25 = 0.48.
    EXPECT_NEAR(*p.controller.position, 0.48, 1e-9);

    settings.codec = VideoExportCodec::aac;
    p.controller.update(p.project, settings);
    // Sound-only output has no picture: ready drops within update, with no pumping and no new
    // load.
    EXPECT_FALSE(*p.controller.ready);
    EXPECT_FALSE(*p.controller.loading);
}

// The sheet's own preparation plays a timeline with a missing file around it and names the file
// (the export itself refuses it).
TEST(ExportPreviewController, ShowsTheOnlineClipsBesideAnOfflineFileAndNamesIt) {
    testing::ScopedAppFolders app;
    test::ScopedMainQueue queue;
    testing::TempFolder folder;
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 64;
    project.canvasHeight = 32;
    const MediaAsset online = testing::writeMovieAsset(folder, "keep.mp4", 64, 32, 30, false);
    const MediaAsset offline = testing::writeMovieAsset(folder, "tomove.mp4", 64, 32, 30, false);
    // Deleted after the asset was described, so the project still refers to a path that no longer
    // exists.
    std::filesystem::remove(offline.path);
    project.assets = {online, offline};
    project.clips = {testing::timelineClip(online.id, 0, 0, 1), testing::timelineClip(offline.id, 1, 0, 1)};
    ExportPreviewController controller{{}, [](double, double) {}};
    controller.update(project, VideoExportSettings{});
    while (*controller.loading) {
        // Leaving when the wait reports no work lets the expectations below fail instead of
        // looping forever.
        if (!queue->waitForWork()) break;
        queue->runUntilIdle();
    }
    queue->runUntilIdle();
    // A missing file is a notice beside a playable preview, not an error.
    EXPECT_FALSE(controller.error->has_value()) << controller.error->value_or("");
    EXPECT_TRUE(*controller.ready) << "the online clip plays";
    EXPECT_EQ(*controller.offlineNotice, std::optional<std::string>("원본 파일이 이동되었거나 없습니다: tomove.mp4"));
}

TEST(ExportPreviewController, ReportsPlansAndBudgetsItCannotShow) {
    Preview p;
    StudioProject sound = p.project;
    // With its one clip turned into sound there is nothing to show, so the preparation function
    // must not be called.
    sound.clips.mutableAt(0).mediaRole = TimelineMediaRole::audio;
    p.controller.update(sound, {});
    EXPECT_FALSE(*p.controller.loading);
    EXPECT_EQ(p.preparations, 0);

    struct Case {
        std::uint64_t available;
        double w, h;
        std::string message;
    };
    const std::uint64_t gib = 1ull << 30;
    // The first pair brackets the memory need of 1920 × 1080 between 1 and 2 GiB. The others have
    // memory to spare, so size alone decides: 8192 × 4096 is accepted, two more rows are not, and
    // zero or NaN is refused as a size.
    for (const Case& c : {Case{2 * gib, 1920, 1080, ""}, Case{gib, 1920, 1080, kPreviewMemoryMessage},
                          Case{64 * gib, 8192, 4096, ""}, Case{64 * gib, 8192, 4098, kPreviewSizeMessage},
                          Case{64 * gib, 0, 1080, kPreviewSizeMessage}, Case{64 * gib, std::nan(""), 1080, kPreviewSizeMessage}}) {
        SCOPED_TRACE(c.w);
        std::string message;
        try {
            ExportPreviewController::checkPreviewBudget(c.available, c.w, c.h);
        } catch (const StudioError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
    EXPECT_GT(ExportPreviewController::availableMemoryBytes(), 0u);
    // There is no MemAvailable line here, and MemFree must not be taken in its place. The
    // temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(p.folder.file("meminfo")) << "MemTotal:       16000000 kB\nMemFree:         8000000 kB\n";
    std::string unknown;
    try {
        ExportPreviewController::availableMemoryBytes(p.folder.file("meminfo"));
    } catch (const StudioError& e) {
        unknown = e.what();
    }
    EXPECT_EQ(unknown, kPreviewMemoryUnknownMessage);
}

// Fails every frame after the first few, as a damaged source would in the middle of a clip.
class FailingLaterCompositor final : public av::SerialVideoCompositor {
public:
    // Cancelling here, while this class's compose and counter still exist, matters because a
    // request running during the base destructor could no longer reach them.
    ~FailingLaterCompositor() override { cancelAllPendingVideoCompositionRequests(); }

protected:
    av::PixelBuffer compose(const av::VideoCompositionRequest&, const dispatch::CancellationToken&) override {
        // Frames one and two succeed; the third and later ones throw.
        if (++composed_ > 2) throw StudioError("필요한 영상 프레임을 디코딩할 수 없습니다: clip.mp4");
        return av::PixelBuffer(64, 32, av::PixelFormat::bgra8, av::ColorTags::rec709());
    }

private:
    int composed_ = 0;
};

TEST(ExportPreviewController, APlaybackFailureStopsThePreviewAndSaysWhy) {
    Preview fixture;
    auto& queue = fixture.queue;
    ExportPreviewController controller(
        [](const StudioProject& p, const dispatch::CancellationToken& token) {
            videoengine::PreparedTimeline prepared = videoengine::prepare(p, token);
            // The timeline is prepared as usual and just its compositor is replaced, so the
            // failure comes from rendering, not from preparation.
            prepared.videoComposition->customVideoCompositorClass =
                av::VideoCompositorClass{"failing later", [] { return std::make_shared<FailingLaterCompositor>(); }};
            return prepared;
        },
        [](double, double) {});
    controller.update(fixture.project, {});
    // Frames drawn while getting ready also use up the two good ones, so the error may come before
    // ready. Both outcomes end this loop, and playback is started only in the ready case.
    while (!*controller.ready && !controller.error->has_value()) {
        queue->waitForWork();
        queue->runUntilIdle();
    }
    if (*controller.ready) controller.togglePlayback();
    while (!controller.error->has_value()) {
        queue->waitForWork();
        queue->runUntilIdle();
    }
    // The text is the general playback message, a colon, and the compositor's own reason.
    EXPECT_EQ(**controller.error, std::string(kPreviewPlaybackFailedMessage) + ": 필요한 영상 프레임을 디코딩할 수 없습니다: clip.mp4");
    EXPECT_FALSE(*controller.playing);
    EXPECT_FALSE(*controller.ready);
    EXPECT_FALSE(*controller.loading);
}

}  // namespace
}  // namespace kavri
