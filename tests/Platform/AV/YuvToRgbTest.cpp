/*
 * Compares yuv420ToRGB byte for byte with a scalar conversion of the same picture. TestPicture
 * makes planes of repeatable random samples, Reference::convert and yuv420ToRGB each turn them
 * into a buffer, and samePixels finds the first difference. The first test repeats this for each
 * vector target the processor can run, the second for a tall picture. As no tolerance is allowed,
 * the order of the float operations in Reference is part of what is checked.
 */
#include "Platform/AV/YuvToRgb.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace kavri::av;

namespace {

// The conversion as a plain loop per pixel, one stage after another, the way it was written
// before the row loops used vectors: the pictures must not change by a single code value. Whole
// groups of eight pixels from the left of a row round as (Y'·scale - (offset·scale - ½)) + C,
// truncated; the last few as round((Y' - offset)·scale + C).
struct Reference {
    // Weights of the previous, the same and the next chroma sample, for luma positions with an
    // even and an odd index. One set serves columns, another rows.
    struct Taps {
        float even[3], odd[3];
    };
    static Taps taps(float siting) {
        Taps t{};
        for (int p = 0; p < 2; ++p) {
            float* w = p == 0 ? t.even : t.odd;
            // The distance from the chroma sample to luma position p, in chroma steps. Siting 0
            // gives 0 and 0.5, so even takes its own sample and odd the mean of two. Siting 0.5
            // gives -0.25 and 0.25: weights 0.25, 0.75, 0 and 0, 0.75, 0.25. They always add up to
            // 1.
            const float c = (static_cast<float>(p) - siting) / 2;
            if (c < 0) w[0] = -c, w[1] = 1 + c;
            else w[1] = 1 - c, w[2] = c;
        }
        return t;
    }
    // The conversion to int cuts towards zero and the clamp comes after it, so results outside 0
    // to 255 end at the nearer limit.
    static std::uint8_t rounded(float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); }
    // Expects the half to be in v already; the caller folds it into the luma term.
    static std::uint8_t truncated(float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); }

    template <typename Sample>
    static void convert(const Yuv420Planes& planes, const YuvSignal& s, PixelBuffer& out) {
        const float kr = s.kr, kb = s.kb, kg = 1 - kr - kb;
        // Code values grow by this factor with depth: 4 at 10 bits, which puts the chroma midpoint
        // at 512 and limited-range black at 64.
        const float unit = static_cast<float>(1 << (planes.depth - 8));
        const float cScale = 255.0f / ((s.fullRange ? 255.0f : 224.0f) * unit);
        const float mid = 128.0f * unit;
        // The chroma weights follow from kr and kb and include the range scale. With kr 0.2126 in
        // limited range, crR is 1.5748 * 255 / 224, about 1.793.
        const float crR = (2 - 2 * kr) * cScale, cbG = 2 * kb * (1 - kb) / kg * cScale, crG = 2 * kr * (1 - kr) / kg * cScale;
        const float cbB = (2 - 2 * kb) * cScale;
        // Stretches luma to 0 to 255. At 10 bits in limited range, 940 becomes (940 - 64) * 255 /
        // 876 = 255.
        const float scale = 255.0f / ((s.fullRange ? 255.0f : 219.0f) * unit), offset = s.fullRange ? 0.0f : 16.0f * unit;
        // Chroma sizes round up, so an odd last column or row still has a sample: width 3 has 2
        // chroma columns.
        const int width = out.width(), height = out.height(), cw = (width + 1) / 2, ch = (height + 1) / 2;
        const Taps across = taps(s.chromaX), down = taps(s.chromaY);
        auto sample = [&](int plane, int row, int x) {
            // The stride is in bytes, so it is applied before the cast to Sample. Clamping repeats
            // the first and last chroma row, as row - 1 is -1 at the top.
            return static_cast<float>(reinterpret_cast<const Sample*>(planes.data[plane] + std::clamp(row, 0, ch - 1) * planes.stride[plane])[x]);
        };
        std::vector<float> cb(cw), cr(cw), terms[3], full[3];
        // terms has one extra column at each end for the repeated edge. full is filled in pairs,
        // so for an odd width it holds one value more than the row uses.
        for (int c = 0; c < 3; ++c) terms[c].resize(cw + 2), full[c].resize(2 * cw);
        for (int y = 0; y < height; ++y) {
            const float* w = (y & 1) ? down.odd : down.even;
            const int row = y / 2;
            for (int j = 0; j < cw; ++j) {
                cb[j] = w[0] * sample(1, row - 1, j) + w[1] * sample(1, row, j) + w[2] * sample(1, row + 1, j) - mid;
                cr[j] = w[0] * sample(2, row - 1, j) + w[1] * sample(2, row, j) + w[2] * sample(2, row + 1, j) - mid;
            }
            // The matrix is applied before the interpolation across, so red, green and blue terms
            // are interpolated instead of cb and cr. Swapping the two steps could change the last
            // bits of the floats.
            for (int j = 0; j < cw; ++j) {
                terms[0][j + 1] = crR * cr[j];
                terms[1][j + 1] = -cbG * cb[j] - crG * cr[j];
                terms[2][j + 1] = cbB * cb[j];
            }
            for (int c = 0; c < 3; ++c) {
                terms[c][0] = terms[c][1];
                terms[c][cw + 1] = terms[c][cw];
                const float* p = terms[c].data();
                for (int j = 0; j < cw; ++j) {
                    // terms is shifted by one, so p[j], p[j + 1] and p[j + 2] are chroma columns j
                    // - 1, j and j + 1.
                    full[c][2 * j] = across.even[0] * p[j] + across.even[1] * p[j + 1] + across.even[2] * p[j + 2];
                    full[c][2 * j + 1] = across.odd[0] * p[j] + across.odd[1] * p[j + 1] + across.odd[2] * p[j + 2];
                }
            }
            const auto* lum = reinterpret_cast<const Sample*>(planes.data[0] + y * planes.stride[0]);
            std::uint8_t* o = out.row(0, y);
            // Width 17 gives 16 pixels of the first kind and 1 of the last; below 8 the whole row
            // is tail.
            const int body = width / 8 * 8;
            for (int x = 0; x < width; ++x) {
                if (out.format() == PixelFormat::rgbaHalf) {
                    auto* h = reinterpret_cast<std::uint16_t*>(o);
                    const float l = (static_cast<float>(lum[x]) - offset) * scale;
                    // Half floats keep the fraction: the value is clamped to 0 to 1 and not
                    // rounded to a code value first. This format is written red first, bgra8 blue
                    // first.
                    auto unitValue = [](float v) { return floatToHalf(std::clamp(v / 255.0f, 0.0f, 1.0f)); };
                    h[4 * x] = unitValue(l + full[0][x]);
                    h[4 * x + 1] = unitValue(l + full[1][x]);
                    h[4 * x + 2] = unitValue(l + full[2][x]);
                    h[4 * x + 3] = floatToHalf(1.0f);
                } else if (x < body) {
                    // Equal on paper to the tail's formula, but the float operations group
                    // differently, so a value close to a half may land on another code.
                    const float l = static_cast<float>(lum[x]) * scale - (offset * scale - 0.5f);
                    o[4 * x] = truncated(l + full[2][x]);
                    o[4 * x + 1] = truncated(l + full[1][x]);
                    o[4 * x + 2] = truncated(l + full[0][x]);
                    o[4 * x + 3] = 255;
                } else {
                    const float l = (static_cast<float>(lum[x]) - offset) * scale;
                    o[4 * x] = rounded(l + full[2][x]);
                    o[4 * x + 1] = rounded(l + full[1][x]);
                    o[4 * x + 2] = rounded(l + full[0][x]);
                    o[4 * x + 3] = 255;
                }
            }
        }
    }
};

