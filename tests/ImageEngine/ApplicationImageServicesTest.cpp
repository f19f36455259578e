/*
 * Checks ImageEngine together with the application's shared services, which supply advanced
 * colour, masks, effects and the other features that a bare engine refuses. The services are
 * passed in through the engine's options. Tests then either apply adjustments to a picture made in
 * memory or write photos to a temporary folder and render a whole project with renderCanvas.
 * Effect kernels are the exception: they are installed globally, apart from any engine, so a test
 * that swaps them has to put the former ones back.
 */
#include <gtest/gtest.h>

#include "Color/AdvancedColorEngine.hpp"
#include "Effects/EffectKernelRegistry.hpp"
#include "ImageEngine/ApplicationImageServices.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;
using namespace kavri::testing;

// The band is found by its tag, so the order of the mixer does not matter. The other bands keep
// their defaults, and colours outside red should stay as they are.
Adjustments redToOrange() {
    AdvancedColorSettings settings;
    for (HSLBandAdjustment& band : settings.mixer)
        if (band.band == HSLBand::red) band.hue = 30;
    Adjustments a;
    a.advancedColor = settings;
    return a;
}

TEST(ApplicationImageServices, ProvideTheFeaturesWhoseRenderersExist) {
    const auto services = ApplicationImageServices::shared();
    // Asking twice must give the same object, so engines made in different places share one set of
    // services.
    EXPECT_EQ(ApplicationImageServices::shared(), services);
    using Feature = ImageEngineServices::Feature;
    const struct {
        Feature feature;
        bool provided;
    } cases[] = {{Feature::advancedColor, true}, {Feature::portrait, true}, {Feature::detailRetouch, true},
                 {Feature::effects, true},       {Feature::masks, true},    {Feature::textLayers, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(featureName(c.feature));
        EXPECT_EQ(services->provides(c.feature), c.provided);
    }
}

TEST(ApplicationImageServices, AnEngineWithThemRendersAdvancedColourWhereTheInertOneRefuses) {
    const Adjustments adjustments = redToOrange();
    // The first pixel lies in the band that is changed, and the blue one is the control that must
    // not move.
    const Image picture = makeImage(2, 1, [](int i, int) { return i == 0 ? Color{0.9f, 0.05f, 0.03f, 1} : Color{0.1f, 0.2f, 0.8f, 1}; });

    auto inert = ImageEngine::make();
    EXPECT_EQ(testing::messageOf([&] { inert->validateAdjustments(adjustments); }),
              std::string(kUnsupportedEditMessage) + "고급 색상");

    ImageEngine::Options options;
    options.services = ApplicationImageServices::shared();
    auto engine = ImageEngine::make(std::move(options));
    EXPECT_EQ(testing::messageOf([&] { engine->validateAdjustments(adjustments); }), "");
    const Image out = engine->applyAdjustments(picture, adjustments);
    const imaging::PixelRect all{0, 0, 2, 1};
    // A difference of exactly 0 is required: the engine should hand the picture to the colour
    // engine and add nothing of its own.
    EXPECT_EQ(maxDifference(renderPixels(out, all), renderPixels(AdvancedColorEngine::apply(*adjustments.advancedColor, picture), all)), 0);
    const Color red = pixelAt(out, 0, 0);
    EXPECT_GT(red.g, 0.05f + 0.1f) << "the red pixel turned toward orange";
    expectNear(pixelAt(out, 1, 0), {0.1f, 0.2f, 0.8f, 1}, 1e-5f, "blue stays");
}

// The left half of a layer's picture (mask points count y up from the bottom).
LayerMask leftHalfMask(MaskEffect effect) {
    MaskComponent half;
    half.tool = MaskTool::rectangle;
    half.points = {{0, 0.5}, {0.5, 1.5}};
    half.hardness = 1;
    LayerMask mask;
    mask.effect = effect;
    mask.components = {half};
    return mask;
}

TEST(ApplicationImageServices, PhotoLayersRenderThroughTheirMasks) {
    // A grey 40 × 20 photo under a 10 × 10 orange one, fitted to 20 × 20 over columns 10…29.
    kavri::testing::TemporaryFolder folder;
    // The mask belongs to the layer's own picture, not to the canvas. The orange photo covers
    // columns 10 to 29, so the left half of it ends at column 20. The samples at columns 14 and 25
    // lie several pixels away from that edge and are not affected by how it is smoothed.
    const MediaAsset bottom = photoAsset(writePicture(folder / "bottom.png", 40, 20, [](int, int) { return solidColor(0.4f, 0.4f, 0.4f); }), 40, 20);
    const MediaAsset top = photoAsset(writePicture(folder / "top.png", 10, 10, [](int, int) { return solidColor(0.2f, 0.1f, 0.05f); }), 10, 10);
    StudioProject project = photoProject(40, 20, {bottom, top});
    ImageEngine::Options options;
    options.services = ApplicationImageServices::shared();
    auto engine = ImageEngine::make(std::move(options));
    // The project is captured by reference, so each call renders the masks set just before it.
    const auto render = [&] {
        const Image canvas = engine->renderCanvas(project, {});
        return renderPixels(canvas, imaging::PixelRect::covering(canvas.extent()));
    };
    // The unmasked colour is measured instead of taken from the numbers above, so writing and
    // reading the PNG does not enter into the comparisons.
    const Color plain = render().at(14, 10);

    LayerMask brighten = leftHalfMask(MaskEffect::adjustments);
    brighten.adjustments.exposure = 1;
    project.layers.mutableAt(1).masks = std::vector<LayerMask>{brighten};
    const imaging::WorkingPixels brightened = render();
    // Doubling the colour also doubles alpha from 1 to 2, and the added −1 brings it back to 1.
    expectNear(brightened.at(14, 10), plain * 2 + Color{0, 0, 0, -1}, 0.01f, "one stop brighter inside the mask");
    expectNear(brightened.at(25, 10), plain, 0.01f, "unchanged outside");

    // This replaces the brightening mask, so the visible half must show the plain colour again.
    project.layers.mutableAt(1).masks = std::vector<LayerMask>{leftHalfMask(MaskEffect::visibility)};
    const imaging::WorkingPixels cut = render();
    expectNear(cut.at(14, 10), plain, 0.01f, "the selected half stays");
    expectNear(cut.at(25, 10), {0.4f, 0.4f, 0.4f, 1}, 0.01f, "the photo below shows through the rest");
}

TEST(ApplicationImageServices, APhotoLayerWhoseEffectLacksItsKernelIsRefusedWithTheCheckersMessage) {
    kavri::testing::TemporaryFolder folder;
    const MediaAsset photo = photoAsset(writePicture(folder / "p.png", 8, 8, [](int, int) { return solidColor(0.4f, 0.4f, 0.4f); }), 8, 8);
    StudioProject project = photoProject(8, 8, {photo});
    project.layers.mutableAt(0).effects = std::vector<EditorEffect>{EditorEffect(EffectKind::filmGrain)};
    ImageEngine::Options options;
    options.services = ApplicationImageServices::shared();
    auto engine = ImageEngine::make(std::move(options));
    EXPECT_EQ(testing::messageOf([&] { engine->renderCanvas(project, {}); }), "");
    // The new registry reports every kernel except film grain as available. Engine and project
    // stay the same as in the render that just succeeded, so the refusal also shows that the
    // availability is looked up again for each render.
    const auto previous = installEffectKernels(
        std::make_shared<EffectKernelRegistry>([](EffectKernel k) { return k != EffectKernel::filmGrain; }));
    const std::string message = testing::messageOf([&] { engine->renderCanvas(project, {}); });
    // The kernels are restored before the message is compared, since tests that run later in the
    // same process would otherwise miss film grain.
    installEffectKernels(previous);
    EXPECT_EQ(message, "VFX 효과를 초기화할 수 없습니다.");
}

}  // namespace
}  // namespace kavri
