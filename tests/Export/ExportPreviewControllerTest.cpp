#include <gtest/gtest.h>

#include <cmath>

#include "Export/ExportPreviewController.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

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
    EXPECT_TRUE(*p.controller.loading);
    EXPECT_EQ(*p.controller.duration, 1.0);
    p.settle();
    EXPECT_TRUE(*p.controller.ready);
    EXPECT_FALSE(p.controller.error->has_value());
    EXPECT_EQ(p.preparations, 1);

    settings.bitRateMbps = 5;  // not part of the picture: nothing restarts
    settings.includeAudio = false;
    p.controller.update(p.project, settings);
    EXPECT_TRUE(*p.controller.ready);
    EXPECT_EQ(p.preparations, 1);

    struct Case {
        double asked, shown;
    };
    for (const Case& c : {Case{0.5, 0.5}, Case{0.51, 0.5}, Case{5, 29.0 / 30}, Case{-1, 0}}) {
        SCOPED_TRACE(c.asked);
        p.controller.seek(c.asked);
        EXPECT_NEAR(*p.controller.position, c.shown, 1e-9);
    }

    settings.frameRate = 25;
    p.controller.update(p.project, settings);
    p.settle();
    EXPECT_EQ(p.preparations, 2);
    p.controller.seek(0.5);
    EXPECT_NEAR(*p.controller.position, 0.48, 1e-9);

    settings.codec = VideoExportCodec::aac;
    p.controller.update(p.project, settings);
    EXPECT_FALSE(*p.controller.ready);
    EXPECT_FALSE(*p.controller.loading);
}

TEST(ExportPreviewController, ReportsPlansAndBudgetsItCannotShow) {
    Preview p;
    StudioProject sound = p.project;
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
}

}  // namespace
}  // namespace kavri
