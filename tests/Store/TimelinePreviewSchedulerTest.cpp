#include <gtest/gtest.h>

#include <functional>

#include "Platform/AV/PlayerItem.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

// One generated 1 s movie clip on a 32 × 16 canvas.
struct MovieProject {
    testing::TempFolder folder;
    StudioProject project;
    MovieProject() {
        project.workspace = Workspace::video;
        project.canvasWidth = 32;
        project.canvasHeight = 16;
        const MediaAsset movie = testing::writeMovieAsset(folder, "m.mp4", 32, 16, 30, /*withSound=*/false);
        project.assets = {movie};
        TimelineClip clip;
        clip.name = "m";
        clip.assetID = movie.id;
        clip.duration = 1;
        project.clips = {clip};
    }
};

// Runs the main queue until `done` holds; the preparation finishes on a worker thread meanwhile.
void settle(dispatch::ManualMainQueue& queue, const std::function<bool()>& done) {
    queue.advance(1);
    while (!done()) {
        ASSERT_TRUE(queue.waitForWork());
        queue.runUntilIdle();
    }
}

double firstLayerOpacity(const av::PlayerItem& item) {
    const auto& instruction = dynamic_cast<const videoengine::VideoRenderInstruction&>(*item.videoComposition()->instructions.at(0));
    return instruction.layers().at(0).clip.opacity;
}

TEST(TimelinePreviewScheduler, MakesANewPlayerItemOnlyWhenTheLayoutChanges) {
    test::ScopedMainQueue queue;
    MovieProject movie;
    auto player = std::make_shared<av::Player>();
    std::vector<std::string> failures;
    TimelinePreviewScheduler scheduler(player, [&](std::exception_ptr e) { failures.push_back(userFacingMessage(e, "test")); });

    EXPECT_TRUE(scheduler.needsNewLayout(movie.project));
    scheduler.submit(VideoPreviewRequest{movie.project, {}, 1});
    settle(*queue, [&] { return player->currentItem() != nullptr; });
    const auto first = player->currentItem();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->videoComposition());
    EXPECT_FALSE(scheduler.needsNewLayout(movie.project));

    StudioProject faded = movie.project;  // same layout: swapped into the shown item
    faded.clips.mutableAt(0).opacity = 0.5;
    EXPECT_FALSE(scheduler.needsNewLayout(faded));
    scheduler.submit(VideoPreviewRequest{faded, {}, 2});
    settle(*queue, [&] { return firstLayerOpacity(*first) == 0.5; });
    EXPECT_EQ(player->currentItem(), first);

    StudioProject moved = movie.project;  // new layout: a new item
    moved.clips.mutableAt(0).start = 0.5;
    EXPECT_TRUE(scheduler.needsNewLayout(moved));
    scheduler.submit(VideoPreviewRequest{moved, {}, 3});
    settle(*queue, [&] { return player->currentItem() != first; });
    EXPECT_NE(player->currentItem(), first);
    EXPECT_TRUE(failures.empty());

    scheduler.clearPlayer();
    EXPECT_EQ(player->currentItem(), nullptr);
    EXPECT_TRUE(scheduler.needsNewLayout(moved));
}

TEST(TimelinePreviewScheduler, ShowsAFailedPreparationInKorean) {
    test::ScopedMainQueue queue;
    MovieProject movie;
    auto player = std::make_shared<av::Player>();
    std::vector<std::string> failures;
    TimelinePreviewScheduler scheduler(player, [&](std::exception_ptr e) { failures.push_back(userFacingMessage(e, "test")); });
    StudioProject empty = movie.project;
    empty.clips.clear();
    scheduler.submit(VideoPreviewRequest{empty, {}, 1});
    settle(*queue, [&] { return !failures.empty(); });
    EXPECT_EQ(failures, std::vector<std::string>{"타임라인에 클립을 추가해 주세요."});
    EXPECT_EQ(player->currentItem(), nullptr);
}

}  // namespace
}  // namespace kavri
