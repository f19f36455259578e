/*
 * Checks retouching on two bands of a picture: a blurred low band that holds tone, and the
 * remaining high band that holds texture. The engine is built from the source picture, and each
 * render takes a stroke, the current picture and a coverage image that says where the change
 * shows; a stroke that cannot be applied yields no result. Tone strokes smooth the low band, while
 * texture strokes bring in the high band from a source position. The last test covers the preview
 * that shows one band alone, first as a plain function and then through the image engine with its
 * refusals.
 */
#include <gtest/gtest.h>

#include "ImageEngine/FrequencyRetouchEngine.hpp"
#include "ImageEngineTestSupport.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;
using namespace kavri::testing;

const imaging::PixelRect kAll{0, 0, 40, 40};

// Vertical stripes of texture over a slope of tone.
Image striped() {
    // The slope runs down the rows and the stripes repeat every 4 columns. Red and blue move in
    // opposite directions and green has no stripe, so mixed-up channels would show.
    return makeImage(40, 40, [](int i, int j) {
        float t = 0.3f + 0.01f * j, stripe = (i % 4 < 2) ? 0.05f : -0.05f;
        return Color{t + stripe, t, t - stripe, 1};
    });
}

// Coverage is handed in ready-made, so a value of 1 applies the change over the whole picture,
// whatever the brush centre and radius.
Image coverage(float value) { return Image::constant({value, value, value, 1}).cropped({0, 0, 40, 40}); }

// The radius argument is the one that separates the bands, not the brush size, which is fixed at
// 0.1, or 4 of 40 pixels.
RetouchStroke stroke(RetouchBrushMode mode, double radius = 0.05) {
    RetouchStroke s;
    s.mode = mode;
    s.separationRadius = radius;
    s.center = {0.5, 0.5};
    s.radius = 0.1;
    return s;
}

TEST(FrequencyRetouchEngine, RefusesStrokesItCannotApply) {
    const Image picture = striped();
    FrequencyRetouchEngine engine(picture);
    EXPECT_FALSE(engine.render(stroke(RetouchBrushMode::heal), picture, coverage(1)));
    // The upper limit lies between this 0.2 and the accepted 0.1 below. Very small values are not
    // refused: 0.0005 is just 0.02 pixels here and still renders.
    EXPECT_FALSE(engine.render(stroke(RetouchBrushMode::frequencyTone, 0.2), picture, coverage(1)));
    EXPECT_TRUE(engine.render(stroke(RetouchBrushMode::frequencyTone, 0.1), picture, coverage(1)));
    EXPECT_TRUE(engine.render(stroke(RetouchBrushMode::frequencyTone, 0.0005), picture, coverage(1)));
    RetouchStroke nearEdge = stroke(RetouchBrushMode::frequencyTexture);
    nearEdge.source = NormalizedPoint{0.05, 0.5};  // 2 pixels from the edge, spot radius 4
    EXPECT_FALSE(engine.render(nearEdge, picture, coverage(1)));
    RetouchStroke noSource = stroke(RetouchBrushMode::frequencyTexture);
    EXPECT_FALSE(engine.render(noSource, picture, coverage(1)));
}

TEST(FrequencyRetouchEngine, AToneStrokeSmoothsTheLowBandAndKeepsTheTexture) {
    const Image picture = striped();
    FrequencyRetouchEngine engine(picture);
    auto toned = engine.render(stroke(RetouchBrushMode::frequencyTone), picture, coverage(1));
    ASSERT_TRUE(toned);
    // Radius R = 0.05 × 40 = 2 pixels: new low = low blurred again at 2R; high unchanged.
    const imaging::Rect e = picture.extent();
    // Extending the edges before blurring keeps transparent surroundings from bleeding into the
    // border; the crop then restores the finite extent.
    Image low = imaging::gaussianBlur(picture.clampedToExtent(), 2).cropped(e);
    Image smooth = imaging::gaussianBlur(low.clampedToExtent(), 4).cropped(e);
    // Original minus low is the texture; adding the smoother low band puts it back on the new
    // tone. Alpha is taken from the original.
    Image expected = imaging::applyColorKernel([](const Color* in, Point) {
        return Color{in[0].r - in[1].r + in[2].r, in[0].g - in[1].g + in[2].g, in[0].b - in[1].b + in[2].b, in[0].a};
    }, {picture, low, smooth}, e);
    EXPECT_LT(maxDifference(renderPixels(*toned, kAll), renderPixels(expected, kAll)), 1e-5f);

    // Where the coverage is 0 nothing changes, to the bit.
    Image half = makeImage(40, 40, [](int i, int) { return i < 20 ? Color{} : Color{1, 1, 1, 1}; });
    auto partial = FrequencyRetouchEngine(picture).render(stroke(RetouchBrushMode::frequencyTone), picture, half);
    // Exact equality is asked for on the uncovered columns 0 to 19, since even a tiny rounding
    // change would spread over the whole picture with each stroke.
    auto out = renderPixels(*partial, kAll), before = renderPixels(picture, kAll);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 20; ++i) EXPECT_EQ(out.at(i, j), before.at(i, j));
}

