#include "Platform/AV/RgbToYuv.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace kavri::av;

namespace {

// The conversion as the plain loop it was before the row loops used vectors: luma per pixel,
// the colour differences summed into per-column sums row after row, left to right, then
// averaged. The samples must not change by a single code value.
template <typename Sample>
void reference(const PixelBuffer& src, const YuvPlanesOut& out, const YuvEncoding& k, int chromaRows) {
    const int width = src.width(), height = src.height(), chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + chromaRows - 1) / chromaRows;
    auto store = [&](float v) { return static_cast<Sample>(std::clamp(v, 0.0f, k.maxValue)); };
    auto rowOf = [&](int plane, int y) { return reinterpret_cast<Sample*>(out.data[plane] + y * out.stride[plane]); };
    std::vector<float> sumB(static_cast<std::size_t>(chromaWidth)), sumR(sumB.size()), sumY(sumB.size());
    for (int cy = 0; cy < chromaHeight; ++cy) {
        std::fill(sumB.begin(), sumB.end(), 0.0f);
        std::fill(sumR.begin(), sumR.end(), 0.0f);
        std::fill(sumY.begin(), sumY.end(), 0.0f);
        const int firstRow = cy * chromaRows, rowCount = std::min(chromaRows, height - firstRow);
        for (int y = firstRow; y < firstRow + rowCount; ++y) {
            const std::uint8_t* p = src.row(0, y);
            Sample* luma = rowOf(0, y);
            for (int x = 0; x < width; ++x) {
                const float b = p[4 * x], g = p[4 * x + 1], r = p[4 * x + 2];
                const float l = k.wr * r + k.wg * g + k.wb * b;
                luma[x] = store(l * k.yScale + k.yOffset);
                sumB[static_cast<std::size_t>(x >> 1)] += b;
                sumR[static_cast<std::size_t>(x >> 1)] += r;
                sumY[static_cast<std::size_t>(x >> 1)] += l;
            }
        }
        Sample* cb = rowOf(1, cy);
        Sample* cr = rowOf(2, cy);
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const float inv = 1.0f / static_cast<float>(std::min(2, width - 2 * cx) * rowCount);
            const auto i = static_cast<std::size_t>(cx);
            cb[cx] = store((sumB[i] - sumY[i]) * inv * k.cbScale + k.cOffset);
            cr[cx] = store((sumR[i] - sumY[i]) * inv * k.crScale + k.cOffset);
        }
    }
}

// Three planes with rows padded past the picture, filled with a marker that must survive.
struct Planes {
    static constexpr std::uint8_t kMarker = 0xA5;
    std::vector<std::uint8_t> bytes[3];
    YuvPlanesOut out;
    int widths[3], heights[3], sampleBytes;

    Planes(int width, int height, int chromaRows, bool wide) : sampleBytes(wide ? 2 : 1) {
        out.wide = wide;
        for (int p = 0; p < 3; ++p) {
            widths[p] = p == 0 ? width : (width + 1) / 2;
            heights[p] = p == 0 ? height : (height + chromaRows - 1) / chromaRows;
            out.stride[p] = (widths[p] * sampleBytes + 45) & ~7;
            bytes[p].assign(static_cast<std::size_t>(out.stride[p]) * heights[p], kMarker);
            out.data[p] = bytes[p].data();
        }
    }

    // The first difference of the samples (and of the padding after them), or nothing.
    std::string differenceFrom(const Planes& other) const {
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < heights[p]; ++y)
                for (std::ptrdiff_t i = 0; i < out.stride[p]; ++i) {
                    const std::size_t at = static_cast<std::size_t>(y * out.stride[p] + i);
                    if (bytes[p][at] != other.bytes[p][at])
                        return "plane " + std::to_string(p) + " row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
                               std::to_string(bytes[p][at]) + " vs " + std::to_string(other.bytes[p][at]);
                }
        return {};
    }
};

// Random pixels with the ends of every channel (0 and 255) and flat grey and white runs mixed in.
PixelBuffer testPicture(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    PixelBuffer picture(width, height, PixelFormat::bgra8);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = picture.row(0, y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = random();
            for (int c = 0; c < 4; ++c) p[4 * x + c] = static_cast<std::uint8_t>(r >> (8 * c));
            if (r % 7 == 0) std::memset(p + 4 * x, 0, 3);
            if (r % 11 == 0) std::memset(p + 4 * x, 255, 3);
            if (r % 13 == 0) p[4 * x + (r >> 8) % 3] = 0;
        }
    }
    return picture;
}

