#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <array>
#include <atomic>
#include <bit>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "ImagingTestSupport.hpp"
#include "Platform/Foundation/HalfFloat.hpp"
#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Imaging/ImageContext.hpp"

using namespace kavri::imaging;
using kavri::Point;
using kavri::halfToFloat;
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

// A preview frame drawn over the bytes of an earlier one: every byte comes out as on fresh memory,
// the transparent margin around a smaller picture included, in every format. The bytes are kept
// when they have room enough, not twice as much.
TEST(ImageContext, AFrameDrawnOverAnEarlierOnesBytesIsTheFreshFrame) {
    ImageContext ctx;
    // A picture with soft alpha over part of the rect: the rest must come out cleared. Once as
    // pixels, once ending in a straight step (which the 8-bit encode reads as planes).
    const Image soft = Image::constant(premultiplied({0.7f, 0.2f, 0.4f, 0.6f})).cropped(Rect{3, 2, 9, 5});
    const Image stepped = applyStraightSpan(soft, [](const PlanarSpan& s) {
        for (int i = 0; i < s.count; ++i) s.g[i] += 0.1f;
    });
    ASSERT_TRUE(endsInStraightSteps(stepped));
    const Rect rect{0, 0, 17, 11};
    for (const Image& picture : {soft, stepped}) {
        struct Case {
            PixelFormat format;
            ColorSpace space;
            bool premultiplied;
        };
        const Case cases[] = {{PixelFormat::rgba8, ColorSpace::displayP3, true},  {PixelFormat::rgba8, ColorSpace::sRGB, false},
                              {PixelFormat::rgba8, ColorSpace::bt709, true},      {PixelFormat::rgbaHalf, ColorSpace::extendedLinearSRGB, true},
                              {PixelFormat::rgbaFloat, ColorSpace::extendedLinearDisplayP3, true}, {PixelFormat::gray8, ColorSpace::sRGB, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.format));
            const Bitmap fresh = ctx.render(picture, rect, c.format, c.space, c.premultiplied);
            const std::size_t bytes = fresh.data.size();
            ASSERT_EQ(bytes, std::size_t(17 * 11) * Bitmap::bytesPerPixel(c.format));
            // As many bytes, fewer within room enough, and more: all written with a pattern.
            for (const std::size_t earlier : {bytes, bytes - 7, bytes * 3 / 2}) {
                std::vector<std::uint8_t> reused(earlier, 0xAB);
                reused.reserve(std::max(earlier, bytes));
                const std::uint8_t* memory = reused.data();
                const Bitmap over = ctx.render(picture, rect, c.format, c.space, c.premultiplied, std::move(reused));
                EXPECT_EQ(over, fresh) << earlier;
                EXPECT_EQ(over.data.data(), memory) << earlier;
            }
            // Twice the room or more is let go rather than kept.
            std::vector<std::uint8_t> large(bytes * 2, 0xAB);
            const std::uint8_t* memory = large.data();
            const Bitmap over = ctx.render(picture, rect, c.format, c.space, c.premultiplied, std::move(large));
            EXPECT_EQ(over, fresh);
            EXPECT_NE(over.data.data(), memory);
        }
    }
}

