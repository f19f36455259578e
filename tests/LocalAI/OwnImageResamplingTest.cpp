#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnImageResampling.hpp"

using namespace kavri;
namespace R = kavri::OwnImageResampling;

namespace {

imaging::Bitmap rgbaBitmap(int w, int h, std::vector<std::uint8_t> data) {
    imaging::Bitmap b;
    b.width = w, b.height = h, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::sRGB, b.premultiplied = true;
    b.data = std::move(data);
    return b;
}

std::vector<std::uint8_t> patternBytes(int w, int h, int channels) {
    std::vector<std::uint8_t> v(std::size_t(w) * h * channels);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::uint8_t((i * 37 + (i / 7) * 11) % 256);
    return v;
}

}  // namespace

TEST(OwnPixelReader, KeepsPicturesInsideTheSizeLimitsOnly) {
    EXPECT_EQ(ownReadRGBA8(rgbaBitmap(32768, 1, std::vector<std::uint8_t>(32768 * 4, 255))).width, 32768);
    struct Case { int w, h; bool withPixels; const char* why; };
    for (const Case& c : {Case{32769, 1, true, "one pixel wider than the limit"}, Case{8000, 5001, false, "more than 40,000,000 pixels"},
                          Case{0, 4, false, "no columns"}, Case{4, 4, false, "pixels that do not fill the bitmap"}}) {
        SCOPED_TRACE(c.why);
        imaging::Bitmap b = rgbaBitmap(c.w, c.h, c.withPixels ? std::vector<std::uint8_t>(std::size_t(c.w) * c.h * 4) : std::vector<std::uint8_t>{});
        try {
            ownReadRGBA8(b);
            ADD_FAILURE() << "read";
        } catch (const OwnAIError& e) {
            EXPECT_EQ(e.errorCase(), OwnAIError::Case::invalidImage);
            EXPECT_STREQ(e.what(), "사진의 크기 또는 색상 정보를 읽을 수 없습니다.");
        }
    }
}

TEST(OwnPixelReader, UndoesPremultiplicationWithRoundingAndDropsAlpha) {
    // Alpha 128 with red 64 reads back as 128; alpha 0 and 255 stay as drawn; 255 is the ceiling.
    OwnRGBA8 read = ownReadRGBA8(rgbaBitmap(4, 1, {64, 32, 1, 128, 0, 0, 0, 0, 10, 20, 30, 255, 200, 3, 0, 100}));
    EXPECT_EQ(read.bytes, (std::vector<std::uint8_t>{128, 64, 2, 128, 0, 0, 0, 0, 10, 20, 30, 255, 255, 8, 0, 100}));
    EXPECT_EQ(ownDropAlpha(read.bytes, 4, 1), (std::vector<std::uint8_t>{128, 64, 2, 0, 0, 0, 10, 20, 30, 255, 8, 0}));

    // A straight-alpha bitmap is premultiplied on the way in, like any drawn picture.
    imaging::Bitmap straight = rgbaBitmap(1, 1, {200, 100, 50, 255});
    straight.premultiplied = false;
    EXPECT_EQ(ownReadRGBA8(straight).bytes, (std::vector<std::uint8_t>{200, 100, 50, 255}));
}

