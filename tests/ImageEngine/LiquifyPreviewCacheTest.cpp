/*
 * Tests the cache that spares a liquify preview from warping all strokes again while the user
 * keeps adding some. It holds one entry with an already warped prefix of the stroke list,
 * continues from it when a call matches, and otherwise starts over from the input. The tests watch
 * this through three values, the strokes kept in the entry, the reuses and the resets, and compare
 * the pixels with a direct warp. A separate estimate decides beforehand whether a render is small
 * enough to keep.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ImageEngine/LiquifyPreviewCache.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::Rect;
using namespace imaging::testing;

constexpr auto kLocal = LiquifyEngine::SamplingRegion::localized;

std::vector<LiquifyStroke> strokes(std::size_t n) {
    std::vector<LiquifyStroke> list;
    for (std::size_t i = 0; i < n; ++i) {
        // Positions repeat every ten strokes, from x = 0.2 to 0.74. The list depends on the index
        // alone, so a shorter list is a true prefix of a longer one.
        double x = 0.2 + 0.6 * double(i % 10) / 10;
        list.push_back(LiquifyStroke{{x, 0.5}, {x + 0.01, 0.52}, 0.1, 0.5, LiquifyMode::push});
    }
    return list;
}

TEST(LiquifyPreviewCache, EstimatesTheMemoryOfARender) {
    struct Case {
        std::size_t strokes;
        Rect extent;
        std::optional<std::int64_t> bytes;
        const char* why;
    };
    // The expected size adds up as 2 × 1,500 rows × 16,128 bytes + 10 strokes × 1,024 bytes =
    // 48,394,240. A row holds 2,000 × 8 = 16,000 bytes, and 16,128 is the next multiple of 256.
    // The refused rows each sit past one limit, mostly by a single unit.
    for (const Case& c : {Case{10, {0, 0, 2000, 1500}, 48'394'240, "rows of 16,128 bytes"},
                          Case{10, {0, 0, 4000, 3000}, std::nullopt, "above 64 MiB"},
                          Case{1, {0, 0, 16385, 1}, std::nullopt, "a side above 16,384"},
                          Case{8193, {0, 0, 10, 10}, std::nullopt, "more than 8,192 strokes"},
                          Case{1, Rect::infinite(), std::nullopt, "infinite"},
                          Case{1, {0, 0, 0, 10}, std::nullopt, "empty"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LiquifyPreviewCache::estimate(c.strokes, c.extent), c.bytes);
    }
}

TEST(LiquifyPreviewCache, KeepsAPrefixInStepsOf32WhileStrokesAreAppended) {
    LiquifyPreviewCache cache;
    const Image input = makeImage(60, 60, [](int i, int j) { return Color{i / 60.0f, j / 60.0f, 0.3f, 1}; });
    const Uuid layer = Uuid::random();
    const Adjustments adjustments;
    const std::vector<LiquifyStroke> all = strokes(66);
    auto apply = [&](std::size_t n, const Image& source) {
        return cache.apply(input, source, layer, adjustments, std::vector<LiquifyStroke>(all.begin(), all.begin() + long(n)), kLocal, 0);
    };
    // Expected state after a call; the two counters are running totals over the whole sequence.
    struct Step {
        std::size_t strokes;
        std::size_t kept;
        int reuses;
        int resets;
        const char* why;
    };
    // The steps share one cache, so their order matters. The kept count is the largest multiple of
    // 32 below the stroke count: 33 gives 32, 64 still 32, 65 gives 64. Going back to 64 strokes
    // wants a prefix of 32, but the entry already contains 64 warped strokes that cannot be
    // undone, so it is rebuilt and counted as a reset.
    for (const Step& s : {Step{1, 0, 0, 0, "the first entry keeps no stroke"}, Step{32, 0, 1, 0, "up to 32 strokes warp all"},
                          Step{33, 32, 2, 0, "the prefix advances to 32"}, Step{64, 32, 3, 0, "64 keeps 32"},
                          Step{65, 64, 4, 0, "65 advances to 64"},
                          Step{64, 32, 4, 1, "a removed stroke inside the prefix rebuilds from the input"}}) {
        SCOPED_TRACE(s.why);
        Image out = apply(s.strokes, input);
        EXPECT_EQ(cache.entryStrokeCount(), s.kept);
        EXPECT_EQ(cache.prefixReuseCount(), s.reuses);
        EXPECT_EQ(cache.resetCount(), s.resets);
        // The reference warps all strokes from the input without the cache. The tolerance asks for
        // closeness, not for equal bits.
        Image direct = applyLiquify(input, std::vector<LiquifyStroke>(all.begin(), all.begin() + long(s.strokes)), kLocal);
        EXPECT_LT(maxDifference(renderPixels(out, {0, 0, 60, 60}), renderPixels(direct, {0, 0, 60, 60})), 2e-3f);
    }
}

TEST(LiquifyPreviewCache, AnyOtherChangeReplacesTheEntry) {
    const Image input = makeImage(20, 20, [](int i, int j) { return Color{i / 20.0f, j / 20.0f, 0.3f, 1}; });
    const Uuid layer = Uuid::random();
    const std::vector<LiquifyStroke> list = strokes(3);
    Adjustments other;
    other.vignette = 0.2;
    struct Case {
        std::function<void(LiquifyPreviewCache&)> second;
        bool reused;
        const char* why;
    };
    // Same content, different picture object: the cache goes by the picture's identity and does
    // not compare pixels.
    const Image samePixels = makeImage(20, 20, [](int i, int j) { return Color{i / 20.0f, j / 20.0f, 0.3f, 1}; });
    for (const Case& c : {
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, layer, {}, list, kLocal, 0); }, true, "unchanged"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, samePixels, layer, {}, list, kLocal, 0); }, false,
                  "the same pixels as a new picture"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, layer, other, list, kLocal, 0); }, false, "other adjustments"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, Uuid::random(), {}, list, kLocal, 0); }, false, "another layer"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, layer, {}, list, kLocal, 1); }, false, "another time"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, layer, {}, list, LiquifyEngine::SamplingRegion::conservative, 0); },
                  false, "another sampling region"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, layer, {}, list, kLocal, std::nan("")); }, false,
                  "a time that is not finite"},
             Case{[&](LiquifyPreviewCache& k) { k.apply(input, input, layer, {}, {}, kLocal, 0); }, false, "no strokes"}}) {
        SCOPED_TRACE(c.why);
        // A fresh cache per row. Its first call counts neither as reuse nor as reset, so the
        // counters afterwards describe the second call alone.
        LiquifyPreviewCache cache;
        cache.apply(input, input, layer, {}, list, kLocal, 0);
        c.second(cache);
        // Each second call lands in exactly one counter, including the calls with a time that is
        // not a number and with no strokes at all.
        EXPECT_EQ(cache.prefixReuseCount(), c.reused ? 1 : 0);
        EXPECT_EQ(cache.resetCount(), c.reused ? 0 : 1);
    }
}

}  // namespace
}  // namespace kavri