namespace {

double exactSRGB(double u) {
    const double a = std::abs(u);
    const double e = a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(e, u);
}

// The 8-bit encode as it was computed before its curve lost the logarithm: unpremultiply, matrix,
// shared fast curve, limit, premultiply, round.
std::uint8_t earlierCode(float v, float a) {
    const float limited = std::clamp(fastmath::srgbEncode(v), 0.0f, 1.0f) * a;
    return std::uint8_t(std::clamp(limited, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// The preview encode's curve moved to one without logarithm or division: every byte stays within one
// code of the earlier encode and of the exact curve, and almost every byte is the earlier one.
TEST(ImageContext, TheEightBitEncodeKeepsAlmostEveryCodeOfTheEarlierCurve) {
    ImageContext ctx;
    // Dense linear values from below 0 to above 1 (each code's rounding edge is crossed many times),
    // opaque, soft and transparent alpha, and a width that leaves a span tail.
    const int w = 509, h = 331;
    const Image picture = makeImage(w, h, [](int i, int j) {
        const float a = j < 250 ? 1.0f : j < 330 ? float(j - 249) / 81.0f : 0.0f;
        const float u = -0.05f + 1.3f * float(i * h + j) / float(w * h);
        return premultiplied(Color{u, std::fmod(u * 7.3f + 0.1f * float(j), 1.2f) - 0.1f, 1.1f - u, a});
    });
    const WorkingPixels pixels = renderPixels(picture, PixelRect{0, 0, w, h});
    long flipped = 0, total = 0;
    for (ColorSpace space : {ColorSpace::displayP3, ColorSpace::sRGB})
        for (bool premultipliedBytes : {true, false}) {
            const Bitmap bm = ctx.render(picture, picture.extent(), PixelFormat::rgba8, space, premultipliedBytes);
            ASSERT_EQ(bm.data.size(), size_t(w) * h * 4);
            const ColorMatrix3 m = conversionMatrix(ctx.workingColorSpace(), space);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const Color p = pixels.row(j)[i];
                    const float inverse = 1.0f / std::max(p.a, 1e-30f);
                    const float straight[3] = {p.r * inverse, p.g * inverse, p.b * inverse};
                    const float scale = premultipliedBytes ? p.a : 1.0f;
                    for (int c = 0; c < 3; ++c) {
                        const float v = float(m.m[3 * c]) * straight[0] + float(m.m[3 * c + 1]) * straight[1] + float(m.m[3 * c + 2]) * straight[2];
                        const double linear = m.m[3 * c] * straight[0] + m.m[3 * c + 1] * straight[1] + m.m[3 * c + 2] * straight[2];
                        const long exact = std::lround(std::clamp(exactSRGB(linear), 0.0, 1.0) * scale * 255);
                        const int code = bm.data[(size_t(j) * w + i) * 4 + c], earlier = earlierCode(v, scale);
                        ASSERT_LE(std::abs(code - earlier), 1) << i << "," << j << " channel " << c;
                        ASSERT_LE(std::abs(code - exact), 1) << i << "," << j << " channel " << c;
                        flipped += code != earlier;
                        ++total;
                    }
                    EXPECT_EQ(bm.data[(size_t(j) * w + i) * 4 + 3], std::uint8_t(std::clamp(p.a, 0.0f, 1.0f) * 255.0f + 0.5f));
                }
        }
    std::printf("8-bit codes that differ from the earlier encode: %ld of %ld\n", flipped, total);
    EXPECT_LT(double(flipped), 0.001 * double(total));
}

namespace {

// The working → target matrix of the preview's encode.
std::array<float, 9> encodeMatrix(ColorSpace to) {
    const ColorMatrix3 m = conversionMatrix(ColorSpace::extendedLinearDisplayP3, to);
    std::array<float, 9> k;
    for (int i = 0; i < 9; ++i) k[size_t(i)] = float(m.m[i]);
    return k;
}

// Bytes of two encodes of the same pixels: opaque and transparent ones must be identical; with soft
// alpha a code may move by one (c·a ÷ a is not always c), and such codes are counted.
struct CodeComparison {
    long flipped = 0, soft = 0, total = 0;

    void compare(const std::uint8_t* got, const std::uint8_t* earlier, float alpha, const char* where) {
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(int(got[c]) - int(earlier[c]));
            const bool exact = alpha == 1.0f || alpha == 0.0f || c == 3;
            if (exact) {
                EXPECT_EQ(d, 0) << where << " channel " << c << " alpha " << alpha;
            } else {
                EXPECT_LE(d, 1) << where << " channel " << c << " alpha " << alpha;
                ++soft;
            }
            flipped += d != 0;
            ++total;
        }
    }
};

}  // namespace

// A chain of straight steps hands the encode its planes instead of premultiplied pixels. Against
// the encode of the same pixels premultiplied (as fromPlanar leaves them): every choice of limit and
// premultiplied bytes, spans with vector tails of every length, opaque, soft and transparent alpha.
TEST(ImageContext, TheEightBitEncodeOfStraightPlanesKeepsTheCodesOfThePremultipliedPixels) {
    const int lengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1024, 1031};
    CodeComparison counts;
    double largest = 0;  // the straight colour the earlier encode saw, against the planes' (relative)
    for (ColorSpace space : {ColorSpace::sRGB, ColorSpace::displayP3}) {
        const std::array<float, 9> k = encodeMatrix(space);
        for (bool limit : {true, false})
            for (bool premultiply : {true, false})
                for (int row = 0; row < 120; ++row) {
                    const int n = lengths[row % std::size(lengths)];
                    const size_t count = static_cast<size_t>(n);
                    std::vector<float> r(count), g(count), b(count), a(count);
                    std::vector<Color> pixels(count);
                    for (int i = 0; i < n; ++i) {
                        // Dense values from below 0 to above 1 cross every code's rounding edge.
                        const float u = -0.05f + 1.4f * std::fmod(0.6180339f * float(i + 1031 * row), 1.0f);
                        const float softAlpha = float((i * 37 + row * 11) % 254 + 1) / 255.0f;
                        const float alpha = row % 3 == 0 ? 1.0f : row % 3 == 1 ? softAlpha : (i % 3 == 0 ? 0.0f : i % 3 == 1 ? 1.0f : softAlpha);
                        r[size_t(i)] = u;
                        g[size_t(i)] = std::fmod(u * 7.3f + 0.1f * float(row), 1.2f) - 0.1f;
                        b[size_t(i)] = 1.1f - u;
                        a[size_t(i)] = alpha;
                        pixels[size_t(i)] = Color{r[size_t(i)] * alpha, g[size_t(i)] * alpha, b[size_t(i)] * alpha, alpha};
                        if (alpha > 0)
                            for (float c : {r[size_t(i)], g[size_t(i)], b[size_t(i)]})
                                if (c != 0)
                                    largest = std::max(largest, std::abs(double(c * alpha * (1.0f / alpha)) - c) / std::abs(double(c)));
                    }
                    // A colour left behind on a transparent pixel is not shown.
                    for (int i = 0; i < n; ++i)
                        if (a[size_t(i)] == 0) r[size_t(i)] = 0.7f;
                    std::vector<std::uint8_t> got(count * 4), earlier(count * 4);
                    detail::encodeSRGBBytes(PlanarSpan{r.data(), g.data(), b.data(), a.data(), n}, k.data(), limit, premultiply, got.data());
                    detail::encodeSRGBBytes(pixels.data(), n, k.data(), limit, premultiply, earlier.data());
                    for (int i = 0; i < n; ++i) {
                        SCOPED_TRACE(::testing::Message() << "limit " << limit << ", premultiplied " << premultiply << ", length " << n);
                        counts.compare(&got[size_t(i) * 4], &earlier[size_t(i) * 4], a[size_t(i)], "pixel");
                    }
                }
    }
    std::printf("straight colour of the earlier encode off by at most %.3g (relative); codes that moved: %ld of %ld soft (%ld in all)\n",
                largest, counts.flipped, counts.soft, counts.total);
    EXPECT_GT(counts.soft, 0);
    EXPECT_LT(double(counts.flipped), 0.001 * double(counts.total));
}

// Opaque pixels' codes come off a table of the curve's steps. The bytes of both encodes for
// values given by valueAt(0…count−1), in all three channels of opaque pixels through the identity
// matrix (whose fused rows give the channel itself): how many differ.
template <typename ValueAt>
long stepTableDifferences(bool planar, bool limit, bool premultiply, std::uint64_t count, ValueAt valueAt) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    constexpr int chunk = 8192;  // pixels per task
    std::atomic<long> differing{0};
    const std::uint64_t pixels = (count + 2) / 3;
    tbb::parallel_for(std::uint64_t(0), (pixels + chunk - 1) / chunk, [&](std::uint64_t task) {
        const int n = int(std::min<std::uint64_t>(chunk, pixels - task * chunk));
        const size_t size = static_cast<size_t>(n);
        std::vector<float> r(size), g(size), b(size), a(size, 1.0f);
        std::vector<Color> colors(size);
        for (int i = 0; i < n; ++i) {
            // Neighbouring values in different pixels, so that the few a vector sends through the
            // curve stay few.
            const std::uint64_t at = task * chunk * 3 + std::uint64_t(i);
            const auto v = [&](std::uint64_t k) { return valueAt(std::min(k, count - 1)); };
            r[size_t(i)] = v(at);
            g[size_t(i)] = v(at + std::uint64_t(n));
            b[size_t(i)] = v(at + 2 * std::uint64_t(n));
            colors[size_t(i)] = Color{r[size_t(i)], g[size_t(i)], b[size_t(i)], 1.0f};
        }
        std::vector<std::uint8_t> got(size * 4), curve(size * 4);
        if (planar) {
            const PlanarSpan planes{r.data(), g.data(), b.data(), a.data(), n};
            detail::encodeSRGBBytes(planes, identity, limit, premultiply, got.data());
            detail::encodeSRGBBytesByCurve(planes, identity, limit, premultiply, curve.data());
        } else {
            detail::encodeSRGBBytes(colors.data(), n, identity, limit, premultiply, got.data());
            detail::encodeSRGBBytesByCurve(colors.data(), n, identity, limit, premultiply, curve.data());
        }
        long d = 0;
        for (size_t i = 0; i < got.size(); ++i) d += got[i] != curve[i];
        differing += d;
    });
    return differing.load();
}

