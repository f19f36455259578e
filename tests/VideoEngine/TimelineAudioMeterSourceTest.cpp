/*
 * Tests the meter source that audio taps feed, first by handing it sample windows directly and
 * then through a prepared timeline's mix. A window counts only if its track is selected when it
 * arrives, so selection has to come before filing or mixing. Measured levels are then looked up by
 * time in a bounded ring, while a track's volume is read separately from the mix parameters the
 * source was made with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VideoEngine/TimelineAudioMeterSource.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::videoengine {
namespace {

constexpr int kRate = av::AudioMixer::kSampleRate;

std::shared_ptr<TimelineAudioMeterSource> sourceWith(std::vector<av::AudioMixInputParameters> faders = {}) {
    return std::make_shared<TimelineAudioMeterSource>(
        std::vector<TimelineAudioMeterTrack>{{7, Uuid::random(), 0, Text("a"), 0, 10}, {8, Uuid::random(), 1, Text("b"), 0, 10}},
        std::move(faders));
}

// Files one window of constant level `value` from `start` to `end` seconds on track 7.
void file(TimelineAudioMeterSource& source, double start, double end, float value, bool startOfStream = false) {
    // Both ends are rounded to whole frames and then subtracted, so windows that share an end time
    // meet without a gap or overlap.
    const auto first = static_cast<std::int64_t>(std::llround(start * kRate));
    const auto frames = static_cast<std::int64_t>(std::llround(end * kRate)) - first;
    // Two floats per frame, one for each stereo channel.
    const std::vector<float> samples(static_cast<std::size_t>(2 * frames), value);
    source.tapProcess(7, samples.data(), frames, first, startOfStream);
}

TEST(TimelineAudioMeterSource, FindsTheNewestWindowNearThePlayhead) {
    auto source = sourceWith();
    source->select(7);
    file(*source, 10.00, 10.02, 0.5f);
    struct Case { double time; bool found; };
    // The window spans 10.00 to 10.02. It is found from 0.02 s before its start but not from 0.03
    // s, and 0.05 s past its end but not 0.07 s.
    for (const Case& c : {Case{9.98, true}, Case{10.07, true}, Case{9.97, false}, Case{10.09, false}, Case{10.01, true}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(source->levels(c.time).has_value(), c.found);
    }
    EXPECT_FALSE(source->levels(std::nan("")));
    file(*source, 10.02, 10.04, 0.25f);
    // 10.02 is the end of one window and the start of the other, so only their age decides. The
    // ASSERT guards the dereferences below.
    ASSERT_TRUE(source->levels(10.02));
    EXPECT_FLOAT_EQ(source->levels(10.02)->leftPeak, 0.25f) << "the newer of two windows wins";
    EXPECT_EQ(source->levels(10.02)->channels, 2);
}

TEST(TimelineAudioMeterSource, KeepsTheNewest128WindowsOfTheSelectedTrackOnly) {
    auto source = sourceWith();
    file(*source, 0, 0.02, 0.5f);
    EXPECT_EQ(source->windowCount(), 0) << "no track selected";
    source->select(8);
    file(*source, 0, 0.02, 0.5f);
    EXPECT_EQ(source->windowCount(), 0) << "another track selected";
    source->select(7);
    // 130 windows into 128 places drop the first two, which cover 0 to 0.04 s. The time 0.01 then
    // lies 0.03 s before the oldest one left, too far away to find it.
    for (int i = 0; i < 130; ++i) file(*source, i * 0.02, (i + 1) * 0.02, 0.5f);
    EXPECT_EQ(source->windowCount(), 128);
    EXPECT_FALSE(source->levels(0.01)) << "the two oldest were overwritten";
    EXPECT_TRUE(source->levels(0.05));

    source->select(7);
    EXPECT_EQ(source->windowCount(), 128) << "selecting the selected track keeps the ring";
    // A start of stream empties the ring before the window is filed, hence 1 and not 128.
    file(*source, 3, 3.02, 0.5f, /*startOfStream=*/true);
    EXPECT_EQ(source->windowCount(), 1);
    source->select(std::nullopt);
    EXPECT_EQ(source->windowCount(), 0);
}

