#include <gtest/gtest.h>

#include <cmath>

#include "Masks/PolygonCoverage.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {
namespace {

MaskComponent polygon(std::vector<NormalizedPoint> points, double hardness = 1) {
    MaskComponent c;
    c.tool = MaskTool::polygon;
    c.points = std::move(points);
    c.hardness = hardness;
    return c;
}

// Coverage of the pixel in column x and row y (row 0 at the top) of a size × size picture.
float coverage(const MaskComponent& c, int x, int y, int size = 16) {
    const std::optional<imaging::Image> image = polygonCoverageImage(c, imaging::Rect{0, 0, double(size), double(size)});
    if (!image) return -1;
    return imaging::renderPixels(*image, imaging::PixelRect{0, 0, size, size}).at(x, y).r;
}

TEST(PolygonCoverage, AHardSquareIsOneInsideZeroOutsideAndHalfOnItsEdge) {
    // Edges at 4.5 and 11.5 pixels: the centres of columns and rows 4 and 11 lie on them.
    const MaskComponent square = polygon({{0.28125, 0.28125}, {0.71875, 0.28125}, {0.71875, 0.71875}, {0.28125, 0.71875}});
    const imaging::WorkingPixels pixels =
        imaging::renderPixels(*polygonCoverageImage(square, imaging::Rect{0, 0, 16, 16}), imaging::PixelRect{0, 0, 16, 16});
    EXPECT_FLOAT_EQ(pixels.at(8, 8).r, 1);
    EXPECT_FLOAT_EQ(pixels.at(5, 8).r, 1);
    EXPECT_FLOAT_EQ(pixels.at(2, 8).r, 0);
    EXPECT_FLOAT_EQ(pixels.at(8, 13).r, 0);
    EXPECT_NEAR(pixels.at(4, 8).r, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(pixels.at(8, 8).a, 1);

    // A soft edge ramps inwards: half a pixel inside is no longer full.
    EXPECT_LT(coverage(polygon(square.points, 0), 5, 8), 0.5);
}

TEST(PolygonCoverage, FollowsTheEvenOddRuleAndFlipsMaskPointsIntoRows) {
    // A five-pointed star drawn as one self-crossing path: tips inside, the centre outside.
    std::vector<NormalizedPoint> star;
    for (int i = 0; i < 5; ++i) {
        const double angle = M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({0.5 + 0.45 * std::cos(angle), 0.5 + 0.45 * std::sin(angle)});
    }
    EXPECT_FLOAT_EQ(coverage(polygon(star), 32, 32, 64), 0) << "the central pentagon";
    EXPECT_FLOAT_EQ(coverage(polygon(star), 32, 10, 64), 1) << "the top tip (y up in the mask, near the first rows)";
    EXPECT_FLOAT_EQ(coverage(polygon(star), 32, 54, 64), 0) << "between the two lower tips";

    // A triangle at the bottom of the mask sits in the bottom rows of the picture.
    const MaskComponent low = polygon({{0.1, 0.05}, {0.9, 0.05}, {0.5, 0.3}});
    EXPECT_FLOAT_EQ(coverage(low, 8, 14), 1);
    EXPECT_FLOAT_EQ(coverage(low, 8, 2), 0);
}

TEST(PolygonCoverage, TakesThreeToSixtyFourVerticesAndBearsRepeatedOnes) {
    std::vector<NormalizedPoint> many;
    for (int i = 0; i < 65; ++i) many.push_back({0.5 + 0.4 * std::cos(i * 0.0966), 0.5 + 0.4 * std::sin(i * 0.0966)});
    EXPECT_FALSE(polygonCoverageImage(polygon({{0.1, 0.1}, {0.9, 0.9}}), imaging::Rect{0, 0, 16, 16}));
    EXPECT_FALSE(polygonCoverageImage(polygon(many), imaging::Rect{0, 0, 16, 16}));
    many.pop_back();
    EXPECT_TRUE(polygonCoverageImage(polygon(many), imaging::Rect{0, 0, 16, 16}));
    const MaskComponent repeated = polygon({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.2}, {0.5, 0.8}});
    const float inside = coverage(repeated, 8, 9);
    EXPECT_FALSE(std::isnan(inside));
    EXPECT_FLOAT_EQ(inside, 1);
}

}  // namespace
}  // namespace kavri