// Against every pixel through the curve, byte for byte: for the preview's choice every float from 0
// up to past where the table ends (2^16) in both forms; for every other limit and premultiply
// choice every float around each code's step (where the curve's last bits alternate) and every 31st
// float; for all of them negative values, NaN, infinities and very large values.
TEST(ImageContext, OpaqueCodesReadOffTheStepTableAreTheCurvesCodesForEveryFloat) {
    const auto valueOf = [](std::uint64_t bits) { return std::bit_cast<float>(std::uint32_t(bits)); };
    constexpr std::uint64_t last = 0x47800000u + (1u << 16);  // 2^16 and a little beyond
    std::vector<float> specials;
    for (std::uint64_t bits = 0x80000000u; bits <= 0xFFFFFFFFu; bits += 997) specials.push_back(valueOf(bits));
    for (std::uint64_t bits = last; bits < 0x7FFFFFFFu; bits += 4099) specials.push_back(valueOf(bits));
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(), 1e30f, 65536.0f, std::nextafter(65536.0f, 0.0f),
                    1.0f, std::nextafter(1.0f, 0.0f), 0x1p-14f, std::nextafter(0x1p-14f, 0.0f), -0.0f, std::numeric_limits<float>::denorm_min()})
        specials.push_back(v);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (bool planar : {true, false})
        for (bool limit : {true, false})
            for (bool premultiply : {true, false}) {
                SCOPED_TRACE(::testing::Message() << (planar ? "planes" : "pixels") << ", limit " << limit << ", premultiplied " << premultiply);
                // Where the processor has the vectors for it, the table is found (else this compares the curve with itself).
                EXPECT_EQ(detail::hasSRGBCodeSteps(planar, limit, premultiply), detail::hasFusedWideVectors());
                EXPECT_EQ(stepTableDifferences(planar, limit, premultiply, specials.size(), [&](std::uint64_t i) { return specials[i]; }), 0);
                if (limit && premultiply) {
                    EXPECT_EQ(stepTableDifferences(planar, limit, premultiply, last + 1, valueOf), 0);
                    continue;
                }
                // The steps, from the curve's codes of every 256th float from 2^-14 to 1.
                constexpr std::uint64_t from = 0x38800000u, to = 0x3F800000u, grid = 256;
                const int n = int((to - from) / grid) + 1;
                std::vector<float> r(static_cast<size_t>(n)), zero(static_cast<size_t>(n), 0.0f), a(static_cast<size_t>(n), 1.0f);
                for (int i = 0; i < n; ++i) r[size_t(i)] = valueOf(from + std::uint64_t(i) * grid);
                std::vector<std::uint8_t> codes(size_t(n) * 4);
                detail::encodeSRGBBytesByCurve(PlanarSpan{r.data(), zero.data(), zero.data(), a.data(), n}, identity, limit, premultiply, codes.data());
                std::vector<float> around;
                for (int i = 0; i + 1 < n; ++i)
                    if (codes[size_t(i) * 4] != codes[size_t(i + 1) * 4])
                        for (std::uint64_t bits = from + std::uint64_t(i) * grid - 512; bits < from + std::uint64_t(i + 1) * grid + 512; ++bits)
                            around.push_back(valueOf(bits));
                EXPECT_GE(around.size(), 255u * (grid + 1024));
                EXPECT_EQ(stepTableDifferences(planar, limit, premultiply, around.size(), [&](std::uint64_t i) { return around[i]; }), 0);
                EXPECT_EQ(stepTableDifferences(planar, limit, premultiply, last / 31 + 1, [&](std::uint64_t i) { return valueOf(i * 31); }), 0);
            }
}

