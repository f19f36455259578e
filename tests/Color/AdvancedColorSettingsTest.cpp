/*
 * Checks the advanced colour settings record from three sides: which values count as valid, which
 * count as leaving the picture unchanged, and how it goes to JSON and back. Small builders make a
 * default record, change one thing in it and hand it back, so each table row differs from a known
 * good state in one respect. The tables then run every row through isValid() or isNeutral() and
 * print the row's reason when it fails. The JSON tests show that decoding is strict about required
 * keys and band names but leaves ranges to isValid().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "Color/AdvancedColorSettings.hpp"

namespace kavri {
namespace {

// Starts from a fresh default each time and returns the result by value, so rows of a table share
// no state. The lambdas must take the settings by reference; a by-value parameter would change a
// copy and leave the default untested.
template <class F>
AdvancedColorSettings changed(F change) {
    AdvancedColorSettings s;
    change(s);
    return s;
}

// Uses each x as the output too, so the points lie on the diagonal and their outputs stay in range
// when the inputs do. A row built with it therefore tests input spacing, end points or count, not
// output values.
std::vector<CurvePoint> curve(std::initializer_list<double> xs) {
    std::vector<CurvePoint> points;
    for (double x : xs) points.push_back({x, x});
    return points;
}

// Gives each entry its own random identifier because two entries with the same one make the
// settings invalid. The other fields keep their defaults, which are valid.
std::vector<PointColorAdjustment> points(std::size_t n) {
    std::vector<PointColorAdjustment> list(n);
    for (auto& p : list) p.id = Uuid::random();
    return list;
}

TEST(AdvancedColorSettings, DefaultIsValidNeutralAndOmitsThePerceptualKeys) {
    const AdvancedColorSettings s = AdvancedColorSettings::defaultSettings();
    EXPECT_TRUE(s.isValid());
    EXPECT_TRUE(s.isNeutral());
    // ASSERT rather than EXPECT, because the next check indexes entry 5 and would read past the
    // end of a shorter list.
    ASSERT_EQ(s.mixer.size(), 8u);
    EXPECT_EQ(s.mixer[5].band, HSLBand::blue);
    EXPECT_EQ(s.grading.blending, 0.5);
    const Json j = json::encode(s);
    EXPECT_FALSE(j.contains("perceptual"));
    EXPECT_FALSE(j.contains("perceptualEnabled"));
    // The count guards against a key being added to the default output unnoticed: the two
    // perceptual keys are absent and eight others remain.
    EXPECT_EQ(j.size(), 8u);
    EXPECT_EQ(j["mixer"][0]["band"], "red");
    EXPECT_EQ(json::decode<AdvancedColorSettings>(j), s);
}

TEST(AdvancedColorSettings, ValidityTable) {
    // Each row holds a finished settings value, so a row with several changes is judged only after
    // the last of them.
    struct Case { AdvancedColorSettings s; bool valid; const char* why; };
    const std::vector<Case> cases{
        {changed([](auto& s) { s.mixer.pop_back(); }), false, "seven mixer entries"},
        {changed([](auto& s) { s.mixer[7].band = HSLBand::red; }), false, "one band twice"},
        {changed([](auto& s) { std::reverse(s.mixer.begin(), s.mixer.end()); }), true, "bands in another order"},
        {changed([](auto& s) { s.mixer[2].hue = 180.5; }), false, "mixer hue above 180"},
        {changed([](auto& s) { s.curves.red = curve({0, 0.00005, 1}); }), false, "points closer than 0.0001"},
        {changed([](auto& s) { s.curves.red = curve({0, 0.0001, 1}); }), true, "points exactly 0.0001 apart"},
        {changed([](auto& s) { s.curves.master = curve({0.001, 1}); }), false, "first point not at 0"},
        {changed([](auto& s) { s.curves.blue = curve({0}); }), false, "one point"},
        {changed([](auto& s) {
             // The default points must go first, or the count would not be 33. Inputs i / 32.0 run
             // exactly from 0 to 1 in steps of 0.03125, and every output is 0.5, so the end
             // points, spacing and outputs are all acceptable and only the count is too high. The
             // same count limit of 32 shows up for point colours below.
             s.curves.green.clear();
             for (int i = 0; i < 33; ++i) s.curves.green.push_back({i / 32.0, 0.5});
         }),
         false, "33 points"},
        {changed([](auto& s) { s.curves.green = {{0, 0}, {0.5, 1.2}, {1, 1}}; }), false, "output above 1"},
        {changed([](auto& s) { s.grading.shadows.hue = 360; }), true, "wheel hue 360"},
        {changed([](auto& s) { s.grading.global.hue = 360.5; }), false, "wheel hue 360.5"},
        {changed([](auto& s) { s.grading.midtones.hue = -1; }), false, "wheel hue -1"},
        {changed([](auto& s) { s.grading.highlights.saturation = -0.1; }), false, "wheel saturation -0.1"},
        {changed([](auto& s) { s.grading.balance = std::numeric_limits<double>::infinity(); }), false,
         "balance infinite"},
        {changed([](auto& s) { s.pointColors = points(32); }), true, "32 point colours"},
        {changed([](auto& s) { s.pointColors = points(33); }), false, "33 point colours"},
        {changed([](auto& s) {
             // Copies the first identifier onto the second entry and switches that entry off, to
             // pin down that disabled entries still take part in the uniqueness check.
             s.pointColors = points(2);
             s.pointColors[1].id = s.pointColors[0].id;
             s.pointColors[1].isEnabled = false;
         }),
         false, "shared identifier, one disabled"},
        {changed([](auto& s) {
             // A hue range of 200 is rejected even though the entry is off: isEnabled affects
             // neutrality, not validity.
             s.pointColors = points(1);
             s.pointColors[0].isEnabled = false;
             s.pointColors[0].hueRange = 200;
         }),
         false, "disabled point out of range"},
        {changed([](auto& s) { s.perceptual = PerceptualColorSettings{2, 1}; }), true, "perceptual at its limits"},
        {changed([](auto& s) { s.perceptual = PerceptualColorSettings{2.1, 0}; }), false, "perceptual too strong"},
        {changed([](auto& s) {
             // Same rule for a whole section: turning the mixer off does not excuse a luminance of
             // 3.
             s.mixerEnabled = false;
             s.mixer[0].luminance = 3;
         }),
         false, "a switched-off section must still be valid"},
    };
    for (const Case& c : cases) {
        // Adds the row's reason to any failure message; without it, a failure in this loop would
        // not say which row caused it.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.s.isValid(), c.valid);
    }
}

TEST(PointColorAdjustment, DefaultsAndRanges) {
    PointColorAdjustment p;
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(p.sample, (RGBColor{0.5, 0.5, 0.5}));
    EXPECT_EQ(p.hueRange, 30);
    p.sample.red = -0.01;
    EXPECT_FALSE(p.isValid());
    // Resets the record first, since the negative red sample would otherwise keep it invalid and
    // hide the result for the values below, which are meant to be accepted.
    p = PointColorAdjustment{};
    p.hue = -180;
    p.saturation = 1;
    p.softness = 1;
    EXPECT_TRUE(p.isValid());
}

// Neutral means the settings have no effect, not that they equal the defaults. Values that only
// shape another adjustment, such as a wheel hue without saturation, balance, blending or a hue
// range, stay neutral alone, and so does a real change inside a section or entry that is switched
// off.
TEST(AdvancedColorSettings, NeutralTable) {
    struct Case { AdvancedColorSettings s; bool neutral; const char* why; };
    const std::vector<Case> cases{
        {changed([](auto& s) { s.grading.shadows.hue = 120; }), true, "a wheel hue alone"},
        {changed([](auto& s) { s.grading.balance = 0.5; s.grading.blending = 1; }), true, "balance and blending"},
        {changed([](auto& s) { s.grading.global.luminance = 0.1; }), false, "wheel luminance"},
        {changed([](auto& s) { s.mixer[3].saturation = 0.2; }), false, "mixer change"},
        {changed([](auto& s) { s.mixerEnabled = false; s.mixer[3].saturation = 0.2; }), true, "mixer switched off"},
        {changed([](auto& s) { s.curves.master = curve({0, 0.3, 0.7, 1}); }), true, "extra points on the diagonal"},
        {changed([](auto& s) { s.curves.red = {{0, 0.1}, {1, 1}}; }), false, "lifted black"},
        {changed([](auto& s) { s.curvesEnabled = false; s.curves.red = {{0, 0.1}, {1, 1}}; }), true, "curves off"},
        {changed([](auto& s) { s.pointColors = points(1); s.pointColors[0].hue = 10; }), false, "point shift"},
        {changed([](auto& s) {
             // The row above is not neutral with the same hue shift of 10; switching the entry off
             // is the only difference, so it alone turns the result to true.
             s.pointColors = points(1);
             s.pointColors[0].hue = 10;
             s.pointColors[0].isEnabled = false;
         }),
         true, "disabled point"},
        {changed([](auto& s) { s.pointColors = points(1); s.pointColors[0].hueRange = 90; }), true,
         "a wider range alone"},
        {changed([](auto& s) { s.perceptual = PerceptualColorSettings{1.2, 0}; }), false,
         "perceptual on when the switch is missing"},
        {changed([](auto& s) { s.perceptual = PerceptualColorSettings{1.2, 0}; s.perceptualEnabled = false; }), true,
         "perceptual switched off"},
        {changed([](auto& s) { s.perceptual = PerceptualColorSettings{}; s.perceptualEnabled = true; }), true,
         "neutral perceptual stage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.s.isNeutral(), c.neutral);
    }
}

TEST(AdvancedColorSettings, JsonRoundTripAndDecodingRules) {
    AdvancedColorSettings s;
    // Stores real perceptual values with the switch off, so the round trip proves that
    // switched-off values are written and read back rather than dropped.
    s.perceptual = PerceptualColorSettings{1.3, 0.2};
    s.perceptualEnabled = false;
    s.mixer[1].hue = -30;
    s.curves.red = {{0, 0.05}, {0.4, 0.5}, {1, 0.95}};
    s.grading.shadows = {200, 0.3, -0.2};
    s.pointColors = points(2);
    s.pointColors[1].sample = {0.9, 0.1, 0.2};
    s.pointColorsEnabled = false;
    const Json j = json::encode(s);
    EXPECT_EQ(j["perceptualEnabled"], false);
    EXPECT_EQ(json::decode<AdvancedColorSettings>(j), s);

    Json emptyPerceptual = json::encode(AdvancedColorSettings{});
    // An empty object still counts as a perceptual stage, filled with default values, while a null
    // switch reads the same as a missing one.
    emptyPerceptual["perceptual"] = Json::object();
    emptyPerceptual["perceptualEnabled"] = nullptr;
    const auto decoded = json::decode<AdvancedColorSettings>(emptyPerceptual);
    EXPECT_EQ(decoded.perceptual, PerceptualColorSettings{});
    EXPECT_FALSE(decoded.perceptualEnabled);

    Json noCurves = json::encode(AdvancedColorSettings{});
    noCurves.erase("curves");
    EXPECT_THROW(json::decode<AdvancedColorSettings>(noCurves), JsonDecodingError);
    Json badBand = json::encode(AdvancedColorSettings{});
    badBand["mixer"][4]["band"] = "cyan";
    // The try block is needed to look at the path inside the exception, which EXPECT_THROW does
    // not expose. FAIL() ends the test if decoding accepts the unknown band. The path counts from
    // zero, so the fifth mixer entry is mixer[4].
    try {
        json::decode<AdvancedColorSettings>(badBand);
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.path(), "mixer[4].band");
    }
    Json pointWithoutSoftness = j;
    pointWithoutSoftness["pointColors"][0].erase("softness");
    EXPECT_THROW(json::decode<AdvancedColorSettings>(pointWithoutSoftness), JsonDecodingError);
    // Decoding 7 succeeds and only isValid() rejects it, so a caller that reads settings from JSON
    // has to validate them as a separate step.
    Json outOfRange = json::encode(AdvancedColorSettings{});
    outOfRange["grading"]["blending"] = 7;
    EXPECT_FALSE(json::decode<AdvancedColorSettings>(outOfRange).isValid()) << "decoding checks no ranges";
}

}  // namespace
}  // namespace kavri
