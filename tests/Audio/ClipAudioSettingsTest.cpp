/*
 * Pins down the legal ranges, the neutrality test, equality and JSON form of per-clip audio effect
 * settings and their optional voice enhancement part. Most tests are tables in which an edit is
 * applied to default settings and one result is compared. Validation reports voice values before
 * the other effect values, with a different message for each group. The JSON tests cover which
 * keys are written, what decoding tolerates and refuses, and that infinity is stopped during
 * encoding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Audio/ClipAudioSettings.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An empty string means the settings were accepted; exceptions other than StudioError escape and
// fail the test.
std::string validationMessage(const ClipAudioSettings& s) {
    try {
        s.validate();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(ClipAudioSettings, AcceptsEveryBoundaryAndRejectsJustOutside) {
    using Edit = std::function<void(ClipAudioSettings&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    // Limits are inclusive: a frequency of 20 passes and 19.999 is refused. NaN and both
    // infinities must fail as well, which a check written as "less than low or greater than high"
    // would miss for NaN. Switching the settings off does not exempt them from the check.
    const Case cases[] = {
        {[](auto& s) { s.lowFrequency = 20; s.midFrequency = 20000; s.highFrequency = 20; }, true, "frequency ends"},
        {[](auto& s) { s.lowGain = -18; s.midGain = 18; s.highGain = -18; }, true, "gain ends"},
        {[](auto& s) { s.midBandwidth = 0.1; }, true, "narrowest band"},
        {[](auto& s) { s.midBandwidth = 4; }, true, "widest band"},
        {[](auto& s) { s.reverbMix = 100; s.stereoWidth = 2; s.pan = -1; s.outputGain = 12; }, true, "upper ends"},
        {[](auto& s) { s.reverbMix = 0; s.stereoWidth = 0; s.pan = 1; s.outputGain = -24; }, true, "lower ends"},
        {[](auto& s) { s.reverbMix = -0.0; }, true, "minus zero"},
        {[](auto& s) { s.voiceEnhancement = VoiceEnhancementSettings{true, 0, 1, 0, false}; }, true, "voice ends"},
        {[](auto& s) { s.lowFrequency = 19.999; }, false, "low corner below 20 Hz"},
        {[](auto& s) { s.highFrequency = 20000.5; }, false, "high corner above 20 kHz"},
        {[](auto& s) { s.midGain = 18.01; }, false, "gain above 18 dB"},
        {[](auto& s) { s.midBandwidth = 4.0001; }, false, "band too wide"},
        {[](auto& s) { s.reverbMix = 100.5; }, false, "mix above 100"},
        {[](auto& s) { s.stereoWidth = 2.1; }, false, "width above 2"},
        {[](auto& s) { s.pan = -1.01; }, false, "pan beyond left"},
        {[](auto& s) { s.outputGain = -24.01; }, false, "output below -24 dB"},
        {[](auto& s) { s.lowGain = kNaN; }, false, "NaN gain"},
        {[](auto& s) { s.midFrequency = kInf; }, false, "infinite frequency"},
        {[](auto& s) { s.outputGain = -kInf; }, false, "minus infinite output"},
        {[](auto& s) { s.isEnabled = false; s.lowFrequency = 10; }, false, "disabled settings are still checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ClipAudioSettings s;
        c.edit(s);
        EXPECT_EQ(validationMessage(s), c.valid ? "" : kAudioEffectValuesMessage);
    }
}

TEST(ClipAudioSettings, ReportsVoiceValuesFirst) {
    struct Case { double amount, clarity, leveling; const char* why; };
    // One voice value is wrong in each case. NaN has to be refused although it is neither below 0
    // nor above 1.
    for (const Case& c : {Case{1.5, 0.5, 0.5, "amount above 1"}, Case{0.5, -0.1, 0.5, "negative clarity"},
                          Case{0.5, 0.5, kNaN, "NaN leveling"}}) {
        SCOPED_TRACE(c.why);
        ClipAudioSettings s;
        s.lowFrequency = 5;  // also wrong, but the voice rule is tested first
        // The voice part is switched off here, and its values are still checked.
        s.voiceEnhancement = VoiceEnhancementSettings{false, c.amount, c.clarity, c.leveling, true};
        EXPECT_EQ(validationMessage(s), kVoiceEnhancementValuesMessage);
    }
}

TEST(ClipAudioSettings, NeutralityFollowsOnlyTheAudibleValues) {
    using Edit = std::function<void(ClipAudioSettings&)>;
    struct Case { Edit edit; bool neutral; const char* why; };
    // Neutral means the effects would leave the sound as it is. Fields that merely shape an effect
    // do not count while that effect has no gain or mix, and a disabled part counts as neutral
    // whatever it holds. For voice, the amount decides: 0 is neutral even with full clarity and
    // leveling, while 0.01 is not. NaN is unequal to every number, so it reads as a change.
    const Case cases[] = {
        {[](auto&) {}, true, "defaults"},
        {[](auto& s) { s.lowFrequency = 300; s.midBandwidth = 3; s.reverbPreset = AudioReverbPreset::hall; }, true,
         "frequency, bandwidth and preset do not change the sound"},
        {[](auto& s) { s.reverbMix = 0.5; }, false, "some reverb"},
        {[](auto& s) { s.lowGain = 1; }, false, "low gain"},
        {[](auto& s) { s.stereoWidth = 0.9; }, false, "narrower"},
        {[](auto& s) { s.pan = -0.2; }, false, "pan"},
        {[](auto& s) { s.outputGain = -1; }, false, "quieter"},
        {[](auto& s) { s.pan = kNaN; }, false, "NaN counts as a change"},
        {[](auto& s) { s.isEnabled = false; s.outputGain = 6; s.pan = 1; }, true, "switched off"},
        {[](auto& s) { s.voiceEnhancement = VoiceEnhancementSettings{true, 0, 1, 1, true}; }, true, "voice at 0"},
        {[](auto& s) { s.voiceEnhancement = VoiceEnhancementSettings{true, 0.01, 0, 0, false}; }, false,
         "voice at 0.01"},
        {[](auto& s) { s.voiceEnhancement = VoiceEnhancementSettings{false, 1, 1, 1, true}; }, true, "voice off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ClipAudioSettings s;
        c.edit(s);
        EXPECT_EQ(s.isNeutral(), c.neutral);
    }
}

TEST(ClipAudioSettings, EqualityComparesNumbersAsDoubles) {
    ClipAudioSettings a, b;
    // Negative zero equals zero as a double, although the bits differ; a bytewise comparison would
    // fail here.
    b.pan = -0.0;
    EXPECT_EQ(a, b);
    // Having a voice part with default values is not the same as having none, so the two sides
    // differ until both have one.
    b.voiceEnhancement = VoiceEnhancementSettings{};
    EXPECT_NE(a, b);
    a.voiceEnhancement = VoiceEnhancementSettings{};
    EXPECT_EQ(a, b);
    a.lowGain = kNaN;
    // NaN makes the settings unequal even to themselves. Code that uses equality to detect a
    // change would see one every time.
    EXPECT_NE(a, a);
}

TEST(ClipAudioSettings, WritesThirteenKeysWithoutVoiceAndReadsBackEqual) {
    ClipAudioSettings s;
    // Values such as -3.5 and 0.125 are exact in binary, so the round trip can be compared without
    // a tolerance.
    s.midGain = -3.5;
    s.reverbPreset = AudioReverbPreset::plate;
    const Json j = json::encode(s);
    // The optional voice part is omitted when absent, not written as null; with it the count rises
    // to 14.
    EXPECT_EQ(j.size(), 13u);
    EXPECT_FALSE(j.contains("voiceEnhancement"));
    EXPECT_EQ(j["reverbPreset"], "plate");
    EXPECT_EQ(json::decode<ClipAudioSettings>(j), s);

    s.voiceEnhancement = VoiceEnhancementSettings{true, 0.5, 0.25, 0.125, false};
    const Json withVoice = json::encode(s);
    EXPECT_EQ(withVoice.size(), 14u);
    EXPECT_EQ(withVoice["voiceEnhancement"].size(), 5u);
    EXPECT_EQ(json::decode<ClipAudioSettings>(withVoice), s);
}

TEST(ClipAudioSettings, DecodingRefusesMissingKeysAndUnknownPresets) {
    Json j = json::encode(ClipAudioSettings{});
    // A null voice part reads as absent and an unknown key is ignored, so the result still equals
    // the defaults. The broken copies below start from this JSON, and since it decodes, each
    // failure comes from the one change made to the copy.
    j["voiceEnhancement"] = nullptr;
    j["futureKey"] = 3;
    EXPECT_EQ(json::decode<ClipAudioSettings>(j), ClipAudioSettings{});

    Json noPan = j;
    noPan.erase("pan");
    try {
        json::decode<ClipAudioSettings>(noPan);
        ADD_FAILURE() << "decoded without pan";
    } catch (const JsonDecodingError& e) {
        // Both the kind and the path matter: a key that is absent must be told apart from one with
        // an unsuitable value.
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::missingKey);
        EXPECT_EQ(e.path(), "pan");
    }

    Json badPreset = j;
    badPreset["reverbPreset"] = "cathedral";
    EXPECT_THROW(json::decode<ClipAudioSettings>(badPreset), JsonDecodingError);

    Json badVoice = j;
    // Four of the five voice keys are given. A voice part that is present must be complete;
    // missing keys are not filled with defaults.
    badVoice["voiceEnhancement"] = Json{{"isEnabled", true}, {"amount", 1}, {"clarity", 1}, {"leveling", 1}};
    EXPECT_THROW(json::decode<ClipAudioSettings>(badVoice), JsonDecodingError);

    Json numberFlag = j;
    // A number is not accepted in place of a boolean, not even 1.
    numberFlag["isEnabled"] = 1;
    EXPECT_THROW(json::decode<ClipAudioSettings>(numberFlag), JsonDecodingError);
}

TEST(ClipAudioSettings, RefusesToEncodeNonFiniteValues) {
    ClipAudioSettings s;
    // JSON has no way to write infinity, so encoding has to throw and name the field. It is the
    // encoder that refuses here, as validate is not called.
    s.outputGain = kInf;
    try {
        json::encode(s);
        ADD_FAILURE() << "encoded infinity";
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.path(), "outputGain");
    }
}

TEST(AudioReverbPreset, ReadsOnlyItsThreeRawValues) {
    EXPECT_EQ(fromString<AudioReverbPreset>("hall"), AudioReverbPreset::hall);
    // Matching is case-sensitive, and an unknown name gives an empty optional instead of throwing.
    EXPECT_EQ(fromString<AudioReverbPreset>("Hall"), std::nullopt);
    ASSERT_EQ(std::size(kAudioReverbPresetRawValues), 3u);
    // The order of the raw value table is part of what is tested, with room first.
    EXPECT_EQ(kAudioReverbPresetRawValues[0].first, AudioReverbPreset::room);
}

}  // namespace
}  // namespace kavri
