#include <gtest/gtest.h>

#include <cstring>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/ImageContext.hpp"

using namespace kavri::imaging;
using kavri::Point;
using namespace kavri::imaging::testing;

TEST(ImageContext, RendersEightBitSRGBAndBT709) {
    ImageContext ctx;  // extended linear Display P3
    Image grey = Image::constant({0.18f, 0.18f, 0.18f, 1});
    Bitmap s = ctx.render(grey, Rect{0, 0, 3, 2}, PixelFormat::rgba8, ColorSpace::sRGB);
    ASSERT_EQ(s.width, 3);
    ASSERT_EQ(s.height, 2);
    ASSERT_EQ(s.data.size(), 24u);
    EXPECT_EQ(s.data[0], 118);  // 0.4614 · 255
    EXPECT_EQ(s.data[3], 255);
    Bitmap b = ctx.render(grey, Rect{0, 0, 1, 1}, PixelFormat::rgba8, ColorSpace::bt709);
    EXPECT_EQ(b.data[0], std::lround((1.099 * std::pow(0.18, 0.45) - 0.099) * 255));
    // Saturated P3 red is limited to sRGB's red.
    Bitmap red = ctx.render(Image::constant({1, 0, 0, 1}), Rect{0, 0, 1, 1}, PixelFormat::rgba8, ColorSpace::sRGB);
    EXPECT_EQ(red.data[0], 255);
    EXPECT_EQ(red.data[1], 0);
}

TEST(ImageContext, PremultipliedAndStraightAlpha) {
    ImageContext ctx;
    Image half = Image::constant(premultiplied({1, 1, 1, 0.5f}));
    Bitmap p = ctx.render(half, Rect{0, 0, 1, 1}, PixelFormat::rgba8, ColorSpace::sRGB, true);
    Bitmap s = ctx.render(half, Rect{0, 0, 1, 1}, PixelFormat::rgba8, ColorSpace::sRGB, false);
    EXPECT_EQ(p.data[0], 128);
    EXPECT_EQ(s.data[0], 255);
    EXPECT_EQ(s.data[3], 128);
}

TEST(ImageContext, FloatAndHalfKeepExtendedValues) {
    ImageContext ctx;
    Image bright = Image::constant({2.5f, -0.25f, 0.5f, 1});
    Bitmap f = ctx.render(bright, Rect{0, 0, 2, 2}, PixelFormat::rgbaFloat, ColorSpace::extendedLinearDisplayP3);
    float v[4];
    std::memcpy(v, f.data.data(), 16);
    EXPECT_FLOAT_EQ(v[0], 2.5f);
    EXPECT_FLOAT_EQ(v[1], -0.25f);
    Bitmap h = ctx.render(bright, Rect{0, 0, 2, 2}, PixelFormat::rgbaHalf, ColorSpace::extendedLinearDisplayP3);
    EXPECT_EQ(h.data.size(), 32u);
    expectNear(pixelAt(ctx.image(h), 1, 1), {2.5f, -0.25f, 0.5f, 1}, 1e-3f);
}

TEST(ImageContext, GrayIsEncodedLuminance) {
    ImageContext ctx;
    Bitmap g = ctx.render(Image::constant({0.18f, 0.18f, 0.18f, 1}), Rect{0, 0, 2, 1}, PixelFormat::gray8, ColorSpace::sRGB);
    ASSERT_EQ(g.data.size(), 2u);
    EXPECT_EQ(g.data[0], 118);
    Bitmap lin = ctx.render(Image::constant({0, 1, 0, 1}), Rect{0, 0, 1, 1}, PixelFormat::gray8, ColorSpace::extendedLinearSRGB);
    EXPECT_EQ(lin.data[0], std::lround(luminanceWeights(ColorSpace::displayP3)[1] * 255));
}

TEST(ImageContext, BitmapsRoundTripThroughImages) {
    ImageContext ctx;
    Bitmap bm{4, 4, PixelFormat::rgba8, ColorSpace::displayP3, false, {}};
    for (int i = 0; i < 64; ++i) bm.data.push_back(std::uint8_t(i * 4 + (i % 4 == 3 ? 3 : 0)));
    for (int i = 3; i < 64; i += 4) bm.data[i] = 255;
    Image img = ctx.image(bm, Point{5, 6});
    EXPECT_EQ(img.extent(), (Rect{5, 6, 4, 4}));
    Bitmap back = ctx.render(img, img.extent(), PixelFormat::rgba8, ColorSpace::displayP3, false);
    EXPECT_EQ(back.data, bm.data);
    // Out-of-range rect gives transparent pixels, not a failure.
    Bitmap outside = ctx.render(img, Rect{100, 100, 2, 2}, PixelFormat::rgba8, ColorSpace::sRGB);
    EXPECT_EQ(outside.data, std::vector<std::uint8_t>(16, 0));
}
