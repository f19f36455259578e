/*
 * Holds the span kernels that decode and encode 8-bit BGRA against plain one-pixel loops fed with
 * the same pixels, tables and matrices, so a difference can come only from the way the span does
 * its arithmetic. Decoding must agree to the bit and encoding to the byte, at span lengths around
 * the vector widths and on awkward alpha and colour values. The last test sends a small frame
 * through the decode and encode entry points in turn and compares the result with the start. The
 * random generators have fixed seeds, so each run sees the same pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "VideoEngine/StandardRangeFrameComposer.hpp"
#include "VideoEngine/StandardRangeKernels.hpp"

namespace kavri::videoengine {
namespace {

// The one-pixel forms the span loops replaced, as they were written: the spans must give the very
// same floats and bytes.
void plainDecode(const std::uint8_t* p, int count, const float* decode, imaging::TransferFunction transfer, const float* m,
                 imaging::Color* out) {
    for (int i = 0; i < count; ++i, p += 4) {
        const LinearTexel c = linearTexel(p, decode, transfer);
        out[i] = {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                  m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a};
    }
}

// Divides the colour by its alpha, applies the matrix and looks up the byte: {0.3, 0.3, 0.3, 0.5}
// gives k = 2 and 0.6 per channel. The matrix rows run backwards because blue is stored first, so
// the third row fills out[0].
void plainEncode(const imaging::Color* pixels, int count, const float* m, const std::uint8_t* table, std::uint8_t* out) {
    for (int i = 0; i < count; ++i, out += 4) {
        const imaging::Color c = pixels[i];
        // A zero alpha sets k to 0 instead of dividing, so {2, -1, 0.5, 0} becomes zeros rather
        // than infinities.
        const float k = c.a > 0 ? 1 / c.a : 0;
        const float r = c.r * k, g = c.g * k, b = c.b * k;
        out[0] = encodedByte(table, m[6] * r + m[7] * g + m[8] * b);
        out[1] = encodedByte(table, m[3] * r + m[4] * g + m[5] * b);
        out[2] = encodedByte(table, m[0] * r + m[1] * g + m[2] * b);
        out[3] = 255;
    }
}

struct Tables {
    std::array<float, 256> decode{};
    // Parentheses, since braces would ask for a list holding that one number; the extra entry
    // gives 1.0 a slot of its own.
    std::vector<std::uint8_t> encode = std::vector<std::uint8_t>(kEncodeSteps + 1);
    std::array<float, 9> toWorking{}, toLinear709{};
    Tables() {
        for (int i = 0; i < 256; ++i) decode[i] = imaging::decodeTransfer(imaging::TransferFunction::bt709, float(i) / 255.0f);
        for (int i = 0; i <= kEncodeSteps; ++i)
            encode[i] = std::uint8_t(std::clamp(imaging::encodeTransfer(imaging::TransferFunction::bt709, float(i) / kEncodeSteps), 0.0f, 1.0f) * 255.0f + 0.5f);
        const auto a = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearSRGB, imaging::ColorSpace::extendedLinearBT2020);
        const auto b = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearBT2020, imaging::ColorSpace::extendedLinearSRGB);
        for (int i = 0; i < 9; ++i) toWorking[i] = float(a.m[i]), toLinear709[i] = float(b.m[i]);
    }
};

// Comparing bytes tells 0 from -0, which == on floats would call equal.
bool sameBits(const imaging::Color& a, const imaging::Color& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Span lengths: one pixel, the tails of every vector width (4, 8 and 16 lanes) and a full strip.
constexpr int kCounts[] = {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 1024};

TEST(StandardRangeKernels, DecodingMatchesThePlainLoopBitForBit) {
    const Tables t;
    std::mt19937 random(3);
    for (int count : kCounts) {
        // Opaque spans, spans with a see-through pixel somewhere (the group it lies in takes the
        // one-pixel form), and spans of nothing but transparent or half-covered pixels.
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::to_string(count) + " pixels, kind " + std::to_string(kind));
            std::vector<std::uint8_t> bgra(4 * size_t(count));
            for (int i = 0; i < count; ++i) {
                std::uint8_t alpha = 255;
                if (kind == 1 && i == count / 2) alpha = 128;
                if (kind == 2) alpha = 0;
                if (kind == 3) alpha = std::uint8_t(random() % 256);
                // Colour never exceeds alpha, as premultiplied pixels require: alpha 128 draws
                // from 0 to 128 and alpha 0 leaves only 0.
                for (int c = 0; c < 3; ++c) bgra[4 * i + c] = std::uint8_t(alpha == 255 ? random() % 256 : random() % (alpha + 1));
                if (i % 11 == 0 && alpha == 255) bgra[4 * i] = 0, bgra[4 * i + 1] = 255;  // the table's ends
                bgra[4 * i + 3] = alpha;
            }
            std::vector<imaging::Color> expected(count), actual(count);
            plainDecode(bgra.data(), count, t.decode.data(), imaging::TransferFunction::bt709, t.toWorking.data(), expected.data());
            decodeStandardRangeSpan(bgra.data(), count, t.decode.data(), imaging::TransferFunction::bt709, t.toWorking.data(),
                                    actual.data());
            for (int i = 0; i < count; ++i) ASSERT_TRUE(sameBits(expected[i], actual[i])) << "pixel " << i;
        }
    }
}

TEST(StandardRangeKernels, EncodingMatchesThePlainLoopByteForByte) {
    const Tables t;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    // Values the render hands over: inside the gamut, outside it (negative, above white), nearly
    // and wholly transparent, and infinitely bright.
    const imaging::Color extremes[] = {{0, 0, 0, 0},       {1, 1, 1, 1},         {-0.2f, 0.5f, 1.7f, 1},
                                       {0.001f, 0.0005f, 0, 0.001f}, {0.3f, 0.3f, 0.3f, 0.5f}, {2, -1, 0.5f, 0},
                                       {std::numeric_limits<float>::infinity(), 0.5f, 0.5f, 1}, {-0.0f, -0.0f, -0.0f, 1}};
    for (int count : kCounts) {
        SCOPED_TRACE(std::to_string(count) + " pixels");
        std::vector<imaging::Color> pixels(count);
        for (int i = 0; i < count; ++i) {
            const float a = i % 5 == 0 ? unit(random) : 1.0f;
            // Multiplying by alpha makes the pixel premultiplied, which the encoder's division
            // undoes.
            pixels[i] = {unit(random) * a, unit(random) * a, unit(random) * a, a};
            // Pixels 3, 10, 17 and so on take the extremes in turn, so pixel 31 gets the fifth
            // entry. The last three start at pixel 38, which only the 1,024-pixel span reaches.
            if (i % 7 == 3) pixels[i] = extremes[(i / 7) % std::size(extremes)];
        }
        // Both start as zeros, so a pixel the span skipped would show by its alpha of 0 against
        // 255.
        std::vector<std::uint8_t> expected(4 * size_t(count)), actual(4 * size_t(count));
        plainEncode(pixels.data(), count, t.toLinear709.data(), t.encode.data(), expected.data());
        encodeStandardRangeSpan(pixels.data(), count, t.toLinear709.data(), t.encode.data(), actual.data());
        EXPECT_EQ(expected, actual);
    }
}

// Through the float path's entry points: a frame of odd size (rows that end in every vector
// tail) decoded and encoded back lands on its own bytes.
TEST(StandardRangeKernels, AnOpaqueFrameComesBackThroughTheFloatPathUnchanged) {
    av::PixelBuffer frame(37, 5, av::PixelFormat::bgra8, av::ColorTags::rec709());
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            std::uint8_t* p = frame.row(0, y) + 4 * x;
            // At x = 36, y = 4 the blue value is 256 and wraps to 0; green falls from 255 to 75
            // along a row.
            p[0] = std::uint8_t(7 * x + y), p[1] = std::uint8_t(255 - 5 * x), p[2] = std::uint8_t(40 * y + x), p[3] = 255;
        }
    av::PixelBuffer back(37, 5, av::PixelFormat::bgra8);
    encodeStandardRange(standardRangeWorkingImage(frame, imaging::ColorSpace::extendedLinearBT2020), imaging::ColorSpace::extendedLinearBT2020, back);
    // Goes by the visible bytes of each row, so padding is left out; one code of rounding is
    // allowed in each byte.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < 4 * frame.width(); ++x) ASSERT_NEAR(frame.row(0, y)[x], back.row(0, y)[x], 1) << x << "," << y;
}

}  // namespace
}  // namespace kavri::videoengine