// Whole spans through both encodes with the real matrices: opaque vectors by the table, soft and
// transparent ones, vectors with a far value in them and the tails through the curve, all in one
// span, in every order; the bytes are the curve's.
TEST(ImageContext, SpansMixingOpaqueAndSoftPixelsGetTheCurvesBytes) {
    const int lengths[] = {1, 7, 8, 9, 16, 23, 24, 25, 64, 1031};
    std::uint32_t seed = 12345;
    const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    const auto uniform = [&] { return float(next()) / float(1 << 24); };
    long compared = 0;
    for (ColorSpace space : {ColorSpace::sRGB, ColorSpace::displayP3}) {
        const std::array<float, 9> k = encodeMatrix(space);
        for (bool limit : {true, false})
            for (bool premultiply : {true, false})
                for (int row = 0; row < 60; ++row) {
                    const int n = lengths[row % std::size(lengths)];
                    const size_t count = static_cast<size_t>(n);
                    std::vector<float> r(count), g(count), b(count), a(count);
                    std::vector<Color> pixels(count);
                    for (int i = 0; i < n; ++i) {
                        // Vectors of 8 by kind: opaque, soft, mixed with transparent, opaque with a far value.
                        const int kind = (i / 8 + row) % 5;
                        const float soft = float(next() % 254 + 1) / 255.0f;
                        const float alpha = kind == 1 ? soft : kind == 2 ? (i % 2 ? 0.0f : 1.0f) : 1.0f;
                        float c[3];
                        for (float& v : c) {
                            // Mostly 0…1, some below 0 and above 1; tiny values near the first code's edge.
                            const float u = uniform();
                            v = row % 4 == 0 ? u * 0.0008f : -0.1f + 1.3f * u;
                        }
                        if (kind == 3 && i % 8 == 5) c[next() % 3] = next() % 2 ? std::numeric_limits<float>::quiet_NaN() : 1e25f;
                        r[size_t(i)] = c[0];
                        g[size_t(i)] = c[1];
                        b[size_t(i)] = c[2];
                        a[size_t(i)] = alpha;
                        pixels[size_t(i)] = Color{c[0] * alpha, c[1] * alpha, c[2] * alpha, alpha};
                    }
                    std::vector<std::uint8_t> got(count * 4), curve(count * 4);
                    const PlanarSpan planes{r.data(), g.data(), b.data(), a.data(), n};
                    detail::encodeSRGBBytes(planes, k.data(), limit, premultiply, got.data());
                    detail::encodeSRGBBytesByCurve(planes, k.data(), limit, premultiply, curve.data());
                    EXPECT_EQ(got, curve) << "planes, limit " << limit << ", premultiplied " << premultiply << ", length " << n;
                    detail::encodeSRGBBytes(pixels.data(), n, k.data(), limit, premultiply, got.data());
                    detail::encodeSRGBBytesByCurve(pixels.data(), n, k.data(), limit, premultiply, curve.data());
                    EXPECT_EQ(got, curve) << "pixels, limit " << limit << ", premultiplied " << premultiply << ", length " << n;
                    compared += n;
                }
    }
    EXPECT_GT(compared, 10000);
}

