/*
 * Checks the geometry filters against values worked out separately: corner mappings, kernel
 * weights, cell centres and means. Most tests build a small ramp picture, run one filter, then
 * compare its extent and single pixels with the source rendered to WorkingPixels. Source and
 * result are both addressed in absolute picture coordinates, so a shifted origin fails too.
 */
#include <gtest/gtest.h>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"

using namespace kavri::imaging;
using kavri::Point;
using namespace kavri::imaging::testing;

TEST(PerspectiveTransform, MapsTheCornersToTheFourPoints) {
    std::array<Point, 4> from{Point{0, 0}, Point{4, 0}, Point{4, 4}, Point{0, 4}};
    std::array<Point, 4> to{Point{1, 1}, Point{9, 2}, Point{8, 9}, Point{0, 7}};
    auto h = homography(from, to);
    for (int i = 0; i < 4; ++i) {
        // The matrix is stored row by row; its last row gives the divisor that turns the mapped
        // point back into plain x and y.
        double w = h[6] * from[i].x + h[7] * from[i].y + h[8];
        EXPECT_NEAR((h[0] * from[i].x + h[1] * from[i].y + h[2]) / w, to[i].x, 1e-9);
        EXPECT_NEAR((h[3] * from[i].x + h[4] * from[i].y + h[5]) / w, to[i].y, 1e-9);
    }
    // A quad that is a plain translation reproduces the picture moved.
    Image img = rampImage(8, 8);
    Image moved = perspectiveTransform(img, {3, 2}, {11, 2}, {11, 10}, {3, 10});
    EXPECT_EQ(moved.extent(), (Rect{3, 2, 8, 8}));
    expectNear(pixelAt(moved, 5, 6), pixelAt(img, 2, 4), 1e-5f);
    // The general case samples at H⁻¹ of the pixel centre.
    Image warped = perspectiveTransform(img, {1, 1}, {17, 2}, {16, 18}, {0, 14});
    // Swapping the two quads yields the inverse mapping without inverting a matrix. Pixel (9, 7)
    // is then looked up from its centre, (9.5, 7.5).
    auto inv = homography({Point{1, 1}, Point{17, 2}, Point{16, 18}, Point{0, 14}}, {Point{0, 0}, Point{8, 0}, Point{8, 8}, Point{0, 8}});
    double px = 9.5, py = 7.5, w = inv[6] * px + inv[7] * py + inv[8];
    WorkingPixels src = renderPixels(img, PixelRect{0, 0, 8, 8});
    expectNear(pixelAt(warped, 9, 7), src.sample((inv[0] * px + inv[1] * py + inv[2]) / w, (inv[3] * px + inv[4] * py + inv[5]) / w), 1e-5f);
}

TEST(LanczosScale, ResamplesWithTheLanczosKernel) {
    // The sinc product is 0/0 at zero, so the kernel has to give 1 there by itself.
    EXPECT_DOUBLE_EQ(lanczos3(0), 1);
    EXPECT_NEAR(lanczos3(1), 0, 1e-12);
    EXPECT_EQ(lanczos3(3.5), 0);
    EXPECT_NEAR(lanczos3(0.5), 3 * std::sin(M_PI / 2) * std::sin(M_PI / 6) / (M_PI * M_PI / 4), 1e-12);

    Image img = rampImage(16, 8, 4, 2);
    Image half = lanczosScaleTransform(img, 0.5f);
    // Scaling moves the origin as well: (4, 2) becomes (2, 1).
    EXPECT_EQ(half.extent(), (Rect{2, 1, 8, 4}));
    Image wide = lanczosScaleTransform(img, 1.0f, 2.0f);
    EXPECT_EQ(wide.extent(), (Rect{8, 2, 32, 8}));
    // Scale 1 keeps every pixel (the kernel is 1 at 0 and 0 at other integers).
    Image same = lanczosScaleTransform(img, 1.0f);
    EXPECT_LT(maxDifference(renderPixels(same, PixelRect{4, 2, 16, 8}), renderPixels(img, PixelRect{4, 2, 16, 8})), 1e-5f);
    // A flat picture stays flat at its edges (edge pixels repeat).
    Image flat = Image::constant({0.4f, 0.5f, 0.6f, 1}).cropped(Rect{0, 0, 10, 10});
    expectNear(pixelAt(lanczosScaleTransform(flat, 0.37f), 0, 0), {0.4f, 0.5f, 0.6f, 1}, 1e-5f);
    // One output pixel of the 2× upscale along x, computed by hand: centre 4 + (i + 0.5)/2 in input x.
    WorkingPixels src = renderPixels(img, PixelRect{4, 2, 16, 8});
    int i = 9;
    // For i = 9 the centre is 8.75, so k runs from 5 to 12; taps 3 or more away weigh nothing.
    double centre = 4 + (i + 0.5) / 2;
    Color sum;
    double total = 0;
    for (int k = int(std::floor(centre - 3)); k <= int(std::ceil(centre + 3)); ++k) {
        double wk = lanczos3(k + 0.5 - centre);
        sum = sum + src.at(std::clamp(k, 4, 19), 5) * float(wk);
        total += wk;
    }
    // Weights taken at discrete taps need not add up to exactly 1, hence the division by their
    // total.
    expectNear(pixelAt(wide, 8 + i, 5), sum * float(1 / total), 1e-5f);
}

TEST(Pixellate, FillsEachCellWithTheSampleAtItsCentre) {
    Image img = rampImage(16, 16);
    Image p = pixellate(img, {0, 0}, 4);
    WorkingPixels src = renderPixels(img, PixelRect{0, 0, 16, 16});
    // With size 4 this cell spans x 8 to 11 and y 4 to 7, so its centre is (10, 6).
    for (int y = 4; y < 8; ++y)
        for (int x = 8; x < 12; ++x) expectNear(pixelAt(p, x, y), src.sample(10, 6), 1e-6f);
    EXPECT_EQ(p.extent(), img.extent());
}

TEST(AreaAverage, GivesTheMeanAsOnePixel) {
    Image img = makeImage(4, 4, [](int i, int j) { return Color{float(i), float(j), 1, 1}; });
    Image avg = areaAverage(img, Rect{0, 0, 4, 4});
    // The pixel lies at the averaged rect's origin, so the next case reads (2, 2): 4 of 16 pixels
    // are inside, giving 2.5 · 4/16 = 0.625.
    EXPECT_EQ(avg.extent(), (Rect{0, 0, 1, 1}));
    expectNear(pixelAt(avg, 0, 0), {1.5f, 1.5f, 1, 1}, 1e-6f);
    // Partly outside the picture: the outside counts as transparent.
    expectNear(pixelAt(areaAverage(img, Rect{2, 2, 4, 4}), 2, 2), {2.5f * 0.25f, 2.5f * 0.25f, 0.25f, 0.25f}, 1e-6f);
}
