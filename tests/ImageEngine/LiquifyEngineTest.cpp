/*
 * Checks the liquify warp from single numbers up to rendered pictures. strokeParameters turns a
 * stroke given in fractions of the picture into pixels, or refuses it; sourcePoint then tells
 * where in the input a result pixel samples, and regionOfInterest how much input a tile needs. The
 * last test runs strokes through applyLiquify on a ramp whose colours reveal the sampled position,
 * so expected pixels are computed from sourcePoint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImageEngine/LiquifyEngine.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using kavri::Point;
using imaging::Rect;
using namespace imaging::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

LiquifyStroke push(NormalizedPoint from, NormalizedPoint to, double radius, double strength) {
    return LiquifyStroke{from, to, radius, strength, LiquifyMode::push};
}

// Red rises from left to right, green from the top row down: every pixel tells where it came from.
Image positionRamp(int w, int h) {
    // The half puts each sample at its pixel's centre: in a ramp 100 pixels wide, column 50 holds
    // red 0.505, so red times the width gives back x = 50.5.
    return makeImage(w, h, [w, h](int i, int j) { return Color{(i + 0.5f) / w, (j + 0.5f) / h, 0.25f, 1}; });
}

TEST(LiquifyEngine, StrokeParametersFollowTheBrushLimits) {
    const Rect square{0, 0, 1000, 1000};
    auto p = LiquifyEngine::strokeParameters(push({0.5, 0.5}, {0.9, 0.5}, 0.1, 1), square);
    ASSERT_TRUE(p);
    // Radius 0.1 of 1000 is 100 pixels and the drag covers 400, so the cap applies: 0.45 × 100 =
    // 45.
    EXPECT_NEAR(std::hypot(p->delta.x, p->delta.y), 45, 1e-9) << "a push moves at most 0.45 of the radius";
    EXPECT_EQ(p->center, (Point{500, 500}));
    // Radii are held to a range: 0.8 would be 800 pixels and comes back as 500, while 1e-9 is
    // raised to 0.1. Strength 3 is cut to 1 in the same way.
    EXPECT_NEAR(LiquifyEngine::strokeParameters(push({0.5, 0.5}, {0.5, 0.5}, 0.8, 1), square)->radius, 500, 1e-9);
    EXPECT_NEAR(LiquifyEngine::strokeParameters(push({0.5, 0.5}, {0.5, 0.5}, 1e-9, 1), square)->radius, 0.1, 1e-12);
    EXPECT_EQ(LiquifyEngine::strokeParameters(push({0.5, 0.5}, {0.6, 0.5}, 0.1, 3), square)->strength, 1);
    // Positions run up from the bottom edge: y = 0.25 lies three quarters down the picture.
    EXPECT_EQ(LiquifyEngine::strokeParameters(push({0.5, 0.25}, {0.5, 0.25}, 0.1, 1), square)->center, (Point{500, 750}));

    struct Case {
        LiquifyStroke stroke;
        Rect extent;
        const char* why;
    };
    // Each row spoils one thing in an otherwise usable call. Refusal is an empty optional, so a
    // caller has to test the result before dereferencing it.
    for (const Case& c : {Case{push({0.5, 0.5}, {0.6, 0.5}, 0.1, 0), square, "no strength"},
                          Case{push({0.5, 0.5}, {0.6, 0.5}, 0, 1), square, "no radius"},
                          Case{push({kNaN, 0.5}, {0.6, 0.5}, 0.1, 1), square, "position not finite"},
                          Case{push({0.5, 0.5}, {0.6, 0.5}, 0.1, kNaN), square, "strength not finite"},
                          Case{push({0.5, 0.5}, {0.6, 0.5}, 0.1, 1), Rect{}, "empty extent"},
                          Case{push({0.5, 0.5}, {0.6, 0.5}, 0.1, 1), Rect::infinite(), "infinite extent"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(LiquifyEngine::strokeParameters(c.stroke, c.extent));
    }
}

TEST(LiquifyEngine, TheBrushKernelPushesExpandsAndPinches) {
    LiquifyEngine::Parameters p;
    p.center = {100, 100};
    p.delta = {9, -3};
    p.radius = 20;
    p.strength = 1;
    // The mapping runs backwards, from result to input: with delta (9, −3) the centre shows what
    // lay at (100 − 9, 100 + 3), so the content appears moved by delta.
    EXPECT_EQ(LiquifyEngine::sourcePoint(p, {100, 100}), (Point{91, 103})) << "the centre samples p − delta";
    EXPECT_EQ(LiquifyEngine::sourcePoint(p, {120, 100}), (Point{120, 100})) << "at the radius the kernel returns p";
    EXPECT_EQ(LiquifyEngine::sourcePoint(p, {130, 130}), (Point{130, 130}));
    p.mode = 1;
    Point q = LiquifyEngine::sourcePoint(p, {110, 100});
    // At distance 10 of 20 the weight is (1 − 0.5²)² = 0.5625, and 0.35 times that is 0.196875.
    // Expanding samples nearer the centre, at x = 108.03125, which magnifies; pinching samples
    // outwards, at 111.96875.
    EXPECT_NEAR(q.x, 110 - 10 * 0.196875, 1e-9) << "expand at half the radius: weight 0.5625";
    p.mode = 2;
    EXPECT_NEAR(LiquifyEngine::sourcePoint(p, {110, 100}).x, 110 + 10 * 0.196875, 1e-9);
}

TEST(LiquifyEngine, ALocalizedWarpReadsOnlyWhatItCanMove) {
    // The disc has radius 50 around (500, 500), and the 100-pixel drag is capped at 0.45 × 50 =
    // 22.5.
    auto p = *LiquifyEngine::strokeParameters(push({0.5, 0.5}, {0.6, 0.5}, 0.05, 1), Rect{0, 0, 1000, 1000});
    const Rect farTile{0, 0, 64, 64};
    EXPECT_EQ(LiquifyEngine::regionOfInterest(p, LiquifyEngine::SamplingRegion::localized, farTile), farTile);
    Rect conservative = LiquifyEngine::regionOfInterest(p, LiquifyEngine::SamplingRegion::conservative, farTile);
    // Conservative growth ignores where the brush is: radius 50 plus a margin of 2 on each side
    // turns 64 into 64 + 2 × 52 = 168.
    EXPECT_EQ(conservative, (Rect{-52, -52, 168, 168}));
    const Rect nearTile{480, 480, 64, 64};
    Rect grown = LiquifyEngine::regionOfInterest(p, LiquifyEngine::SamplingRegion::localized, nearTile);
    // 480 − 22.5 − 2 = 455.5. The push is horizontal, so vertically the margin of 2 alone is
    // added.
    EXPECT_NEAR(grown.x, 480 - std::abs(p.delta.x) - 2, 1e-9) << "grown by the push's reach";
    EXPECT_EQ(grown.maxY(), nearTile.maxY() + 2);
}

TEST(LiquifyEngine, StrokesWarpThePictureInOrderInsideTheirDiscs) {
    const Image picture = positionRamp(100, 100);
    // Comparing nodes asks for the very same picture back, not merely for equal pixels.
    EXPECT_EQ(applyLiquify(picture, {}, LiquifyEngine::SamplingRegion::localized).node(), picture.node());
    EXPECT_EQ(applyLiquify(picture, {push({0.5, 0.5}, {0.7, 0.5}, 0.2, 0)}, LiquifyEngine::SamplingRegion::localized).node(),
              picture.node())
        << "strokes without strength change nothing";

    // A push to the right near the bottom: the brush centre shows what lay about 9 pixels to its left.
    const LiquifyStroke stroke = push({0.5, 0.2}, {0.7, 0.2}, 0.2, 1);
    Image warped = applyLiquify(picture, {stroke}, LiquifyEngine::SamplingRegion::localized);
    EXPECT_EQ(warped.extent(), picture.extent());
    auto p = *LiquifyEngine::strokeParameters(stroke, picture.extent());
    // Pixel (50, 80) has its centre about 0.7 away from the brush centre (50, 80). The weight
    // there is slightly under 1 and the shift about 8.98 instead of 9, hence the tolerance of
    // 0.05.
    Point source = LiquifyEngine::sourcePoint(p, {50.5, 80.5});
    EXPECT_NEAR(source.x, 50.5 - 9, 0.05);
    Color centre = pixelAt(warped, 50, 80);
    EXPECT_NEAR(centre.r, source.x / 100, 1e-5);
    EXPECT_NEAR(centre.g, 80.5f / 100, 1e-5) << "the stroke at y = 0.2 acts on row 80 of 100";
    expectNear(pixelAt(warped, 50, 20), pixelAt(picture, 50, 20), 0, "far from the brush nothing moves");

    // Warping a prefix and then the rest gives the same picture as the whole list.
    std::vector<LiquifyStroke> strokes = {stroke, LiquifyStroke{{0.3, 0.6}, {0.3, 0.6}, 0.15, 0.8, LiquifyMode::expand},
                                          LiquifyStroke{{0.6, 0.6}, {0.6, 0.6}, 0.1, 1, LiquifyMode::pinch}};
    Image whole = applyLiquify(picture, strokes, LiquifyEngine::SamplingRegion::localized);
    Image split = applyLiquify(applyLiquify(picture, {strokes[0]}, LiquifyEngine::SamplingRegion::localized),
                               {strokes[1], strokes[2]}, LiquifyEngine::SamplingRegion::localized);
    EXPECT_EQ(maxDifference(renderPixels(whole, {0, 0, 100, 100}), renderPixels(split, {0, 0, 100, 100})), 0);
    // The wider region changes how much input is read, not what is sampled, so the pixels must be
    // identical.
    Image conservative = applyLiquify(picture, strokes, LiquifyEngine::SamplingRegion::conservative);
    EXPECT_EQ(maxDifference(renderPixels(whole, {0, 0, 100, 100}), renderPixels(conservative, {0, 0, 100, 100})), 0);
}

}  // namespace
}  // namespace kavri
