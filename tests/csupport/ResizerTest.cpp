/*
 * Exercises the C function that resizes premultiplied RGBA buffers with 8 bits a channel and
 * answers 1 on success and 0 on refusal. The tests cover its argument checks, exact buffer lengths
 * and strides, and colour where alpha varies. The sources are mostly one-colour pictures, for
 * which the right result is known without working through the filter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kavri_studio.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows are w × 4 + padding bytes apart, the last one included. Padding bytes stay 0, so a resizer
// that took them for pixels would bring black into the result.
Bytes uniform(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, int padding = 0) {
    Bytes pixels(std::size_t((w * 4 + padding) * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[std::size_t(y * (w * 4 + padding) + x * 4)];
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return pixels;
}

TEST(Resizer, RefusesEveryBadArgumentWithoutTouchingTheDestination) {
    Bytes source = uniform(4, 4, 10, 20, 30, 255);
    // The fill value is a mark: after each refusal all 64 bytes must still hold it.
    Bytes destination(64, 0xAB);
    struct Case {
        const char* why;
        const std::uint8_t* src;
        std::size_t srcLength;
        std::int32_t srcW, srcH, srcStride;
        std::uint8_t* dst;
        std::size_t dstLength;
        std::int32_t dstW, dstH, dstStride;
    };
    std::uint8_t* d = destination.data();
    const std::uint8_t* s = source.data();
    // The rows depart from a valid 4 × 4 call of 4 × 4 × 4 = 64 bytes, where stride 0 means
    // tightly packed rows. Width 2^29 times 4 is 2^31, one more than a signed 32-bit integer
    // holds. The last row claims a length of 2^40, so a short length cannot be the reason to
    // refuse its 30000 × 20000 × 4 = 2,400,000,000 bytes. The real buffer has 64, so the refusal
    // must come before any write.
    const Case cases[] = {
        {"no source", nullptr, 64, 4, 4, 0, d, 64, 4, 4, 0},
        {"no destination", s, 64, 4, 4, 0, nullptr, 64, 4, 4, 0},
        {"width 0", s, 64, 0, 4, 0, d, 64, 4, 4, 0},
        {"width 2^29", s, 64, 536870912, 4, 0, d, 64, 4, 4, 0},
        {"negative height", s, 64, 4, -1, 0, d, 64, 4, 4, 0},
        {"negative stride", s, 64, 4, 4, -4, d, 64, 4, 4, 0},
        {"stride one byte short of a row", s, 64, 4, 4, 15, d, 64, 4, 4, 0},
        {"source one byte short", s, 63, 4, 4, 0, d, 64, 4, 4, 0},
        {"destination height 0", s, 64, 4, 4, 0, d, 64, 4, 0, 0},
        {"destination one byte short", s, 64, 4, 4, 0, d, 63, 4, 4, 0},
        {"destination stride short", s, 64, 4, 4, 0, d, 64, 4, 4, 12},
        {"destination past 2^31 bytes", s, 64, 4, 4, 0, d, std::size_t(1) << 40, 30000, 20000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(kavri_resize_rgba8_srgb_premultiplied(c.src, c.srcLength, c.srcW, c.srcH, c.srcStride, c.dst, c.dstLength, c.dstW,
                                                        c.dstH, c.dstStride),
                  0);
        EXPECT_EQ(destination, Bytes(64, 0xAB));
    }
    // Overlapping buffers, by a single byte.
    Bytes shared(128, 255);
    // The source covers bytes 0 to 63, so a destination starting at 63 shares one byte and is
    // refused. Starting at 64 the two only touch, which is allowed.
    EXPECT_EQ(kavri_resize_rgba8_srgb_premultiplied(shared.data(), 64, 4, 4, 0, shared.data() + 63, 64, 4, 4, 0), 0);
    EXPECT_EQ(kavri_resize_rgba8_srgb_premultiplied(shared.data(), 64, 4, 4, 0, shared.data() + 64, 64, 4, 4, 0), 1);
}

TEST(Resizer, AcceptsExactLengthsAndStrides) {
    // A padded source whose last row has no padding: exactly stride × (height − 1) + width × 4 bytes.
    Bytes source = uniform(3, 2, 200, 100, 50, 255, 4);
    // A row takes 3 × 4 + 4 = 16 bytes, so 16 + 12 = 28 of the 32 bytes remain.
    source.resize(16 * 1 + 12);
    Bytes destination(6 * 4, 0);
    EXPECT_EQ(kavri_resize_rgba8_srgb_premultiplied(source.data(), source.size(), 3, 2, 16, destination.data(), destination.size(),
                                                    3, 2, 0),
              1);
    EXPECT_EQ(destination, uniform(3, 2, 200, 100, 50, 255));
}

TEST(Resizer, ResamplesStraightColourAndPremultipliesAgain) {
    struct Case {
        std::uint8_t in[4];
        std::uint8_t out[4];
        const char* why;
    };
    // In the first case 64 × 255 / 128 rounds to 128 as straight colour, and 128 × 128 / 255
    // rounds back to 64. At alpha 0 there is no straight colour to recover by division, so the
    // stored 90, 30, 200 must not reach the result.
    for (const Case& c : {Case{{128, 64, 0, 128}, {128, 64, 0, 128}, "(255, 128, 0) straight, premultiplied back"},
                          Case{{90, 30, 200, 0}, {0, 0, 0, 0}, "alpha 0 becomes transparent black"},
                          Case{{10, 200, 90, 255}, {10, 200, 90, 255}, "opaque: read straight from the caller's buffer"}}) {
        SCOPED_TRACE(c.why);
        Bytes source = uniform(8, 6, c.in[0], c.in[1], c.in[2], c.in[3]);
        // The buffer starts at 7, so a destination left untouched fails even the transparent case,
        // which allows 0 to 1.
        Bytes destination(4 * 3 * 4, 7);
        ASSERT_EQ(kavri_resize_rgba8_srgb_premultiplied(source.data(), source.size(), 8, 6, 0, destination.data(), destination.size(),
                                                        4, 3, 0),
                  1);
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(destination[std::size_t(i * 4 + k)], c.out[k], 1);
    }
    // A hard edge between opaque white and transparent black keeps white colour where alpha falls.
    Bytes edge = uniform(8, 2, 0, 0, 0, 0);
    // The left four columns become opaque white; a row is 8 × 4 = 32 bytes.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) edge[std::size_t(y * 32 + x * 4 + k)] = 255;
    Bytes half(4 * 2 * 4, 0);
    ASSERT_EQ(kavri_resize_rgba8_srgb_premultiplied(edge.data(), edge.size(), 8, 2, 0, half.data(), half.size(), 4, 2, 0), 1);
    std::uint8_t a = half[7];  // the second pixel, across the edge
    EXPECT_GT(a, 0);
    // White at alpha a premultiplies to 255 × a / 255 = a, so black mixed in from the transparent
    // side would pull red below alpha.
    EXPECT_NEAR(half[4 + 0], a, 1) << "transparent pixels add no darkness: premultiplied colour equals alpha";
}

}  // namespace
