/*
 * Renders small synthetic pictures through renderEditorEffects and the functions beneath it, then
 * checks single pixels. A render takes a picture, a list of effects and a context that carries the
 * time; disabled effects and those outside their time range are passed over, and the result keeps
 * the extent of its input. Shake and glitch get their motion from functions of settings and time,
 * which are also tested on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/EffectRenderer.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::pixelAt;

EditorEffect effect(EffectKind kind, double amount, double radius = 0) {
    EditorEffect e(kind);
    e.amount = amount;
    e.radius = radius;
    return e;
}

// Left half dark grey, right half light, opaque.
Image halves(int w, int h, int x = 0) {
    // 0.2 and 0.8 add up to 1, so a full inversion turns one half's grey into the other's.
    return imaging::testing::makeImage(w, h, [w](int i, int) {
        const float v = i < w / 2 ? 0.2f : 0.8f;
        return Color{v, v, v, 1};
    }, x, 0);
}

TEST(EffectRenderer, BlurRadiusIsAShareOfTheShorterSideAndEveryAppliedStepKeepsTheExtent) {
    const Image picture = halves(192, 108);
    // A radius taken from the width would be 9.6 pixels, so using the wrong side shows. Clamping
    // extends the border colours outwards before the blur, which keeps transparency from bleeding
    // in at the rim, and the crop restores the size.
    const Image blurred = renderEditorEffects(picture, {effect(EffectKind::gaussianBlur, 1, 5)}, {});
    // 5 % of 108 = 5.4 pixels, over the clamped picture.
    const Image expected = imaging::gaussianBlur(picture.clampedToExtent(), 5.4f).cropped(picture.extent());
    EXPECT_EQ(blurred.extent(), picture.extent());
    // The edge lies between columns 95 and 96; samples far from it would match for any radius.
    for (int x : {90, 96, 101}) imaging::testing::expectNear(pixelAt(blurred, x, 50), pixelAt(expected, x, 50), 1e-5f);
    EXPECT_GT(pixelAt(blurred, 95, 50).r, 0.2f) << "the edge is softened";
}

TEST(EffectRenderer, SkippedEffectsLeaveThePictureAndInactiveStepsOnlyCrop) {
    const Image picture = halves(40, 20);
    EditorEffect off = effect(EffectKind::invert, 1);
    off.isEnabled = false;
    EXPECT_EQ(renderEditorEffects(picture, {off}, {}).extent(), picture.extent());
    imaging::testing::expectNear(pixelAt(renderEditorEffects(picture, {off}, {}), 5, 5), Color{0.2f, 0.2f, 0.2f, 1}, 0);
    imaging::testing::expectNear(pixelAt(renderEditorEffects(picture, {effect(EffectKind::monochrome, 0)}, {}), 30, 5),
                                 Color{0.8f, 0.8f, 0.8f, 1}, 1e-6f);
    EXPECT_TRUE(renderEditorEffects(Image::empty(), {effect(EffectKind::invert, 1)}, {}).isEmpty());

    const Image quarter = renderEditorEffects(picture, {effect(EffectKind::invert, 0.25)}, {});
    EXPECT_NEAR(pixelAt(quarter, 5, 5).r, 0.2f * 0.75f + 0.8f * 0.25f, 1e-4) << "a quarter inverted";
}

TEST(EffectRenderer, TheTimeGateMovesBothBoundsAHairEarlier) {
    const EffectTimeRange range{2, 4};
    struct Case { double time; bool applies; };
    // The range is half open: its start applies, its end does not. 0.00000000005 before 2 already
    // counts as inside and the same distance before 4 as outside, so ranges that meet hand over
    // cleanly when rounding leaves a time slightly short.
    for (const Case& c : {Case{2, true}, Case{1.99999999995, true}, Case{3.9, true}, Case{4, false},
                          Case{3.99999999995, false}, Case{1.9, false}}) {
        EXPECT_EQ(effectTimeGatePasses(range, c.time), c.applies) << c.time;
    }
    // The range must be valid before the time matters. Time 1 lies inside the first and third, yet
    // a negative start and an end of 2,000,000 rule them out; the second has no length.
    for (const EffectTimeRange& bad : {EffectTimeRange{-1, 2}, EffectTimeRange{3, 3}, EffectTimeRange{0, 2'000'000}})
        EXPECT_FALSE(effectTimeGatePasses(bad, 1));
    // A photo renders at time 0: 0…1 applies, 0.5…1 never does.
    EditorEffect early = effect(EffectKind::invert, 1), late = effect(EffectKind::invert, 1);
    early.timeRange = EffectTimeRange{0, 1};
    late.timeRange = EffectTimeRange{0.5, 1};
    const Image picture = halves(40, 20);
    EXPECT_NEAR(pixelAt(renderEditorEffects(picture, {early}, {}), 5, 5).r, 0.8f, 1e-5);
    EXPECT_NEAR(pixelAt(renderEditorEffects(picture, {late}, {}), 5, 5).r, 0.2f, 1e-5);
}

TEST(EffectRenderer, CropAndFlipsStayWithinTheExtent) {
    const Image picture = halves(100, 50, 100);
    // Percentages come in the order left, right, top, bottom. 30 + 70 leaves no width, which gives
    // a transparent picture of the original extent, not an empty one.
    const Image gone = applyCropEffect(picture, 30, 70, 0, 0);
    EXPECT_EQ(gone.extent(), picture.extent());
    EXPECT_EQ(pixelAt(gone, 150, 25).a, 0);

    // Margins are measured from the extent, which starts at x = 100: 10 percent of 100 clears x
    // 100 to 109, and 20 percent of 50 clears y 40 to 49, y running downwards.
    const Image window = applyCropEffect(picture, 10, 0, 0, 20);
    EXPECT_EQ(pixelAt(window, 105, 25).a, 0) << "left margin";
    EXPECT_EQ(pixelAt(window, 150, 45).a, 0) << "bottom margin";
    EXPECT_EQ(pixelAt(window, 150, 5).a, 1);
    EXPECT_EQ(applyCropEffect(picture, 101, 0, 0, 0).extent(), picture.extent()) << "out of range: unchanged";

    const Image flipped = renderEditorEffects(picture, {effect(EffectKind::horizontalFlip, 1)}, {});
    EXPECT_EQ(flipped.extent(), picture.extent());
    EXPECT_NEAR(pixelAt(flipped, 105, 10).r, 0.8f, 1e-5) << "the light half moved to the left";

    const Image mosaic = renderEditorEffects(picture, {effect(EffectKind::mosaic, 1, 0.1)}, {});
    EXPECT_EQ(mosaic.extent(), picture.extent()) << "a cell below one pixel is one pixel";
}

TEST(EffectRenderer, EveryKindHasARendererSoNoListIsRefused) {
    std::vector<EditorEffect> all;
    // Walks the table of kinds, so a kind added there without a renderer fails here.
    for (const auto& [kind, raw] : kEffectKindRawValues) all.emplace_back(kind);
    EXPECT_NO_THROW(validateEffectRenderers(all));
}

TEST(EffectRenderer, CornerPinMapsThePictureIntoItsQuadrilateralAndClearsTheRest) {
    const Image picture = halves(40, 20);
    EditorEffect pin(EffectKind::cornerPin);
    // Corners run clockwise from the top left. The window covers x 20 to 39 at half width, so the
    // centre of column 24 shows source position (24.5 - 20) × 2 = 9, which is dark, and column 36
    // shows 33, which is light.
    pin.cornerPin = CornerPinSettings{{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}};  // squeezed into the right half
    const Image pinned = renderEditorEffects(picture, {pin}, {});
    EXPECT_EQ(pinned.extent(), picture.extent());
    EXPECT_EQ(pixelAt(pinned, 10, 10).a, 0) << "outside the quadrilateral";
    EXPECT_NEAR(pixelAt(pinned, 24, 10).r, 0.2f, 1e-3) << "the dark half lands in the left of the window";
    EXPECT_NEAR(pixelAt(pinned, 36, 10).r, 0.8f, 1e-3);

    pin.cornerPin = CornerPinSettings{{0, 0}, {1, 1}, {1, 0}, {0, 1}};  // crossed: not convex
    imaging::testing::expectNear(pixelAt(renderEditorEffects(picture, {pin}, {}), 10, 10), pixelAt(picture, 10, 10), 0);
}

TEST(EffectRenderer, NoiseIsDeterministicAndTheShakeMovesThePictureWithinItsExtent) {
    for (std::uint64_t i : {0ull, 1ull, 977ull}) {
        const double v = effectNoiseHash(i, 2, 7);
        EXPECT_GE(v, -1);
        EXPECT_LT(v, 1);
        EXPECT_EQ(effectValueNoise(2, double(i), 7), v) << "whole positions are the lattice values";
        // A second call with the same arguments must agree, so that a frame looks the same each
        // time it is rendered.
        EXPECT_EQ(effectNoiseHash(i, 2, 7), v);
    }
    EXPECT_NE(effectNoiseHash(1, 2, 7), effectNoiseHash(1, 2, 8)) << "the seed changes the pattern";

    CameraShakeSettings still;
    still.frequency = 0;
    const CameraShakeOffset a = cameraShakeOffset(still, 0), b = cameraShakeOffset(still, 5);
    EXPECT_EQ(a.dx, b.dx) << "frequency 0 holds the shake";
    EXPECT_NE(a.dx, 0) << "the lattice value at 0, not zero";
    // The offset is a fraction, not pixels: with the default translation 1.5 and strength 0.6 its
    // size here is at most 1.5 × 0.6 / 100 = 0.009.
    EXPECT_NEAR(a.dx, effectNoiseHash(0, 0, 0) * 1.5 * 0.6 / 100, 1e-12);

    // A strong shake without fill leaves a transparent border somewhere; with fill it never does.
    const Image picture = halves(40, 20);
    EditorEffect shake(EffectKind::cameraShake);
    CameraShakeSettings strong;
    strong.strength = 1;
    strong.translation = 20;
    strong.rotation = 0;
    strong.edgeFill = 0;
    shake.cameraShake = strong;
    double when = 0;  // the time of the largest sideways move in the first three seconds
    for (double t = 0; t < 3; t += 0.05)
        if (std::abs(cameraShakeOffset(strong, t).dx) > std::abs(cameraShakeOffset(strong, when).dx)) when = t;
    const Image open = renderEditorEffects(picture, {shake}, {.time = when});
    EXPECT_EQ(open.extent(), picture.extent());
    // Multiplying by 20, the shorter side, turns the fraction into pixels. A smaller move might
    // leave each border pixel above alpha 0.5, and the search below would find nothing.
    ASSERT_GT(std::abs(cameraShakeOffset(strong, when).dx) * 20, 1) << "a move of more than a pixel";
    bool uncovered = false;
    for (int x = 0; x < 40; ++x)
        for (int y : {0, 19}) uncovered = uncovered || pixelAt(open, x, y).a < 0.5f;
    for (int y = 0; y < 20; ++y)
        for (int x : {0, 39}) uncovered = uncovered || pixelAt(open, x, y).a < 0.5f;
    EXPECT_TRUE(uncovered);
    strong.edgeFill = 1;
    shake.cameraShake = strong;
    const Image filled = renderEditorEffects(picture, {shake}, {.time = when});
    for (int x = 0; x < 40; ++x)
        for (int y : {0, 19}) EXPECT_NEAR(pixelAt(filled, x, y).a, 1, 1e-5) << x << "," << y;
}

TEST(EffectRenderer, TheGlitchShiftsBandsAndSplitsRedFromBlueButNeverMovesAlpha) {
    RGBGlitchSettings g;
    struct Bands { double height; std::size_t count; };
    // Heights are percentages and the count rounds up: 100 / 8 = 12.5 gives 13 bands, the last one
    // cut short.
    for (const Bands& b : {Bands{50, 2}, Bands{8, 13}, Bands{1, 100}}) {
        g.bandHeight = b.height;
        EXPECT_EQ(rgbGlitchBandShifts(g, 0.3).size(), b.count) << b.height;
    }
    g.bandHeight = 8;
    g.frequency = 2;
    // At 2 Hz a pattern lasts 0.5 seconds: 0.1 × 2 = 0.2 and 0.45 × 2 = 0.9 both fall in step 0.
    EXPECT_EQ(rgbGlitchBandShifts(g, 0.1), rgbGlitchBandShifts(g, 0.45)) << "held for half a second";
    for (float v : rgbGlitchBandShifts(g, 0.1)) EXPECT_TRUE(v == 0 || std::abs(v) > 0.35f);

    // A flat colour stays flat; a vertical edge gets red and blue pulled apart around it.
    EditorEffect glitch(EffectKind::rgbGlitch);
    g.strength = 1;
    g.split = 10;
    // Without band displacement the edge stays at x = 20, so a colour difference near it comes
    // from the split.
    g.displacement = 0;
    glitch.rgbGlitch = g;
    const Image flat = imaging::testing::makeImage(40, 20, [](int, int) { return Color{0.3f, 0.5f, 0.7f, 1}; });
    imaging::testing::expectNear(pixelAt(renderEditorEffects(flat, {glitch}, {}), 20, 10), Color{0.3f, 0.5f, 0.7f, 1}, 1e-4f);
    const Image edge = renderEditorEffects(halves(40, 20), {glitch}, {});
    // Column 18 is two pixels to the dark side of the edge, near enough for the red sample to
    // reach the light half. Alpha is divided out so that plain colours are compared.
    const Color left = imaging::unpremultiplied(pixelAt(edge, 18, 10));
    EXPECT_GT(left.r, left.b + 0.1f) << "red comes from the light side, blue from the dark";
    EXPECT_NEAR(left.a, 1, 1e-6);
}

}  // namespace
}  // namespace kavri