TEST(FrequencyRetouchEngine, ATextureStrokeCopiesTheSourceTexture) {
    // Texture on the left half only; a stroke on the plain right half takes it from the left.
    Image picture = makeImage(40, 40, [](int i, int) {
        float stripe = i < 20 && i % 4 < 2 ? 0.1f : 0.0f;
        return Color{0.4f + stripe, 0.4f + stripe, 0.4f + stripe, 1};
    });
    RetouchStroke s = stroke(RetouchBrushMode::frequencyTexture);
    // The centre is column 30 and the source column 10, an offset of 20 columns.
    s.center = {0.75, 0.5};
    s.source = NormalizedPoint{0.25, 0.5};
    auto textured = FrequencyRetouchEngine(picture).render(s, picture, coverage(1));
    ASSERT_TRUE(textured);
    auto out = renderPixels(*textured, kAll);
    // Columns 30 and 32 take their texture from columns 10 and 12. Column 10 is plain and column
    // 12 is on a stripe, so about 0.1 should separate them.
    EXPECT_GT(std::abs(out.at(30, 20).r - out.at(32, 20).r), 0.05f) << "stripes appear on the plain side";
}

TEST(FrequencyPreview, ShowsEitherBandOfALayer) {
    Image grey = Image::constant({0.3f, 0.3f, 0.3f, 1}).cropped({0, 0, 16, 16});
    auto tone = renderPixels(frequencyPreviewImage(grey, FrequencyPreviewMode::tone, 0.05), {0, 0, 16, 16});
    expectNear(tone.at(8, 8), {0.3f, 0.3f, 0.3f, 1}, 1e-5f, "the tone of flat grey is that grey");
    auto texture = renderPixels(frequencyPreviewImage(grey, FrequencyPreviewMode::texture, 0.05), {0, 0, 16, 16});
    // Texture can be negative, so it is shown around a middle grey; a flat picture has none and
    // gives exactly that grey.
    const float n = float(FrequencyRetouchEngine::kNeutralGrey);
    expectNear(texture.at(3, 12), {n, n, n, 1}, 1e-5f, "no texture is the neutral grey");
    // Composite returns the same image object and never looks at the radius, so even 9 is accepted
    // here.
    EXPECT_EQ(frequencyPreviewImage(grey, FrequencyPreviewMode::composite, 9).node(), grey.node());
    EXPECT_EQ(messageOf([&] { frequencyPreviewImage(grey, FrequencyPreviewMode::tone, 0.2); }), kFrequencyRadiusMessage);

    TemporaryFolder folder;
    MediaAsset photo = photoAsset(writePicture(folder / "p.png", 20, 10, [](int, int) { return solidColor(0.3f, 0.3f, 0.3f); }), 20, 10);
    StudioProject project = photoProject(20, 10, {photo});
    auto engine = ImageEngine::make();
    FrequencyPreviewRequest request{project.layers[0].id, FrequencyPreviewMode::texture, 0.05};
    // The limit of 1800 is far above the canvas, and a fitted preview is not enlarged, so the size
    // stays 20 × 10.
    imaging::Bitmap bitmap = engine->renderFrequencyPreview(project, request, 1800, false);
    EXPECT_EQ(bitmap.width, 20);
    EXPECT_EQ(bitmap.height, 10);
    project.workspace = Workspace::raw;
    EXPECT_EQ(messageOf([&] { engine->renderFrequencyPreview(project, request, 1800, false); }), kFrequencyLayerMessage);
    // The workspace is put back first, so that the composite mode is the sole reason for the next
    // refusal.
    project.workspace = Workspace::image;
    request.mode = FrequencyPreviewMode::composite;
    EXPECT_EQ(messageOf([&] { engine->renderFrequencyPreview(project, request, 1800, false); }), kFrequencyLayerMessage);
    // A valid mode is restored before the canvas grows to 16000 × 16000, or 256,000,000 pixels at
    // actual size, so the size message is the one that must appear.
    request.mode = FrequencyPreviewMode::tone;
    project.canvasWidth = 16000;
    project.canvasHeight = 16000;
    EXPECT_EQ(messageOf([&] { engine->renderFrequencyPreview(project, request, 16000, true); }), kFrequencyTooLargeMessage);
}

}  // namespace
}  // namespace kavri
