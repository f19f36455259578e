/*
 * Tests the rules that decide when a clip needs processed sound and which stretch of source that
 * sound covers. needsProcessedAudio() looks at speed, role and effects,
 * validAudioProcessingRange() checks a stored range against the clip, and
 * carryAudioProcessingRange() hands the range on when a clip is cut. The remaining tests cover the
 * arithmetic that turns speeds and times into frame counts. Source time is timeline duration times
 * rate, and most of the expected values follow from that.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "Model/ClipAudioProcessing.hpp"

namespace kavri {
namespace {

// Shared by the clips and ranges here, so that a random identifier elsewhere stands for a foreign
// asset.
const Uuid kAsset = Uuid::random();

// An audio clip of kAsset from source second 10, 10 s long on the timeline.
TimelineClip soundClip(std::optional<double> rate = std::nullopt) {
    TimelineClip clip;
    clip.assetID = kAsset;
    clip.sourceIn = 10;
    clip.duration = 10;
    clip.playbackRate = rate;
    clip.mediaRole = TimelineMediaRole::audio;
    return clip;
}

TEST(ClipAudioProcessing, NeedsProcessedAudioOnlyWhenSpeedOrEffectsChangeTheSound) {
    struct Case {
        const char* why;
        std::function<void(TimelineClip&)> edit;
        bool expected;
    };
    const auto effects = [](TimelineClip& c) { c.audioEffects = ClipAudioSettings{}; };
    // A changed rate counts for audio and for clips without a stored role, but not for video.
    // Effects count only while enabled and away from neutral. In the edits effects(c) must run
    // first, because it creates the settings that the next statement dereferences.
    const Case cases[] = {
        {"plain clip", [](TimelineClip&) {}, false},
        {"rate 1", [](TimelineClip& c) { c.playbackRate = 1; }, false},
        {"rate 2", [](TimelineClip& c) { c.playbackRate = 2; }, true},
        {"rate 2 on a stored video role", [](TimelineClip& c) { c.playbackRate = 2; c.mediaRole = TimelineMediaRole::video; }, false},
        {"rate 2 without a stored role", [](TimelineClip& c) { c.playbackRate = 2; c.mediaRole.reset(); }, true},
        {"neutral effects", effects, false},
        {"pan", [&](TimelineClip& c) { effects(c); c.audioEffects->pan = 0.2; }, true},
        {"stereo width", [&](TimelineClip& c) { effects(c); c.audioEffects->stereoWidth = 1.5; }, true},
        {"disabled effects", [&](TimelineClip& c) { effects(c); c.audioEffects->pan = 0.2; c.audioEffects->isEnabled = false; }, false},
        {"voice enhancement at zero amount",
         [&](TimelineClip& c) { effects(c); c.audioEffects->voiceEnhancement = VoiceEnhancementSettings{}; c.audioEffects->voiceEnhancement->amount = 0; },
         false},
        {"voice enhancement", [&](TimelineClip& c) { effects(c); c.audioEffects->voiceEnhancement = VoiceEnhancementSettings{}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new clip for each case keeps one edit from reaching the next.
        TimelineClip clip = soundClip();
        c.edit(clip);
        EXPECT_EQ(needsProcessedAudio(clip), c.expected);
    }
}

TEST(ClipAudioProcessing, KeepsAStoredRangeOnlyWhileItCoversAndFits) {
    struct Case {
        const char* why;
        std::optional<double> rate;
        AudioProcessingRange range;
        bool kept;
    };
    // At rate 2 the clip needs source 10 to 30. A range may be larger than that, but its end may
    // fall short only by a tiny tolerance, between 5e-7 and 2e-6 s. The sound produced is limited
    // too: 7200 s at rate 0.5 becomes 14400 s and is refused, at rate 2 it becomes 3600 s and is
    // kept.
    const Case cases[] = {
        {"exact interval at rate 2", 2.0, {kAsset, 10, 20}, true},
        {"end 5e-7 s short", 2.0, {kAsset, 10, 20 - 5e-7}, true},
        {"end 2e-6 s short", 2.0, {kAsset, 10, 20 - 2e-6}, false},
        {"foreign asset", 2.0, {Uuid::random(), 10, 20}, false},
        {"starts after the clip", 2.0, {kAsset, 10.1, 30}, false},
        {"rate 1 without effects", std::nullopt, {kAsset, 10, 10}, false},
        {"two hours at rate 0.5 is four hours of sound", 0.5, {kAsset, 0, 7200}, false},
        {"two hours at rate 2", 2.0, {kAsset, 0, 7200}, true},
        {"rate 0", 0.0, {kAsset, 0, 7200}, false},
        {"negative rate", -1.0, {kAsset, 0, 7200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TimelineClip clip = soundClip(c.rate);
        clip.audioProcessingRange = c.range;
        EXPECT_EQ(validAudioProcessingRange(clip).has_value(), c.kept);
    }
}

TEST(ClipAudioProcessing, CarriesTheFirstRenderedIntervalToEveryPiece) {
    // A 10 s clip at rate 2 over source 10…30 split at 4 s, then its right piece split again.
    const TimelineClip parent = soundClip(2.0);
    TimelineClip left = parent, right = parent;
    left.duration = 4;
    right.duration = 6;
    // The left piece uses 4 × 2 = 8 s of source, so the right one starts at 10 + 8 = 18 and ends
    // at 18 + 6 × 2 = 30.
    right.sourceIn = 18;
    carryAudioProcessingRange(left, parent);
    carryAudioProcessingRange(right, parent);
    // Both pieces keep the whole interval of the parent, not just their own part of it.
    const AudioProcessingRange expected{kAsset, 10, 20};
    EXPECT_EQ(left.audioProcessingRange, expected);
    EXPECT_EQ(right.audioProcessingRange, expected);

    TimelineClip piece = right;
    // This piece covers 24 to 30. Its parent is the right half, so the first interval has to
    // survive a second cut.
    piece.sourceIn = 24;
    piece.duration = 3;
    carryAudioProcessingRange(piece, right);
    EXPECT_EQ(piece.audioProcessingRange, expected);

    TimelineClip outward = right;  // trimmed past the rendered interval
    // 18 + 6.5 × 2 = 31 lies past the end at 30, so the range no longer covers the piece and is
    // dropped.
    outward.duration = 6.5;
    carryAudioProcessingRange(outward, right);
    EXPECT_FALSE(outward.audioProcessingRange);

    TimelineClip plain = soundClip();  // nothing to process: pieces lose a stale range
    TimelineClip plainPiece = plain;
    plainPiece.audioProcessingRange = expected;
    carryAudioProcessingRange(plainPiece, plain);
    EXPECT_FALSE(plainPiece.audioProcessingRange);

    TimelineClip video = left;
    // Copied from a piece that already has a range, so the call has to clear it and not merely
    // leave it unset.
    video.mediaRole = TimelineMediaRole::video;
    carryAudioProcessingRange(video, parent);
    EXPECT_FALSE(video.audioProcessingRange);
}

// An empty string means that no StudioError was thrown; other exceptions pass through and fail the
// test.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
        return "";
    } catch (const StudioError& e) {
        return e.message();
    }
}

TEST(ClipAudioProcessing, CountsSpeedChangedFramesWithinTheirTolerance) {
    struct Case {
        std::int64_t source;
        std::optional<std::int64_t> expected;
        double rate;
        std::int64_t result;
        std::string error;
    };
    // Without an expected count the result is source / rate, rounded. A given count is returned as
    // it is if close enough: at rate 2 the slack is ceil(2 / 2) + 2 = 3 frames, so 24003 passes
    // and 24004 does not. One frame at rate 10 rounds to zero and is refused. 345,600,000 frames
    // are 7200 s at 48 kHz, and one more is too many.
    const Case cases[] = {
        {48000, std::nullopt, 2, 24000, ""},
        {48000, 24003, 2, 24003, ""},
        {48000, 24004, 2, 0, kAudioOutputFrameCountMessage},
        {48000, 480022, 0.1, 480022, ""},  // ceil(2 / 0.1) + 2 = 22 frames of slack
        {1, std::nullopt, 10, 0, kAudioOutputFrameCountMessage},
        {0, std::nullopt, 1, 0, kAudioSpeedRangeMessage},
        {345'600'001, std::nullopt, 1, 0, kAudioSpeedRangeMessage},
        {48000, std::nullopt, 0.09, 0, kAudioSpeedRangeMessage},
        {48000, std::nullopt, 10.01, 0, kAudioSpeedRangeMessage},
        {48000, std::nullopt, std::numeric_limits<double>::quiet_NaN(), 0, kAudioSpeedRangeMessage},
        {3, std::nullopt, 2, 2, ""},  // 1.5 rounds away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " at " + std::to_string(c.rate));
        std::int64_t result = 0;
        EXPECT_EQ(failureOf([&] { result = speedAdjustedFrameCount(c.source, c.expected, c.rate); }), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(ClipAudioProcessing, PlacesTimesOnThe48kHzLineIn64Bits) {
    EXPECT_EQ(audioFramePosition(-1.5), -72000);
    // 172,800 × 48,000 is far above the 32-bit maximum of 2,147,483,647, so the product must be
    // formed in 64 bits.
    EXPECT_EQ(audioFramePosition(172'800), 8'294'400'000LL);
    EXPECT_EQ(audioFramePosition(-172'800), -8'294'400'000LL);
    EXPECT_EQ(audioFramePosition(1.0 / 96000), 1);  // half a frame rounds away from zero
    // The limit of 172,800 s is itself accepted, with either sign, in the checks above.
    for (double bad : {172'800.01, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(failureOf([&] { audioFramePosition(bad); }), kAudioPlacementTimeMessage);
    }
}

}  // namespace
}  // namespace kavri
