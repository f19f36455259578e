#include <gtest/gtest.h>

#include "Color/AdvancedColorEngine.hpp"
#include "ImageEngine/ApplicationImageServices.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngineTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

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
    EXPECT_EQ(ApplicationImageServices::shared(), services);
    using Feature = ImageEngineServices::Feature;
    const struct {
        Feature feature;
        bool provided;
    } cases[] = {{Feature::advancedColor, true}, {Feature::portrait, true}, {Feature::detailRetouch, true},
                 {Feature::effects, true},       {Feature::masks, false},    {Feature::textLayers, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(featureName(c.feature));
        EXPECT_EQ(services->provides(c.feature), c.provided);
    }
}

TEST(ApplicationImageServices, AnEngineWithThemRendersAdvancedColourWhereTheInertOneRefuses) {
    const Adjustments adjustments = redToOrange();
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
    EXPECT_EQ(maxDifference(renderPixels(out, all), renderPixels(AdvancedColorEngine::apply(*adjustments.advancedColor, picture), all)), 0);
    const Color red = pixelAt(out, 0, 0);
    EXPECT_GT(red.g, 0.05f + 0.1f) << "the red pixel turned toward orange";
    expectNear(pixelAt(out, 1, 0), {0.1f, 0.2f, 0.8f, 1}, 1e-5f, "blue stays");
}

}  // namespace
}  // namespace kavri
