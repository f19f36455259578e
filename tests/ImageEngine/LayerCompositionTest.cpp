/*
 * Renders projects of two stacked photos through the engine and compares single pixels with
 * colours worked out by hand. Each test changes the layers or canvas of a TwoLayers fixture,
 * renders and reads columns that lie beside the top photo or in one of its halves. Colours are
 * premultiplied working colours, so the normal blend is the upper colour plus the lower one times
 * what the upper alpha leaves. Refusals are checked by message, and the last test covers a layer
 * by itself and the preview bitmap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImageEngineTestSupport.hpp"
#include "Layers/LayerStyleRenderer.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace imaging::testing;
using namespace kavri::testing;

// A 40 × 20 canvas: a grey bottom photo filling it, and a 10 × 10 top photo whose left half is
// orange and right half half-transparent blue. The top photo is fitted (scaled to 20 × 20) and
// centred: it covers columns 10…29.
struct TwoLayers {
    TemporaryFolder folder;
    MediaAsset bottom = photoAsset(writePicture(folder / "bottom.png", 40, 20, [](int, int) { return solidColor(0.4f, 0.4f, 0.4f); }), 40, 20);
    MediaAsset top = photoAsset(writePicture(folder / "top.png", 10, 10, [](int i, int) {
                                    return i < 5 ? solidColor(0.8f, 0.4f, 0.1f) : solidColor(0.1f, 0.2f, 0.7f, 0.5f);
                                }),
                                10, 10);
    StudioProject project = photoProject(40, 20, {bottom, top});
    std::shared_ptr<ImageEngine> engine = ImageEngine::make();

    // A reference into the project itself, so an edit through it takes effect at the next render.
    // Index 1 is the top layer, as layers are stored bottom first.
    ImageLayer& topLayer() { return project.layers.mutableAt(1); }
    imaging::WorkingPixels render(const ImageEngine::CanvasOptions& options = {}) {
        imaging::Image canvas = engine->renderCanvas(project, options);
        // Reads the whole extent of the canvas, so the returned rect also serves to check the
        // rendered size.
        return renderPixels(canvas, imaging::PixelRect::covering(canvas.extent()));
    }
};

// Canvas options without designated initialisers (their missing fields would warn).
ImageEngine::CanvasOptions sized(int maxPixelSize, bool actualPixels = false) {
    ImageEngine::CanvasOptions o;
    o.maxPixelSize = maxPixelSize;
    o.actualPixels = actualPixels;
    return o;
}
ImageEngine::CanvasOptions withoutCorrections() {
    ImageEngine::CanvasOptions o;
    o.showsOriginal = true;
    return o;
}
ImageEngine::CanvasOptions isolating(const Uuid& layer) {
    ImageEngine::CanvasOptions o;
    o.isolatedLayerID = layer;
    return o;
}
ImageEngine::ProjectOptions preview(int maxPixelSize) {
    ImageEngine::ProjectOptions o;
    o.maxPixelSize = maxPixelSize;
    return o;
}

const Color kGrey{0.4f, 0.4f, 0.4f, 1};
const Color kOrange{0.8f, 0.4f, 0.1f, 1};
// The file's blue (0.1, 0.2, 0.7) times its alpha of 0.5, the same step that writePicture applies
// before writing.
const Color kHalfBlue{0.05f, 0.1f, 0.35f, 0.5f};  // premultiplied

TEST(LayerComposition, FitsCentresAndStacksLayers) {
    TwoLayers t;
    auto canvas = t.render();
    EXPECT_EQ(canvas.rect, (imaging::PixelRect{0, 0, 40, 20}));
    expectNear(canvas.at(5, 10), kGrey, 0.01f, "left of the top layer");
    expectNear(canvas.at(12, 10), kOrange, 0.01f, "the top layer's left half");
    // Column 25 is in the right half, 20…29. The sum is 0.05 + 0.2 = 0.25, 0.1 + 0.2 = 0.3 and
    // 0.35 + 0.2 = 0.55, with alpha 0.5 + 0.5 = 1.
    expectNear(canvas.at(25, 10), kHalfBlue + kGrey * 0.5f, 0.01f, "half-transparent blue over grey");
    expectNear(canvas.at(35, 10), kGrey, 0.01f);

    // A preview size scales the canvas, halves away from zero.
    EXPECT_EQ(t.render(sized(25)).rect, (imaging::PixelRect{0, 0, 25, 13}));
    EXPECT_EQ(t.render(sized(80)).rect.width, 40) << "never enlarged unless at actual pixels";
    EXPECT_EQ(t.render(sized(80, true)).rect.width, 80);
}

TEST(LayerComposition, CropsOpacityAndBlendModesApplyPerLayer) {
    TwoLayers t;
    // Only the orange half: cropped to 5 × 10, fitted to 10 × 20 and centred in columns 15…24.
    t.topLayer().crop = ImageCrop{0, 0, 0.5, 1, std::nullopt};
    auto cropped = t.render();
    // Column 12 was orange before the crop; the narrower layer now starts at 15 and uncovers the
    // grey.
    expectNear(cropped.at(12, 10), kGrey, 0.01f);
    expectNear(cropped.at(20, 10), kOrange, 0.01f);
    // Without the full width back, column 12 would stay grey and the cases below would compare the
    // wrong pixel.
    t.topLayer().crop.reset();

    struct Case {
        double opacity;
        BlendMode mode;
        Color expected;  // at column 12 (orange over grey)
        const char* why;
    };
    // Half opacity gives (0.6, 0.4, 0.25). The other modes take their expected colour from
    // blendPixel, so these cases check that each layer mode reaches its imaging counterpart, not
    // the blend formulas.
    for (const Case& c : {Case{0.5, BlendMode::normal, kOrange * 0.5f + kGrey * 0.5f, "half opacity"},
                          Case{std::numeric_limits<double>::quiet_NaN(), BlendMode::normal, kOrange, "NaN opacity is 1"},
                          Case{1, BlendMode::multiply, imaging::blendPixel(imaging::BlendMode::multiply, kOrange, kGrey), "multiply"},
                          Case{1, BlendMode::screen, imaging::blendPixel(imaging::BlendMode::screen, kOrange, kGrey), "screen"},
                          Case{1, BlendMode::overlay, imaging::blendPixel(imaging::BlendMode::overlay, kOrange, kGrey), "overlay"},
                          Case{1, BlendMode::softLight, imaging::blendPixel(imaging::BlendMode::softLight, kOrange, kGrey), "soft light"}}) {
        SCOPED_TRACE(c.why);
        // Opacity and mode are both set in each round, so no case inherits a value from the one
        // before.
        t.topLayer().opacity = c.opacity;
        t.topLayer().blendMode = c.mode;
        expectNear(t.render().at(12, 10), c.expected, 0.01f);
    }
}

TEST(LayerComposition, StylesCorrectionsAndTheOriginalView) {
    TwoLayers t;
    t.topLayer().adjustments.exposure = 1;
    ImageLayerStyles styles;
    styles.stroke.isEnabled = true;
    styles.stroke.width = 2;
    styles.stroke.color = {0, 1, 0};
    t.topLayer().layerStyles = styles;
    auto edited = t.render();
    // One stop doubles the light: 0.8 becomes 1.6, above the bound of 1.52. Working pixels keep
    // values over 1, so the gain is not cut off.
    EXPECT_GT(edited.at(12, 10).r, kOrange.r * 1.9f) << "one stop brighter";
    // The layer starts at column 10, so column 9 would be grey without the stroke.
    expectNear(edited.at(9, 10), layerStyleWorkingColor({0, 1, 0}), 0.01f, "an outside stroke left of the layer");

    auto original = t.render(withoutCorrections());
    expectNear(original.at(12, 10), kOrange, 0.01f, "without corrections");
    expectNear(original.at(9, 10), kGrey, 0.01f, "without styles");
    t.topLayer().opacity = 0.5;
    // The original view leaves out exposure and styles, but opacity belongs to the composition and
    // stays.
    expectNear(t.render(withoutCorrections()).at(12, 10), kOrange * 0.5f + kGrey * 0.5f, 0.01f, "opacity still applies");
}

TEST(LayerComposition, HiddenLayersIsolationAndRefusals) {
    TwoLayers t;
    t.project.layers.mutableAt(0).isVisible = false;
    auto isolated = t.render(isolating(t.project.layers[1].id));
    expectNear(isolated.at(5, 10), Color{}, 0, "the isolated layer alone");
    expectNear(isolated.at(12, 10), kOrange, 0.01f);
    // Layer 0 was hidden above. Isolating it does not bring it back; the request is ignored and
    // the visible layers are drawn.
    auto hiddenIsolation = t.render(isolating(t.project.layers[0].id));
    expectNear(hiddenIsolation.at(12, 10), kOrange, 0.01f, "a hidden isolated layer gives the full composite");
    t.topLayer().isVisible = false;
    auto empty = t.render();
    EXPECT_EQ(empty.rect.width, 40);
    expectNear(empty.at(12, 10), Color{}, 0, "nothing visible: a transparent canvas");

    // A fresh fixture, since both layers of the first are hidden by now and would not reach the
    // refusals.
    TwoLayers r;
    r.topLayer().masks = std::vector<LayerMask>{LayerMask{}};
    EXPECT_EQ(messageOf([&] { r.render(); }), std::string(kUnsupportedEditMessage) + "마스크");
    // Each cause is taken away before the next is set, so that every message has a single source.
    r.topLayer().masks.reset();
    r.topLayer().adjustments.lutPath = Text((r.folder / "missing.cube").string());
    EXPECT_EQ(messageOf([&] { r.render(); }), kLutUnreadableMessage) << "a LUT fails the layer before any pixel work";
    r.topLayer().adjustments.lutPath.reset();
    r.project.canvasWidth = 6000;
    r.project.canvasHeight = 4000;
    // Actual pixels would mean 12000 × 8000 here. The preview below scales the same canvas by 1500
    // / 6000 = 0.25 and is accepted.
    EXPECT_EQ(messageOf([&] { r.render(sized(12000, true)); }), kActualPixelsTooLargeMessage);
    EXPECT_EQ(r.render(sized(1500)).rect, (imaging::PixelRect{0, 0, 1500, 1000}));
    r.project.layers = {};
    // A project with no layers is an error, unlike one whose layers are all hidden, which gives a
    // transparent canvas.
    EXPECT_EQ(messageOf([&] { r.render(); }), kNoPhotoLoadedMessage);
}

TEST(LayerComposition, ALayerAloneAndThePreviewBitmap) {
    TwoLayers t;
    auto layer = t.engine->layerImage(t.project, t.project.layers[1].id, std::nullopt, true, true, std::nullopt);
    // On the canvas this photo is scaled to 20 × 20 and centred; by itself it keeps its own 10 ×
    // 10 at the origin.
    EXPECT_EQ(layer.extent(), (imaging::Rect{0, 0, 10, 10})) << "unplaced, at its own size";
    EXPECT_EQ(messageOf([&] { t.engine->layerImage(t.project, Uuid::random(), std::nullopt, true, true, std::nullopt); }),
              kNoLayerForColorMessage);

    imaging::Bitmap bitmap = t.engine->renderProject(t.project, preview(20));
    // The canvas of 40 × 20 is halved to a longest side of 20.
    EXPECT_EQ(bitmap.width, 20);
    EXPECT_EQ(bitmap.height, 10);
    EXPECT_EQ(bitmap.format, imaging::PixelFormat::rgba8);
    EXPECT_EQ(bitmap.colorSpace, imaging::ColorSpace::displayP3) << "no colour settings: Display P3";
    struct Case { ImagePreviewProfile profile; imaging::ColorSpace space; };
    for (const Case& c : {Case{ImagePreviewProfile::displayP3, imaging::ColorSpace::displayP3},
                          Case{ImagePreviewProfile::rec709, imaging::ColorSpace::bt709},
                          Case{ImagePreviewProfile::sRGB, imaging::ColorSpace::sRGB}}) {
        SCOPED_TRACE(title(c.profile));
        // The settings are optional and absent at first, so they must be created before the
        // profile can be set through them.
        t.project.colorSettings = ProjectColorSettings{};
        t.project.colorSettings->imagePreviewProfile = c.profile;
        EXPECT_EQ(t.engine->renderProject(t.project, preview(20)).colorSpace, c.space);
    }
}

}  // namespace
}  // namespace kavri