// Planes of random samples with padded rows; `extreme` puts the signal's ends and beyond
// (0 and all bits set) in place of some samples.
struct TestPicture {
    // planes.data points into these vectors, so the picture has to outlive each use of planes, and
    // a copy would still point at the original's samples.
    std::vector<std::uint8_t> bytes[3];
    Yuv420Planes planes;

    TestPicture(int width, int height, int depth, std::uint32_t seed) {
        // The standard fixes this generator's sequence for a seed, and plain remainders are used
        // below, so the samples are the same with every standard library.
        std::mt19937 random(seed);
        planes.depth = depth;
        planes.wide = depth > 8;
        const int sampleBytes = planes.wide ? 2 : 1;
        const int maxValue = planes.wide ? 65535 : 255;
        const int top = (1 << depth) - 1;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? width : (width + 1) / 2, h = p == 0 ? height : (height + 1) / 2;
            // Leaves at least 30 spare bytes per row and keeps the stride a multiple of 8, hence
            // even for 16-bit samples. A row of 322 bytes gets 359 & ~7 = 352.
            planes.stride[p] = (w * sampleBytes + 37) & ~7;  // not a multiple of the row
            bytes[p].resize(static_cast<std::size_t>(planes.stride[p]) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t r = random();
                    int v = static_cast<int>(r % (top + 1));
                    // One draw decides both value and replacement, and the last match wins: a
                    // multiple of 29 and 37 becomes maxValue. At 8 bits top and maxValue are both
                    // 255; at 10 bits they are 1023 and 65535.
                    if (r % 29 == 0) v = 0;
                    if (r % 31 == 0) v = top;
                    if (r % 37 == 0) v = maxValue;  // out of the signal's bits
                    std::uint8_t* at = bytes[p].data() + y * planes.stride[p] + x * sampleBytes;
                    if (planes.wide) {
                        const auto s = static_cast<std::uint16_t>(v);
                        std::memcpy(at, &s, 2);
                    } else {
                        *at = static_cast<std::uint8_t>(v);
                    }
                }
            planes.data[p] = bytes[p].data();
        }
    }
};

