#include <gtest/gtest.h>

#include "Export/TimelineFrameSource.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/MediaRemux.hpp"
#include "support/DamagedMovieProject.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri {
namespace {

// Clips cut from one index movie one after another, some later in the source: every composed
// frame must show the source frame its clip places there, also for clips whose decoding starts
// only as the output reaches them.
TEST(TimelineFrameSource, ShowsEachClipsSourceFrameInOrderAcrossManyClips) {
    testing::TempFolder folder;
    const MediaAsset movie = testing::writeMovieAsset(folder, "index.mp4", 128, 64, 60, false);
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 128;
    project.canvasHeight = 64;
    project.assets = {movie};
    struct Cut {
        double start, inPoint, duration;
    };
    const std::vector<Cut> cuts = {{0, 0, 0.3}, {0.3, 1.0, 0.2}, {0.5, 0.5, 0.3}, {0.8, 1.5, 0.2}};
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        TimelineClip c = testing::timelineClip(movie.id, static_cast<std::int64_t>(i % 2), cuts[i].start, cuts[i].duration);
        c.sourceIn = cuts[i].inPoint;
        project.clips.push_back(c);
    }
    const videoengine::PreparedTimeline prepared = videoengine::prepare(project);
    ASSERT_TRUE(prepared.videoComposition);
    TimelineFrameSource frames(prepared.composition, *prepared.videoComposition, 128, 64, 30);
    std::vector<std::int64_t> shown, expected;
    while (std::optional<av::PixelBuffer> frame = frames.next()) shown.push_back(testing::readIndex(*frame));
    for (int i = 0; i < 30; ++i) {
        const double t = i / 30.0;
        for (const Cut& c : cuts)
            if (t + 1e-9 >= c.start && t < c.start + c.duration - 1e-9) expected.push_back(std::llround((t - c.start + c.inPoint) * 30));
    }
    EXPECT_EQ(shown, expected);
}

// The last packet of the movie is damaged, so its frame is lost: the export stops there with the
// name of the clip instead of writing the frame without its picture.
TEST(TimelineFrameSource, FailsAtAFrameItsClipCannotDecodeWithTheClipsName) {
    testing::TempFolder folder;
    const StudioProject project = testing::projectWithADamagedLastFrame(folder);
    const videoengine::PreparedTimeline prepared = videoengine::prepare(project);
    ASSERT_TRUE(prepared.videoComposition);
    TimelineFrameSource frames(prepared.composition, *prepared.videoComposition, 64, 32, 15);
    int shown = 0;
    try {
        while (frames.next()) ++shown;
        ADD_FAILURE() << "exported every frame";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), "필요한 영상 프레임을 디코딩할 수 없습니다: 인터뷰");
    }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 15);
}

}  // namespace
}  // namespace kavri
