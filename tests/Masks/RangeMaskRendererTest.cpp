/*
 * Checks range selection from the smallest step up: the hue of one colour, the gate that turns a
 * value and a band into coverage, the coverage of one pixel, and last a whole rendered image. The
 * first three tests feed plain functions from tables of values; the last builds a source picture
 * and reads single pixels back.
 */
#include <gtest/gtest.h>

#include "Masks/RangeMaskRenderer.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace imaging::testing;

TEST(RangeMask, HueOfAnRGBTriple) {
    // The nearly grey row spreads its channels by only 5e-7 and must give 0 as true grey does;
    // taken as a real colour it would be green, at 120.
    const struct {
        RGBColor colour;
        double hue;
    } cases[] = {{{1, 0, 0}, 0}, {{0, 1, 0}, 120}, {{0, 0, 1}, 240}, {{1, 0, 1}, 300}, {{1, 1, 0}, 60},
                 {{0.5, 0.5000005, 0.5}, 0}, {{0.2, 0.2, 0.2}, 0}};
    for (const auto& c : cases) EXPECT_NEAR(maskSampleHueDegrees(c.colour), c.hue, 1e-9) << c.colour.red << c.colour.green << c.colour.blue;
}

TEST(RangeMask, BandEdgesHardAndSoft) {
    // In the soft rows the ramps lie outside the band 0.2 to 0.5, reaching 0 at 0.1 and 0.6. So
    // 0.55 and 0.15 give one half, and 0.61 gives nothing.
    const struct {
        double x, low, high, softness, expected;
    } cases[] = {
        {0.5, 0.2, 0.5, 0, 1},          // the upper limit itself is inside
        {0.500002, 0.2, 0.5, 0, 0},     // just past it is out
        {0.19, 0.2, 0.5, 0, 0},
        {0.0, 0.0, 1.0, 0.8, 1},        // 0…1 never cuts
        {1.0, 0.0, 1.0, 0.8, 1},
        {0.55, 0.2, 0.5, 0.4, 0.5},     // halfway along a ramp of 0.1
        {0.15, 0.2, 0.5, 0.4, 0.5},
        {0.61, 0.2, 0.5, 0.4, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(rangeGate(c.x, c.low, c.high, c.softness), c.expected, 1e-9) << c.x;
}

TEST(RangeMask, ColourRangeSelectsByHueSaturationAndLuma) {
    ColorRangeMask red;
    red.sample = RGBColor{0.9, 0.1, 0.1};
    red.hueWidth = 20;
    red.softness = 0;
    ColorRangeMask everyHue = red;
    everyHue.hueWidth = 180;
    // Width 0 still selects. Raising green from 0.1 to 0.12 turns the hue by 60 * 0.02 / 0.8 = 1.5
    // degrees, enough to lose the pixel.
    ColorRangeMask exact = red;
    exact.hueWidth = 0;
    // Copied from everyHue, so that the luma limit alone can reject the dark grey pixel.
    ColorRangeMask bright = everyHue;
    bright.luminanceMin = 0.5;
    const struct {
        const char* why;
        ColorRangeMask range;
        Color pixel;
        float expected;
    } cases[] = {
        {"a red inside the band", red, {0.8f, 0.15f, 0.1f, 1}, 1},
        {"green is far off", red, {0.1f, 0.8f, 0.1f, 1}, 0},
        {"grey has no hue to match", red, {0.5f, 0.5f, 0.5f, 1}, 0},
        {"every hue lets grey in", everyHue, {0.5f, 0.5f, 0.5f, 1}, 1},
        {"hue width 0 keeps the very hue", exact, {0.9f, 0.1f, 0.1f, 1}, 1},
        {"and nothing beside it", exact, {0.9f, 0.12f, 0.1f, 1}, 0},
        {"hue width 0 never keeps grey", exact, {0.5f, 0.5f, 0.5f, 1}, 0},
        {"dark pixels below the luma band", bright, {0.2f, 0.2f, 0.2f, 1}, 0},
        {"a fully transparent pixel", everyHue, {0.8f, 0.15f, 0.1f, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(colorRangeCoverage(c.pixel, c.range), c.expected) << c.why;

    LuminanceRangeMask mid{0.25, 0.75, 0};
    EXPECT_FLOAT_EQ(luminanceRangeCoverage({0.5f, 0.5f, 0.5f, 1}, mid), 1);
    EXPECT_FLOAT_EQ(luminanceRangeCoverage({0.9f, 0.9f, 0.9f, 1}, mid), 0);
    EXPECT_FLOAT_EQ(luminanceRangeCoverage({0.5f, 0.5f, 0.5f, 0}, mid), 0);
}

TEST(RangeMask, RendersOverTheExtentFromTheWorkingPicture) {
    // Linear 0.2140 is sRGB 0.5: the left half mid grey, the right half near black.
    const imaging::Image source = makeImage(8, 4, [](int i, int) {
        return i < 4 ? Color{0.2140f, 0.2140f, 0.2140f, 1} : Color{0.001f, 0.001f, 0.001f, 1};
    });
    const imaging::Rect extent{0, 0, 8, 4};
    MaskComponent luminance;
    // The linear value 0.2140 lies outside this band and its encoded value 0.5 inside, so judging
    // linear values would turn the left half black.
    luminance.luminanceRange = LuminanceRangeMask{0.45, 0.55, 0};
    const imaging::Image image = *RangeMaskRenderer::image(luminance, source, extent);
    EXPECT_EQ(image.extent(), extent);
    expectNear(pixelAt(image, 1, 1), {1, 1, 1, 1}, 1e-6f, "judged on sRGB-encoded values");
    expectNear(pixelAt(image, 6, 1), {0, 0, 0, 1}, 1e-6f);

    // A colour range without a sample still renders, as opaque black that selects nothing. An
    // empty result is kept for components that have both ranges or neither.
    MaskComponent unsampled;
    unsampled.colorRange = ColorRangeMask{};
    expectNear(pixelAt(*RangeMaskRenderer::image(unsampled, source, extent), 1, 1), {0, 0, 0, 1}, 0, "no sample: black");

    MaskComponent both = luminance;
    both.colorRange = ColorRangeMask{};
    EXPECT_FALSE(RangeMaskRenderer::image(both, source, extent)) << "invalid";
    EXPECT_FALSE(RangeMaskRenderer::image(MaskComponent{}, source, extent)) << "no range";
}

}  // namespace
}  // namespace kavri
