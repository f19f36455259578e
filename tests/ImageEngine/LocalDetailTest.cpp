/*
 * Tests the local detail step at two levels: applyLocalDetail on whole pictures, for its neutral
 * cases and limits, and the per-pixel functions for contrast and vibrance, whose results are
 * worked out by hand. The pixel function for contrast takes the blurred neighbourhood as an
 * argument, so its formula can be checked without any blur.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImageEngine/LocalDetail.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Image checker(int w, int h) {
    return makeImage(w, h, [](int i, int j) {
        // Blocks of 2 × 2 pixels give edges for the contrast to act on, and the unequal channel
        // factors give a tint for vibrance.
        float v = ((i / 2 + j / 2) % 2) ? 0.6f : 0.2f;
        return Color{v, v * 0.8f, v * 0.5f, 1};
    });
}

TEST(LocalDetail, NeutralAmountsAndUnusablePicturesComeBackThemselves) {
    const Image picture = checker(8, 8);
    // With nothing to do the input node itself is returned, so a neutral setting adds no work to
    // the render.
    EXPECT_EQ(applyLocalDetail(picture, 0, 0, 0).node(), picture.node());
    EXPECT_EQ(applyLocalDetail(picture, kNaN, kNaN, kNaN).node(), picture.node()) << "not a number counts as 0";
    // A constant picture has no bounds, which makes it unusable here even with a full amount.
    const Image endless = Image::constant({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(applyLocalDetail(endless, 1, 0, 0).node(), endless.node());
    Image detailed = applyLocalDetail(picture, 0.5, 0.5, 0.5);
    EXPECT_EQ(detailed.extent(), picture.extent());
    // Guards the other checks: the step must visibly change this picture when the amounts are not
    // neutral.
    EXPECT_GT(maxDifference(renderPixels(detailed, {0, 0, 8, 8}), renderPixels(picture, {0, 0, 8, 8})), 0.01f);
    // Amounts beyond ±1 act as ±1.
    EXPECT_EQ(maxDifference(renderPixels(applyLocalDetail(picture, 2, 0, 0), {0, 0, 8, 8}),
                            renderPixels(applyLocalDetail(picture, 1, 0, 0), {0, 0, 8, 8})),
              0);
}

TEST(LocalDetail, ContrastFollowsTheNeighbourhoodAndSparesBlack) {
    struct Case {
        Color colour, blurred;
        float amount;
        Color expected;
        const char* why;
    };
    const float y = 0.5f;  // a grey's luminance is its value
    // For 0.5 on a surrounding of 0.3 this is 0.5 + 0.2 × 0.5 / 0.52 ≈ 0.692. The factor y / (y +
    // 0.02) falls to 0 at black, so a dark pixel in a bright area is not pushed below zero.
    const float raised = y + 1 * (y - 0.3f) * y / (y + 0.02f);
    // In the last row the part at or above zero equals the blurred colour, so no contrast is
    // added, and red's −0.1 must come back unchanged instead of being clipped.
    for (const Case& c : {Case{{0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}, 1, {raised, raised, raised, 1}, "brighter than around"},
                          Case{{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1, {0.5f, 0.5f, 0.5f, 1}, "flat area"},
                          Case{{0, 0, 0, 1}, {0.4f, 0.4f, 0.4f, 1}, 1, {0, 0, 0, 1}, "black stays black"},
                          Case{{-0.1f, 0.5f, 0.5f, 1}, {0, 0.5f, 0.5f, 1}, 0.7f, {-0.1f, 0.5f, 0.5f, 1},
                               "negative parts are added back"}}) {
        SCOPED_TRACE(c.why);
        expectNear(localDetailPixel(c.colour, c.blurred, c.amount), c.expected, 1e-6f);
    }
}

TEST(LocalDetail, VibranceSaturatesMutedColoursMore) {
    expectNear(vibrancePixel({1, 0, 0, 1}, 1), {1, 0, 0, 1}, 1e-6f, "a fully saturated colour stays");
    expectNear(vibrancePixel({0.4f, 0.4f, 0.4f, 1}, 1), {0.4f, 0.4f, 0.4f, 1}, 1e-6f, "a grey stays");
    Color muted = vibrancePixel({0.5f, 0.4f, 0.4f, 1}, 1);
    // The gap between red and green starts at 0.1 and must grow by more than half.
    EXPECT_GT(muted.r - muted.g, 0.1f + 0.05f) << "muted colours gain saturation";
    Color grey = vibrancePixel({0.8f, 0.2f, 0.1f, 1}, -1);
    EXPECT_NEAR(grey.r, grey.g, 1e-6);
    EXPECT_NEAR(grey.g, grey.b, 1e-6) << "vibrance −1 leaves the luminance grey";
    // The weights are the luminance weights of linear sRGB primaries: 0.17008 + 0.14304 + 0.00722
    // = 0.32034.
    EXPECT_NEAR(grey.r, 0.2126f * 0.8f + 0.7152f * 0.2f + 0.0722f * 0.1f, 1e-6);
}

}  // namespace
}  // namespace kavri
