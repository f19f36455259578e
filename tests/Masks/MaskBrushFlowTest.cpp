#include <gtest/gtest.h>

#include <cmath>

#include "Masks/MaskBrushFlow.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using namespace imaging::testing;

const imaging::Rect kRect{0, 0, 100, 100};

MaskComponent stroke(std::vector<NormalizedPoint> points, double radius = 0.08, std::optional<double> flow = 1) {
    MaskComponent c;
    c.points = std::move(points);
    c.radius = radius;
    c.flow = flow;
    return c;
}

// Distance of each dab along a path from its first dab.
std::vector<double> along(const std::vector<Point>& dabs) {
    std::vector<double> out;
    double travelled = 0;
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        if (i > 0) travelled += std::hypot(dabs[i].x - dabs[i - 1].x, dabs[i].y - dabs[i - 1].y);
        out.push_back(travelled);
    }
    return out;
}

TEST(MaskBrushFlow, LaysDabsAtAQuarterRadiusAcrossJoints) {
    // Mask y counts up from the bottom: (0.1, 0.1) is the pixel (10, 90).
    const std::vector<Point> single = MaskBrushFlow::dabCenters(stroke({{0.1, 0.1}}), kRect, 8);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_DOUBLE_EQ(single[0].x, 10);
    EXPECT_DOUBLE_EQ(single[0].y, 90);
    EXPECT_TRUE(MaskBrushFlow::dabCenters(stroke({{0.1, 0.1}}), kRect, 0).empty());
    EXPECT_TRUE(MaskBrushFlow::dabCenters(stroke({}), kRect, 8).empty());

    // 10 pixels with spacing 2: dabs at 0, 2, …, 10.
    const std::vector<Point> straight = MaskBrushFlow::dabCenters(stroke({{0.1, 0.5}, {0.2, 0.5}}), kRect, 8);
    const std::vector<double> expected = {0, 2, 4, 6, 8, 10};
    ASSERT_EQ(straight.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(along(straight)[i], expected[i], 1e-9);

    // Around a right-angle corner after 3 pixels: 0, 2, then 1 pixel past the corner.
    const std::vector<Point> corner = MaskBrushFlow::dabCenters(stroke({{0.1, 0.5}, {0.13, 0.5}, {0.13, 0.45}}), kRect, 8);
    ASSERT_GE(corner.size(), 3u);
    EXPECT_NEAR(corner[1].x, 12, 1e-9);
    EXPECT_NEAR(corner[2].x, 13, 1e-9);
    EXPECT_NEAR(corner[2].y, 51, 1e-9);
    // A repeated point adds nothing.
    EXPECT_EQ(MaskBrushFlow::dabCenters(stroke({{0.1, 0.5}, {0.1, 0.5}, {0.2, 0.5}}), kRect, 8).size(), 6u);
}

TEST(MaskBrushFlow, BuildsCoverageUpWithFlowWithoutPassingOne) {
    EXPECT_FALSE(MaskBrushFlow::coverageImage(stroke({{0.5, 0.5}}, 0.08, std::nullopt), kRect));

    MaskComponent full = stroke({{0.5, 0.5}});
    full.hardness = 0.5;
    EXPECT_NEAR(pixelAt(*MaskBrushFlow::coverageImage(full, kRect), 50, 49).r, 1, 1e-6) << "flow 1 fills a dab's centre";

    MaskComponent half = stroke({{0.505, 0.505}, {0.505, 0.505}}, 0.08, 0.5);
    half.hardness = 1;
    // Two points on one spot make one dab, which deposits half.
    EXPECT_NEAR(pixelAt(*MaskBrushFlow::coverageImage(half, kRect), 50, 49).r, 0.5, 1e-6);

    MaskComponent none = stroke({{0.5, 0.5}}, 0.08, 0.0);
    const imaging::Image black = *MaskBrushFlow::coverageImage(none, kRect);
    EXPECT_EQ(black.extent(), kRect);
    expectNear(pixelAt(black, 50, 49), {0, 0, 0, 1}, 0, "flow 0 paints nothing");

    // A long stroke of more than one pass: all dabs count, and coverage never passes 1.
    MaskComponent line = stroke({{0.0, 0.5}, {1.0, 0.5}}, 0.2, 0.3);  // R 20, spacing 5: 21 dabs
    line.points = {{0.0, 0.5}, {1.0, 0.5}, {0.0, 0.5}, {1.0, 0.5}, {0.0, 0.5}};  // 81 dabs
    ASSERT_GT(MaskBrushFlow::dabCenters(line, kRect, 20).size(), MaskBrushFlow::kDabsPerPass);
    const imaging::Image long_ = *MaskBrushFlow::coverageImage(line, kRect);
    const float centre = pixelAt(long_, 50, 49).r;
    EXPECT_GT(centre, 0.9f);
    EXPECT_LE(centre, 1.0f);
    EXPECT_NEAR(pixelAt(long_, 50, 5).r, 0, 1e-6) << "beyond the radius";
}

}  // namespace
}  // namespace kavri