// The preview's render of a picture that ends in straight steps (a table, the vignette) encodes the
// chain's planes; the same picture behind one more per-pixel step reaches the encode as premultiplied
// pixels, as every render did before. Both give the same bytes: the steps that read where a span
// starts, a crop that keeps everything, the transparent border and spans' tails included.
TEST(ImageContext, ARenderEndingInStraightStepsGivesTheBytesOfItsPremultipliedPixels) {
    ImageContext ctx;
    const int w = 1100, h = 24;
    auto alphaOf = [](int i, int j) { return j < 8 ? 1.0f : j < 16 ? float((i * 13 + j) % 254 + 1) / 255.0f : (i % 4 == 0 ? 0.0f : 1.0f); };
    const Image source = makeImage(w, h, [&](int i, int j) {
        const float u = -0.05f + 1.3f * float(i * h + j) / float(w * h);
        return premultiplied(Color{u, std::fmod(u * 7.3f + 0.1f * float(j), 1.2f) - 0.1f, 1.1f - u, alphaOf(i, j)});
    }, -3, 2);
    auto look = [](Color u) { return Color{u.r * 0.9f + 0.02f, u.g * u.g, 0.8f * u.b + 0.1f * u.r, u.a}; };
    auto placed = [](const Image& image) {
        return applyStraightSpan(image, [](const PlanarSpan& s) {
            for (int i = 0; i < s.count; ++i) {
                const float k = 1.0f - 0.0002f * float(s.x + i) - 0.003f * float(s.y);
                s.r[i] *= k;
                s.g[i] *= k;
                s.b[i] *= k;
            }
        });
    };
    const Image chain = placed(mapStraightPixels(source, look));
    const std::pair<const char*, Image> cases[] = {
        {"straight steps", chain},
        {"ending in a crop that keeps everything", chain.cropped(source.extent())},
        {"a step after a crop that keeps everything", placed(mapStraightPixels(source, look).cropped(source.extent()))},
    };
    CodeComparison counts;
    const Rect shown{-5, 0, w + 4, h + 4};
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(endsInStraightSteps(image));
        const Image asPixels = mapPixels(image, [](Color c) { return c; });
        ASSERT_FALSE(endsInStraightSteps(asPixels));
        for (ColorSpace space : {ColorSpace::displayP3, ColorSpace::sRGB})
            for (bool premultipliedBytes : {true, false}) {
                const Bitmap got = ctx.render(image, shown, PixelFormat::rgba8, space, premultipliedBytes);
                const Bitmap earlier = ctx.render(asPixels, shown, PixelFormat::rgba8, space, premultipliedBytes);
                ASSERT_EQ(got.data.size(), earlier.data.size());
                for (int y = 0; y < got.height; ++y)
                    for (int x = 0; x < got.width; ++x) {
                        const int i = x + int(shown.x) + 3, j = y + int(shown.y) - 2;
                        const float alpha = i >= 0 && i < w && j >= 0 && j < h ? alphaOf(i, j) : 0.0f;
                        const size_t at = (size_t(y) * size_t(got.width) + size_t(x)) * 4;
                        counts.compare(&got.data[at], &earlier.data[at], alpha, "pixel");
                    }
            }
    }
    std::printf("8-bit codes that moved: %ld of %ld soft (%ld in all)\n", counts.flipped, counts.soft, counts.total);
    EXPECT_LT(double(counts.flipped), 0.001 * double(counts.total));
}

