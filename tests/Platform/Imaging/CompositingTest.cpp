/*
 * Checks the blend modes, mask blending and opacity against results worked out independently.
 * referenceBlend spells out the compositing formula on straight colours, while the images given to
 * blended hold premultiplied ones, so the grid test premultiplies its inputs for one side only.
 * The remaining tests pin hand-computed values and the edge cases: a transparent backdrop, pixels
 * outside the mask, and opacities that are NaN or above 1.
 */
#include <gtest/gtest.h>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/Compositing.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;

namespace {

// The blend written out on unpremultiplied values, for comparison with the fused kernels.
Color referenceBlend(BlendMode mode, Color s, Color b) {
    // B takes the backdrop first and the source second, whereas ch below takes the source first.
    // Swapping them would go unnoticed in multiply and screen, which are symmetric, but not in the
    // other modes.
    auto B = [&](float cb, float cs) -> float {
        switch (mode) {
        case BlendMode::normal: return cs;
        case BlendMode::multiply: return cb * cs;
        case BlendMode::screen: return cb + cs - cb * cs;
        // The choice depends on the backdrop, and the halves meet: at cb = 0.5 both give cs.
        case BlendMode::overlay: return cb <= 0.5f ? 2 * cb * cs : 1 - 2 * (1 - cb) * (1 - cs);
        case BlendMode::softLight:
            if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
            // The polynomial and the square root meet at cb = 0.25, where ((4 - 12) * 0.25 + 4) *
            // 0.25 = 0.5. A source of exactly 0.5 leaves the backdrop as it is.
            return cb + (2 * cs - 1) * ((cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb)) - cb);
        }
        return cs;
    };
    float as = s.a, ab = b.a;
    // The three terms are source alone, backdrop alone and the overlap, where the mode applies.
    // With both alphas 0.5 each weighs 0.25, which adds up to the result's alpha of 0.75. The
    // colour that comes out is already premultiplied.
    auto ch = [&](float cs, float cb) { return cs * as * (1 - ab) + cb * ab * (1 - as) + as * ab * B(cb, cs); };
    return {ch(s.r, b.r), ch(s.g, b.g), ch(s.b, b.b), as + ab - as * ab};
}

}  // namespace

TEST(BlendModes, EveryModeMatchesItsDefinitionOnAGridOfColours) {
    // Top: straight colours over the 8 × 8 grid with varying alpha; bottom: other ramps.
    auto top = [](int i, int j) { return Color{i / 7.0f, j / 7.0f, 0.3f + 0.05f * i, 0.25f + 0.1f * j}; };
    // Bottom red runs from 1 down to 0 and so crosses the thresholds at 0.5 and 0.25. Both alphas
    // stay strictly between 0 and 1, so the three terms of the formula carry weight at each pixel.
    auto bottom = [](int i, int j) { return Color{1 - j / 7.0f, 0.6f, i / 7.0f, 0.4f + 0.08f * i}; };
    Image s = makeImage(8, 8, [&](int i, int j) { return premultiplied(top(i, j)); });
    Image b = makeImage(8, 8, [&](int i, int j) { return premultiplied(bottom(i, j)); });
    for (BlendMode mode : {BlendMode::normal, BlendMode::multiply, BlendMode::screen, BlendMode::overlay, BlendMode::softLight}) {
        SCOPED_TRACE(int(mode));
        WorkingPixels out = renderPixels(blended(s, b, mode), PixelRect{0, 0, 8, 8});
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) expectNear(out.at(i, j), referenceBlend(mode, top(i, j), bottom(i, j)), 1e-5f);
    }
}

TEST(BlendModes, KnownValuesOfOpaqueColours) {
    struct Case { BlendMode mode; float cb, cs, expected; const char* why; };
    // The backdrop comes before the source in each row. The last one traces as 0.64 + (2 * 1 - 1)
    // * (0.8 - 0.64) = 0.8.
    for (const Case& c : {Case{BlendMode::multiply, 0.5f, 0.5f, 0.25f, "multiply halves"},
                          Case{BlendMode::screen, 0.5f, 0.5f, 0.75f, "screen lightens"},
                          Case{BlendMode::overlay, 0.25f, 0.8f, 0.4f, "dark backdrop multiplies twice"},
                          Case{BlendMode::overlay, 0.75f, 0.5f, 0.75f, "mid source keeps a light backdrop"},
                          Case{BlendMode::softLight, 0.3f, 0.5f, 0.3f, "mid source is neutral"},
                          Case{BlendMode::softLight, 0.64f, 1.0f, 0.8f, "light source moves to the square root"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(blendChannel(c.mode, c.cb, c.cs), c.expected, 1e-6);
    }
}

TEST(BlendModes, TransparentBackdropLeavesTheTopUnchanged) {
    Image top = Image::constant({0.3f, 0.2f, 0.1f, 0.6f}).cropped(Rect{0, 0, 4, 4});
    for (BlendMode mode : {BlendMode::multiply, BlendMode::screen, BlendMode::overlay, BlendMode::softLight}) {
        // With a backdrop alpha of 0 only the source term is left, so the mode must have no
        // effect.
        Image out = blended(top, Image::constant({}).cropped(Rect{0, 0, 4, 4}), mode);
        expectNear(pixelAt(out, 2, 2), {0.3f, 0.2f, 0.1f, 0.6f}, 1e-6f);
        EXPECT_EQ(out.extent(), (Rect{0, 0, 4, 4}));
    }
}

TEST(Compositing, MaskAndOpacity) {
    // White mask picks the top, black the background, grey mixes; outside the mask: background.
    Image mask = makeImage(3, 1, [](int i, int) { return Color{i * 0.5f, i * 0.5f, i * 0.5f, 1}; });
    Image top = Image::constant({1, 0, 0, 1}), back = Image::constant({0, 0, 1, 1});
    Image mixed = blendedWithMask(top, back, mask);
    expectNear(pixelAt(mixed, 0, 0), {0, 0, 1, 1}, 1e-6f);
    expectNear(pixelAt(mixed, 1, 0), {0.5f, 0, 0.5f, 1}, 1e-5f);
    expectNear(pixelAt(mixed, 2, 0), {1, 0, 0, 1}, 1e-5f);
    // The constants have no edges, so this pixel exists in both pictures and only the mask ends
    // before it.
    expectNear(pixelAt(mixed, 7, 3), {0, 0, 1, 1}, 1e-6f);

    // The colour is premultiplied, so opacity scales red together with alpha.
    expectNear(pixelAt(withOpacity(top, 0.5f), 0, 0), {0.5f, 0, 0, 0.5f}, 1e-6f);
    // NaN counts as fully opaque. It needs handling of its own, because comparisons with NaN are
    // false and an ordinary clamp would let it through into the pixels.
    expectNear(pixelAt(withOpacity(top, NAN), 0, 0), {1, 0, 0, 1}, 1e-6f);
    expectNear(pixelAt(withOpacity(top, 3), 0, 0), {1, 0, 0, 1}, 1e-6f);
}
