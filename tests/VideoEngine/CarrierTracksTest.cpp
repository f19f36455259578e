#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/AV/AudioMix.hpp"
#include "VideoEngine/CarrierTracks.hpp"

namespace kavri::videoengine {
namespace {

av::MediaTimeRange seconds(double start, double end) {
    return av::MediaTimeRange::fromStartEnd(av::MediaTime::fromSeconds(start), av::MediaTime::fromSeconds(end));
}

TEST(CarrierTracks, GiveStillsABlankClockWithoutAnyFile) {
    av::Composition composition;
    const av::TrackID id = addStillCarrierTrack(composition, 4.5);
    ASSERT_NE(id, av::kInvalidTrackID);
    const av::CompositionTrack* track = composition.track(id);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->mediaType(), av::MediaType::video);
    ASSERT_EQ(track->segments().size(), 1u);
    EXPECT_TRUE(track->segments()[0].isEmpty());
    EXPECT_EQ(track->segments()[0].target, seconds(0, 4.5));
    EXPECT_TRUE(composition.sourcePaths().empty());

    EXPECT_EQ(addStillCarrierTrack(composition, 0), av::kInvalidTrackID);
    EXPECT_EQ(addStillCarrierTrack(composition, std::nan("")), av::kInvalidTrackID);
    EXPECT_EQ(composition.tracks().size(), 1u);
}

TEST(CarrierTracks, PadSoundThatEndsEarlySoTheMixRunsToTheTimelineEnd) {
    struct Case {
        const char* why;
        double soundEnd;  // 0: no sound track
        double timelineEnd;
        bool padded;
    };
    for (const Case& c : {Case{"sound ends early", 1, 3, true}, Case{"sound reaches the end", 3, 3, false},
                          Case{"no sound", 0, 3, false}}) {
        SCOPED_TRACE(c.why);
        auto composition = std::make_shared<av::Composition>();
        if (c.soundEnd > 0) composition->addMutableTrack(av::MediaType::audio)->insertEmptyTimeRange(seconds(0, c.soundEnd));
        const av::TrackID pad = addSilencePad(*composition, c.timelineEnd);
        EXPECT_EQ(pad != av::kInvalidTrackID, c.padded);
        if (!c.padded) continue;
        EXPECT_EQ(composition->duration(), av::MediaTime::fromSeconds(c.timelineEnd));
        av::AudioMixer mixer(composition, std::nullopt);
        EXPECT_EQ(mixer.frameCount(), 3 * 48000);
        const std::vector<float> tail = mixer.mix(2 * 48000, 480);
        EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](float s) { return s == 0; }));
    }
}

}  // namespace
}  // namespace kavri::videoengine
