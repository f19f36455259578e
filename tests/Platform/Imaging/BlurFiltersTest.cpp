/*
 * Compares blur and neighbourhood filters with slow reference sums written out in the tests. A
 * reference reads the source picture's rendered pixels, works out the expected colour by the
 * filter's formula, and is set against the filter's own rendered output within a small tolerance.
 * The Gaussian weights come from the library and are checked first, because the later references
 * build on them. Extents are tested beside the pixels, since some filters grow the picture and
 * others keep its size.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

using namespace kavri::imaging;
using kavri::Point;
using namespace kavri::imaging::testing;

namespace {

// Direct 2-D evaluation of a separable symmetric kernel over a picture (transparent outside).
Color directConvolution(const WorkingPixels& src, const std::vector<float>& w, int x, int y) {
    // The weights are one-sided: w[0] is the centre and w[k] serves both k and -k, so six weights
    // make a radius of 5 and a window 11 pixels wide.
    int r = int(w.size()) - 1;
    Color sum;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) sum = sum + src.at(x + dx, y + dy) * (w[std::abs(dx)] * w[std::abs(dy)]);
    return sum;
}

WorkingPixels rampPixels(int w, int h) { return renderPixels(rampImage(w, h), PixelRect{0, 0, w, h}); }

}  // namespace

TEST(GaussianBlur, MatchesTheDirectSumAndGrowsTheExtent) {
    std::vector<float> w = gaussianWeights(1.5f);
    ASSERT_EQ(w.size(), 6u);  // ceil(4.5) + 1
    float total = w[0];
    // Weights beyond the centre count twice because they are used on both sides; only then is the
    // total 1, which keeps flat areas at their level.
    for (size_t k = 1; k < w.size(); ++k) total += 2 * w[k];
    EXPECT_NEAR(total, 1.0f, 1e-6);
    // The ratio of two weights does not depend on how they were normalised, so this tests the
    // bell's shape alone: exp(-1/4.5), about 0.80.
    EXPECT_NEAR(w[1] / w[0], std::exp(-1 / (2 * 1.5 * 1.5)), 1e-6);

    Image img = rampImage(16, 12);
    Image blurred = gaussianBlur(img, 1.5f);
    // A radius of 5 is added on every side: 16 + 10 = 26 and 12 + 10 = 22.
    EXPECT_EQ(blurred.extent(), (Rect{-5, -5, 26, 22}));
    WorkingPixels src = rampPixels(16, 12);
    WorkingPixels out = renderPixels(blurred, PixelRect{-5, -5, 26, 22});
    // The first three points lie in the picture, two of them at corners where the window runs over
    // the edge; the last two lie in the grown margin.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 5}, std::pair{15, 11}, std::pair{-4, 3}, std::pair{20, 16}})
        expectNear(out.at(x, y), directConvolution(src, w, x, y), 1e-5f);
    // A flat clamped picture stays flat; radius 0 is the identity.
    Image flat = Image::constant({0.3f, 0.2f, 0.1f, 1}).cropped(Rect{0, 0, 8, 8}).clampedToExtent();
    expectNear(pixelAt(gaussianBlur(flat, 4).cropped(Rect{0, 0, 8, 8}), 0, 0), {0.3f, 0.2f, 0.1f, 1}, 1e-5f);
    // Comparing nodes instead of pixels shows that no filter step was added at all.
    EXPECT_EQ(gaussianBlur(img, 0).node(), img.node());
}

// The vector kernels against the plain separable sum in double, for every vector width this
// processor runs: pictures narrower and wider than a vector block (tails of every loop), a single
// pixel, radii from one tap to far beyond the picture, negative and large values.
TEST(GaussianBlur, EveryVectorWidthGivesThePlainSeparableSum) {
    struct Case {
        int width, height;
        float sigma;
    };
    const Case cases[] = {{1, 1, 0.3f}, {1, 1, 20}, {3, 5, 1}, {9, 4, 2.5f}, {17, 13, 0.7f}, {37, 23, 8}, {64, 6, 20}, {5, 70, 3}};
    for (const std::uint32_t target : hwy::SupportedAndGeneratedTargets()) {
        // Limits Highway's dispatch to this one target, so the renders below use its vector width.
        // The setting is global to the process and must be undone after the loop.
        hwy::SetSupportedTargetsForTest(target);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(hwy::TargetName(target)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                         " sigma " + std::to_string(c.sigma));
            // Red runs from -0.5 to 1.5 and green from 0 to 12, so a kernel that clamped its
            // values to 0…1 would be caught.
            const Image img = makeImage(c.width, c.height, [](int x, int y) {
                return Color{float((x * 7 + y * 3) % 11) / 5 - 0.5f, float(y % 5) * 3, float(x % 3) / 2, 1};
            });
            const WorkingPixels src = renderPixels(img, PixelRect{0, 0, c.width, c.height});
            const std::vector<float> w = gaussianWeights(c.sigma);
            const int r = int(w.size()) - 1;
            const PixelRect grown{-r, -r, c.width + 2 * r, c.height + 2 * r};
            // Rows first, then columns, as the filter runs, in double.
            std::vector<std::array<double, 4>> across(size_t(grown.width) * size_t(c.height));
            for (int y = 0; y < c.height; ++y)
                for (int x = grown.x; x < grown.maxX(); ++x) {
                    std::array<double, 4> sum{};
                    for (int k = -r; k <= r; ++k) {
                        const Color p = src.at(x + k, y);
                        const double q = w[size_t(std::abs(k))];
                        sum = {sum[0] + q * p.r, sum[1] + q * p.g, sum[2] + q * p.b, sum[3] + q * p.a};
                    }
                    across[size_t(y) * size_t(grown.width) + size_t(x - grown.x)] = sum;
                }
            const WorkingPixels out = renderPixels(gaussianBlur(img, c.sigma), grown);
            // Collecting the largest error over all pixels and channels gives one failure per case
            // instead of thousands.
            double worst = 0;
            for (int y = grown.y; y < grown.maxY(); ++y)
                for (int x = grown.x; x < grown.maxX(); ++x) {
                    std::array<double, 4> sum{};
                    for (int k = -r; k <= r; ++k) {
                        const int row = y + k;
                        if (row < 0 || row >= c.height) continue;
                        const auto& p = across[size_t(row) * size_t(grown.width) + size_t(x - grown.x)];
                        const double q = w[size_t(std::abs(k))];
                        for (int ch = 0; ch < 4; ++ch) sum[size_t(ch)] += q * p[size_t(ch)];
                    }
                    const Color o = out.at(x, y);
                    worst = std::max({worst, std::abs(o.r - sum[0]), std::abs(o.g - sum[1]), std::abs(o.b - sum[2]), std::abs(o.a - sum[3])});
                }
            EXPECT_LE(worst, 1e-5);
        }
    }
    // Zero lifts the limit so that later tests choose their target normally. The checks in the
    // loop are EXPECTs, which do not return on failure, so this line is still reached after one.
    hwy::SetSupportedTargetsForTest(0);
}

TEST(GaussianBlur, RegionLimitedEvaluationEqualsFullEvaluation) {
    Image blurred = gaussianBlur(rampImage(64, 40, 3, 2), 6);
    PixelRect full = PixelRect::enclosing(blurred.extent());
    // Rendering a small region must still read source pixels beyond it. The first region lies
    // inside the picture, the second reaches over its edges into the blur's margin.
    expectRegionMatchesFull(blurred, full, PixelRect{10, 10, 7, 9});
    expectRegionMatchesFull(blurred, full, PixelRect{-15, 30, 40, 20});
}

TEST(NeighbourhoodFilters, UnsharpNoiseReductionAndBloomFollowTheirDefinitions) {
    Image img = rampImage(12, 12);
    WorkingPixels src = rampPixels(12, 12);
    std::vector<float> w2 = gaussianWeights(2), w1 = gaussianWeights(1);
    Color c = src.at(5, 6);
    Color g2 = directConvolution(src, w2, 5, 6), g1 = directConvolution(src, w1, 5, 6);

    // Sharpening adds 0.7 of what the blur took away. The blur inside grows its picture, but the
    // result keeps the original extent.
    expectNear(pixelAt(unsharpMask(img, 2, 0.7f), 5, 6), c + (c - g2) * 0.7f, 1e-5f);
    EXPECT_EQ(unsharpMask(img, 2, 0.7f).extent(), img.extent());

    Color b = g2 * 0.4f;
    // The scaled blur is laid over the picture as a screen, a + b - ab: 0.5 with 0.2 gives 0.6.
    // Alpha stays the source's.
    expectNear(pixelAt(bloom(img, 2, 0.4f), 5, 6), {c.r + b.r - c.r * b.r, c.g + b.g - c.g * b.g, c.b + b.b - c.b * b.b, c.a}, 1e-5f);

    auto lw = luminanceWeights(ColorSpace::displayP3);
    for (float level : {0.0f, 0.01f, 0.5f}) {
        SCOPED_TRACE(level);
        Color d = c - g1;
        float l = std::abs(lw[0] * d.r + lw[1] * d.g + lw[2] * d.b);
        // k fades detail in between one and two times the level: at level 0.01 a luminance
        // difference of 0.015 gives 0.5. Smaller differences leave only the blur, larger ones are
        // kept and sharpened by 1.5. Level 0 is handled apart to avoid dividing by zero.
        float k = level > 0 ? std::clamp((l - level) / level, 0.0f, 1.0f) : 1.0f;
        expectNear(pixelAt(noiseReduction(img, level, 0.5f), 5, 6), g1 + d * (k * 1.5f), 1e-5f);
    }
}

TEST(NeighbourhoodFilters, ZoomAndMotionBlurAverageTheirSamples) {
    Image img = rampImage(32, 32);
    WorkingPixels src = rampPixels(32, 32);
    Point c{16, 16};
    Color sum;
    for (int k = 0; k < 24; ++k) {
        // The samples go from the pixel's centre (20.5, 9.5) towards the zoom centre. Amount 30
        // means 0.3 of the way, but the last of the 24 steps stops at 0.3 · 23/24 = 0.2875.
        double s = 0.3 * k / 24;
        sum = sum + src.sample(20.5 + (c.x - 20.5) * s, 9.5 + (c.y - 9.5) * s);
    }
    expectNear(pixelAt(zoomBlur(img, c, 30), 20, 9), sum * (1.0f / 24), 1e-5f);

    float radius = 3, angle = 0.5f;
    int n = 7;
    Color m;
    for (int k = 0; k < n; ++k) {
        // Dividing by n - 1 puts samples on both ends, -1 and 1. With radius 3 and seven samples
        // they are one pixel apart, and the middle one is the pixel's own centre.
        double s = -1.0 + 2.0 * k / (n - 1);
        m = m + src.sample(10.5 + radius * std::cos(angle) * s, 12.5 + radius * std::sin(angle) * s);
    }
    Image mb = motionBlur(img, radius, angle);
    expectNear(pixelAt(mb, 10, 12), m * (1.0f / n), 1e-5f);
    EXPECT_GT(mb.extent().width, 32);
    expectRegionMatchesFull(mb, PixelRect::enclosing(mb.extent()), PixelRect{3, 3, 5, 5});
}

TEST(Morphology, TakesTheSquareWindowExtremes) {
    Image img = rampImage(10, 10);
    WorkingPixels src = rampPixels(10, 10);
    Image mn = morphologyMinimum(img, 2), mx = morphologyMaximum(img, 2);
    EXPECT_EQ(mn.extent(), img.extent());
    // The maximum spreads colour outwards by the radius, 10 + 2 · 2 = 14, while the minimum keeps
    // the picture's extent.
    EXPECT_EQ(mx.extent(), (Rect{-2, -2, 14, 14}));
    // At (1, 8) the window reaches past two edges, so transparent pixels take part in the
    // extremes. (-1, 4) lies outside the picture, where only the maximum has anything to show.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{1, 8}, std::pair{-1, 4}}) {
        Color lo{1e9f, 1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f, -1e9f};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                Color p = src.at(x + dx, y + dy);
                lo = {std::min(lo.r, p.r), std::min(lo.g, p.g), std::min(lo.b, p.b), std::min(lo.a, p.a)};
                hi = {std::max(hi.r, p.r), std::max(hi.g, p.g), std::max(hi.b, p.b), std::max(hi.a, p.a)};
            }
        // Tests the pixel's centre, so a pixel counts as inside by the point it stands for and not
        // by its corner.
        if (img.extent().contains({x + 0.5, y + 0.5})) expectNear(pixelAt(mn, x, y), lo, 1e-6f);
        expectNear(pixelAt(mx, x, y), hi, 1e-6f);
    }
}