// Reading a bitmap into an image: every half-float code and every byte, straight and premultiplied,
// opaque and not, in each transfer function, gives bit for bit the pixel its definition does
// (decode each channel, after dividing by alpha when premultiplied; the matrix; premultiply).
TEST(ImageContext, EveryCodeOfAHalfOrByteBitmapReadsAsItsChannelsDecodedOneByOne) {
    const ImageContext ctx;
    const std::uint16_t halfAlphas[] = {0x3C00, 0x3800, 0x2E66, 0x0000, 0x3BFF};  // 1, 0.5, 0.1, 0, just under 1
    const std::uint8_t byteAlphas[] = {255, 128, 1, 0};
    auto sameBits = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a != a && b != b); };
    auto expected = [&](ColorSpace space, Color encoded, bool premultipliedBitmap) {
        if (premultipliedBitmap) encoded = unpremultiplied(encoded);
        const TransferFunction tf = transferFunction(space);
        const Color c{decodeTransfer(tf, encoded.r), decodeTransfer(tf, encoded.g), decodeTransfer(tf, encoded.b), encoded.a};
        const ColorMatrix3 m3 = conversionMatrix(space, ColorSpace::extendedLinearDisplayP3);
        float m[9];
        for (int i = 0; i < 9; ++i) m[i] = float(m3.m[i]);
        return premultiplied(Color{m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                                   m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a});
    };
    for (ColorSpace space : {ColorSpace::sRGB, ColorSpace::bt709, ColorSpace::adobeRGB1998, ColorSpace::bt2100PQ, ColorSpace::bt2100HLG,
                             ColorSpace::extendedLinearSRGB}) {
        for (bool premultipliedBitmap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "space " << int(space) << (premultipliedBitmap ? " premultiplied" : " straight"));
            // Half floats: one row a kind of alpha, the codes spread over the three channels.
            const int width = 65536 / 3 + 1, rows = int(std::size(halfAlphas));
            Bitmap half{width, rows, PixelFormat::rgbaHalf, space, premultipliedBitmap, {}};
            half.data.resize(half.bytesPerRow() * std::size_t(rows));
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint16_t h[4] = {std::uint16_t(3 * x), std::uint16_t(3 * x + 1), std::uint16_t(3 * x + 2), halfAlphas[y]};
                    std::memcpy(half.row(y) + 8 * std::size_t(x), h, 8);
                }
            const WorkingPixels read = renderPixels(ctx.image(half), PixelRect{0, 0, width, rows});
            int wrong = 0;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    std::uint16_t h[4];
                    std::memcpy(h, half.row(y) + 8 * std::size_t(x), 8);
                    const Color want = expected(space, Color{halfToFloat(h[0]), halfToFloat(h[1]), halfToFloat(h[2]), halfToFloat(h[3])},
                                                premultipliedBitmap);
                    const Color got = read.at(x, y);
                    if (!sameBits(got.r, want.r) || !sameBits(got.g, want.g) || !sameBits(got.b, want.b) || !sameBits(got.a, want.a))
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "half-float pixels";
            // Bytes: every code in every channel, each kind of alpha.
            Bitmap bytes{256, int(std::size(byteAlphas)), PixelFormat::rgba8, space, premultipliedBitmap, {}};
            bytes.data.resize(bytes.bytesPerRow() * std::size(byteAlphas));
            for (int y = 0; y < bytes.height; ++y)
                for (int x = 0; x < 256; ++x) {
                    std::uint8_t* p = bytes.row(y) + 4 * x;
                    const std::uint8_t a = byteAlphas[y];
                    // A premultiplied channel is never above its alpha.
                    const std::uint8_t v = premultipliedBitmap ? std::uint8_t(x * a / 255) : std::uint8_t(x);
                    p[0] = v, p[1] = std::uint8_t(255 - v), p[2] = std::uint8_t(v / 2), p[3] = a;
                }
            const WorkingPixels readBytes = renderPixels(ctx.image(bytes), PixelRect{0, 0, 256, bytes.height});
            wrong = 0;
            for (int y = 0; y < bytes.height; ++y)
                for (int x = 0; x < 256; ++x) {
                    const std::uint8_t* p = bytes.row(y) + 4 * x;
                    // The byte path divides by alpha in bytes, and limits the quotient to 1.
                    const float k = premultipliedBitmap ? (p[3] ? 255.0f / p[3] : 0.0f) : 1.0f;
                    auto encoded = [&](std::uint8_t v) { return std::min(1.0f, v * k / 255.0f); };
                    const Color want = expected(space, Color{encoded(p[0]), encoded(p[1]), encoded(p[2]), p[3] / 255.0f}, false);
                    const Color got = readBytes.at(x, y);
                    if (!sameBits(got.r, want.r) || !sameBits(got.g, want.g) || !sameBits(got.b, want.b) || !sameBits(got.a, want.a))
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "byte pixels";
        }
    }
}
