#include <gtest/gtest.h>

#include "Export/TimelineFrameSource.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/MediaRemux.hpp"
#include "support/DamagedMovieProject.hpp"
#include "support/HLGRampMovie.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/RedIsAPersonModels.hpp"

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

// The people matte of an HLG clip, exported as the project's colour is switched from Rec. 709 to
// HLG and PQ and back: a Rec. 709 project sees the footage tone-mapped and an HDR one as it is, so
// each pipeline's mattes are made from its own picture and never taken over from the other.
TEST(TimelineFrameSource, MakesAnHDRClipsPeopleMatteAfreshWhenTheProjectsColourChanges) {
    const testing::RedIsAPersonModels models;
    testing::TempFolder folder;
    const MediaAsset ramp = testing::writeHLGRampMovie(folder, "ramp.mkv", 64, 32, 0.1);
    ASSERT_FALSE(ramp.path.empty()) << "ffmpeg wrote the ramp";
    StudioProject project = testing::hlgRampProject(ramp);
    project.clips.mutableAt(0).masks = std::vector<LayerMask>{testing::peopleVisibilityMask()};

    struct Pass {
        VideoColorMode mode;
        const char* ending;
    };
    const Pass passes[] = {{VideoColorMode::rec709, "|HDR:false"},
                           {VideoColorMode::hlg, "|HDR:true"},
                           {VideoColorMode::pq, "|HDR:true"},
                           {VideoColorMode::rec709, "|HDR:false"}};
    std::vector<std::string> ids;
    std::vector<double> averages;
    for (const Pass& pass : passes) {
        SCOPED_TRACE(toString(pass.mode));
        project.colorSettings = ProjectColorSettings{pass.mode, ImagePreviewProfile::displayP3};
        const videoengine::PreparedTimeline prepared = videoengine::prepare(project);
        ASSERT_TRUE(prepared.videoComposition);
        ASSERT_EQ(prepared.layers.size(), 1u);
        ASSERT_TRUE(prepared.layers.front().automaticSourceID);
        const std::string id = prepared.layers.front().automaticSourceID->str();
        EXPECT_TRUE(id.ends_with(pass.ending)) << id;
        TimelineFrameSource frames(prepared.composition, *prepared.videoComposition, 64, 32, 3, {},
                                   /*deep=*/pass.mode != VideoColorMode::rec709);
        int shown = 0;
        while (frames.next()) ++shown;
        EXPECT_EQ(shown, 3);
        const auto matte = VideoAutomaticMaskEngine::FrameCache::shared().matte(
            VideoAutomaticMaskEngine::frameKey(id, 0, 64, 32, VideoAutomaticMaskSelection::people, 1));
        ASSERT_TRUE(matte) << "the first frame's matte is kept under the layer's identity";
        ids.push_back(id);
        averages.push_back(matte->average());
    }
    EXPECT_NE(ids[1], ids[0]) << "HLG is another picture than its tone-mapped Rec. 709 one";
    EXPECT_NE(ids[2], ids[0]);
    EXPECT_EQ(ids[3], ids[0]) << "back in Rec. 709 the first mattes serve again";
    EXPECT_NE(averages[1], averages[0]) << "the HLG matte is made from the HLG picture";
    EXPECT_EQ(averages[3], averages[0]);
}

}  // namespace
}  // namespace kavri