// The encodings the encoders use: each matrix in both ranges at 8 and 10 bits.
YuvEncoding encoding(double kr, double kb, bool full, int depth) {
    const double unit = 1 << (depth - 8);
    const double cScale = (full ? 255.0 : 224.0) * unit / 255.0;
    return {static_cast<float>(kr), static_cast<float>(1 - kr - kb), static_cast<float>(kb),
            static_cast<float>((full ? 255.0 : 219.0) * unit / 255.0), static_cast<float>((full ? 0.0 : 16.0) * unit + 0.5),
            static_cast<float>(cScale / (2 * (1 - kb))), static_cast<float>(cScale / (2 * (1 - kr))),
            static_cast<float>(128.0 * unit + 0.5), static_cast<float>((1 << depth) - 1)};
}

struct Case {
    int width, height, chromaRows;
    bool wide;
    YuvEncoding k;
};

// Runs `check` once with each vector width this build has and the processor runs, named for traces.
void forEveryVectorWidth(const std::function<void(const std::string& target)>& check) {
    std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    for (std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        check(hwy::TargetName(target));
    }
    hwy::SetSupportedTargetsForTest(0);
}

// Each case at every vector width: `convert` gives the samples `reference` (the plain loops, given
// the sample type) gives for the picture `pictureOf` makes.
template <class PictureOf, class Reference, class Convert>
void expectThePlainLoopsSamples(std::span<const Case> cases, PictureOf pictureOf, Reference reference, Convert convert) {
    forEveryVectorWidth([&](const std::string& target) {
        for (const Case& c : cases) {
            SCOPED_TRACE(target + ", " + std::to_string(c.width) + "×" + std::to_string(c.height) +
                         (c.chromaRows == 2 ? " 4:2:0" : " 4:2:2") + (c.wide ? " 16-bit" : " 8-bit"));
            const PixelBuffer picture = pictureOf(c);
            Planes expected(c.width, c.height, c.chromaRows, c.wide), actual(c.width, c.height, c.chromaRows, c.wide);
            if (c.wide) reference(std::uint16_t{}, picture, expected.out, c);
            else reference(std::uint8_t{}, picture, expected.out, c);
            convert(picture, actual.out, c.k, c.chromaRows);
            EXPECT_EQ(expected.differenceFrom(actual), "");
        }
    });
}

TEST(RgbToYuv, EveryVectorWidthGivesThePlainLoopsSamplesExactly) {
    const YuvEncoding bt709 = encoding(0.2126, 0.0722, false, 8), bt709Ten = encoding(0.2126, 0.0722, false, 10);
    const YuvEncoding bt601Full = encoding(0.299, 0.114, true, 8), bt2020Ten = encoding(0.2627, 0.0593, false, 10);
    const YuvEncoding bt2020FullTen = encoding(0.2627, 0.0593, true, 10);
    // One pixel, odd sides (a last chroma column or row of one pixel), the tails of every vector
    // width up to 16 lanes (32 pixels), a full HD row, and 4:2:0 and 4:2:2 at both depths.
    const Case cases[] = {
        {1, 1, 2, false, bt709},        {2, 1, 2, false, bt709},       {3, 3, 2, false, bt601Full},
        {7, 2, 2, false, bt709},        {8, 5, 2, false, bt709},       {16, 3, 2, false, bt601Full},
        {17, 4, 2, false, bt709},       {31, 7, 2, false, bt709},      {33, 2, 2, false, bt601Full},
        {64, 3, 2, false, bt709},       {65, 6, 2, false, bt709},      {1920, 4, 2, false, bt709},
        {1, 1, 2, true, bt2020Ten},     {9, 3, 2, true, bt2020FullTen}, {33, 5, 2, true, bt709Ten},
        {1, 1, 1, true, bt709Ten},      {2, 2, 1, true, bt709Ten},     {15, 3, 1, true, bt709Ten},
        {32, 2, 1, true, bt2020Ten},    {47, 5, 1, true, bt709Ten},    {1920, 3, 1, true, bt709Ten},
        {6, 3, 1, false, bt709},        {322, 181, 2, false, bt709},   {322, 181, 1, true, bt709Ten},
    };
    expectThePlainLoopsSamples(
        cases, [](const Case& c) { return testPicture(c.width, c.height, static_cast<std::uint32_t>(c.width * 97 + c.height)); },
        []<typename Sample>(Sample, const PixelBuffer& p, const YuvPlanesOut& out, const Case& c) {
            reference<Sample>(p, out, c.k, c.chromaRows);
        },
        [](const PixelBuffer& p, const YuvPlanesOut& out, const YuvEncoding& k, int rows) { bgraToPlanarYuv(p, out, k, rows); });
}

