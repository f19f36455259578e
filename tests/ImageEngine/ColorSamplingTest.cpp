/*
 * Checks that picking a colour at a normalised position returns one pixel in extended sRGB
 * encoding, with alpha divided out and values above 1 either scaled down or clipped. The helper
 * runs the conversion backwards: it decodes the wanted encoded values to linear light, so that
 * sampling should give the same numbers again. Positions run from 0 to 1 with y counted up from
 * the bottom, whereas the helper takes its pixels from the top row down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImageEngine/ColorSampling.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {
namespace {

using namespace imaging;

// A picture of width × 1 (or given height) pixels whose extended sRGB encoding is `encoded`
// (premultiplied by alpha), made in the working space as a render would be.
Image pictureOf(const std::vector<std::array<float, 4>>& encoded, int width, int height) {
    // The bitmap is floating point and extended linear, so values above 1 such as 1.5 survive
    // until they are sampled.
    Bitmap bitmap{width, height, PixelFormat::rgbaFloat, ColorSpace::extendedLinearSRGB, true, {}};
    bitmap.data.resize(bitmap.bytesPerRow() * std::size_t(height));
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        std::array<float, 4> p = encoded[i];
        const float a = p[3];
        // The transfer curve is not linear, so alpha is divided out before decoding and multiplied
        // back afterwards. Zero alpha is handled apart to avoid dividing by zero.
        for (int c = 0; c < 3; ++c) p[c] = a > 0 ? decodeTransfer(TransferFunction::sRGB, p[c] / a) * a : 0;
        // Pixels are packed one after another, 16 bytes each, which relies on rows having no
        // padding between them.
        std::memcpy(bitmap.data.data() + i * sizeof p, p.data(), sizeof p);
    }
    return ImageContext().image(bitmap);
}

TEST(SampleImageColor, ReadsOneUnpremultipliedPixelWithOptionalNormalisation) {
    const Image extended = pictureOf({{1.5f, 0.75f, 0.3f, 1}}, 1, 1);
    struct Case { bool normalise; RGBColor expected; };
    // Normalising divides by the largest channel: 1.5, 0.75, 0.3 over 1.5 gives 1, 0.5, 0.2.
    // Without it red is clipped to 1 and the others keep their values.
    for (const Case& c : {Case{true, {1, 0.5, 0.2}}, Case{false, {1, 0.75, 0.3}}}) {
        SCOPED_TRACE(c.normalise);
        std::optional<RGBColor> colour = sampleImageColor(extended, c.normalise, 0.5, 0.5);
        ASSERT_TRUE(colour.has_value());
        EXPECT_NEAR(colour->red, c.expected.red, 1e-4);
        EXPECT_NEAR(colour->green, c.expected.green, 1e-4);
        EXPECT_NEAR(colour->blue, c.expected.blue, 1e-4);
    }
    // Dividing by the alpha of 0.5 turns the stored 0.25, 0.1, 0.05 into 0.5, 0.2, 0.1.
    std::optional<RGBColor> half = sampleImageColor(pictureOf({{0.25f, 0.1f, 0.05f, 0.5f}}, 1, 1), false, 0, 0);
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(half->red, 0.5, 1e-4);
    EXPECT_NEAR(half->green, 0.2, 1e-4);
    EXPECT_NEAR(half->blue, 0.1, 1e-4);
}

TEST(SampleImageColor, TakesTheEdgePixelsAndRefusesWhatCannotBeSampled) {
    // Two columns, two rows: top row red, green; bottom row blue, white.
    const Image picture = pictureOf({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}, 2, 2);
    struct Case { double x, y; RGBColor expected; const char* why; };
    // With two columns, x = 1 would scale to column 2, one past the end, so the far edge has to
    // fall back to the last pixel. The four colours differ, which exposes a swapped axis or a
    // flipped row.
    for (const Case& c : {Case{1, 0, {1, 1, 1}, "x = 1 is the last column, y = 0 the bottom row"},
                          Case{0, 1, {1, 0, 0}, "the top left"}, Case{0.2, 0.2, {0, 0, 1}, "bottom left"}}) {
        SCOPED_TRACE(c.why);
        std::optional<RGBColor> colour = sampleImageColor(picture, true, c.x, c.y);
        ASSERT_TRUE(colour.has_value());
        EXPECT_NEAR(colour->red, c.expected.red, 1e-4);
        EXPECT_NEAR(colour->green, c.expected.green, 1e-4);
        EXPECT_NEAR(colour->blue, c.expected.blue, 1e-4);
    }
    EXPECT_FALSE(sampleImageColor(picture, true, 1.01, 0.5)) << "outside";
    EXPECT_FALSE(sampleImageColor(pictureOf({{0.5f, 0.5f, 0.5f, 0.001f}}, 1, 1), true, 0.5, 0.5)) << "transparent";
    EXPECT_FALSE(sampleImageColor(picture.cropped({0, 0, 0.5, 2}), true, 0.5, 0.5)) << "narrower than a pixel";
}

}  // namespace
}  // namespace kavri
