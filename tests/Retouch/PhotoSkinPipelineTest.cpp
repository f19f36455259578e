/*
 * Covers skin retouching from single pixel formulas up to whole pictures. The first tests call the
 * skin likelihood, its lookup cube and the texture kernel directly with known colours. The fixture
 * tests then send pictures with a face through apply() and compare the result with the input, both
 * on the cheek, where skin should change, and near the picture's corner, where pixels must stay
 * exact.
 */
#include <gtest/gtest.h>

#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Retouch/FaceFixtures.hpp"
#include "Retouch/PhotoSkinPipeline.hpp"
#include "Retouch/VideoFaceRetouchEngine.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::makeImage;
using imaging::testing::pixelAt;
using testing::syntheticFace;

TEST(PhotoSkinPipeline, SkinLikelihoodFavoursSkinHues) {
    // Grey, green and black must score exactly 0, hence their zero tolerance.
    const struct {
        double r, g, b, expected, tolerance;
    } cases[] = {{0.8, 0.6, 0.5, 0.899, 0.002}, {0.6, 0.45, 0.35, 0.950, 0.002}, {0.9, 0.2, 0.2, 0.871, 0.002},
                 {0.5, 0.5, 0.5, 0, 0},           {0.2, 0.8, 0.2, 0, 0},            {0, 0, 0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(PhotoSkinPipeline::skinLikelihood(c.r, c.g, c.b), c.expected, c.tolerance) << c.r << ' ' << c.g << ' ' << c.b;
    const std::vector<float>& cube = PhotoSkinPipeline::skinCube();
    // 32 × 32 × 32 entries of four floats make 131072; the likelihood sits in the fourth.
    ASSERT_EQ(cube.size(), 131072u);
    // Red fastest, then green, then blue: entry (31, 0, 0) is pure red.
    EXPECT_FLOAT_EQ(cube[31 * 4 + 3], float(PhotoSkinPipeline::skinLikelihood(1, 0, 0)));
}

TEST(PhotoSkinPipeline, TextureKernelSmoothsTowardsTheFineBandOnSkinOnly) {
    const Color s{0.6f, 0.5f, 0.4f, 1}, fine{0.5f, 0.5f, 0.5f, 1};
    // Red goes 0.62 of the way from 0.6 to 0.5, so 0.6 − 0.062 = 0.538, and blue rises from 0.4 to
    // 0.462.
    const Color smoothed = PhotoSkinPipeline::skinTexturePixel(s, fine, fine, fine, 1, 1, 0, 0, 0);
    imaging::testing::expectNear(smoothed, Color{0.538f, 0.5f, 0.462f, 1}, 1e-5f);
    // Definition keeps texture: 0.25 of the way instead of 0.62.
    EXPECT_NEAR(PhotoSkinPipeline::skinTexturePixel(s, fine, fine, fine, 1, 1, 0, 0, 1).r, 0.575f, 1e-5f);
    const Color off = PhotoSkinPipeline::skinTexturePixel(s, fine, {0.3f, 0.2f, 0.1f, 1}, {0.9f, 0.1f, 0.1f, 1}, 0, 1, 1, 1, 0);
    EXPECT_EQ(off, s) << "no skin: the original exactly";
    const Color half{0.3f, 0.25f, 0.2f, 0.5f};
    // Colour goes in unpremultiplied and comes out multiplied by alpha: 0.6 × 0.5 = 0.3. The cases
    // above have alpha 1 and would not show this.
    EXPECT_FLOAT_EQ(PhotoSkinPipeline::skinTexturePixel({0.6f, 0.5f, 0.4f, 0.5f}, fine, fine, fine, 0, 1, 0, 0, 0).r, half.r);
}

class PhotoSkinPipelineRender : public ::testing::Test {
protected:
    Image skin = makeImage(100, 100, [](int, int) { return Color{0.6f, 0.45f, 0.35f, 1}; });
    std::vector<VideoFaceLandmarks> faces = {syntheticFace(0.25, 0.2, 0.5, 0.6)};
};

// Definition alone, an empty face list and a face of only 3 × 5 pixels must each hand back the
// input node itself, even when the other amounts are at full strength.
TEST_F(PhotoSkinPipelineRender, ValuesWithoutAdjustmentsOrFacesReturnThePicture) {
    PhotoFaceAdjustmentValues definitionOnly;
    definitionOnly.definition = 0.2;
    EXPECT_EQ(PhotoSkinPipeline::apply(skin, skin, faces, definitionOnly, std::nullopt, std::nullopt).node(), skin.node());
    PhotoFaceAdjustmentValues strong;
    strong.smoothing = strong.blemishes = strong.tone = strong.brightness = strong.eyes = strong.jaw = 1;
    EXPECT_EQ(PhotoSkinPipeline::apply(skin, skin, {}, strong, std::nullopt, std::nullopt).node(), skin.node());
    EXPECT_EQ(PhotoSkinPipeline::apply(skin, skin, {syntheticFace(0.3, 0.3, 0.03, 0.05)}, strong, std::nullopt, std::nullopt).node(),
              skin.node());
}

TEST_F(PhotoSkinPipelineRender, BrightnessLiftsSkinInsideTheFacesOnly) {
    PhotoFaceAdjustmentValues bright;
    bright.brightness = 1;
    const Image out = PhotoSkinPipeline::apply(skin, skin, faces, bright, std::nullopt, std::nullopt);
    imaging::testing::expectNear(pixelAt(out, 2, 2), pixelAt(skin, 2, 2), 0, "outside the faces");
    // On the cheek: brightness +0.12 and contrast 0.945 at 68 % of the skin likelihood (0.95).
    const Color before = pixelAt(skin, 35, 65), after = pixelAt(out, 35, 65);
    const float lifted = (0.6f + 0.12f - 0.5f) * 0.945f + 0.5f;
    const float w = 0.68f * float(PhotoSkinPipeline::skinLikelihood(0.6, 0.45, 0.35));
    // In numbers: lifted = 0.22 × 0.945 + 0.5 = 0.708 and w = 0.68 × 0.95 = 0.646, so red rises
    // from 0.6 to about 0.67.
    EXPECT_NEAR(after.r, before.r + (lifted - before.r) * w, 0.01f);
}

TEST_F(PhotoSkinPipelineRender, SmoothingChangesSkinAndLeavesTheSurroundings) {
    // Large enough that the finest band (0.4 % of the face's width) blurs the checker away.
    const Image noisy = makeImage(600, 600, [](int i, int j) {
        // Neighbours in a row differ in parity, so they start 0.08 apart. The face is 300 pixels
        // wide, which makes the finest band 1.2 pixels.
        const float n = ((i + j) % 2 ? 0.04f : -0.04f);
        return Color{0.6f + n, 0.45f + n, 0.35f + n, 1};
    });
    PhotoFaceAdjustmentValues smooth;
    smooth.smoothing = 1;
    // Definition holds texture back, so it is set to 0 to let smoothing act in full.
    smooth.definition = 0;
    const Image out = PhotoSkinPipeline::apply(noisy, noisy, faces, smooth, std::nullopt, std::nullopt);
    imaging::testing::expectNear(pixelAt(out, 2, 2), pixelAt(noisy, 2, 2), 0, "outside the faces");
    const float spread = std::abs(pixelAt(out, 210, 390).r - pixelAt(out, 211, 390).r);
    EXPECT_LT(spread, 0.5f * 0.08f) << "neighbouring skin pixels come closer";
}

}  // namespace
}  // namespace kavri
