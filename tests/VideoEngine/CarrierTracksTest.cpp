/*
 * Checks the helper tracks that give a composition its length: an empty video track that times
 * stills, and a silent track that extends sound to the end of the timeline. The tests build small
 * compositions without media files and inspect the returned track ID, the segments and the
 * duration. An invalid ID means that no track was needed or possible, whereas a pad that is needed
 * but refused is an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/AV/AudioMix.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/CarrierTracks.hpp"

namespace kavri::videoengine {
namespace {

// Takes a start and an end, not a start and a length.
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
    // One empty segment covers the whole length: it gives the track its duration without referring
    // to a source.
    EXPECT_TRUE(track->segments()[0].isEmpty());
    EXPECT_EQ(track->segments()[0].target, seconds(0, 4.5));
    EXPECT_TRUE(composition.sourcePaths().empty());

    EXPECT_EQ(addStillCarrierTrack(composition, 0), av::kInvalidTrackID);
    // NaN compares false with everything, so a plain check for zero or less would let it through.
    EXPECT_EQ(addStillCarrierTrack(composition, std::nan("")), av::kInvalidTrackID);
    // The refused lengths must not leave a half-made track behind.
    EXPECT_EQ(composition.tracks().size(), 1u);
}

TEST(CarrierTracks, PadSoundThatEndsEarlySoTheMixRunsToTheTimelineEnd) {
    struct Case {
        const char* why;
        av::MediaTime soundEnd;  // zero: no sound track
        double timelineEnd;
        bool padded;
    };
    // Half a sample at 48 kHz short of 3 s. Padding such a gap would add a track for less than one
    // frame.
    const av::MediaTime almost = av::MediaTime::fromSeconds(3) - av::MediaTime(1, 96000);
    for (const Case& c : {Case{"sound ends early", av::MediaTime::fromSeconds(1), 3, true},
                          Case{"sound reaches the end", av::MediaTime::fromSeconds(3), 3, false},
                          Case{"sound ends within one step of the end", almost, 3, false},
                          Case{"no sound", av::MediaTime::zero(), 3, false}}) {
        SCOPED_TRACE(c.why);
        auto composition = std::make_shared<av::Composition>();
        // Zero stands for no sound, so the composition then stays without an audio track.
        if (c.soundEnd > av::MediaTime::zero())
            composition->addMutableTrack(av::MediaType::audio)
                ->insertEmptyTimeRange(av::MediaTimeRange::fromStartEnd(av::MediaTime::zero(), c.soundEnd));
        const av::TrackID pad = addSilencePad(*composition, c.timelineEnd);
        EXPECT_EQ(pad != av::kInvalidTrackID, c.padded);
        if (!c.padded) continue;
        EXPECT_EQ(composition->duration(), av::MediaTime::fromSeconds(c.timelineEnd));
        av::AudioMixer mixer(composition, std::nullopt);
        // Mixes 480 frames from frame 96000, which is 2 s: after the sound's end at 1 s and inside
        // the pad.
        const std::vector<float> tail = mixer.mix(2 * 48000, 480);
        EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](float s) { return s == 0; }));
    }
}

TEST(CarrierTracks, FailAPadWhoseTrackTheCompositionRefuses) {
    av::Composition composition;
    composition.addMutableTrack(av::MediaType::audio)->insertEmptyTimeRange(seconds(0, 1));
    // Replaces the way tracks are added with one that yields none, which makes the failure
    // reproducible.
    const auto refuse = [](av::Composition&, av::MediaType) -> av::CompositionTrack* { return nullptr; };
    try {
        addSilencePad(composition, 3, refuse);
        ADD_FAILURE() << "padded";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), kSilencePadMessage);
    }
    // Only the original sound track remains after the failure.
    EXPECT_EQ(composition.tracks().size(), 1u);
    // Sound that needs no pad asks for no track.
    EXPECT_EQ(addSilencePad(composition, 1, refuse), av::kInvalidTrackID);
}

}  // namespace
}  // namespace kavri::videoengine
