/*
 * Checks the 8-bit sRGB histogram of a picture: which bin a colour lands in, which pixels count,
 * and how far large pictures are reduced first. Test colours start as sRGB bytes and are turned
 * into premultiplied linear Display P3, so the engine has to undo each of those steps to reach the
 * same bins. A picture without bounds is refused with an exception.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "ImageEngine/PhotoHistogramEngine.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

// The working colour whose 8-bit sRGB encoding is (r, g, b).
Color fromSRGBBytes(int r, int g, int b, float a = 1) {
    // The order matters: the matrix is only valid on linear values, and alpha is multiplied in
    // last, on the converted colour.
    auto d = [](int v) { return imaging::decodeTransfer(imaging::TransferFunction::sRGB, v / 255.0f); };
    auto m = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearSRGB, imaging::ColorSpace::extendedLinearDisplayP3);
    auto l = m.apply({d(r), d(g), d(b)});
    return imaging::premultiplied({float(l[0]), float(l[1]), float(l[2]), a});
}

TEST(PhotoHistogramEngine, CountsUnpremultipliedBinsOfVisiblePixels) {
    PhotoHistogramEngine engine;
    // Three opaque pixels of (200, 100, 50), one transparent: only three are counted.
    Image picture = makeImage(2, 2, [](int i, int j) { return i == 1 && j == 1 ? Color{} : fromSRGBBytes(200, 100, 50); });
    PhotoHistogramSnapshot s = engine.histogram(picture);
    EXPECT_EQ(s.sampledPixelCount, 3);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.red[200], 3u);
    EXPECT_EQ(s.green[100], 3u);
    EXPECT_EQ(s.blue[50], 3u);
    for (const auto* channel : {&s.red, &s.green, &s.blue})
        EXPECT_EQ(std::accumulate(channel->begin(), channel->end(), 0u), 3u) << "each channel sums to the count";

    // Half-transparent: the bytes (64, 32, 0, 128) count as 128, 64 and 0.
    PhotoHistogramSnapshot half = engine.histogram(makeImage(1, 1, [](int, int) { return fromSRGBBytes(128, 64, 0, 128 / 255.0f); }));
    // Adding three neighbouring bins accepts an error of one level from the trip through alpha.
    // Without dividing by alpha, red would land far below 127.
    EXPECT_EQ(half.red[128] + half.red[127] + half.red[129], 1u);
    EXPECT_EQ(half.blue[0], 1u);

    // Fully transparent pixels add nothing, so black's bin 0 stays empty as well.
    PhotoHistogramSnapshot clear = engine.histogram(makeImage(3, 3, [](int, int) { return Color{}; }));
    EXPECT_EQ(clear.sampledPixelCount, 0);
    EXPECT_EQ(std::accumulate(clear.red.begin(), clear.red.end(), 0u), 0u);
}

TEST(PhotoHistogramEngine, SamplesAtMost256PixelsOnTheLongerSide) {
    PhotoHistogramEngine engine;
    // The scale is 256 over the longer side, and the shorter side is rounded down but kept at 1 or
    // more: 4000 * 256 / 6000 = 170.67 gives 170, and 1 * 0.256 gives 1. The 100 by 50 picture is
    // not enlarged.
    struct Case {
        int w, h, sampledW, sampledH;
        bool filled;  // a picture thinner than a pixel after scaling covers no pixel centre
    };
    for (const Case& c : {Case{6000, 4000, 256, 170, true}, Case{100, 50, 100, 50, true}, Case{1000, 1, 256, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " × " + std::to_string(c.h));
        Image flat = Image::constant(fromSRGBBytes(10, 20, 30)).cropped({0, 0, double(c.w), double(c.h)});
        PhotoHistogramSnapshot s = engine.histogram(flat);
        EXPECT_EQ(s.width, c.sampledW);
        EXPECT_EQ(s.height, c.sampledH);
        // The thin strip is only 0.256 of a pixel high after scaling, so its count is left
        // unchecked.
        if (c.filled) { EXPECT_EQ(s.sampledPixelCount, c.sampledW * c.sampledH); }
    }
    try {
        engine.histogram(Image::constant({0.5f, 0.5f, 0.5f, 1}));
        // Reached only when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "an infinite picture was counted";
    } catch (const PhotoAnalysisError& e) {
        EXPECT_STREQ(e.what(), "사진 히스토그램을 계산할 수 없습니다.");
    }
}

}  // namespace
}  // namespace kavri
