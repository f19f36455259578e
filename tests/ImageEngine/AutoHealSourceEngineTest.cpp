/*
 * Checks the small atlas the auto-heal search works on: how it is sized and cached, which pixels
 * retouch spots block, and which patch is chosen as a source. The order of calls is the same
 * throughout: the engine makes an atlas from a picture, the atlas turns a stroke list into a spot
 * mask, and the patch search takes one stroke with that mask. Stroke positions and radii are
 * fractions of the picture, while masks and samples are addressed in atlas pixels. The pictures
 * are mostly flat grey, so that patch statistics tie and distance alone decides the choice.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/AutoHealSourceEngine.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

// A constant picture has no bounds, so the crop supplies the finite extent an atlas needs.
Image flat(double w, double h) { return Image::constant({0.4f, 0.4f, 0.4f, 1}).cropped({0, 0, w, h}); }

RetouchStroke heal(double x, double y, double radius, RetouchBrushMode mode = RetouchBrushMode::heal) {
    RetouchStroke s;
    s.center = {x, y};
    s.radius = radius;
    s.mode = mode;
    s.autoSource = true;
    return s;
}

TEST(AutoHealSourceEngine, AtlasesAreSmallAndCachedByTheLivingIdentityPicture) {
    AutoHealSourceEngine engine;
    imaging::ImageContext context;
    struct Case {
        double w, h;
        int atlasW, atlasH;
    };
    // The long edge is limited to 512: 4000 × 3000 is scaled by 0.128 to 512 × 384. Smaller
    // pictures are not enlarged, and a side of 0.4 still gets one whole pixel.
    for (const Case& c : {Case{4000, 3000, 512, 384}, Case{300, 200, 300, 200}, Case{0.4, 10, 1, 10}}) {
        SCOPED_TRACE(std::to_string(c.w));
        // A picture narrower than a pixel is a scaled one.
        Image picture = c.w >= 1 ? flat(c.w, c.h) : flat(4, c.h).transformed(AffineTransform::scale(c.w / 4, 1));
        auto a = engine.atlas(picture, context, std::nullopt, std::nullopt);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->width, c.atlasW);
        EXPECT_EQ(a->height, c.atlasH);
    }
    EXPECT_EQ(engine.renderCount(), 3) << "without a key every request renders";

    Image picture = flat(64, 64);
    // The identity picture and the key must both match for a hit, so each is varied in turn below
    // while the other is kept.
    auto first = engine.atlas(picture, context, picture, std::string("k"));
    auto again = engine.atlas(picture, context, picture, std::string("k"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(engine.renderCount(), 4) << "a cache hit renders nothing";
    EXPECT_NE(engine.atlas(picture, context, picture, std::string("other")), first);
    // Another picture object, even one with the same pixels, is another identity.
    Image twin = flat(64, 64);
    EXPECT_NE(engine.atlas(twin, context, twin, std::string("k")), first);
    EXPECT_FALSE(engine.atlas(Image::constant({0, 0, 0, 1}), context, std::nullopt, std::nullopt)) << "infinite";
}

TEST(AutoHealSourceEngine, SpotMasksMarkOnlyRetouchSpots) {
    AutoHealSourceEngine engine;
    auto atlas = engine.atlas(flat(100, 100), imaging::ImageContext(), std::nullopt, std::nullopt);
    auto mask = atlas->spotMask({heal(0.5, 0.5, 0.1), heal(0.2, 0.2, 0.1, RetouchBrushMode::dodge), heal(0.8, 0.8, 0.6)});
    // Masks are asked about a block given as left, bottom, width and height; this one surrounds
    // the spot centre at pixel 50.
    EXPECT_TRUE(AutoHealSourceEngine::maskHasPixels(mask, 48, 48, 4, 4));
    EXPECT_TRUE(AutoHealSourceEngine::maskHasPixels(mask, 60, 50, 1, 1)) << "grown by 15 %: 11.5 pixels";
    // The centre of pixel 62 is 12.5 pixels from the spot centre, past the grown radius of 11.5,
    // while that of pixel 60 is 10.5 away and inside it.
    EXPECT_FALSE(AutoHealSourceEngine::maskHasPixels(mask, 62, 50, 1, 1));
    EXPECT_FALSE(AutoHealSourceEngine::maskHasPixels(mask, 18, 18, 4, 4)) << "dodge strokes leave no mark";
    EXPECT_FALSE(AutoHealSourceEngine::maskHasPixels(mask, 78, 78, 4, 4)) << "a radius above 0.5 is skipped";
}

TEST(AutoHealSourceEngine, FindsTheNearestMatchingPatchOutsideOtherSpots) {
    AutoHealSourceEngine engine;
    auto atlas = engine.atlas(flat(200, 200), imaging::ImageContext(), std::nullopt, std::nullopt);
    RetouchStroke spot = heal(0.5, 0.5, 0.05);  // R = 10 atlas pixels
    auto none = atlas->spotMask({spot});
    auto match = atlas->findSourcePatch(spot, none);
    ASSERT_TRUE(match);
    // The nearest ring lies 2.6 radii out: 26 of 200 pixels, or 0.13, which puts the match at x =
    // 0.63.
    EXPECT_NEAR(match->x, 0.5 + 2.6 * 10 / 200, 1e-9) << "equal statistics: the nearest ring, first angle";
    EXPECT_NEAR(match->y, 0.5, 1e-9);
    EXPECT_NEAR(match->sourceMean[0], 0.4, 1e-5);

    // Another spot where the first candidate would be pushes the choice along the ring.
    auto blocked = atlas->spotMask({spot, heal(0.63, 0.5, 0.05)});
    auto moved = atlas->findSourcePatch(spot, blocked);
    ASSERT_TRUE(moved);
    // One differing coordinate is enough, so the test does not fix which other candidate wins.
    EXPECT_FALSE(std::abs(moved->x - 0.63) < 1e-9 && std::abs(moved->y - 0.5) < 1e-9);

    EXPECT_TRUE(atlas->findSourcePatch(heal(0.5, 0.5, 0.5), none).has_value() == false) << "its rings leave the atlas";
    EXPECT_FALSE(atlas->findSourcePatch(heal(0.5, 0.5, 0.51), none)) << "a radius above 0.5";
    // The centre is 4 pixels from the left edge and the radius is 10, so the surroundings to
    // compare with cannot be read in full.
    EXPECT_FALSE(atlas->findSourcePatch(heal(0.02, 0.5, 0.05), none)) << "the reference ring leaves the atlas at the border";
}

TEST(AutoHealSourceEngine, RowsCountUpFromTheBottomEdge) {
    AutoHealSourceEngine engine;
    // Bright top half, dark bottom half: position y = 0.9 (near the top) samples bright.
    Image halves = makeImage(10, 10, [](int, int j) { return j < 5 ? Color{0.9f, 0.9f, 0.9f, 1} : Color{0.1f, 0.1f, 0.1f, 1}; });
    auto atlas = engine.atlas(halves, imaging::ImageContext(), std::nullopt, std::nullopt);
    // Picture row j = 0 is at the top, but atlas row 9 is the top one here, so the rows are
    // flipped between the two.
    EXPECT_NEAR((*atlas->sample(5, 9))[0], 0.9, 1e-5);
    EXPECT_NEAR((*atlas->sample(5, 1))[0], 0.1, 1e-5);
    // Valid columns are 0 to 9; column 10 gives no value instead of repeating the edge.
    EXPECT_FALSE(atlas->sample(10, 1));
}

}  // namespace
}  // namespace kavri