TEST(OwnImageResampling, WeightsFollowTheFilterWindows) {
    // Box 3 → 2: the sample on the right edge of the first window (x = 0.5) counts fully.
    EXPECT_EQ(R::weights(3, 2, R::Filter::box), (std::vector<R::Weights>{{0, {0.5, 0.5}}, {2, {1.0}}}));
    // Triangle 4 → 2 widens the filter to two samples each side.
    EXPECT_EQ(R::weights(4, 2, R::Filter::triangle), (std::vector<R::Weights>{{0, {0.75 / 1.75, 0.75 / 1.75, 0.25 / 1.75}}, {1, {0.25 / 1.75, 0.75 / 1.75, 0.75 / 1.75}}}));
    // An extent changes the scale although the counts match.
    EXPECT_EQ(R::weights(2, 2, R::Filter::box, 1.0), (std::vector<R::Weights>{{0, {1.0}}, {0, {1.0}}}));
    // Lanczos-3 at scale 1 lands on the source samples.
    for (const R::Weights& w : R::weights(5, 5, R::Filter::lanczos3)) {
        double sum = 0;
        for (double v : w.values) sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
    EXPECT_EQ(R::weights(0, 3, R::Filter::box).size(), 0u);
}

TEST(OwnImageResampling, ResamplesBytesInTwentyTwoBitFixedPoint) {
    std::vector<std::uint8_t> picture = patternBytes(64, 64, 3);
    EXPECT_EQ(R::resampleBytes(picture, 64, 64, 3, 64, 64, R::Filter::lanczos3), picture) << "equal sizes return the input";
    EXPECT_NE(R::resampleBytes(picture, 64, 64, 3, 64, 64, R::Filter::lanczos3, 32.0), picture) << "an extent forces the pass";

    struct Case { std::vector<std::uint8_t> source; int sw, sh, dw, dh; R::Filter filter; std::vector<std::uint8_t> expected; const char* why; };
    const Case cases[] = {
        {{0, 255}, 2, 1, 1, 1, R::Filter::triangle, {128}, "a half rounds up: (2^21 + 2^21 · 255) >> 22"},
        {{0, 1}, 2, 1, 1, 1, R::Filter::triangle, {1}, "half of one rounds up"},
        {{10, 20, 30, 40}, 1, 4, 1, 2, R::Filter::box, {15, 35}, "the vertical pass alone"},
        {{0, 0, 255, 255, 0, 0, 255, 255}, 8, 1, 16, 1, R::Filter::lanczos3,
         {10, 0, 0, 53, 195, 255, 255, 196, 59, 0, 0, 60, 202, 255, 255, 245}, "Lanczos ringing (−14, 297, …) is clamped to 0...255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint8_t> out = R::resampleBytes(c.source, c.sw, c.sh, 1, c.dw, c.dh, c.filter);
        EXPECT_EQ(out, c.expected);
    }
    EXPECT_THROW(R::resampleBytes({1, 2, 3}, 2, 2, 1, 1, 1, R::Filter::box), OwnAIError) << "bytes that do not fill the picture";
}

namespace {

// The fixed-point rule written out plainly: each pass sums the taps' weights rounded to 2^-22
// times the samples, adds one half and keeps the integer part, clamped to 0…255.
std::vector<std::uint8_t> plainlyResampled(const std::vector<std::uint8_t>& bytes, int sw, int sh, int channels, int dw, int dh,
                                           R::Filter filter) {
    const auto pass = [&](const std::vector<std::uint8_t>& in, int count, int outCount, int lines, std::size_t step, std::size_t lineStep,
                          std::size_t outLineStep) {
        std::vector<std::uint8_t> out(std::size_t(lines) * outLineStep);
        const std::vector<R::Weights> ws = R::weights(count, outCount, filter);
        for (int line = 0; line < lines; ++line)
            for (int o = 0; o < outCount; ++o)
                for (int c = 0; c < channels; ++c) {
                    std::int64_t sum = std::int64_t(1) << 21;
                    for (std::size_t k = 0; k < ws[std::size_t(o)].values.size(); ++k)
                        sum += std::llround(ws[std::size_t(o)].values[k] * double(1 << 22)) *
                               in[std::size_t(line) * lineStep + std::size_t(ws[std::size_t(o)].start + int(k)) * step + std::size_t(c)];
                    out[std::size_t(line) * outLineStep + std::size_t(o) * step + std::size_t(c)] =
                        std::uint8_t(std::clamp<std::int64_t>(sum >> 22, 0, 255));
                }
        return out;
    };
    const std::size_t c = std::size_t(channels);
    // Across each row, then down each column (a column's samples one row apart).
    const std::vector<std::uint8_t> across = pass(bytes, sw, dw, sh, c, std::size_t(sw) * c, std::size_t(dw) * c);
    std::vector<std::uint8_t> down(std::size_t(dw) * dh * c);
    const std::size_t row = std::size_t(dw) * c;
    const std::vector<R::Weights> ws = R::weights(sh, dh, filter);
    std::vector<std::uint8_t> line(std::size_t(sh), 0);
    for (std::size_t column = 0; column < row; ++column) {
        for (int y = 0; y < sh; ++y) line[std::size_t(y)] = across[std::size_t(y) * row + column];
        for (int y = 0; y < dh; ++y) {
            std::int64_t sum = std::int64_t(1) << 21;
            for (std::size_t k = 0; k < ws[std::size_t(y)].values.size(); ++k)
                sum += std::llround(ws[std::size_t(y)].values[k] * double(1 << 22)) * line[std::size_t(ws[std::size_t(y)].start) + k];
            down[std::size_t(y) * row + column] = std::uint8_t(std::clamp<std::int64_t>(sum >> 22, 0, 255));
        }
    }
    return down;
}

}  // namespace

TEST(OwnImageResampling, ResamplesEveryChannelCountAndPictureEdgeByTheFixedPointRule) {
    // The sizes the people mask resamples at (a 1080p frame to its working picture, that picture
    // to the detector's and the segmentation network's squares), and small odd ones whose last
    // pixels end the picture's bytes; sharp edges so that Lanczos rings past 0 and 255.
    struct Case { int sw, sh, channels, dw, dh; R::Filter filter; const char* why; };
    const Case cases[] = {
        {1920, 1080, 4, 1536, 864, R::Filter::triangle, "a frame to its working picture"},
        {1536, 864, 3, 416, 234, R::Filter::lanczos3, "the working picture to the detector's view"},
        {864, 864, 3, 416, 416, R::Filter::lanczos3, "a tile to the detector's view"},
        {37, 23, 3, 11, 29, R::Filter::lanczos3, "reduced across, enlarged down"},
        {13, 7, 1, 5, 3, R::Filter::triangle, "one channel"},
        {9, 5, 4, 20, 11, R::Filter::lanczos3, "four channels enlarged"},
        {17, 6, 2, 7, 4, R::Filter::box, "two channels"},
        {3, 3, 3, 1, 1, R::Filter::lanczos3, "one pixel from a few"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint8_t> picture = patternBytes(c.sw, c.sh, c.channels);
        for (std::size_t i = 0; i < picture.size(); i += 5) picture[i] = (i / 5) % 3 ? 255 : 0;
        EXPECT_EQ(R::resampleBytes(picture, c.sw, c.sh, c.channels, c.dw, c.dh, c.filter),
                  plainlyResampled(picture, c.sw, c.sh, c.channels, c.dw, c.dh, c.filter));
    }
    // The weights of the sizes last asked for are kept: the same sizes asked in turn with each
    // filter, and with an extent, get their own weights each time.
    const std::vector<std::uint8_t> picture = patternBytes(64, 40, 3);
    for (int round = 0; round < 2; ++round)
        for (const R::Filter filter : {R::Filter::box, R::Filter::triangle, R::Filter::lanczos3}) {
            SCOPED_TRACE(int(filter));
            EXPECT_EQ(R::resampleBytes(picture, 64, 40, 3, 23, 17, filter), plainlyResampled(picture, 64, 40, 3, 23, 17, filter));
        }
    const std::vector<std::uint8_t> wider = R::resampleBytes(picture, 64, 40, 3, 23, 17, R::Filter::lanczos3, 70.0, 44.0);
    EXPECT_NE(wider, R::resampleBytes(picture, 64, 40, 3, 23, 17, R::Filter::lanczos3));
    EXPECT_EQ(wider, R::resampleBytes(picture, 64, 40, 3, 23, 17, R::Filter::lanczos3, 70.0, 44.0));
}

TEST(OwnImageResampling, ReducesLargePicturesByWholeBlocksFirst) {
    // 40 × 30 → 5 × 3: bx = trunc(8 · 0.5) = 4, by = trunc(10 · 0.5) = 5, so 4 × 5 blocks average into
    // 10 × 6 pixels, then Lanczos-3 samples them as the full picture's 10 × 6 extents.
    const int sw = 40, sh = 30;
    std::vector<std::uint8_t> rgb = patternBytes(sw, sh, 3);
    std::vector<std::uint8_t> blocks(10 * 6 * 3);
    const std::uint64_t n = 20, k = std::uint64_t(4294967296.0f / float(256 * n));
    for (int by = 0; by < 6; ++by)
        for (int bx = 0; bx < 10; ++bx)
            for (int c = 0; c < 3; ++c) {
                std::uint64_t sum = 0;
                for (int y = by * 5; y < by * 5 + 5; ++y)
                    for (int x = bx * 4; x < bx * 4 + 4; ++x) sum += rgb[(std::size_t(y) * sw + x) * 3 + c];
                blocks[(std::size_t(by) * 10 + bx) * 3 + c] = std::uint8_t(std::min<std::uint64_t>(255, ((sum + n / 2) * k) >> 24));
            }
    EXPECT_EQ(R::downsampleRGB(rgb, sw, sh, 5, 3), R::resampleBytes(blocks, 10, 6, 3, 5, 3, R::Filter::lanczos3, 10.0, 6.0));

    // Less than twice the destination's size: Lanczos-3 straight away.
    std::vector<std::uint8_t> small = patternBytes(12, 9, 3);
    EXPECT_EQ(R::downsampleRGB(small, 12, 9, 8, 6), R::resampleBytes(small, 12, 9, 3, 8, 6, R::Filter::lanczos3));

    // A flat colour stays flat through both stages (255 · 9 blocks do not overflow the ceiling).
    std::vector<std::uint8_t> flat(std::size_t(4000) * 3000 * 3, 255);
    std::vector<std::uint8_t> reduced = R::downsampleRGB(flat, 4000, 3000, 512, 384);
    ASSERT_EQ(reduced.size(), std::size_t(512) * 384 * 3);
    EXPECT_EQ(std::count(reduced.begin(), reduced.end(), 255), std::ptrdiff_t(reduced.size()));
}

TEST(OwnImageResampling, ResamplesFloatsWithoutClamping) {
    EXPECT_EQ(R::resampleFloats({0.0f, 1.0f}, 2, 1, 1, 1), (std::vector<float>{0.5f}));
    EXPECT_EQ(R::resampleFloats({-1.0f, 3.0f, 2.0f, 2.0f}, 2, 2, 2, 2), (std::vector<float>{-1.0f, 3.0f, 2.0f, 2.0f}));
    std::vector<float> up = R::resampleFloats({0.0f, 4.0f}, 2, 1, 4, 1);
    EXPECT_EQ(up, (std::vector<float>{0.0f, 1.0f, 3.0f, 4.0f}));
}