TEST(TimelineAudioMeterSource, ReadsTheTrackVolumeFromTheMixItWasMadeWith) {
    av::AudioMixInputParameters ramp(8);
    ramp.setVolumeRamp(0.5f, 1.0f, av::MediaTimeRange::fromSeconds(2, 2));
    auto source = sourceWith({ramp});
    struct Case { std::optional<av::TrackID> track; double time; double volume; };
    // Halfway through the ramp, at 3 s, the volume is 0.5 + 0.25. Before and after this ramp it is
    // 1, as it is for a track without parameters, no track or a NaN time.
    for (const Case& c : {Case{8, 3, 0.75}, Case{8, 1, 1}, Case{8, 2, 0.5}, Case{8, 9, 1}, Case{7, 3, 1},
                          Case{std::nullopt, 3, 1}, Case{8, std::nan(""), 1}}) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(source->faderVolume(c.track, c.time), c.volume, 1e-9);
    }
}

// The real path: a prepared timeline's mix with taps installed on a player item, mixed as the
// player mixes it; the selected lane's tap measures its clip's sound before the clip's volume.
TEST(TimelineAudioMeterSource, MeasuresTheSelectedClipInThePreparedMix) {
    testing::TempFolder folder;
    const MediaAsset movie = testing::writeMovieAsset(folder, "tone.mp4", 32, 16, 90, /*withSound=*/true);
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 32;
    project.canvasHeight = 16;
    project.assets = {movie};
    TimelineClip quiet = testing::timelineClip(movie.id, 0, 0, 3);
    quiet.name = "quiet";
    quiet.mediaRole = TimelineMediaRole::audio;
    quiet.volume = 0;
    TimelineClip loud = testing::timelineClip(movie.id, 1, 0, 2);
    loud.name = "loud";
    loud.mediaRole = TimelineMediaRole::audio;
    loud.volume = 0.5;
    project.clips = {quiet, loud};

    PreparedTimeline prepared = prepare(project);
    ASSERT_EQ(prepared.meterTracks.size(), 2u);
    auto item = std::make_shared<av::PlayerItem>(prepared.composition, prepared.videoComposition);
    const av::AudioMix metered = TimelineAudioMeterSource::installMix(*item, prepared.audioMix, prepared.meterTracks, {});
    const auto source = TimelineAudioMeterSource::installed(*item);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->tracks(), prepared.meterTracks);
    const TimelineAudioMeterTrack& loudTrack = prepared.meterTracks[1];
    ASSERT_EQ(loudTrack.lane, 1);

    // Must precede the mix, because windows of a track that isn't selected are dropped.
    source->select(loudTrack.trackID);
    av::AudioMixer mixer(prepared.composition, metered);
    const std::vector<float> heard = mixer.mix(kRate, kRate / 10);  // 1.0 … 1.1 s
    const auto levels = source->levels(1.05);
    ASSERT_TRUE(levels);
    // Measured after the clip's volume of 0.5 the peak would be 0.25, well outside the tolerance.
    EXPECT_NEAR(levels->leftPeak, 0.5, 0.05) << "the tone before the clip's volume";
    EXPECT_NEAR(levels->rightPeak, 0.5, 0.05);
    // A sine's RMS is its peak over the square root of two, here about 0.354.
    EXPECT_NEAR(levels->leftRMS, 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(source->faderVolume(loudTrack.trackID, 1.05), 0.5, 1e-6);
    EXPECT_FALSE(source->levels(0.5)) << "only what was mixed is measured";

    // The taps only look: the mix sounds as the unmetered one does.
    av::AudioMixer plain(prepared.composition, prepared.audioMix);
    EXPECT_EQ(plain.mix(kRate, kRate / 10), heard);
    // A new mix on the same item gets a new source.
    TimelineAudioMeterSource::installMix(*item, prepared.audioMix, prepared.meterTracks, {});
    // The old source is still held, so a new one can't share its address by chance.
    EXPECT_NE(TimelineAudioMeterSource::installed(*item), source);
}

}  // namespace
}  // namespace kavri::videoengine
