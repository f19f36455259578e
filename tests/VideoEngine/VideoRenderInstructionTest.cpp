/*
 * Checks how a render instruction is assembled for a time segment, how fades scale a clip, and how
 * its volume is written into audio mix parameters. Layers are filtered by visibility and by where
 * their picture exists, then ordered by track, and the tests read the result back as a list of
 * track IDs. The volume tests apply an envelope to empty parameters and inspect the recorded
 * changes, which are in timeline seconds. Fades use the same ramps in both places, so the numbers
 * of the fade test return in the first envelope test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "VideoEngine/VideoRenderInstruction.hpp"

namespace kavri::videoengine {
namespace {

// The ID identifies the layer in the results, while track decides its place in the stack.
// Everything else keeps its default, which makes the layer visible over the whole clip.
VideoRenderLayer layer(av::TrackID trackID, int track, double start, double duration) {
    VideoRenderLayer l;
    l.trackID = trackID;
    l.clip.track = track;
    l.clip.start = start;
    l.clip.duration = duration;
    return l;
}

// The list {-1} marks a missing instruction, so it can't be confused with an instruction that has
// no layers and gives an empty list. The default end of 100 lies beyond the clips used here, so
// the segment start decides what is seen.
std::vector<av::TrackID> tracksSeen(const std::vector<VideoRenderLayer>& layers, double start, double end = 100) {
    auto instruction = makeInstruction(layers, VideoColorMode::rec709, StudioProject{}, start, end);
    return instruction ? instruction->requiredSourceTrackIDs() : std::vector<av::TrackID>{-1};
}

TEST(RenderInstruction, DescribesTheSegmentWithItsVisibleLayersInStackingOrder) {
    StudioProject project;
    project.frameRate = 25;
    std::vector<VideoRenderLayer> layers{layer(7, 3, 0, 10), layer(9, 1, 0, 10), layer(8, 2, 0, 10),
                                         layer(6, 1, 0, 10)};
    auto instruction = makeInstruction(layers, VideoColorMode::pq, project, 1.5, 2.25);
    ASSERT_NE(instruction, nullptr);
    // Lower track first; layers of one track keep their input order.
    EXPECT_EQ(instruction->requiredSourceTrackIDs(), (std::vector<av::TrackID>{9, 6, 8, 7}));
    // Times use 60000 units a second: 1.5 s is 90000 and 2.25 s is 135000.
    EXPECT_EQ(instruction->timeRange(), av::MediaTimeRange::fromStartEnd(av::MediaTime(90000, 60000),
                                                                         av::MediaTime(135000, 60000)));
    EXPECT_EQ(instruction->colorMode(), VideoColorMode::pq);
    EXPECT_EQ(instruction->frameRate(), 25.0);
    EXPECT_FALSE(instruction->enablePostProcessing());
    EXPECT_TRUE(instruction->containsTweening());
    EXPECT_EQ(instruction->passthroughTrackID(), av::kInvalidTrackID);

    // Hides the topmost layer, ID 7. It must also leave the list of required source tracks, or its
    // frames would be requested for nothing.
    layers[0].isVisible = false;
    EXPECT_EQ(tracksSeen(layers, 1.5), (std::vector<av::TrackID>{9, 6, 8}));
}

TEST(RenderInstruction, KeepsALayerOnlyWhereItsPictureExists) {
    VideoRenderLayer ranged = layer(7, 0, 2, 4);  // clip 2…6 s
    // The picture range is cut to the clip: the start is the later of 2 and 3, the end the earlier
    // of 6 and 9.
    ranged.pictureRange = VideoRenderLayer::PictureRange{3, 9};
    EXPECT_EQ(ranged.pictureStart(), 3);
    EXPECT_EQ(ranged.pictureEnd(), 6);
    VideoRenderLayer empty = layer(8, 1, 2, 4);
    empty.pictureRange = VideoRenderLayer::PictureRange{0, 0};  // clamps to an empty range at the clip start

    struct Case {
        double start;
        std::vector<av::TrackID> expected;
    };
    // The start counts and the end does not: 3 and 5.99 show the layer, 6 no longer does. The
    // empty layer stays out even at 2, where its clip begins.
    for (const Case& c : {Case{2, {}}, Case{2.9, {}}, Case{3, {7}}, Case{5.99, {7}}, Case{6, {}}}) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(tracksSeen({ranged, empty}, c.start), c.expected);
    }
    // Without a picture range the clip's own span applies, from its first instant.
    EXPECT_EQ(tracksSeen({layer(5, 0, 2, 4)}, 2), (std::vector<av::TrackID>{5}));
}

TEST(RenderInstruction, GivesNoInstructionForAnEmptyOrReversedSegment) {
    const std::vector<VideoRenderLayer> layers{layer(1, 0, 0, 10)};
    // NaN needs its own case because comparisons with it are false, so a plain test for end <=
    // start would let it through.
    for (auto [start, end] : {std::pair{2.0, 2.0}, std::pair{3.0, 2.0}, std::pair{std::nan(""), 4.0}}) {
        EXPECT_EQ(makeInstruction(layers, VideoColorMode::rec709, StudioProject{}, start, end), nullptr);
    }
}

TEST(FadeFactor, RampsInAndOutAndMeetsBelowOneWhenFadesOverlap) {
    TimelineClip clip;
    clip.duration = 4;
    EXPECT_EQ(fadeFactor(clip, 2), 1.0);
    clip.fadeIn = 2;
    EXPECT_DOUBLE_EQ(fadeFactor(clip, 1), 0.5);
    // One second before the clip the ramp would give -1/2; it is held at 0.
    EXPECT_DOUBLE_EQ(fadeFactor(clip, -1), 0.0);
    clip.fadeIn = 3;
    clip.fadeOut = 3;
    // At 2 s the fade in gives 2/3 and the fade out (4 - 2)/3, also 2/3. The result is the smaller
    // of the two, not their product, which would be 4/9.
    EXPECT_DOUBLE_EQ(fadeFactor(clip, 2), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(fadeFactor(clip, 5), 0.0);
    // An undefined time counts as fully faded, so NaN does not spread into later arithmetic.
    EXPECT_DOUBLE_EQ(fadeFactor(clip, std::nan("")), 0.0);
}

using Change = av::AudioMixInputParameters::Change;

TEST(VolumeEnvelope, FollowsTheFadesBetweenTheirBreakpoints) {
    TimelineClip clip;
    clip.start = 10;
    clip.duration = 4;
    clip.fadeIn = 3;
    clip.fadeOut = 3;
    av::AudioMixInputParameters p(3);
    applyVolumeEnvelope(p, clip);
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
    // A change holds start, end, start volume and end volume. The clip runs from 10 to 14, its
    // fade out begins at 11 and its fade in ends at 13, and the ramps cross at 12 with 2/3.
    // Without the break at 12, a line from 11 to 13 would stay at 1/3 and miss the peak. The first
    // entry sets silence from time 0.
    const std::vector<Change> expected{{0, 0, 0, 0},           {10, 11, 0, third},       {11, 12, third, twoThirds},
                                       {12, 13, twoThirds, third}, {13, 14, third, 0}};
    ASSERT_EQ(p.changes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(p.changes()[i].start, expected[i].start);
        EXPECT_DOUBLE_EQ(p.changes()[i].end, expected[i].end);
        EXPECT_FLOAT_EQ(p.changes()[i].startVolume, expected[i].startVolume);
        EXPECT_FLOAT_EQ(p.changes()[i].endVolume, expected[i].endVolume);
    }
}

TEST(VolumeEnvelope, HoldsTheClipVolumeWithoutFadesOrWithNeutralAutomation) {
    TimelineClip clip;
    clip.start = 2;
    clip.duration = 5;
    clip.volume = 0.5;
    for (bool neutralAutomation : {false, true}) {
        SCOPED_TRACE(neutralAutomation);
        if (neutralAutomation) {
            clip.audioAutomation = ClipAudioAutomation{};
            // Two points of gain 1 multiply the volume by 1, so this curve must give the same
            // changes as no curve.
            clip.audioAutomation->manual = {AudioGainPoint{Uuid::random(), 0, 1}, AudioGainPoint{Uuid::random(), 5, 1}};
        }
        EXPECT_FALSE(usesVolumeAutomation(clip));
        av::AudioMixInputParameters p(1);
        applyVolumeEnvelope(p, clip);
        // The volume is set at time 0 and then held across the clip, from 2 to 2 + 5 = 7.
        EXPECT_EQ(p.changes(), (std::vector<Change>{{0, 0, 0.5f, 0.5f}, {2, 7, 0.5f, 0.5f}}));
    }
}

TEST(VolumeEnvelope, FollowsTheAutomationCurveWhenItChangesTheGain) {
    TimelineClip clip;
    clip.start = 1;
    clip.duration = 2;
    clip.audioAutomation = ClipAudioAutomation{};
    // Point times count from the clip start, so 0 and 2 lie at 1 and 3 on the timeline. Timeline
    // second 2 is halfway, with gain 0.5.
    clip.audioAutomation->manual = {AudioGainPoint{Uuid::random(), 0, 1}, AudioGainPoint{Uuid::random(), 2, 0}};
    ASSERT_TRUE(usesVolumeAutomation(clip));
    av::AudioMixInputParameters p(1);
    applyVolumeEnvelope(p, clip);
    // Just a lower bound, since a curve may be cut into several ramps; the checks below sample
    // volumes instead.
    ASSERT_GE(p.changes().size(), 2u);
    EXPECT_FLOAT_EQ(p.changes().front().startVolume, 1.0f);
    EXPECT_NEAR(p.volumeAt(2), 0.5, 1e-4);  // halfway down the linear automation, in timeline time
    EXPECT_NEAR(p.volumeAt(3), 0.0, 1e-4);

    // Switching automation off keeps its points but takes them out of use.
    clip.audioAutomation->isEnabled = false;
    EXPECT_FALSE(usesVolumeAutomation(clip));
}

}  // namespace
}  // namespace kavri::videoengine
