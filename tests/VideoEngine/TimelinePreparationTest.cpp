#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "support/MediaRemux.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::videoengine {
namespace {

// A 2 s movie with sound, a photo over its second half and an adjustment layer in its middle.
struct GeneratedTimeline {
    testing::TempFolder folder;
    StudioProject project;
    GeneratedTimeline() {
        const MediaAsset movie = testing::writeMovieAsset(folder, "clip.mp4", 64, 32, 60, /*withSound=*/true);
        std::ofstream(folder.file("still.png")) << "picture";

        project.workspace = Workspace::video;
        project.canvasWidth = 64;
        project.canvasHeight = 32;
        MediaAsset photo;
        photo.name = "still.png";
        photo.path = folder.file("still.png");
        photo.kind = MediaKind::image;
        project.assets = {movie, photo};
        project.clips = {clip("movie", movie.id, 0, 0, 2), clip("photo", photo.id, 1, 1, 1), adjustment()};
        project.clips.mutableAt(0).fadeIn = 1;
    }
    static TimelineClip clip(const char* name, Uuid asset, int track, double start, double duration) {
        TimelineClip c;
        c.name = name;
        c.assetID = asset;
        c.track = track;
        c.start = start;
        c.duration = duration;
        return c;
    }
    static TimelineClip adjustment() {
        TimelineClip c = clip("adjust", Uuid::random(), 2, 0.5, 1);
        c.isAdjustmentLayer = true;
        c.mediaRole = TimelineMediaRole::video;
        return c;
    }
};

TEST(TimelinePreparation, MakesPictureSoundAndInstructionsFromGeneratedMedia) {
    GeneratedTimeline timeline;
    const PreparedTimeline prepared = prepare(timeline.project);
    ASSERT_TRUE(prepared.videoComposition);
    const av::VideoComposition& video = *prepared.videoComposition;
    EXPECT_EQ(video.customVideoCompositorClass.name, TimelineVideoCompositor::compositorClass().name);
    EXPECT_EQ(video.renderWidth, 64);
    EXPECT_EQ(video.frameDuration, av::MediaTime(1, 30));
    EXPECT_EQ(video.colorProperties, av::ColorTags::rec709());
    EXPECT_EQ(prepared.composition->duration(), av::MediaTime::fromSeconds(2));
    EXPECT_EQ(prepared.composition->sourcePaths(), std::vector<std::string>{timeline.folder.file("clip.mp4")});

    ASSERT_EQ(prepared.layers.size(), 3u);
    const av::TrackID movie = prepared.layers[0].trackID, adjust = prepared.layers[1].trackID,
                      photo = prepared.layers[2].trackID;
    EXPECT_TRUE(prepared.layers[2].stillAsset);
    struct Case {
        double time;
        std::vector<av::TrackID> tracks;
    };
    ASSERT_EQ(video.instructions.size(), 4u);
    for (const Case& c : {Case{0.25, {movie}}, Case{0.75, {movie, adjust}}, Case{1.25, {movie, photo, adjust}},
                          Case{1.75, {movie, photo}}}) {
        SCOPED_TRACE(c.time);
        auto instruction = video.instructionAt(av::MediaTime::fromSeconds(c.time));
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(instruction->requiredSourceTrackIDs(), c.tracks);
    }

    ASSERT_EQ(prepared.audioMix.inputParameters.size(), 1u);
    EXPECT_NEAR(prepared.audioMix.inputParameters[0].volumeAt(0.5), 0.5, 1e-6);  // halfway through the fade-in
    EXPECT_NEAR(prepared.audioMix.inputParameters[0].volumeAt(1.5), 1.0, 1e-6);
}

TEST(TimelinePreparation, ReadsAssetTimesFromTheFilesOwnStart) {
    // The same movie as a broadcast TS ten hours in: the clip from its start shows its first frames.
    GeneratedTimeline timeline;
    const std::string late = timeline.folder.file("late.ts");
    testing::remuxMovie(timeline.folder.file("clip.mp4"), late, testing::RemuxOptions::into("mpegts").shiftedBy(av::MediaTime(36001, 1)));
    timeline.project.assets.mutableAt(0).path = late;
    timeline.project.clips = {GeneratedTimeline::clip("movie", timeline.project.assets[0].id, 0, 0, 1.5)};
    const PreparedTimeline prepared = prepare(timeline.project);
    const av::MediaInfo info = av::probeMedia(late);
    const av::CompositionTrack* track = prepared.composition->track(prepared.layers.at(0).trackID);
    ASSERT_NE(track, nullptr);
    const av::CompositionSegment* first = nullptr;
    for (const av::CompositionSegment& s : track->segments())
        if (!s.isEmpty()) {
            first = &s;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sourceRange.start, info.videoTracks[0].timeRange.start);
    EXPECT_EQ(first->target.start, info.videoTracks[0].timeRange.start - info.startTime);
}

TEST(TimelinePreparation, TagsTheVideoCompositionForHDR) {
    GeneratedTimeline timeline;
    timeline.project.colorSettings = ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::displayP3};
    const PreparedTimeline prepared = prepare(timeline.project);
    EXPECT_EQ(prepared.videoComposition->colorProperties, av::ColorTags::hlg());
    const auto* instruction = dynamic_cast<const VideoRenderInstruction*>(prepared.videoComposition->instructions[0].get());
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->colorMode(), VideoColorMode::hlg);
}

TEST(TimelinePreparation, RefusesClipsWhoseMediaCannotPlay) {
    struct Case {
        const char* why;
        std::function<void(GeneratedTimeline&)> edit;
        std::string expected;
    };
    const Case cases[] = {
        {"trim past the source end", [](GeneratedTimeline& t) { t.project.clips.mutableAt(0).sourceIn = 0.5; },
         std::string(kTrimBeyondSourceMessagePrefix) + "movie"},
        {"file moved away",
         [](GeneratedTimeline& t) { std::filesystem::remove(t.folder.file("clip.mp4")); },
         std::string(kMissingFileMessagePrefix) + "clip.mp4"},
        {"not a movie", [](GeneratedTimeline& t) { std::ofstream(t.folder.file("clip.mp4"), std::ios::trunc) << "text"; },
         std::string(kUnreadableVideoMessagePrefix) + "clip.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GeneratedTimeline timeline;
        c.edit(timeline);
        try {
            prepare(timeline.project);
            ADD_FAILURE() << "prepared";
        } catch (const StudioError& e) {
            EXPECT_EQ(e.message(), c.expected);
        }
    }
}

}  // namespace
}  // namespace kavri::videoengine
