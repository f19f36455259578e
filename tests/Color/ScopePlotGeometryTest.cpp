/*
 * Checks the scope layout arithmetic against rectangles and points worked out by hand, from the
 * waveform plot and its level lines to the parade panels and the vectorscope square. The geometry
 * functions take plain sizes and return values, so no canvas is needed. Rectangles read {x, y,
 * width, height} with y growing downwards, which is why a higher level or a larger Cr has a
 * smaller y.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Color/ScopePlotGeometry.hpp"

namespace kavri::test {
namespace {

using namespace scopeplot;

TEST(ScopePlotGeometry, TheWaveformPlotAndItsLevelsFollowTheCanvasHeight) {
    struct Case {
        double width, height;
        ScopePlotRect plot;
        std::size_t levelCount;
    };
    // The plot leaves 36 on the left, 18 above, 7 on the right and 19 below: 200 - 36 - 7 = 157
    // and 150 - 18 - 19 = 113. On the 20 x 10 canvas both differences are negative, so width and
    // height stop at 1.
    for (const Case& c : {Case{200, 150, {36, 18, 157, 113}, 5}, Case{200, 157, {36, 18, 157, 120}, 13},
                          Case{20, 10, {36, 18, 1, 1}, 5}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const ScopePlotRect plot = waveformPlot(c.width, c.height);
        EXPECT_EQ(plot, c.plot);
        EXPECT_EQ(levels(plot.height).size(), c.levelCount);
    }
    EXPECT_EQ(levels(113), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(levels(120).front(), -10);
    EXPECT_EQ(levels(120).back(), 110);

    // 112.5 % at the top edge, −12.5 % at the bottom, 100 % a tenth of the way down.
    const ScopePlotRect plot{36, 18, 100, 250};
    // The height spans 125 %, here 2 points per percent, so 100 % lies 12.5 × 2 = 25 below the
    // top, at 18 + 25 = 43.
    EXPECT_DOUBLE_EQ(levelY(plot, 112.5), 18);
    EXPECT_DOUBLE_EQ(levelY(plot, -12.5), 268);
    EXPECT_DOUBLE_EQ(levelY(plot, 100), 43);
    EXPECT_TRUE(isMajorLevel(0));
    EXPECT_TRUE(isMajorLevel(50));
    EXPECT_TRUE(isMajorLevel(100));
    EXPECT_FALSE(isMajorLevel(25));
    EXPECT_FALSE(isMajorLevel(-10));
}

TEST(ScopePlotGeometry, ParadePanelsShareThePlotWidthFourPointsApart) {
    const ScopePlotRect plot{36, 18, 300, 200};
    const std::vector<ScopePlotRect> three = panels(plot, 3);
    ASSERT_EQ(three.size(), 3u);
    // Two gaps of 4 leave 292 for three panels, 97.33 each; the last one must end exactly at the
    // plot's right edge, 36 + 300 = 336.
    EXPECT_NEAR(three[0].width, (300 - 8) / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(three[0].x, 36);
    EXPECT_NEAR(three[1].x, 36 + (300 - 8) / 3.0 + 4, 1e-9);
    EXPECT_NEAR(three[2].maxX(), 336, 1e-9);
    const std::vector<ScopePlotRect> one = panels(plot, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], plot);
}

TEST(ScopePlotGeometry, HueTargetsShowAtZoomOneAndLeaveAtZoomTwoOnceTheSquareIsWiderThan52) {
    // The height decides the side, 326 - 26 = 300, and the square is centred: (432 - 300) / 2 =
    // 66.
    const ScopePlotRect square = vectorSquare(432, 326);
    EXPECT_EQ(square, (ScopePlotRect{66, 13, 300, 300}));
    EXPECT_EQ(vectorSquare(10, 10).width, 1);

    // The six primaries and secondaries of Rec.709, as the vectorscope places them.
    const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    const double colours[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    for (const auto& c : colours) {
        const double y = kr * c[0] + kg * c[1] + kb * c[2];
        const double cb = (c[2] - y) / (2 * (1 - kb)), cr = (c[0] - y) / (2 * (1 - kr));
        EXPECT_TRUE(showsTargetBox(square, cb, cr, 0.75, 1));
        EXPECT_TRUE(showsTargetBox(square, cb, cr, 1.0, 1));
        EXPECT_TRUE(showsTargetLabel(square, cb, cr, 1));
        // Even green, with |Cr| = 0.454, lands 0.454 × 0.75 × 2 / 1.3 × 300 = 157 from the centre,
        // past the 150 + 4 that is still accepted.
        EXPECT_FALSE(showsTargetBox(square, cb, cr, 0.75, 2));
        EXPECT_FALSE(showsTargetLabel(square, cb, cr, 2));
    }
    // A square of 52 still holds the red target's 75 % box at zoom 2 (0.577 × 52 = 30 = 26 + 4).
    const ScopePlotRect small{0, 0, 52, 52};
    EXPECT_TRUE(showsTargetBox(small, 0, 0.5, 0.75, 2));
    EXPECT_FALSE(showsTargetBox(ScopePlotRect{0, 0, 53, 53}, 0, 0.5, 0.75, 2));

    // Cb grows to the right and Cr upwards; the skin line points up and to the left.
    const ScopePoint p = chromaPoint(square, 0.65, 0.65, 1);
    // Half the side stands for a chroma of 0.65 at zoom 1, so 0.65 on both axes hits the top right
    // corner.
    EXPECT_DOUBLE_EQ(p.x, square.maxX());
    EXPECT_DOUBLE_EQ(p.y, square.y);
    const ScopePoint skin = skinLineEnd(square);
    EXPECT_LT(skin.x, square.centerX());
    EXPECT_LT(skin.y, square.centerY());
    EXPECT_NEAR(std::hypot(skin.x - square.centerX(), skin.y - square.centerY()), 0.45 * 300, 1e-6);
}

TEST(ScopePlotGeometry, ModeNames) {
    EXPECT_STREQ(scopeDisplayModeName(ScopeDisplayMode::waveform), "웨이브폼");
    EXPECT_STREQ(scopeDisplayModeName(ScopeDisplayMode::parade), "RGB 파레이드");
    EXPECT_STREQ(scopeDisplayModeName(ScopeDisplayMode::vectors), "벡터스코프");
}

}  // namespace
}  // namespace kavri::test
