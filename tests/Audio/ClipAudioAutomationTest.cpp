/*
 * Exercises the checks, time scaling and JSON form of clip volume automation: a manual gain curve
 * plus an optional ducking curve with settings and sources of its own. The validation tests share
 * one shape: a good value is built, an edit is applied, and the text of the thrown StudioError is
 * compared, with an empty string standing for acceptance. Point and settings rules are tested
 * alone first, then through ClipAudioAutomation::validate, which reports them with the same
 * messages. The JSON tests round-trip values, and the last one shows that decoding accepts curves
 * that validation refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Audio/ClipAudioAutomation.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives a fresh id on every call, so points built here never trip the repeated-id rule by
// accident, and two calls with the same numbers still make different points.
AudioGainPoint point(double time, double gain) { return {Uuid::random(), time, gain}; }

// Returns an empty string when f finishes normally. Other exception types are not caught, so they
// fail the test instead of passing for a refusal.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

// Baseline that passes validation. Its gains stay at or below 1, the ducking limit, its times end
// at 2 s, and both fingerprints have 64 characters, so a single edit is enough to break one rule.
AudioDuckingCurve validDucking() {
    AudioDuckingCurve d;
    d.points = {point(0, 1), point(1, 0.25), point(2, 1)};
    d.sourceClipIDs = {Uuid::random()};
    d.recipeFingerprint = Text(std::string(64, 'a'));
    d.sourceFingerprint = Text(std::string(64, 'b'));
    return d;
}

TEST(AudioGainPointValidation, ChecksCountIdsRangesAndOrder) {
    std::vector<AudioGainPoint> many;
    // 4096 points 1 ms apart end at 4.095 s, well inside the 10 s duration, so the number of
    // points is the only limit being approached.
    for (int i = 0; i < 4096; ++i) many.push_back(point(i * 0.001, 1));
    EXPECT_EQ(message([&] { AudioGainPoint::validatePoints(many, 10, 4); }), "");
    // Point 4097 lies after 4.095 s and has a legal gain, which leaves the count as the sole
    // reason for refusal.
    many.push_back(point(5, 1));
    EXPECT_EQ(message([&] { AudioGainPoint::validatePoints(many, 10, 4); }), kVolumeKeyframeMessage);

    const AudioGainPoint shared = point(1, 1);
    // The copy keeps the id, and moving it to 2 s keeps the times ascending, so only the duplicate
    // id can be refused.
    AudioGainPoint sameId = shared;
    sameId.time = 2;

    struct Case { std::vector<AudioGainPoint> points; double maxGain; bool valid; const char* why; };
    // The end of the clip has a tiny slack: with a duration of 10, a point 5e-9 s late passes and
    // one 2e-8 s late does not. The start has none that 0.0001 s would fit into, while -0.0 passes
    // because it compares equal to 0. The upper gain limit comes from the caller: 4 for manual
    // curves, 1 for ducking.
    const Case cases[] = {
        {{}, 4, true, "empty curve"},
        {{point(10.000000005, 1)}, 4, true, "a hair past the end"},
        {{point(10.00000002, 1)}, 4, false, "past the end"},
        {{point(-0.0, 1)}, 4, true, "minus zero"},
        {{point(-0.0001, 1)}, 4, false, "negative time"},
        {{point(1, 4)}, 4, true, "manual +12 dB"},
        {{point(1, 4.0001)}, 4, false, "manual above 4"},
        {{point(1, 1)}, 1, true, "ducking at 1"},
        {{point(1, 1.01)}, 1, false, "ducking above 1"},
        {{point(1, -0.01)}, 4, false, "negative gain"},
        {{point(1, kNaN)}, 4, false, "NaN gain"},
        {{point(1, INFINITY)}, 4, false, "infinite gain"},
        {{point(kNaN, 1)}, 4, false, "NaN time"},
        {{shared, sameId}, 4, false, "repeated id"},
        {{point(1, 1), point(1, 0.5)}, 4, false, "two points at one time"},
        {{point(2, 1), point(1, 0.5)}, 4, false, "descending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(message([&] { AudioGainPoint::validatePoints(c.points, 10, c.maxGain); }),
                  c.valid ? "" : kVolumeKeyframeMessage);
    }
}

TEST(DialogueDuckingSettings, StartingValuesAndBoundsAreValid) {
    EXPECT_EQ(message([] { DialogueDuckingSettings{}.validate(); }), "");
    using Edit = std::function<void(DialogueDuckingSettings&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    // Fields an edit leaves alone keep their starting values, which the check above has shown to
    // be valid, so a refusal can only come from the edited field. The valid rows put several
    // fields on their limits at once, for example attack at 0.02 and 2.
    const Case cases[] = {
        {[](auto& s) { s.hold = 2; s.lookahead = 0.5; }, true, "longest hold and lookahead"},
        {[](auto& s) { s.thresholdDB = -60; s.reductionDB = 0; s.attack = 2; s.release = 0.02; }, true, "ends"},
        {[](auto& s) { s.thresholdDB = -6; s.reductionDB = -40; s.attack = 0.02; s.release = 5; }, true, "other ends"},
        {[](auto& s) { s.hold = -0.0; s.lookahead = -0.0; }, true, "minus zero"},
        {[](auto& s) { s.attack = 0.01; }, false, "attack too short"},
        {[](auto& s) { s.release = 5.5; }, false, "release too long"},
        {[](auto& s) { s.thresholdDB = -5; }, false, "threshold too high"},
        {[](auto& s) { s.reductionDB = 1; }, false, "positive reduction"},
        {[](auto& s) { s.lookahead = kNaN; }, false, "NaN lookahead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DialogueDuckingSettings s;
        c.edit(s);
        EXPECT_EQ(message([&] { s.validate(); }), c.valid ? "" : kDuckingSettingsMessage);
    }
}

TEST(ClipAudioAutomation, ValidatesManualThenDuckingPointsSettingsAndSources) {
    using Edit = std::function<void(ClipAudioAutomation&)>;
    struct Case { Edit edit; const char* expected; const char* why; };
    // Used twice in one source list with another id in between, so the duplicate check has to look
    // beyond neighbouring entries.
    const Uuid repeated = Uuid::random();
    const Case cases[] = {
        {[](auto&) {}, "", "valid"},
        {[](auto& a) { a.ducking.reset(); }, "", "no ducking"},
        {[](auto& a) { a.isEnabled = false; a.manual = {point(2, 1), point(1, 1)}; }, kVolumeKeyframeMessage,
         "switched off, still checked"},
        {[](auto& a) { a.ducking->points = {point(1, 2)}; }, kVolumeKeyframeMessage, "ducking gain above 1"},
        {[](auto& a) { a.ducking->settings.attack = 0.01; }, kDuckingSettingsMessage, "bad settings"},
        {[](auto& a) { a.ducking->sourceClipIDs.clear(); }, kDuckingAnalysisMessage, "no sources"},
        {[](auto& a) {
             // The baseline already holds one source; without clearing it the list would end up
             // with 130 entries instead of 129, one past the limit.
             a.ducking->sourceClipIDs.clear();
             for (int i = 0; i < 129; ++i) a.ducking->sourceClipIDs.push_back(Uuid::random());
         },
         kDuckingAnalysisMessage, "129 sources"},
        {[](auto& a) {
             // Cleared for the same reason: exactly 128 sources must still pass.
             a.ducking->sourceClipIDs.clear();
             for (int i = 0; i < 128; ++i) a.ducking->sourceClipIDs.push_back(Uuid::random());
         },
         "", "128 sources"},
        {[&](auto& a) { a.ducking->sourceClipIDs = {repeated, Uuid::random(), repeated}; }, kDuckingAnalysisMessage,
         "repeated source"},
        {[](auto& a) { a.ducking->recipeFingerprint = Text(std::string(65, 'c')); }, kDuckingAnalysisMessage,
         "65-character fingerprint"},
        {[](auto& a) { a.ducking->sourceFingerprint = Text(std::string(65, 'c')); }, kDuckingAnalysisMessage,
         "65-character source fingerprint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Built anew for every case so edits do not add up. The manual gain of 4 is legal here
        // although a ducking gain of 2 is refused, which shows that the two curves are checked
        // against different limits.
        ClipAudioAutomation a{true, {point(0, 1), point(5, 4)}, validDucking()};
        c.edit(a);
        EXPECT_EQ(message([&] { a.validate(10); }), c.expected);
    }
}

TEST(ClipAudioAutomation, ScalingTimeStretchesTimesAndRenewsIds) {
    // Starts disabled so the last check of the doubled copy can tell that the flag was carried
    // over.
    const ClipAudioAutomation a{false, {point(0.5, 2), point(3, 0)}, validDucking()};
    const ClipAudioAutomation doubled = a.scalingTime(2);
    ASSERT_EQ(doubled.manual.size(), 2u);
    // Exact comparison works because 0.5 * 2 and 3 * 2 have no rounding error in binary.
    EXPECT_EQ(doubled.manual[0].time, 1);
    EXPECT_EQ(doubled.manual[1].time, 6);
    EXPECT_EQ(doubled.manual[0].gain, 2);
    EXPECT_NE(doubled.manual[0].id, a.manual[0].id);
    ASSERT_TRUE(doubled.ducking);
    EXPECT_EQ(doubled.ducking->points[1].time, 2);
    EXPECT_NE(doubled.ducking->points[1].id, a.ducking->points[1].id);
    // Source ids refer to other clips, so they must survive scaling unchanged, unlike the ids of
    // the points.
    EXPECT_EQ(doubled.ducking->sourceClipIDs, a.ducking->sourceClipIDs);
    EXPECT_EQ(doubled.ducking->recipeFingerprint, a.ducking->recipeFingerprint);
    EXPECT_EQ(doubled.ducking->settings, a.ducking->settings);
    EXPECT_FALSE(doubled.isEnabled);

    const ClipAudioAutomation same = a.scalingTime(1);
    // Even a factor of 1 renews the ids, and that alone makes the copy unequal; the loop confirms
    // that manual times and gains are untouched.
    EXPECT_NE(same, a);
    for (std::size_t i = 0; i < a.manual.size(); ++i) {
        EXPECT_EQ(same.manual[i].time, a.manual[i].time);
        EXPECT_EQ(same.manual[i].gain, a.manual[i].gain);
    }
}

TEST(ClipAudioAutomation, CodingWritesDuckingOnlyWhenPresent) {
    ClipAudioAutomation plain{true, {point(0, 1), point(1, 0.5)}, std::nullopt};
    const Json j = json::encode(plain);
    // Two keys mean that absent ducking is left out altogether, not written as null.
    EXPECT_EQ(j.size(), 2u);
    EXPECT_TRUE(j.contains("isEnabled") && j.contains("manual"));
    EXPECT_EQ(json::decode<ClipAudioAutomation>(j), plain);
    EXPECT_EQ(j["manual"][0]["id"], plain.manual[0].id.toString());

    ClipAudioAutomation ducked = plain;
    ducked.ducking = validDucking();
    const Json withDucking = json::encode(ducked);
    // Five keys: the points, the settings, the source ids and the two fingerprints. A new field
    // changes this count and the stored form with it.
    EXPECT_EQ(withDucking["ducking"].size(), 5u);
    EXPECT_EQ(withDucking["ducking"]["settings"].size(), 6u);
    EXPECT_EQ(json::decode<ClipAudioAutomation>(withDucking), ducked);

    // Null is never written for ducking, but it must read back the same as a missing key.
    Json nullDucking = j;
    nullDucking["ducking"] = nullptr;
    EXPECT_EQ(json::decode<ClipAudioAutomation>(nullDucking), plain);
}

TEST(ClipAudioAutomation, DecodingRefusesMissingOrMistypedKeysWithTheirPath) {
    ClipAudioAutomation a{true, {point(0, 1)}, validDucking()};
    struct Case { std::function<void(Json&)> edit; std::string path; const char* why; };
    // The expected path joins keys with dots and puts array positions in brackets, so a point
    // without its gain is reported as manual[0].gain.
    const Case cases[] = {
        {[](Json& j) { j.erase("manual"); }, "manual", "no manual curve"},
        {[](Json& j) { j["manual"][0].erase("gain"); }, "manual[0].gain", "point without gain"},
        {[](Json& j) { j["manual"][0]["id"] = "not-a-uuid"; }, "manual[0].id", "malformed id"},
        {[](Json& j) { j["ducking"]["settings"].erase("hold"); }, "ducking.settings.hold", "settings without hold"},
        {[](Json& j) { j["ducking"].erase("sourceFingerprint"); }, "ducking.sourceFingerprint", "no fingerprint"},
        {[](Json& j) { j["ducking"]["sourceClipIDs"] = Json::array({1}); }, "ducking.sourceClipIDs[0]",
         "number as id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Encoded again for each case, since the edit changes the JSON in place.
        Json j = json::encode(a);
        c.edit(j);
        try {
            json::decode<ClipAudioAutomation>(j);
            // Reached only if decoding returned normally; without it a case that throws nothing
            // would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodingError& e) {
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

TEST(ClipAudioAutomation, DecodingDoesNotValidate) {
    // Descending times and gains of 9 and -2 all break the point rules, yet the value survives the
    // round trip. Code that loads automation has to call validate itself.
    ClipAudioAutomation a{true, {point(3, 9), point(1, -2)}, std::nullopt};
    EXPECT_EQ(json::decode<ClipAudioAutomation>(json::encode(a)), a);
}

}  // namespace
}  // namespace kavri
