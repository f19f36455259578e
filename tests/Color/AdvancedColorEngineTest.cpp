/*
 * Checks the colour engine in two ways. The first tests feed small rows of colours through one
 * setting at a time and compare them with results worked out by hand, converting between the sRGB
 * values in the tables and the working space through `row` and `rendered`. The later ones run
 * large pictures through both the engine and a pixel-by-pixel reference, once per vector target
 * where speed paths could differ. Settings that change nothing are recognised by node identity:
 * the engine then hands back the input image itself. Tests that restrict the vector targets lift
 * the restriction at their end, since it is global state.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <limits>

#include "AdvancedColorReference.hpp"
#include "Color/AdvancedColorEngine.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::ColorSpace;
using imaging::Image;

// Colours in these tests are written as extended sRGB values (sRGB primaries and transfer,
// mirrored below 0), the values the colour stages work on; pictures hold them as linear
// Display P3, the engine's working space.
struct SRGB {
    double r, g, b;
};

// Undoes the sRGB curve first, then changes primaries, then multiplies by alpha; the matrix is
// right for linear light alone. Nothing is clamped, so 2 or −0.2 survive the trip.
Color workingFromSRGB(SRGB c, float alpha = 1) {
    const auto m = imaging::conversionMatrix(ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3);
    auto decode = [](double v) { return double(imaging::decodeTransfer(imaging::TransferFunction::sRGB, float(v))); };
    const auto w = m.apply({decode(c.r), decode(c.g), decode(c.b)});
    return imaging::premultiplied({float(w[0]), float(w[1]), float(w[2]), alpha});
}

// The inverse of `workingFromSRGB`. Alpha must be divided out before the curve is applied, because
// the curve is not linear and would otherwise give another colour. The alpha value itself is
// dropped.
SRGB sRGBFromWorking(Color premultiplied) {
    const Color c = imaging::unpremultiplied(premultiplied);
    const auto m = imaging::conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB);
    const auto s = m.apply({c.r, c.g, c.b});
    auto encode = [](double v) { return double(imaging::encodeTransfer(imaging::TransferFunction::sRGB, float(v))); };
    return {encode(s[0]), encode(s[1]), encode(s[2])};
}

// A one-row picture of the given colours.
Image row(const std::vector<SRGB>& colours) {
    // The colour at index i lands at x = i, which lets `rendered` return results in the order of
    // the inputs.
    return imaging::testing::makeImage(int(colours.size()), 1, [&](int i, int) { return workingFromSRGB(colours[std::size_t(i)]); });
}

// Reads the row at y = 0 from x = 0, so it suits pictures made by `row` and would miss further
// rows.
std::vector<SRGB> rendered(const Image& image) {
    const imaging::WorkingPixels pixels = imaging::renderPixels(image, imaging::PixelRect{0, 0, int(image.extent().width), 1});
    std::vector<SRGB> out;
    for (const Color& c : pixels.pixels) out.push_back(sRGBFromWorking(c));
    return out;
}

// The default tolerance of 2e-4 is about a twentieth of an 8-bit step, tight enough to notice a
// wrong weight and loose enough for float rounding.
void expectSRGB(SRGB actual, SRGB expected, const char* why, double tolerance = 2e-4) {
    SCOPED_TRACE(why);
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

struct ColourCase {
    SRGB input;
    SRGB expected;
    const char* why;
};

// Renders each case's input through the settings and compares.
void expectCases(const AdvancedColorSettings& settings, const std::vector<ColourCase>& cases, double tolerance = 2e-4) {
    std::vector<SRGB> inputs;
    for (const ColourCase& c : cases) inputs.push_back(c.input);
    const Image input = row(inputs);
    const Image output = AdvancedColorEngine::apply(settings, input);
    // A new node proves that the engine applied the settings. Without this check, cases whose
    // input equals the expected colour would pass even if the settings were rejected as invalid or
    // neutral.
    ASSERT_NE(output.node(), input.node());
    EXPECT_EQ(output.extent(), input.extent());
    const std::vector<SRGB> out = rendered(output);
    // The colours went in as one picture, so output i belongs to case i.
    for (std::size_t i = 0; i < cases.size(); ++i) expectSRGB(out[i], cases[i].expected, cases[i].why, tolerance);
}

// Looks the band up by its name, not by position, and returns a reference so that the caller edits
// the settings in place. The band must be present, since the result of the search is dereferenced
// directly.
HSLBandAdjustment& band(AdvancedColorSettings& s, HSLBand b) {
    return *std::find_if(s.mixer.begin(), s.mixer.end(), [b](const HSLBandAdjustment& a) { return a.band == b; });
}

// Opens the saturation and luminance ranges fully and sets softness to 0. Selection then depends
// on the hue range alone, with a hard edge, and expected colours can be worked out without
// fractional weights.
PointColorAdjustment point(SRGB sample, double hueRange, double hue, double saturation = 0, double luminance = 0) {
    PointColorAdjustment p;
    p.sample = {sample.r, sample.g, sample.b};
    p.hueRange = hueRange;
    p.saturationRange = 1;
    p.luminanceRange = 1;
    p.softness = 0;
    p.hue = hue;
    p.saturation = saturation;
    p.luminance = luminance;
    return p;
}

TEST(AdvancedColorEngine, ReturnsTheVeryInputWhenNothingIsToBeDone) {
    const Image input = row({{0.8, 0.3, 0.2}, {0.1, 0.5, 0.9}});
    AdvancedColorSettings sevenBands;
    // Removes a band other than red and then gives red a real change, so it is the wrong number of
    // bands that stops the engine.
    sevenBands.mixer.pop_back();
    band(sevenBands, HSLBand::red).hue = 30;
    AdvancedColorSettings disabled;
    // Both sections hold changes that would show if their switches were on.
    disabled.mixerEnabled = false;
    band(disabled, HSLBand::red).hue = 30;
    disabled.gradingEnabled = false;
    disabled.grading.global.luminance = 0.5;
    AdvancedColorSettings hueOnlyWheel;
    hueOnlyWheel.grading.midtones.hue = 200;
    AdvancedColorSettings perceptualOff;
    perceptualOff.perceptual = PerceptualColorSettings{0.5, 0};
    perceptualOff.perceptualEnabled = false;
    AdvancedColorSettings outOfRange;
    outOfRange.grading.global.saturation = 1.5;

    const struct {
        std::optional<AdvancedColorSettings> settings;
        const char* why;
    } cases[] = {{std::nullopt, "absent"},
                 {AdvancedColorSettings::defaultSettings(), "default"},
                 {sevenBands, "invalid: a mixer of seven bands"},
                 {outOfRange, "invalid: a wheel saturation above 1"},
                 {disabled, "changes only in switched-off sections"},
                 {hueOnlyWheel, "a wheel hue without saturation or luminance"},
                 {perceptualOff, "a perceptual stage that is switched off"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Compares nodes instead of pixels: equal pixels could also come from a stage that ran and
        // changed nothing.
        EXPECT_EQ(AdvancedColorEngine::apply(c.settings, input).node(), input.node());
    }
}

TEST(AdvancedColorEngine, MixerMovesEachBandByItsWeight) {
    AdvancedColorSettings redToOrange;
    // Red sits at hue 0° and orange at 30°. For the input (1, −0.2, 0) the numbers fit a turn made
    // on (1, 0, 0), giving (1, 0.5, 0), with the −0.2 then added back to green: 0.3. For (2, 0, 0)
    // the result is twice that of pure red.
    band(redToOrange, HSLBand::red).hue = 30;
    expectCases(redToOrange, {{{1, 0, 0}, {1, 0.5, 0}, "pure red turns 30° toward orange"},
                              {{1, 0.25, 0}, {1, 0.5, 0}, "hue 15° gets half of the red band's 30°"},
                              {{0, 0, 1}, {0, 0, 1}, "blue is outside the red band"},
                              {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, "grey has no hue to move"},
                              {{2, 0, 0}, {2, 1, 0}, "extended red keeps its brightness"},
                              {{1, -0.2, 0}, {1, 0.3, 0}, "a negative component passes through"}});

    AdvancedColorSettings redAndOrange = redToOrange;
    band(redAndOrange, HSLBand::orange).hue = 30;
    // At 15° the two weights are one half each, so the hue moves by 15° + 15° and ends at 45°,
    // which is (1, 0.75, 0). Weights of neighbouring bands add up to one, so equal settings act
    // evenly between centres.
    expectCases(redAndOrange, {{{1, 0.25, 0}, {1, 0.75, 0}, "hue 15° gets half of each band: 30° in all"}});

    // Saturation 0.04 lies halfway up the near-grey fade: half the lightness move (0.25 of 0.5).
    AdvancedColorSettings lighterReds;
    band(lighterReds, HSLBand::red).luminance = 0.5;
    // Lightness moves toward white by a share of the distance left: 0.5 + 0.25 · 0.5 = 0.625.
    // Saturation stays 0.04, so the spread is (1 − 0.25) · 0.04 = 0.03, half of it on either side
    // of 0.625: 0.64 and 0.61. The fade keeps nearly grey pixels, whose hue is mostly noise, from
    // jumping.
    expectCases(lighterReds, {{{0.52, 0.48, 0.48}, {0.64, 0.61, 0.61}, "lightness 0.5 → 0.625 at saturation 0.04"},
                              {{1, 0, 0}, {1, 0.5, 0.5}, "full red moves halfway to white"}});

    AdvancedColorSettings greyBlues;
    band(greyBlues, HSLBand::blue).saturation = -1;
    // Saturation −1 leaves the lightness, the mean of the largest and smallest channel: (0.8 +
    // 0.2) / 2 = 0.5.
    expectCases(greyBlues, {{{0.2, 0.2, 0.8}, {0.5, 0.5, 0.5}, "blue at hue 240° loses all saturation"},
                            {{0.8, 0.2, 0.2}, {0.8, 0.2, 0.2}, "red keeps it"}});
}

TEST(AdvancedColorEngine, PreparedCurveIsAMonotoneCubicThroughItsPoints) {
    // The segments have slopes 0.7 / 0.5 = 1.4 and 0.3 / 0.5 = 0.6. The end tangents equal these
    // slopes, so the straight continuation outside the points joins without a kink.
    const AdvancedColorEngine::PreparedCurve curve({{0, 0}, {0.5, 0.7}, {1, 1}});
    EXPECT_EQ(curve.widths(), (std::vector<double>{0.5, 0.5}));
    // Inner tangent: 3 (h0 + h1) / ((2 h1 + h0) / s0 + (h1 + 2 h0) / s1) with secants 1.4 and 0.6.
    const double inner = 3.0 / (1.5 / 1.4 + 1.5 / 0.6);
    ASSERT_EQ(curve.tangents().size(), 3u);
    EXPECT_NEAR(curve.tangents()[0], 1.4, 1e-12);
    EXPECT_NEAR(curve.tangents()[1], inner, 1e-12);
    EXPECT_NEAR(curve.tangents()[2], 0.6, 1e-12);
    EXPECT_NEAR(curve.value(0.5), 0.7, 1e-12);
    // Outside the points the curve is a line: −0.1 · 1.4 = −0.14 below, and 1 + 0.2 · 0.6 = 1.12
    // above.
    EXPECT_NEAR(curve.value(-0.1), -0.14, 1e-12) << "continues along the first tangent";
    EXPECT_NEAR(curve.value(1.2), 1.12, 1e-12) << "and along the last";
    // Starts below the curve's lowest value so that the first comparison passes.
    double previous = -1;
    for (int i = 0; i <= 100; ++i) {
        const double v = curve.value(i / 100.0);
        EXPECT_GE(v, previous);
        previous = v;
    }
    // The slopes are 2 and −2. Where the sign changes the tangent must be 0, or the curve would
    // rise above the peak next to it.
    const AdvancedColorEngine::PreparedCurve turn({{0, 0}, {0.5, 1}, {1, 0}});
    EXPECT_EQ(turn.tangents()[1], 0) << "a turning point gets a flat tangent";
    EXPECT_LE(turn.value(0.45), 1);

    struct Case {
        std::vector<CurvePoint> points;
        double x, expected;
        const char* why;
    };
    // Point lists that do not describe a function fall back to the identity. Two points at the
    // same x would leave a segment of width 0 to divide by.
    for (const Case& c : {Case{{{0.3, 0.9}}, 0.4, 0.4, "a single point gives x"},
                          Case{{{0, 0}, {0.5, 0.9}, {0.5, 0.2}, {1, 1}}, 0.6, 0.6, "repeated x gives x"},
                          Case{{{0, 0}, {1, 1}}, 0.37, 0.37, "the diagonal"},
                          Case{{{0, 0}, {0.5, 0.7}, {1, 1}}, 0.5, 0.7, "a point of the curve"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(AdvancedColorEngine::curveValue(c.points, c.x), c.expected, 1e-12);
    }
}

TEST(AdvancedColorEngine, CurvesMapThroughTheirTableAndContinueOutsideIt) {
    AdvancedColorSettings s;
    s.curves.master = {{0, 0}, {0.5, 0.7}, {1, 1}};
    s.curves.blue = {{0, 0.2}, {1, 0.8}};
    const auto table = AdvancedColorEngine::curveTable(s.curves);
    const auto& e = table->entries;
    // Neighbouring entries lie 1/1023 apart, so the difference between the first two, multiplied
    // by 1023, is the slope at the start of the table. It is close to the tangent 1.4 but not
    // equal, as the curve already bends within that step.
    const double lowSlope = (e[1][0] - e[0][0]) * 1023.0;
    EXPECT_NEAR(lowSlope, 1.4, 0.01) << "about the first tangent";
    for (std::size_t i = 1; i < e.size(); ++i) ASSERT_GE(e[i][0], e[i - 1][0]) << "the table stays monotone";
    EXPECT_EQ(e[0][3], 1.0f);

    // Follow 0.5 through: the master curve gives 0.7, then the blue line maps that to 0.2 + 0.6 ·
    // 0.7 = 0.62. The negative case uses the measured table slope instead of 1.4. Reading between
    // entries adds a small error, hence the wider tolerance of 1e-3.
    expectCases(s, {{{0.5, 0.5, 0.5}, {0.7, 0.7, 0.2 + 0.6 * 0.7}, "master first, then the blue curve on its value"},
                    {{0, 0, 0}, {0, 0, 0.2}, "black lifts in blue only"},
                    {{-0.1, 0.5, 0.5}, {-0.1 * lowSlope, 0.7, 0.62}, "below 0 continues along the first slope"}},
                1e-3);

    AdvancedColorSettings redOnly;
    redOnly.curves.red = {{0, 0}, {0.5, 0.25}, {1, 1}};
    expectCases(redOnly, {{{0.5, 0.5, 0.5}, {0.25, 0.5, 0.5}, "the red curve leaves green and blue"}}, 1e-3);
}

TEST(AdvancedColorEngine, CurveTablesAreSharedByContent) {
    ColorCurves curves;
    curves.green = {{0, 0}, {0.4, 0.6}, {1, 1}};
    const auto first = AdvancedColorEngine::curveTable(curves);
    ColorCurves same = curves;
    // A separate object with equal points must yield the same table, so the lookup goes by content
    // and not by address. Moving one point by 0.01 has to yield another table.
    EXPECT_EQ(AdvancedColorEngine::curveTable(same), first);
    same.green[1].y = 0.61;
    EXPECT_NE(AdvancedColorEngine::curveTable(same), first);
    EXPECT_LE(AdvancedColorEngine::cachedCurveTableCount(), AdvancedColorEngine::kCurveTableCacheCount);
}

TEST(AdvancedColorEngine, GradingWheelsWeightTheirTonalRanges) {
    AdvancedColorSettings brighter;
    // The gain multiplies the encoded sRGB value, not linear light: 0.25 becomes 0.5. Since it is
    // a plain factor, −0.1 simply becomes −0.2.
    brighter.grading.global.luminance = 0.5;  // one stop on every value
    expectCases(brighter, {{{0.25, 0.25, 0.25}, {0.5, 0.5, 0.5}, "grey doubles"},
                           {{0.6, 0.2, -0.1}, {1.2, 0.4, -0.2}, "colours and negatives scale alike"}});

    AdvancedColorSettings redTint;
    // The three numbers are hue, saturation and luminance. The tint has its own luminance of
    // 0.2126 taken off, so a tint shifts colour with little change in brightness.
    redTint.grading.global = {0, 0.5, 0};
    // The tint of hue 0 is pure red: red gains 2^((1 − 0.2126)·0.5·2), green and blue 2^(−0.2126).
    const double up = std::exp2(1 - 0.2126), down = std::exp2(-0.2126);
    expectCases(redTint, {{{0.4, 0.4, 0.4}, {0.4 * up, 0.4 * down, 0.4 * down}, "a grey takes the red tint"}});

    AdvancedColorSettings liftedShadows;
    liftedShadows.grading.shadows.luminance = 1;  // two stops where the shadow weight is 1
    // Two stops multiply by 4, so 0.05 becomes 0.2, while 0.95 lies beyond the fade and keeps its
    // value.
    expectCases(liftedShadows, {{{0.05, 0.05, 0.05}, {0.2, 0.2, 0.2}, "a dark grey is all shadow"},
                                {{0.95, 0.95, 0.95}, {0.95, 0.95, 0.95}, "a bright grey has no shadow weight"}});

    // With balance 1 the split moves by a quarter: a grey at 0.5 is measured as 0.25, all shadow
    // for blending 0 (spread 0.08: shadows fade between 0.27 and 0.43).
    AdvancedColorSettings balanced = liftedShadows;
    balanced.grading.balance = 1;
    balanced.grading.blending = 0;
    // The measured value 0.25 lies below the start of the fade at 0.27, so the full factor of 4
    // applies to the pixel's real value: 0.5 · 4 = 2, with no clamp at 1.
    expectCases(balanced, {{{0.5, 0.5, 0.5}, {2, 2, 2}, "balance shifts the split toward the highlights"}});
}

TEST(AdvancedColorEngine, PointColoursSelectOnTheUngradedPictureAndStack) {
    AdvancedColorSettings one;
    // A range of 30° around red excludes blue at 240°, which is 120° away the short way round.
    one.pointColors = {point({1, 0, 0}, 30, 30)};
    expectCases(one, {{{1, 0, 0}, {1, 0.5, 0}, "the sampled red turns orange"},
                      {{0, 0, 1}, {0, 0, 1}, "blue is outside the hue range"}});

    AdvancedColorSettings everyHue;
    // No two hues are more than 180° apart, so this range takes in the whole circle. Blue turns
    // from 240° to 270°, which is (0.5, 0, 1).
    everyHue.pointColors = {point({1, 0, 0}, 180, 30)};
    expectCases(everyHue, {{{0, 0, 1}, {0.5, 0, 1}, "a hue range of 180° selects blue too"}});

    AdvancedColorSettings greySample;
    // Grey has no hue to measure a distance from, so the narrow 10° range does not exclude blue.
    // Luminance 0.5 lifts its lightness from 0.5 to 0.75, giving (0.5, 0.5, 1).
    greySample.pointColors = {point({0.5, 0.5, 0.5}, 10, 0, 0, 0.5)};
    expectCases(greySample, {{{0, 0, 1}, {0.5, 0.5, 1}, "a grey sample ignores hue"}});

    // The second point selects red within 10°, which the first point's orange would not be.
    AdvancedColorSettings two;
    two.pointColors = {point({1, 0, 0}, 10, 30), point({1, 0, 0}, 10, 30)};
    // Both weights come from the original red, so the turns add: 30° + 30° = 60°, yellow. Had the
    // second point looked at the first one's result, it would have found 30° and left it alone.
    expectCases(two, {{{1, 0, 0}, {1, 1, 0}, "both apply: 60° in all"}});

    AdvancedColorSettings offPoint = two;
    offPoint.pointColors[1].isEnabled = false;
    expectCases(offPoint, {{{1, 0, 0}, {1, 0.5, 0}, "a disabled point is skipped"}});

    // Softness 0.5 over a lightness range of 0.2: full weight up to 0.1 away, none from 0.2 away.
    AdvancedColorSettings soft;
    // With the hue range wide open, lightness alone decides here. At 0.35 the distance is 0.15,
    // midway through the fade, so half the way to white is taken: 0.35 + 0.5 · 0.65 = 0.675.
    PointColorAdjustment p = point({0.5, 0.5, 0.5}, 180, 0, 0, 1);
    p.luminanceRange = 0.2;
    p.softness = 0.5;
    soft.pointColors = {p};
    expectCases(soft, {{{0.55, 0.55, 0.55}, {1, 1, 1}, "0.05 away: fully selected, lightness to white"},
                       {{0.8, 0.8, 0.8}, {0.8, 0.8, 0.8}, "0.3 away: not selected"},
                       {{0.35, 0.35, 0.35}, {0.675, 0.675, 0.675}, "0.15 away: half selected (0.35 → 0.675)"}});
}

TEST(AdvancedColorEngine, SelectionMaskIsThePointsWeightOrBlack) {
    const Image input = row({{1, 0, 0}, {0, 0, 1}, {1, 0.1, 0}});
    PointColorAdjustment red = point({1, 0, 0}, 10, 0);
    // The rectangle is one pixel wider than the picture so that x = 3 falls outside the extent,
    // where transparent black is expected.
    const imaging::WorkingPixels mask =
        imaging::renderPixels(AdvancedColorEngine::selectionMask(red, input), imaging::PixelRect{0, 0, 4, 1});
    imaging::testing::expectNear(mask.at(0, 0), {1, 1, 1, 1}, 1e-4f, "the sampled red");
    imaging::testing::expectNear(mask.at(1, 0), {0, 0, 0, 1}, 1e-4f, "blue");
    // Green at 0.1 puts the hue at 60° · 0.1 = 6°. The weight is still full because `point` sets
    // softness to 0.
    imaging::testing::expectNear(mask.at(2, 0), {1, 1, 1, 1}, 1e-4f, "red 6° away, inside 10°");
    imaging::testing::expectNear(mask.at(3, 0), {0, 0, 0, 0}, 0, "nothing outside the extent");

    // One degree above the limit makes the point invalid. The mask is then opaque black within the
    // picture and still transparent outside, so a viewer can tell it from a missing image.
    red.hueRange = 181;
    const imaging::WorkingPixels black =
        imaging::renderPixels(AdvancedColorEngine::selectionMask(red, input), imaging::PixelRect{0, 0, 4, 1});
    for (int x = 0; x < 3; ++x) imaging::testing::expectNear(black.at(x, 0), {0, 0, 0, 1}, 0, "an invalid point");
    EXPECT_EQ(black.at(3, 0).a, 0);
}

// OKLab lightness and chroma of a working-space colour, in double.
struct LabCheck {
    double L, a, b;
    double chroma() const { return std::hypot(a, b); }
};

// Computes OKLab separately from the engine and in double, so a mistake in the engine's own
// conversion is not repeated in the check.
LabCheck oklab(Color premultiplied) {
    const Color c = imaging::unpremultiplied(premultiplied);
    const auto s = imaging::conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB).apply({c.r, c.g, c.b});
    // A cube root keeps the sign of its argument. Colours outside the gamut can make these sums
    // negative, where a fractional power would give NaN.
    const double l = std::cbrt(0.4122214708 * s[0] + 0.5363325363 * s[1] + 0.0514459929 * s[2]);
    const double m = std::cbrt(0.2119034982 * s[0] + 0.6806995451 * s[1] + 0.1073969566 * s[2]);
    const double k = std::cbrt(0.0883024619 * s[0] + 0.2817188376 * s[1] + 0.6299787005 * s[2]);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * k, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * k,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * k};
}

// Stays linear on purpose: a colour lies inside sRGB when its three linear components are within
// 0…1, so the curve is not needed to test it.
std::array<double, 3> linearSRGB(Color premultiplied) {
    const Color c = imaging::unpremultiplied(premultiplied);
    return imaging::conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB).apply({c.r, c.g, c.b});
}

// The settings with only the perceptual stage set.
Image perceptualAlone(const std::optional<PerceptualColorSettings>& perceptual, const Image& input) {
    // The other sections keep their defaults, so a refused or neutral perceptual value leaves
    // nothing to do and the input node comes back.
    AdvancedColorSettings settings;
    settings.perceptual = perceptual;
    return AdvancedColorEngine::apply(settings, input);
}

TEST(AdvancedColorEngine, PerceptualSaturationKeepsLightnessAndHue) {
    // Indices 0 and 1 are solid colours, 2 is grey, 3 is fully transparent and 4 is half
    // transparent. The loops below pick pixels by these positions.
    const std::vector<Color> colours{workingFromSRGB({0.9, 0.4, 0.2}), workingFromSRGB({0.2, 0.6, 0.3}),
                                     workingFromSRGB({0.5, 0.5, 0.5}), Color{0, 0, 0, 0}, workingFromSRGB({0.3, 0.2, 0.8}, 0.5f)};
    const Image input = imaging::testing::makeImage(int(colours.size()), 1, [&](int i, int) { return colours[std::size_t(i)]; });
    const imaging::PixelRect rect{0, 0, int(colours.size()), 1};

    const imaging::WorkingPixels grey = imaging::renderPixels(perceptualAlone(PerceptualColorSettings{0, 0}, input), rect);
    // Leaves out indices 2 and 3, which are compared exactly further down. The translucent pixel
    // is included to show that alpha is divided out before the lightness is measured and is
    // restored unchanged.
    for (std::size_t i : {0u, 1u, 4u}) {
        SCOPED_TRACE(i);
        const LabCheck before = oklab(colours[i]), after = oklab(grey.pixels[i]);
        EXPECT_NEAR(after.L, before.L, 1e-5);
        EXPECT_NEAR(after.chroma(), 0, 1e-5);
        EXPECT_NEAR(grey.pixels[i].a, colours[i].a, 0);
    }
    // Equality instead of a tolerance: a trip through the conversions and back would alter the
    // last bits, so such pixels have to bypass them.
    EXPECT_EQ(grey.pixels[2], colours[2]) << "a grey pixel is kept bit for bit";
    EXPECT_EQ(grey.pixels[3], colours[3]) << "so is a transparent one";

    const imaging::WorkingPixels more = imaging::renderPixels(perceptualAlone(PerceptualColorSettings{1.5, 0}, input), rect);
    for (std::size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        const LabCheck before = oklab(colours[i]), after = oklab(more.pixels[i]);
        EXPECT_NEAR(after.L, before.L, 1e-5);
        EXPECT_NEAR(after.chroma(), before.chroma() * 1.5, 1e-5);
        // The angle of (a, b) is the hue. Scaling both by the same 1.5 must leave it unchanged.
        EXPECT_NEAR(std::atan2(after.b, after.a), std::atan2(before.b, before.a), 1e-4);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Saturation 2.5 and −0.1, NaN and a roll-off of 1.5 are out of range; later tests run with
    // saturation 2 and roll-off 1. The last entry, saturation 1 with no roll-off, is valid but
    // neutral. In these cases the engine returns the input itself.
    for (const PerceptualColorSettings& refused : {PerceptualColorSettings{2.5, 0}, PerceptualColorSettings{-0.1, 0},
                                                   PerceptualColorSettings{nan, 0}, PerceptualColorSettings{1, 1.5},
                                                   PerceptualColorSettings{1, 0}}) {
        EXPECT_EQ(perceptualAlone(refused, input).node(), input.node());
    }
    EXPECT_EQ(perceptualAlone(std::nullopt, input).node(), input.node());
}

TEST(AdvancedColorEngine, GamutCompressionPullsWideColoursInsideSRGB) {
    // Display P3 green lies outside sRGB; a pale pink lies far inside it.
    const std::vector<Color> colours{{0.1f, 0.8f, 0.1f, 1}, workingFromSRGB({0.6, 0.5, 0.5}), {3, 2.5, 2.5, 1}};
    const Image input = imaging::testing::makeImage(3, 1, [&](int i, int) { return colours[std::size_t(i)]; });
    const imaging::WorkingPixels out =
        imaging::renderPixels(perceptualAlone(PerceptualColorSettings{1, 1}, input), imaging::PixelRect{0, 0, 3, 1});

    const std::array<double, 3> wide = linearSRGB(colours[0]);
    // Checks the fixture before the result. If the green were already inside sRGB, the range test
    // below would prove nothing about compression.
    ASSERT_LT(*std::min_element(wide.begin(), wide.end()), -0.05) << "the fixture lies outside sRGB";
    const std::array<double, 3> pulled = linearSRGB(out.pixels[0]);
    for (double v : pulled) {
        EXPECT_GE(v, -1e-4);
        EXPECT_LE(v, 1 + 1e-4);
    }
    const LabCheck before = oklab(colours[0]), after = oklab(out.pixels[0]);
    // Lightness and hue hold while chroma shrinks. Clipping the channels separately would also
    // land inside the range but would shift both.
    EXPECT_NEAR(after.L, before.L, 1e-5);
    EXPECT_NEAR(std::atan2(after.b, after.a), std::atan2(before.b, before.a), 1e-4);
    EXPECT_LT(after.chroma(), before.chroma());

    // Saturation 1 changes nothing here, so an exact match shows that the roll-off skips chroma
    // below its starting point.
    EXPECT_EQ(out.pixels[1], colours[1]) << "chroma below the knee is left alone";

    const LabCheck bright = oklab(colours[2]);
    ASSERT_GT(bright.L, 1);
    // Saturation 1.5 makes the scaling visible. Above lightness 1 there is no sRGB chroma to
    // compress toward, so exactly 1.5 times the chroma is expected in spite of the full roll-off.
    const imaging::WorkingPixels scaled = imaging::renderPixels(
        perceptualAlone(PerceptualColorSettings{1.5, 1}, input), imaging::PixelRect{0, 0, 3, 1});
    EXPECT_NEAR(oklab(scaled.pixels[2]).chroma(), bright.chroma() * 1.5, 1e-4) << "lightness above 1 is only scaled";
}

TEST(AdvancedColorEngine, PerceptualRunsLast) {
    // The mixer turns red orange, then the perceptual stage takes all colour out.
    AdvancedColorSettings both;
    band(both, HSLBand::red).hue = 30;
    both.perceptual = PerceptualColorSettings{0, 0};
    const imaging::WorkingPixels out = imaging::renderPixels(AdvancedColorEngine::apply(both, row({{1, 0, 0}})), imaging::PixelRect{0, 0, 1, 1});
    // Lightness settles the order. If the perceptual stage ran first, the mixer would find a grey
    // without a hue, and the result would have the lightness of red instead of orange.
    EXPECT_NEAR(oklab(out.pixels[0]).chroma(), 0, 1e-5);
    EXPECT_NEAR(oklab(out.pixels[0]).L, oklab(workingFromSRGB({1, 0.5, 0})).L, 1e-4) << "the grey of the orange";
}

// Every stage against the pixel-by-pixel reference, for every vector width this processor runs:
// rows that end inside a vector and inside a chunk, one pixel, transparent, translucent, grey,
// negative and over-bright colours, and extreme settings.
TEST(AdvancedColorEngine, EveryVectorWidthGivesWhatThePixelByPixelStagesGive) {
    AdvancedColorSettings all;
    // Gives the bands a common mild change; two of them are then replaced by extreme values so
    // that strong and weak weights meet in one picture.
    for (HSLBandAdjustment& b : all.mixer) {
        b.hue = 8;
        b.saturation = -0.2;
        b.luminance = 0.1;
    }
    all.mixer[3].hue = -180;
    all.mixer[5].saturation = 1;
    all.curves.master = {{0, 0.02}, {0.25, 0.2}, {0.75, 0.82}, {1, 1}};
    all.curves.blue = {{0, 0.05}, {1, 0.95}};
    all.curves.red = {{0, 0}, {0.5, 0.7}, {1, 1}};
    all.grading.shadows = {210, 0.2, 0.05};
    all.grading.midtones = {90, 1, -1};
    all.grading.highlights = {40, 0.15, -0.05};
    all.grading.global = {300, 0.05, 0.2};
    all.grading.balance = 0.3;
    PointColorAdjustment skin;
    skin.sample = {0.85, 0.6, 0.45};
    skin.saturation = -0.2;
    PointColorAdjustment sky;
    sky.sample = {0.3, 0.5, 0.9};
    sky.hue = 10;
    sky.luminance = 0.5;
    sky.softness = 0;
    PointColorAdjustment everyHue;
    everyHue.sample = {0.5, 0.5, 0.5};
    everyHue.hueRange = 180;
    everyHue.saturation = 1;
    // The last point has a grey sample and the widest hue range, so it overlaps the other two and
    // tests how their effects add up.
    all.pointColors = {skin, sky, everyHue};
    all.perceptual = PerceptualColorSettings{1.2, 0.5};
    AdvancedColorSettings mixerAlone;
    mixerAlone.mixer[0].hue = 20;
    mixerAlone.mixer[5].saturation = 0.3;
    AdvancedColorSettings curvesAlone;
    curvesAlone.curves.master = {{0, 0.1}, {1, 0.8}};
    AdvancedColorSettings perceptualAlone;
    perceptualAlone.perceptual = PerceptualColorSettings{2, 1};
    // Saturation 0 takes the path that removes chroma, after a mixer band has already pushed
    // lightness down as far as it goes.
    AdvancedColorSettings desaturate;
    desaturate.perceptual = PerceptualColorSettings{0, 0};
    desaturate.mixer[1].luminance = -1;
    const std::pair<const char*, AdvancedColorSettings> settings[] = {
        {"every stage", all}, {"mixer", mixerAlone}, {"curves", curvesAlone}, {"perceptual", perceptualAlone}, {"grey", desaturate}};

    auto picture = [](int width) {
        return imaging::testing::makeImage(width, 3, [width](int x, int y) {
            // The divisor is at least 1, so a picture one pixel wide gives t = 0 and not 0 / 0.
            const float t = float(x) / float(std::max(width - 1, 1));
            // Row 0 is opaque, row 1 half transparent, and row 2 has a transparent pixel at each
            // third position, so transparent and opaque pixels share vectors.
            const float alpha = y == 0 ? 1.0f : (y == 1 ? 0.5f : (x % 3 == 0 ? 0.0f : 1.0f));
            Color c{0.9f * t + 0.05f, 0.6f - 0.5f * t, 0.3f + 0.6f * t * t, alpha};
            // Later lines win where the patterns meet: x = 38 satisfies the first two tests and
            // ends up grey. The spacings 7, 11 and 13 have no common factor, so the special pixels
            // drift across the positions within a vector.
            if (x % 7 == 3) c = {1.7f, 0.4f, -0.2f, alpha};   // beyond the sRGB gamut
            if (x % 11 == 5) c = {0.4f, 0.4f, 0.4f, alpha};   // grey
            if (x % 13 == 8) c = {-0.3f, 0.1f, 0.05f, alpha};  // negative
            return imaging::premultiplied(c);
        });
    };
    for (const std::uint32_t target : hwy::SupportedAndGeneratedTargets()) {
        // Limits Highway to one target, so the calls below run that version even on a processor
        // with wider vectors.
        hwy::SetSupportedTargetsForTest(target);
        for (const int width : {1, 7, 37, 257, 1030}) {
            const Image input = picture(width);
            const imaging::PixelRect all3{0, 0, width, 3};
            for (const auto& [name, s] : settings) {
                SCOPED_TRACE(std::string(hwy::TargetName(target)) + ", " + name + ", width " + std::to_string(width));
                // Both sides are rendered from the same input over the same rectangle, so any
                // difference comes from the stages.
                const imaging::WorkingPixels got = renderPixels(AdvancedColorEngine::apply(s, input), all3);
                const imaging::WorkingPixels expected = renderPixels(reference::apply(s, input), all3);
                EXPECT_LE(imaging::testing::maxDifference(got, expected), 1.0f / 1024);
                // The tighter of two bounds. A failure of this one alone points to lost precision,
                // while a failure of both suggests a stage that computes something else.
                EXPECT_LE(imaging::testing::maxDifference(got, expected), 1e-4f) << "the same stages but for rounding";
            }
        }
    }
    // Zero lifts the restriction. Without it, later tests in the same process would keep running
    // on the last target of the loop.
    hwy::SetSupportedTargetsForTest(0);
}

// The curve tables read pair by pair and the wheels' gains, at every entry of the table: each
// red value on an entry, green halfway to the next and blue from the far end, then black, white,
// just below white, and values past both ends where the curves continue along their end slopes,
// in a row that ends inside a vector; steep curves and the strongest wheels, whose exponents
// reach the limits of the powers of two.
TEST(AdvancedColorEngine, EveryCurveEntryAndStrongWheelsGiveWhatThePixelByPixelStagesGive) {
    // The last valid index. An input of k / kLast falls exactly on entry k, where no blending
    // between entries is needed.
    constexpr int kLast = AdvancedColorEngine::CurveTable::kSize - 1;
    std::vector<SRGB> colours;
    for (int k = 0; k <= kLast; ++k)
        colours.push_back({double(k) / kLast, (k + 0.5) / kLast, double(kLast - k) / kLast});
    // Green is 1 − v and blue is half of v, so an extreme v sends channels past different ends: 3
    // gives (3, −2, 1.5) and −0.3 gives (−0.3, 1.3, −0.15).
    for (const double v : {0.0, 1.0, 0.9999, 0.0005, -0.3, 1.6, 3.0})
        colours.push_back({v, 1 - v, v * 0.5});
    const Image input = row(colours);
    const imaging::PixelRect rect{0, 0, int(colours.size()), 1};

    AdvancedColorSettings steep;
    // The master curve climbs 0.85 within 0.02, a slope of 42.5, and falls before and after. The
    // red curve runs backwards. Neighbouring table entries then differ a lot, so reading a wrong
    // pair would show.
    steep.curves.master = {{0, 0.3}, {0.1, 0.05}, {0.12, 0.9}, {1, 0.7}};
    steep.curves.red = {{0, 1}, {1, 0}};
    steep.curves.green = {{0, 0}, {0.5, 0.02}, {0.51, 0.98}, {1, 1}};
    AdvancedColorSettings wheels;
    // Wheels at full saturation and luminance push the exponents to their ends; the midtones pull
    // down while the others push up.
    wheels.grading.shadows = {0, 1, 1};
    wheels.grading.midtones = {120, 1, -1};
    wheels.grading.highlights = {240, 1, 1};
    wheels.grading.global = {60, 1, 1};
    wheels.grading.blending = 1;
    AdvancedColorSettings gentle;
    gentle.curves.master = {{0, 0.02}, {0.25, 0.2}, {0.75, 0.82}, {1, 1}};
    gentle.curves.blue = {{0, 0.05}, {1, 0.95}};
    gentle.grading.shadows = {210, 0.2, 0.05};
    // The reference's sRGB powers are series good to about 10⁻⁵ of the value: a curve that climbs
    // forty times as fast as the diagonal, or gains of up to 2⁶, carry that past 10⁻⁴.
    const struct {
        const char* name;
        AdvancedColorSettings settings;
        float tolerance;
    } cases[] = {{"gentle curves and a wheel", gentle, 1e-4f}, {"steep curves", steep, 1.0f / 1024}, {"strong wheels", wheels, 1.0f / 1024}};
    for (const std::uint32_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(hwy::TargetName(target)) + ", " + c.name);
            const AdvancedColorSettings& s = c.settings;
            // Invalid settings make the engine return its input, so the comparison would no longer
            // exercise these stages.
            ASSERT_TRUE(s.isValid());
            const imaging::WorkingPixels got = renderPixels(AdvancedColorEngine::apply(s, input), rect);
            const imaging::WorkingPixels expected = renderPixels(reference::apply(s, input), rect);
            float worst = 0;  // absolute within 0…1, relative above
            for (std::size_t i = 0; i < got.pixels.size(); ++i) {
                const Color a = got.pixels[i], e = expected.pixels[i];
                for (const auto& [x, y] : {std::pair{a.r, e.r}, std::pair{a.g, e.g}, std::pair{a.b, e.b}})
                    worst = std::max(worst, std::abs(x - y) / std::max(1.0f, std::abs(y)));
            }
            EXPECT_LE(worst, c.tolerance);
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

// The gamut search, the reciprocals, the table powers and the cube roots against the
// pixel-by-pixel reference over a dense lattice of colours: inside and far outside sRGB, near
// black and near white (where the in-gamut chroma is tiny), greys, and lightness at and above 1.
// The reference's sRGB powers are series good to about 10⁻⁵ of the value and the engine's tables
// to about 2·10⁻⁷; with strong settings that difference grows past 10⁻⁴ on the brightest colours,
// so there the bound is the float tolerance of 1/1024. The perceptual stage alone uses no sRGB
// powers and keeps 10⁻⁴.
TEST(AdvancedColorEngine, EveryColourOfALatticeGivesWhatThePixelByPixelStagesGive) {
    constexpr int kSteps = 17;  // channel values −0.2 … 1.4 in linear Display P3
    std::vector<Color> colours;
    // The step is 1.6 / 16 = 0.1, so the lattice passes through 0 and 1 themselves, up to
    // rounding. It holds 17³ = 4913 colours, and the loop after it adds 24 more.
    for (int r = 0; r < kSteps; ++r)
        for (int g = 0; g < kSteps; ++g)
            for (int b = 0; b < kSteps; ++b)
                colours.push_back({-0.2f + 1.6f * float(r) / (kSteps - 1), -0.2f + 1.6f * float(g) / (kSteps - 1),
                                   -0.2f + 1.6f * float(b) / (kSteps - 1), 1});
    // Adds values close to the ends of the lightness range, which a lattice with steps of 0.1
    // would pass over.
    for (const float v : {0.0001f, 0.001f, 0.002f, 0.98f, 0.995f, 0.9999f, 1.0f, 1.001f}) {
        colours.push_back({v, v * 0.9f, v * 0.8f, 1});  // nearly grey, nearly black or white
        colours.push_back({v, v * 0.2f, v * 0.95f, 1});
        colours.push_back({v * 0.1f, v, v * 0.3f, 1});
    }
    const int width = int(colours.size());
    const Image input = imaging::testing::makeImage(width, 1, [&](int i, int) { return colours[std::size_t(i)]; });

    AdvancedColorSettings mixer;
    for (HSLBandAdjustment& b : mixer.mixer) {
        b.hue = -25;
        b.saturation = 0.6;
        b.luminance = -0.4;
    }
    AdvancedColorSettings points;
    PointColorAdjustment wide;
    wide.sample = {0.2, 0.7, 0.3};
    wide.hueRange = 90;
    // Softness 1 spreads the fade over the whole range, so many lattice colours get a partial
    // weight.
    wide.softness = 1;
    wide.hue = 40;
    wide.saturation = -0.5;
    wide.luminance = 0.3;
    points.pointColors = {wide};
    points.grading.midtones = {150, 0.6, 0.4};
    points.grading.blending = 1;
    const struct {
        const char* name;
        PerceptualColorSettings perceptual;
        // A pointer to one of the settings built above, or null when the perceptual stage is to
        // run alone. Those settings live until the end of the test, so the pointers stay valid.
        const AdvancedColorSettings* stages;
        float tolerance;
    } cases[] = {{"full roll-off", {1, 1}, nullptr, 1e-4f},
                 {"more chroma, half roll-off", {1.8, 0.5}, nullptr, 1e-4f},
                 {"less chroma, roll-off", {0.4, 1}, nullptr, 1e-4f},
                 {"mixer then roll-off", {1.3, 0.7}, &mixer, 1.0f / 1024},
                 {"points and a wheel, then roll-off", {2, 1}, &points, 1.0f / 1024}};
    const imaging::PixelRect rect{0, 0, width, 1};
    for (const std::uint32_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(hwy::TargetName(target)) + ", " + c.name);
            // Works on a copy, because the next line sets the perceptual stage and the shared
            // settings are used again for the next target.
            AdvancedColorSettings s = c.stages ? *c.stages : AdvancedColorSettings{};
            s.perceptual = c.perceptual;
            const imaging::WorkingPixels got = renderPixels(AdvancedColorEngine::apply(s, input), rect);
            const imaging::WorkingPixels expected = renderPixels(reference::apply(s, input), rect);
            EXPECT_LE(imaging::testing::maxDifference(got, expected), c.tolerance);
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

// A photo-like picture, as the preview shows it: every stage against the pixel-by-pixel reference
// in float, and the 8-bit preview bitmap of both. A float difference within the tolerance may
// flip a code that sat on a rounding boundary; that stays rare and is never more than one code.
TEST(AdvancedColorEngine, PreviewBitmapOfEveryStageMatchesThePixelByPixelStages) {
    constexpr int kWidth = 613, kHeight = 211;  // odd sizes: tails of vectors, chunks and tiles
    const Image input = imaging::testing::makeImage(kWidth, kHeight, [](int x, int y) {
        // Repeatable noise of about ±0.02 derived from the position, so runs agree. It breaks up
        // the smooth ramps and pushes some of the darkest values slightly below 0.
        const float grain = float((x * 7919 + y * 104729) % 97) / 97.0f * 0.04f - 0.02f;
        // Brightness climbs with y from 0.02 to about 1.12, taking the picture from near black to
        // just above white, while t shifts the balance of the channels from left to right.
        const float t = float(x) / kWidth, l = 0.02f + 1.1f * float(y) / kHeight;
        return Color{l * (0.5f + 0.5f * t) + grain, l * (1.0f - 0.6f * t) + grain, l * (0.3f + 0.6f * t * t) + grain, 1};
    });
    AdvancedColorSettings photo;
    for (HSLBandAdjustment& b : photo.mixer) {
        b.hue = 8;
        b.saturation = -0.2;
        b.luminance = 0.1;
    }
    photo.curves.master = {{0, 0.02}, {0.25, 0.2}, {0.75, 0.82}, {1, 1}};
    photo.curves.blue = {{0, 0.05}, {1, 0.95}};
    photo.grading.shadows = {210, 0.2, 0.05};
    photo.grading.highlights = {40, 0.15, -0.05};
    PointColorAdjustment skin;
    skin.sample = {0.85, 0.6, 0.45};
    skin.saturation = -0.2;
    PointColorAdjustment sky;
    sky.sample = {0.3, 0.5, 0.9};
    sky.hue = 10;
    photo.pointColors = {skin, sky};
    photo.perceptual = PerceptualColorSettings{1.2, 0.5};
    // Copies the photo settings and raises only the perceptual stage, so a failure in this case
    // alone points to that stage.
    AdvancedColorSettings strong = photo;
    strong.perceptual = PerceptualColorSettings{2, 1};
    AdvancedColorSettings rollOffAlone;
    rollOffAlone.perceptual = PerceptualColorSettings{1.6, 1};

    const imaging::ImageContext context;
    const imaging::PixelRect rect{0, 0, kWidth, kHeight};
    for (const auto& [name, s] : {std::pair{"photo", photo}, std::pair{"strong roll-off", strong}, std::pair{"roll-off alone", rollOffAlone}}) {
        SCOPED_TRACE(name);
        const Image got = AdvancedColorEngine::apply(s, input), expected = reference::apply(s, input);
        EXPECT_LE(imaging::testing::maxDifference(renderPixels(got, rect), renderPixels(expected, rect)), 1e-4f);
        // Both images go through the same context, format and colour space. Differing bytes
        // therefore stem from the float results and not from the conversion to 8 bits.
        const imaging::Bitmap a = context.render(got, got.extent(), imaging::PixelFormat::rgba8, ColorSpace::displayP3);
        const imaging::Bitmap b = context.render(expected, expected.extent(), imaging::PixelFormat::rgba8, ColorSpace::displayP3);
        // The loop below indexes both buffers by the length of the first, so unequal sizes must
        // stop the test here.
        ASSERT_EQ(a.data.size(), b.data.size());
        std::size_t flipped = 0;
        int largest = 0;
        for (std::size_t i = 0; i < a.data.size(); ++i) {
            const int difference = std::abs(int(a.data[i]) - int(b.data[i]));
            flipped += difference != 0;
            largest = std::max(largest, difference);
        }
        EXPECT_LE(largest, 1) << "a flipped code moves by one";
        // The buffer holds 613 · 211 · 4 = 517372 codes, alpha included, so at most 517 of them
        // may differ.
        EXPECT_LE(double(flipped), 0.001 * double(a.data.size())) << flipped << " of " << a.data.size() << " codes flipped";
    }
}

}  // namespace
}  // namespace kavri
