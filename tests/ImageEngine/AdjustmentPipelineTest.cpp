/*
 * Renders pictures through ImageEngine::applyAdjustments and compares the pixels with the same
 * operations put together by hand. One group of tests checks single steps, their clamping and
 * their order. Another demands bit-identical pixels from the fused chain and from the kept
 * noise-filtered pictures, since those may change the speed but not the result. The remaining
 * tests cover the colour recipe, the liquify preview cache and validation. Most engines here are
 * made without services, and tests that count cache entries depend on the exact sequence of calls
 * to one engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/LocalDetail.hpp"
#include "ImageEngine/NoiseReduction.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

// Non-finite settings check that the clamping turns them into the neutral 0 instead of passing
// them on to the pixels.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The whole area of fixture(), given as x, y, width and height; it has to change together with the
// size of that picture.
const imaging::PixelRect kAll{0, 0, 6, 4};

// A small varied picture: colour in every channel, one half-transparent corner.
Image fixture() {
    // Colours are stored multiplied by their alpha. The corner pixel (5, 3) has the straight
    // colour 0.85, 0.25, 0.7 and alpha 0.5, so it is held as 0.425, 0.125, 0.35, 0.5. A step that
    // forgets to work on straight colour shows up there.
    return makeImage(6, 4, [](int i, int j) {
        float a = (i == 5 && j == 3) ? 0.5f : 1.0f;
        return imaging::premultiplied(Color{0.1f + 0.15f * i, 0.7f - 0.15f * j, 0.3f + 0.05f * (i + j), a});
    });
}

// Looks at the 6 × 4 area alone, so it suits fixture() and pictures made from it; larger pictures
// need their own rectangle.
float difference(const Image& a, const Image& b) { return maxDifference(renderPixels(a, kAll), renderPixels(b, kAll)); }

// Stands in for the colour area. Inverting the picture is unlike what a real look does, so a
// result shows at once whether the service or a built-in table made it.
struct LookServices : ImageEngineServices {
    bool hasFilmLook(const std::string& id) const override { return id == "noir" || id == "kodak"; }
    Image applyFilmLook(const Image& image, const std::string&) const override { return imaging::colorInvert(image); }
};

TEST(AdjustmentPipeline, NeutralAdjustmentsLeaveThePictureUnchanged) {
    auto engine = ImageEngine::make();
    const Image picture = fixture();
    Image out = engine->applyAdjustments(picture, Adjustments{});
    EXPECT_EQ(out.extent(), picture.extent());
    EXPECT_LT(difference(out, picture), 1e-6f);
    // A constant picture has no bounds. Exposure is set so that there would be something to do,
    // and comparing the nodes proves that the very same picture comes back, which a comparison of
    // pixels could not.
    const Image endless = Image::constant({0.3f, 0.3f, 0.3f, 1});
    Adjustments bright;
    bright.exposure = 1;
    EXPECT_EQ(engine->applyAdjustments(endless, bright).node(), endless.node()) << "an unusable extent comes back unchanged";
}

// Each step alone, with its values clamped, against the operation it stands for.
TEST(AdjustmentPipeline, EachStepAppliesItsOperationWithClampedValues) {
    auto engine = ImageEngine::make();
    const Image p = fixture();
    const imaging::Rect e = p.extent();
    // Here set changes the neutral settings and expected builds the reference from the untouched
    // picture. A reference that returns its input means that the step must have no effect.
    struct Case {
        const char* why;
        std::function<void(Adjustments&)> set;
        std::function<Image(const Image&)> expected;
    };
    // The references use the limits and not the given values: sharpness 5 and bloom 3 both become
    // 2. Sizes follow the 6 × 4 picture, whose shorter side is 4. The bloom radius is 4 × 0.015 =
    // 0.06, and the vignette radius is 4 × 0.55 = 2.2 divided by the half diagonal 3.606, about
    // 0.61. Sharpening and bloom read beyond the border, so the picture is extended by its edge
    // pixels first and cut back to its extent afterwards.
    const Case cases[] = {
        {"exposure 12 is +8 EV", [](Adjustments& a) { a.exposure = 12; }, [](const Image& i) { return imaging::exposureAdjust(i, 8); }},
        {"NaN exposure is 0 EV", [](Adjustments& a) { a.exposure = kNaN; }, [](const Image& i) { return i; }},
        {"temperature 1000 is 2000", [](Adjustments& a) { a.temperature = 1000; },
         [](const Image& i) { return imaging::temperatureAndTint(i, {2000, 0}, {6500, 0}); }},
        {"tint is clamped to 150", [](Adjustments& a) { a.tint = 400; },
         [](const Image& i) { return imaging::temperatureAndTint(i, {6500, 150}, {6500, 0}); }},
        {"contrast 5 is 4, saturation −1 is 0", [](Adjustments& a) { a.contrast = 5; a.saturation = -1; },
         [](const Image& i) { return imaging::colorControls(i, 0, 0, 4); }},
        {"highlights and shadows", [](Adjustments& a) { a.highlights = 0.3; a.shadows = 2; },
         [](const Image& i) { return imaging::highlightShadowAdjust(i, 0.3f, 1); }},
        {"the single noise strength is capped at 1", [](Adjustments& a) { a.noiseReduction = 3; },
         [](const Image& i) { return imaging::noiseReduction(i, 0.1f, 0.4f); }},
        {"detailed noise settings replace the single strength",
         [](Adjustments& a) { a.noiseReduction = 0.6; a.noiseReductionSettings = NoiseReductionSettings{true, 0.4, 0.35, 0.5}; },
         [](const Image& i) { return applyNoiseReduction(i, true, 0.4, 0.35, 0.5); }},
        {"sharpening on the clamped picture", [](Adjustments& a) { a.sharpness = 5; },
         [e](const Image& i) { return imaging::unsharpMask(i.clampedToExtent(), 1.5f, 2).cropped(e); }},
        {"infinite sharpness is 0", [](Adjustments& a) { a.sharpness = kInf; }, [](const Image& i) { return i; }},
        {"built-in look", [](Adjustments& a) { a.look = "fade"; },
         [](const Image& i) { return imaging::photoEffect(i, imaging::PhotoEffect::fade); }},
        {"unknown look", [](Adjustments& a) { a.look = "sepia-ish"; }, [](const Image& i) { return i; }},
        {"a missing LUT is skipped", [](Adjustments& a) { a.lutPath = Text("/nonexistent/look.cube"); },
         [](const Image& i) { return i; }},
        {"bloom radius follows the shorter side", [](Adjustments& a) { a.bloom = 3; },
         [e](const Image& i) { return imaging::bloom(i.clampedToExtent(), 4 * 0.015f, 2).cropped(e); }},
        {"vignette reaches S × 0.55 from the centre", [](Adjustments& a) { a.vignette = 1; },
         [](const Image& i) { return imaging::vignette(i, 1, float(4 * 0.55 / (std::hypot(6.0, 4.0) / 2))); }},
        {"local detail", [](Adjustments& a) { a.localDetail = LocalDetailSettings{0.4, -0.3, 0.5}; },
         [](const Image& i) { return applyLocalDetail(i, 0.4, -0.3, 0.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Settings start from neutral for each case, so a difference can come from the named step
        // alone.
        Adjustments a;
        c.set(a);
        EXPECT_LT(difference(engine->applyAdjustments(p, a), c.expected(p)), 1e-6f);
    }
}

TEST(AdjustmentPipeline, StepsRunInTheirFixedOrder) {
    testing::TemporaryFolder folder;
    // A table that squares each encoded channel: not linear, so it does not commute with exposure.
    std::string cube = "LUT_3D_SIZE 3\n";
    // Red varies fastest and blue slowest, as the .cube format lists its entries. The three nodes
    // 0, 0.5 and 1 map to 0, 0.25 and 1.
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                cube += std::to_string(r * r / 4.0) + " " + std::to_string(g * g / 4.0) + " " + std::to_string(b * b / 4.0) + "\n";
    auto path = folder.write("square.cube", cube);
    auto engine = ImageEngine::make();
    const Image p = fixture();
    Adjustments a;
    a.exposure = 0.5;
    a.contrast = 1.2;
    a.look = "mono";
    a.lutPath = Text(path.string());
    a.vignette = 0.5;
    // The order is exposure, colour controls, built-in look, LUT, vignette. Each call takes the
    // result of the one before, so moving a step in the engine changes the pixels.
    Image expected = imaging::exposureAdjust(p, 0.5f);
    expected = imaging::colorControls(expected, 1, 0, 1.2f);
    expected = imaging::photoEffect(expected, imaging::PhotoEffect::mono);
    expected = applyCube(engine->cube(path.string()), expected);
    expected = imaging::vignette(expected, 0.5f, float(4 * 0.55 / (std::hypot(6.0, 4.0) / 2)));
    EXPECT_LT(difference(engine->applyAdjustments(p, a), expected), 1e-5f);
    Image lutFirst = imaging::exposureAdjust(applyCube(engine->cube(path.string()), p), 0.5f);
    EXPECT_GT(difference(engine->applyAdjustments(p, a), lutFirst), 1e-3f);

    // A film look of the colour area wins over the built-in table of the same name.
    ImageEngine::Options options;
    // This engine gets the look service, while the one above has none and takes its looks from the
    // built-in tables.
    options.services = std::make_shared<LookServices>();
    auto graded = ImageEngine::make(options);
    Adjustments noir;
    noir.look = "noir";
    EXPECT_LT(difference(graded->applyAdjustments(p, noir), imaging::colorInvert(p)), 1e-6f);
}

// The chain as it was rendered stage by stage: the noise filter's input and result held whole as
// explicit intermediates, every other step exactly as the pipeline builds it.
Image stageByStage(ImageEngine& engine, const Image& input, const Adjustments& a, const std::string& cube) {
    // The results are compared bit for bit, so the conversions to float and the order of the calls
    // have to match the pipeline exactly. Only some values are clamped here: temperature, tint,
    // highlights and shadows go in as given, and callers must keep them within the range the
    // pipeline accepts. Noise settings have to be present because they are dereferenced. Looks,
    // sharpening, bloom and local detail are not replayed, so they must stay neutral.
    const imaging::Rect e = input.extent();
    Image p = imaging::exposureAdjust(input, float(std::clamp(a.exposure, -8.0, 8.0)));
    p = imaging::temperatureAndTint(p, {float(a.temperature), float(a.tint)}, {6500, 0});
    p = imaging::colorControls(p, float(std::clamp(a.saturation, 0.0, 3.0)), 0, float(std::clamp(a.contrast, 0.0, 4.0)));
    p = imaging::highlightShadowAdjust(p, float(a.highlights), float(a.shadows));
    // Rendering the picture both before and after the filter keeps it from being merged with its
    // neighbours, which is what makes this a reference for the fused chain.
    p = imaging::materialized(applyNoiseReduction(imaging::materialized(p), *a.noiseReductionSettings));
    p = applyCube(engine.cube(cube), p);
    // For the 37 × 5 picture S is 5 and the half diagonal about 18.67, so the vignette radius is
    // 2.75 / 18.67, about 0.147.
    const double S = std::min(e.width, e.height), halfDiagonal = std::hypot(e.width, e.height) / 2;
    return imaging::vignette(p, float(std::min(a.vignette, 2.0)), float(S * 0.55 / halfDiagonal)).cropped(e);
}

TEST(AdjustmentPipeline, TheFusedChainGivesThePixelsOfTheChainRenderedStageByStage) {
    testing::TemporaryFolder folder;
    // A curved table over a widened domain: colours beyond it extend the edge slope.
    std::string cube = "DOMAIN_MIN -0.1 0 0\nDOMAIN_MAX 1.1 1 1\nLUT_3D_SIZE 9\n";
    // Red nodes lie 0.15 apart from −0.1 to 1.1. Node 4 therefore stands for the input 0.5 and
    // gives 0.5^1.3, about 0.406. Green is squeezed into 0.1 to 0.9 and blue is reversed, so
    // mixed-up channels cannot pass unnoticed.
    for (int b = 0; b < 9; ++b)
        for (int g = 0; g < 9; ++g)
            for (int r = 0; r < 9; ++r)
                cube += std::to_string(std::pow(r / 8.0, 1.3)) + " " + std::to_string(0.1 + 0.8 * g / 8.0) + " " + std::to_string(1 - b / 8.0) + "\n";
    const std::string path = folder.write("curve.cube", cube).string();
    auto engine = ImageEngine::make();
    struct Case {
        int width, height;
        double exposure, contrast, saturation, highlights, shadows, vignette;
        NoiseReductionSettings noise;
        const char* why;
    };
    // In the fourth case exposure 12, contrast 5, saturation −1 and vignette 3 are beyond their
    // limits and act as 8, 4, 0 and 2. The sizes matter as much as the values, because a fused
    // chain that works in strips and vectors is most likely to differ at their ends.
    const Case cases[] = {
        {1, 1, 0.3, 1.1, 1.2, 0.8, 0.2, 0.4, {true, 0.35, 0.35, 0.5}, "a single pixel"},
        {37, 5, 0.3, 1.1, 1.2, 0.8, 0.2, 0.4, {true, 0.35, 0.35, 0.5}, "rows that end in vector remainders"},
        {1030, 141, 0.3, 1.1, 1.2, 0.8, 0.2, 0.4, {true, 0.35, 0.35, 0.5}, "strips that end inside the picture"},
        {290, 7, 12, 5, -1, 0, -1, 3, {true, 1, 1, 0}, "clamped extremes, the widest filter"},
        {3, 300, -8, 0, 3, 1, 1, 2, {true, 1, 0, 1}, "a tall strip, the narrowest filter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Grain, colours beyond 0…1, transparent and half-transparent pixels.
        const Image picture = makeImage(c.width, c.height, [](int i, int j) {
            // The remainder scatters the grain between −0.04 and just under 0.04 without a random
            // generator, so every run sees the same picture.
            const float grain = float((i * 7919 + j * 104729) % 97) / 97.0f * 0.08f - 0.04f;
            // Pixel (11, 0) is transparent, (4, 0) has alpha 0.3 and (1, 0) is opaque. The test
            // for transparency comes first and wins where both patterns meet, as at (0, 0).
            const float a = (i + 2 * j) % 11 == 0 ? 0.0f : (i + j) % 4 == 0 ? 0.3f : 1.0f;
            return imaging::premultiplied(Color{-0.05f + 0.012f * float(i % 100) + grain, 0.3f + 0.004f * float(j % 250) + grain,
                                                float((i * 3 + j * 5) % 13) / 9.0f, a});
        });
        Adjustments a;
        a.exposure = c.exposure;
        a.contrast = c.contrast;
        a.saturation = c.saturation;
        a.temperature = 5200;
        a.tint = 6;
        a.highlights = c.highlights;
        a.shadows = c.shadows;
        a.vignette = c.vignette;
        a.lutPath = Text(path);
        a.noiseReductionSettings = c.noise;
        const Image fused = engine->applyAdjustments(picture, a);
        const Image expected = stageByStage(*engine, picture, a, path);
        const imaging::PixelRect all{0, 0, c.width, c.height};
        // No tolerance is given on purpose: a fused step that rounds differently from the separate
        // one fails here.
        EXPECT_EQ(renderPixels(fused, all).pixels, renderPixels(expected, all).pixels);
        // The 8-bit output goes through the engine's own context and a conversion of colour space,
        // a different way out than the float pixels above, so it is compared separately.
        for (auto space : {imaging::ColorSpace::displayP3, imaging::ColorSpace::sRGB}) {
            const auto bytes = [&](const Image& i) { return engine->context().render(i, i.extent(), imaging::PixelFormat::rgba8, space).data; };
            EXPECT_EQ(bytes(fused), bytes(expected)) << "8-bit previews";
        }
    }
}

TEST(AdjustmentPipeline, AKeptNoiseFilteredPictureGivesThePixelsOfAFreshRender) {
    testing::TemporaryFolder folder;
    std::string cube = "LUT_3D_SIZE 5\n";
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r) cube += std::to_string(std::pow(r / 4.0, 1.2)) + " " + std::to_string(g / 4.0) + " " + std::to_string(b / 4.0) + "\n";
    const std::string path = folder.write("look.cube", cube).string();
    // Exposure, contrast, temperature and highlights act before the noise filter, the LUT and the
    // vignette after it. That split decides which changes below can reuse a filtered picture.
    auto base = [&] {
        Adjustments a;
        a.exposure = 0.3;
        a.contrast = 1.1;
        a.temperature = 5200;
        a.highlights = 0.8;
        a.vignette = 0.4;
        a.lutPath = Text(path);
        a.noiseReductionSettings = NoiseReductionSettings{true, 0.35, 0.35, 0.5};
        return a;
    };
    // Each step renders the picture with the settings as changed so far and says how many filtered
    // pictures the engine keeps afterwards.
    struct Step {
        std::function<void(Adjustments&)> change;
        std::size_t kept;
        const char* why;
    };
    // Changes add up, since all steps work on the same settings. A filtered picture is kept once
    // the same input and filter settings come twice in a row: exposure −0.7 and then −0.6 leave
    // the count at 1, and repeating −0.6 raises it to 2. Inserting or reordering steps therefore
    // shifts the counts of those that follow.
    const std::vector<Step> steps = {
        {[](Adjustments&) {}, 0, "a first render streams through the filter"},
        {[](Adjustments&) {}, 1, "the same picture and settings again: the filtered picture is kept"},
        {[](Adjustments& a) { a.vignette = 1.5; }, 1, "a slider after the filter reuses it"},
        {[](Adjustments& a) { a.lutPath.reset(); }, 1, "so does dropping the table"},
        {[](Adjustments& a) { a.exposure = -0.7; }, 1, "a slider before the filter filters again"},
        {[](Adjustments& a) { a.exposure = -0.6; }, 1, "and keeps nothing while it moves"},
        {[](Adjustments&) {}, 2, "until it stops: the same settings twice in a row"},
        {[](Adjustments& a) { a.noiseReductionSettings->detail = 0.9; }, 2, "the filter's own settings count as before it"},
        {[](Adjustments&) {}, 3, ""},
        {[](Adjustments& a) { a.exposure = 0.3; a.noiseReductionSettings->detail = 0.5; a.sharpness = 0.6; }, 3,
         "back to the first settings with sharpening after the filter"},
        {[](Adjustments& a) { a.noiseReductionSettings.reset(); a.noiseReduction = 0.5; }, 3, "the older single noise amount"},
        {[](Adjustments&) {}, 4, ""},
    };
    for (auto [width, height] : {std::pair{1, 1}, std::pair{37, 5}, std::pair{1030, 141}}) {
        SCOPED_TRACE(width);
        const Image picture = makeImage(width, height, [](int i, int j) {
            const float grain = float((i * 7919 + j * 104729) % 97) / 97.0f * 0.08f - 0.04f;
            const float a = (i + 2 * j) % 11 == 0 ? 0.0f : (i + j) % 4 == 0 ? 0.3f : 1.0f;
            return imaging::premultiplied(Color{0.05f + 0.009f * float(i % 100) + grain, 0.3f + 0.004f * float(j % 250) + grain, 1.1f - 0.01f * float(i % 90), a});
        });
        // Each size gets a new engine, so the counts start from 0 again.
        auto engine = ImageEngine::make();
        Adjustments a = base();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.why);
            step.change(a);
            const Image adjusted = engine->applyAdjustments(picture, a);
            // A new engine has nothing kept, so its picture is always a first render and can serve
            // as the reference.
            const Image fresh = ImageEngine::make()->applyAdjustments(picture, a);
            // The count is read before the comparisons below render anything more with this
            // engine.
            EXPECT_EQ(engine->cachedStageCount(), step.kept);
            const imaging::PixelRect all{0, 0, width, height};
            EXPECT_EQ(renderPixels(adjusted, all).pixels, renderPixels(fresh, all).pixels);
            const auto bytes = [&](const Image& i) { return engine->context().render(i, i.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::displayP3).data; };
            EXPECT_EQ(bytes(adjusted), bytes(fresh)) << "8-bit previews";
        }
        // Another picture with the same pixels is not the kept one; clearing drops everything.
        const Image copy = imaging::materialized(picture);
        engine->applyAdjustments(copy, a);
        EXPECT_EQ(engine->cachedStageCount(), steps.back().kept);
        engine->clearStageCache();
        EXPECT_EQ(engine->cachedStageCount(), 0u);
        engine->applyAdjustments(picture, a);
        EXPECT_EQ(engine->cachedStageCount(), 0u) << "the first render after clearing streams again";
    }
}

TEST(AdjustmentPipeline, TheOwnColourRecipeStaysInFloat) {
    auto engine = ImageEngine::make();
    OwnColorRecipe recipe;
    // The first control is 1 and the strength 0.5, which gives a gain of 2^0.5, about 1.414. The
    // three curves hold zeros, and zero means no change because the values are offsets. Linear 0.2
    // becomes about 0.283 and 1.5 about 2.121.
    recipe.controls = {1, 0, 0, 0, 0};
    recipe.curves.assign(3, std::vector<float>(33, 0));
    recipe.strength = 0.5;
    Adjustments a;
    a.ownColor = recipe;
    // Half a stop in linear light, and headroom above 1 survives (an 8-bit rendering would clip it).
    Image bright = makeImage(2, 1, [](int i, int) { return i == 0 ? Color{0.2f, 0.3f, 0.4f, 1} : Color{1.5f, 1.2f, 0.9f, 1}; });
    auto out = renderPixels(engine->applyAdjustments(bright, a), {0, 0, 2, 1});
    const float k = std::sqrt(2.0f);
    expectNear(out.at(0, 0), {0.2f * k, 0.3f * k, 0.4f * k, 1}, 1e-4f);
    expectNear(out.at(1, 0), {1.5f * k, 1.2f * k, 0.9f * k, 1}, 1e-4f);

    recipe.strength = 0;
    a.ownColor = recipe;
    EXPECT_LT(difference(engine->applyAdjustments(fixture(), a), fixture()), 1e-6f) << "strength 0 is neutral";
    // A curve that lifts the mid tones moves encoded values inside 0…1 only.
    recipe.strength = 1;
    recipe.controls = {0, 0, 0, 0, 0};
    // The offsets rise evenly from 0 at the first node to 0.01 at node 16 and fall back to 0 at
    // node 32. With both ends at 0, a value above 1 such as the red 1.5 has to come through
    // unchanged.
    for (auto& curve : recipe.curves)
        for (int i = 1; i < 32; ++i) curve[std::size_t(i)] = 0.01f * float(std::min(i, 32 - i)) / 16;
    a.ownColor = recipe;
    auto lifted = renderPixels(engine->applyAdjustments(bright, a), {0, 0, 2, 1});
    EXPECT_GT(lifted.at(0, 0).r, 0.2f);
    EXPECT_NEAR(lifted.at(1, 0).r, 1.5f, 1e-4f);
}

TEST(AdjustmentPipeline, TheLiquifyStepUsesTheCacheOnlyForANamedLayerWithoutLUTOrPortrait) {
    testing::TemporaryFolder folder;
    auto engine = ImageEngine::make();
    // Red and green rise across the picture, so the shift made by the push stroke is visible in
    // the colours.
    const Image p = makeImage(40, 40, [](int i, int j) { return Color{i / 40.0f, j / 40.0f, 0.2f, 1}; });
    std::vector<LiquifyStroke> strokes = {LiquifyStroke{{0.5, 0.5}, {0.6, 0.5}, 0.2, 1, LiquifyMode::push}};
    const Uuid layer = Uuid::random();
    Adjustments a;
    Image cached = engine->applyAdjustments(p, a, strokes, layer);
    EXPECT_EQ(engine->liquifyPreviewCache().entryStrokeCount(), 0u);
    EXPECT_LT(maxDifference(renderPixels(cached, {0, 0, 40, 40}),
                            renderPixels(applyLiquify(p, strokes, LiquifyEngine::SamplingRegion::localized), {0, 0, 40, 40})),
              1e-3f)
        << "the same warp, from a prefix kept at half precision";
    // The call is repeated unchanged because the first one fills the cache and only the second can
    // reuse its prefix.
    engine->applyAdjustments(p, a, strokes, layer);
    EXPECT_EQ(engine->liquifyPreviewCache().prefixReuseCount(), 1);
    // The table maps every corner to itself and leaves colours as they are. It is the presence of
    // a LUT that resets the cache, not what the LUT does.
    a.lutPath = Text(folder.write("identity.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n").string());
    engine->applyAdjustments(p, a, strokes, layer);
    EXPECT_FALSE(engine->liquifyPreviewCache().entryStrokeCount()) << "a LUT resets the cache";
    EXPECT_EQ(engine->liquifyPreviewCache().resetCount(), 1);
    engine->applyAdjustments(p, Adjustments{}, strokes, std::nullopt);
    EXPECT_FALSE(engine->liquifyPreviewCache().entryStrokeCount()) << "a render without a layer leaves the cache alone";
}

TEST(AdjustmentPipeline, ValidationRefusesWhatCannotBeRendered) {
    testing::TemporaryFolder folder;
    auto engine = ImageEngine::make();
    // Returns an empty text when the settings are accepted. Other kinds of exception are not
    // caught and fail the test.
    auto messageOf = [&](const Adjustments& a) -> std::string {
        try {
            engine->validateAdjustments(a);
        } catch (const UserFacingError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(messageOf(Adjustments{}), "");
    Adjustments lut;
    // The file holds a size line and no entries, yet the message must be the one about the size.
    lut.lutPath = Text(folder.write("bad.cube", "LUT_3D_SIZE 70\n").string());
    EXPECT_EQ(messageOf(lut), kLutSizeMessage);
    Adjustments portrait;
    // This engine has no services, so the portrait setting is refused with the common text
    // followed by the name of the feature.
    portrait.skinSmoothing = 0.3;
    EXPECT_EQ(messageOf(portrait), std::string(kUnsupportedEditMessage) + "인물 보정");
    Adjustments recipe;
    // A recipe left at its defaults does not count as neutral. Leaving ownColor unset does, as the
    // first check shows.
    recipe.ownColor = OwnColorRecipe{};
    EXPECT_EQ(messageOf(recipe), "AI 색감 설정을 읽을 수 없습니다.");
}

}  // namespace
}  // namespace kavri
