#include <gtest/gtest.h>

#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/SyntheticTrackingScene.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {
namespace {

// A 1 s clip of the moving-patch movie with a rectangle mask drawn round the patch at frame 0.
struct MaskTrackingHarness {
    kavri::testing::TempFolder media;
    kavri::testing::TrackingScene scene = kavri::testing::movingPatchScene(320, 180, 48, 30);
    StoreHarness h;
    Uuid clipID, maskID, componentID;
    bool finished = false;

    MaskTrackingHarness() {
        MediaAsset movie;
        movie.name = "patch.mp4";
        movie.path = media.file("patch.mp4");
        movie.kind = MediaKind::video;
        movie.width = 320;
        movie.height = 180;
        movie.duration = 1;
        scene.write(movie.path, 30);
        StudioProject p;
        p.workspace = Workspace::video;
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        p.assets = {movie};
        TimelineClip clip = kavri::testing::timelineClip(movie.id, 0, 0, 1);
        const auto c = scene.cornersAt(0);
        MaskComponent shape = MaskComponent::defaultVideoShape(MaskTool::rectangle);
        // Centre and a corner, y counted upwards.
        shape.points = {{(c[0].x + c[1].x) / 2 / 320, 1 - (c[0].y + c[2].y) / 2 / 180}, {c[1].x / 320, 1 - c[0].y / 180}};
        LayerMask mask;
        mask.components = {shape};
        clip.masks = CowList<LayerMask>{mask};
        clipID = clip.id;
        maskID = mask.id;
        componentID = shape.id;
        p.clips = {clip};
        h.open(p);
        h.store->selectedClip = clipID;
        h.store->selectedMask = maskID;
        h.store->selectedMaskComponent = componentID;
    }
    void waitUntilFinished() { runMainQueueUntil([this] { return finished; }); }
    const MaskComponent& component() const { return (*h.store->project->clips[0].masks)[0].components[0]; }
};

TEST(StudioStoreVideoMaskTracking, StoresTheTrackedPathInTheShapeAsOneUndoStep) {
    MaskTrackingHarness t;
    const std::size_t steps = t.h.undoCount(Workspace::video);
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
    ASSERT_FALSE(run.isEmpty());
    t.waitUntilFinished();
    ASSERT_TRUE(t.finished);
    EXPECT_EQ(*t.h.store->status, "위치·크기 30프레임 추적 저장됨");
    ASSERT_TRUE(t.component().animation);
    const MaskAnimation& a = *t.component().animation;
    ASSERT_EQ(a.tracking.size(), 30u);
    EXPECT_EQ(a.tracking[0].center, *a.trackingOrigin);
    const auto q = t.scene.cornersAt(29);
    EXPECT_NEAR(a.tracking[29].center.x * 320, (q[0].x + q[1].x) / 2, 1.5);
    EXPECT_EQ(t.h.undoCount(Workspace::video), steps + 1);
}

TEST(StudioStoreVideoMaskTracking, ReportsACancelledRunAndRefusesTheLastFrame) {
    MaskTrackingHarness t;
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
    run.cancel();
    t.waitUntilFinished();
    EXPECT_EQ(*t.h.store->status, "마스크 추적 취소됨");
    EXPECT_FALSE(t.component().animation);

    t.h.store->playheadTime = 1.0;
    EXPECT_TRUE(t.h.store->trackVideoMask(true).isEmpty());
    EXPECT_EQ(*t.h.store->status, "클립 마지막 프레임에서는 뒤로 추적하세요.");
}

}  // namespace
}  // namespace kavri::test