// Half-float RGBA pictures for the 10-bit encoders: each channel clamped to 0…1 (not-a-number as
// 0) and scaled to 0…255, then the same sums as above, read in R, G, B order from the halves.
template <typename Sample>
void halfReference(const PixelBuffer& src, const YuvPlanesOut& out, const YuvEncoding& k, int chromaRows) {
    const int width = src.width(), height = src.height(), chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + chromaRows - 1) / chromaRows;
    auto store = [&](float v) { return static_cast<Sample>(std::clamp(v, 0.0f, k.maxValue)); };
    auto rowOf = [&](int plane, int y) { return reinterpret_cast<Sample*>(out.data[plane] + y * out.stride[plane]); };
    auto channel = [&](int x, int y, int c) {
        const float v = halfToFloat(reinterpret_cast<const std::uint16_t*>(src.row(0, y))[4 * x + c]);
        return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f) * 255.0f;
    };
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const int firstRow = cy * chromaRows, rowCount = std::min(chromaRows, height - firstRow);
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const int columns = std::min(2, width - 2 * cx);
            float sumB = 0, sumR = 0, sumY = 0;
            for (int y = firstRow; y < firstRow + rowCount; ++y)
                for (int x = 2 * cx; x < 2 * cx + columns; ++x) {
                    const float r = channel(x, y, 0), g = channel(x, y, 1), b = channel(x, y, 2);
                    const float l = k.wr * r + k.wg * g + k.wb * b;
                    rowOf(0, y)[x] = store(l * k.yScale + k.yOffset);
                    sumB += b;
                    sumR += r;
                    sumY += l;
                }
            const float inv = 1.0f / static_cast<float>(columns * rowCount);
            rowOf(1, cy)[cx] = store((sumB - sumY) * inv * k.cbScale + k.cOffset);
            rowOf(2, cy)[cx] = store((sumR - sumY) * inv * k.crScale + k.cOffset);
        }
    }
}

// Random half floats in and around 0…1, with the values a composed frame can carry past its
// ends: negatives, above one, infinities and not-a-number.
PixelBuffer halfTestPicture(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
    const float odd[] = {0.0f, 1.0f, -0.0f, -2.0f, 3.5f, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e-6f};
    PixelBuffer picture(width, height, PixelFormat::rgbaHalf);
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(picture.row(0, y));
        for (int i = 0; i < 4 * width; ++i) {
            const std::uint32_t r = random();
            p[i] = floatToHalf(r % 9 == 0 ? odd[r % std::size(odd)] : unit(random));
        }
    }
    return picture;
}

TEST(RgbToYuv, HalfFloatPicturesGiveThePlainLoopsSamplesExactlyAtEveryVectorWidth) {
    const YuvEncoding bt2020Ten = encoding(0.2627, 0.0593, false, 10), bt709Ten = encoding(0.2126, 0.0722, false, 10);
    const YuvEncoding bt2020FullTen = encoding(0.2627, 0.0593, true, 10), bt709 = encoding(0.2126, 0.0722, false, 8);
    // The tails of every vector width up to 16 lanes, odd sides, a full HD row, both chroma layouts.
    const Case cases[] = {
        {1, 1, 2, true, bt2020Ten},  {2, 1, 2, true, bt2020Ten},   {3, 3, 2, true, bt2020FullTen}, {17, 5, 2, true, bt709Ten},
        {1920, 4, 2, true, bt2020Ten}, {1, 1, 1, true, bt709Ten}, {15, 3, 1, true, bt709Ten},      {1920, 3, 1, true, bt2020Ten},
        {322, 181, 2, true, bt2020Ten}, {322, 181, 1, true, bt709Ten}, {33, 3, 2, true, bt2020Ten}, {65, 2, 1, true, bt709Ten},
        {31, 3, 2, false, bt709},      {64, 4, 2, false, bt709},
    };
    expectThePlainLoopsSamples(
        cases, [](const Case& c) { return halfTestPicture(c.width, c.height, static_cast<std::uint32_t>(c.width * 31 + c.height)); },
        []<typename Sample>(Sample, const PixelBuffer& p, const YuvPlanesOut& out, const Case& c) {
            halfReference<Sample>(p, out, c.k, c.chromaRows);
        },
        [](const PixelBuffer& p, const YuvPlanesOut& out, const YuvEncoding& k, int rows) { rgbaHalfToPlanarYuv(p, out, k, rows); });
}

}  // namespace