// Compares just the bytes of the pixels, not row padding. b must have the size and format of a;
// where is written only on a difference.
bool samePixels(const PixelBuffer& a, const PixelBuffer& b, std::string* where) {
    const std::size_t rowBytes = static_cast<std::size_t>(a.width()) * (a.format() == PixelFormat::rgbaHalf ? 8 : 4);
    for (int y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            if (a.row(0, y)[i] != b.row(0, y)[i]) {
                *where = "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " + std::to_string(a.row(0, y)[i]) +
                         " vs " + std::to_string(b.row(0, y)[i]);
                return false;
            }
    return true;
}

struct Case {
    int width, height, depth;
    // Written in the table as kr, kb, full range, then the chroma siting across and down.
    YuvSignal signal;
};

TEST(YuvToRgbTest, PicturesMatchThePlainPerPixelConversionExactly) {
    // Sizes: one pixel, odd sides, tails of every vector width (up to 16 lanes, and of steps of two
    // vectors) and a full HD row;
    // signals: each matrix, both ranges, all six chroma sitings and one between them;
    // on every vector width built that this processor runs.
    const YuvSignal bt709{0.2126f, 0.0722f, false, 0, 0.5f};
    const YuvSignal bt601Full{0.299f, 0.114f, true, 0.5f, 0.5f};
    const YuvSignal bt2020{0.2627f, 0.0593f, false, 0, 0};
    const Case cases[] = {
        {1, 1, 8, bt709},           {2, 2, 8, bt709},          {3, 5, 8, bt601Full},       {7, 3, 8, bt2020},
        {8, 2, 8, {0.2126f, 0.0722f, false, 0.5f, 0}}, {9, 9, 8, {0.2126f, 0.0722f, true, 0, 1}},
        {15, 4, 8, {0.2126f, 0.0722f, false, 0.5f, 1}}, {17, 7, 8, bt709}, {31, 3, 8, bt601Full},
        {33, 6, 8, bt2020},         {47, 5, 8, bt709},         {1920, 4, 8, bt709},        {1, 1, 10, bt2020},
        {5, 3, 10, bt709},          {17, 9, 10, bt601Full},    {33, 4, 10, {0.2627f, 0.0593f, true, 0.5f, 1}},
        {1281, 3, 10, bt2020},      {64, 3, 8, bt709},         {71, 2, 8, {0.2126f, 0.0722f, false, 0.5f, 0}},
        {97, 5, 10, bt709},         {127, 3, 8, {0.299f, 0.114f, true, 0, 1}},
        {66, 4, 8, {0.2126f, 0.0722f, false, 0.25f, 0.75f}},     {95, 3, 10, {0.2126f, 0.0722f, false, 1, 0.5f}},
    };
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    // With no targets the loop below would compare nothing and the test would still pass.
    ASSERT_FALSE(targets.empty());
    for (std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        for (const Case& c : cases) {
            for (PixelFormat format : {PixelFormat::bgra8, PixelFormat::rgbaHalf}) {
                SCOPED_TRACE(std::string(hwy::TargetName(target)) + ", " + std::to_string(c.width) + "×" + std::to_string(c.height) +
                             " at " + std::to_string(c.depth) + " bits, " + (format == PixelFormat::bgra8 ? "bgra8" : "half"));
                // The seed depends on the size alone, so both formats and all targets convert the
                // same samples.
                const TestPicture picture(c.width, c.height, c.depth, static_cast<std::uint32_t>(c.width * 131 + c.height));
                PixelBuffer expected(c.width, c.height, format), actual(c.width, c.height, format);
                if (picture.planes.wide) Reference::convert<std::uint16_t>(picture.planes, c.signal, expected);
                else Reference::convert<std::uint8_t>(picture.planes, c.signal, expected);
                yuv420ToRGB(picture.planes, c.signal, actual);
                std::string where;
                EXPECT_TRUE(samePixels(expected, actual, &where)) << where;
            }
        }
    }
    // Zero lifts the restriction to one target; otherwise later tests in this process would stay
    // on the last one.
    hwy::SetSupportedTargetsForTest(0);
}

// Many rows, so that the rows are split between threads and each keeps its own chroma rows.
TEST(YuvToRgbTest, ATallPictureConvertedInParallelMatchesTooAndIsOpaque) {
    const YuvSignal signal{0.2126f, 0.0722f, false, 0, 0.5f};
    // 322 is 40 groups of eight plus 2 tail pixels. The odd height makes 91 chroma rows, the last
    // of them used by a single luma row.
    const TestPicture picture(322, 181, 8, 7);
    PixelBuffer expected(322, 181, PixelFormat::bgra8), actual(322, 181, PixelFormat::bgra8);
    Reference::convert<std::uint8_t>(picture.planes, signal, expected);
    yuv420ToRGB(picture.planes, signal, actual);
    std::string where;
    EXPECT_TRUE(samePixels(expected, actual, &where)) << where;
    // Checks alpha directly, not through the reference, on rows 0, 37, 74, 111 and 148.
    for (int y = 0; y < actual.height(); y += 37)
        for (int x = 0; x < actual.width(); ++x) ASSERT_EQ(actual.row(0, y)[4 * x + 3], 255);
}

}  // namespace
