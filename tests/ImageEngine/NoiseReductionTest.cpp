#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ImageEngine/NoiseReduction.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Grey grain over a mid tone, opaque, reproducible.
Image grainy(int w, int h, float amplitude) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-amplitude, amplitude);
    return makeImage(w, h, [&](int, int) {
        float n = noise(random), c = noise(random);
        return Color{0.4f + n + c, 0.35f + n - c, 0.3f + n, 1};
    });
}

float spread(const imaging::WorkingPixels& p, int channel) {
    double sum = 0, squares = 0;
    for (const Color& c : p.pixels) {
        float v = (&c.r)[channel];
        sum += v;
        squares += v * v;
    }
    double mean = sum / p.pixels.size();
    return float(std::sqrt(squares / p.pixels.size() - mean * mean));
}

float luminance(Color c) {
    auto m = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, imaging::ColorSpace::extendedLinearSRGB);
    auto s = m.apply({c.r, c.g, c.b});
    return float(0.2126 * s[0] + 0.7152 * s[1] + 0.0722 * s[2]);
}

TEST(NoiseReduction, SettingsThatCannotApplyReturnThePictureItself) {
    const Image picture = grainy(8, 8, 0.05f);
    struct Case {
        bool enabled;
        double luminance, color, detail;
        const char* why;
    };
    for (const Case& c : {Case{false, 0.5, 0.5, 0.5, "switched off"}, Case{true, 0, 0, 1, "detail alone does nothing"},
                          Case{true, 0.5, 0.5, 1.0000001, "detail above 1"}, Case{true, kNaN, 0.5, 0.5, "not a number"},
                          Case{true, -0.1, 0.5, 0.5, "below 0"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(applyNoiseReduction(picture, c.enabled, c.luminance, c.color, c.detail).node(), picture.node());
    }
    const Image endless = Image::constant({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(applyNoiseReduction(endless, true, 1, 1, 0).node(), endless.node());
}

TEST(NoiseReduction, SmoothsGrainAndKeepsFlatAreasAndAlpha) {
    const Image picture = grainy(32, 32, 0.03f);
    const imaging::PixelRect all{0, 0, 32, 32};
    auto before = renderPixels(picture, all);
    Image filtered = applyNoiseReduction(picture, true, 1, 1, 0);
    EXPECT_EQ(filtered.extent(), picture.extent());
    auto after = renderPixels(filtered, all);
    EXPECT_LT(spread(after, 0), spread(before, 0) * 0.6f);

    // Chroma only: every pixel keeps its luminance.
    auto chroma = renderPixels(applyNoiseReduction(picture, true, 0, 0.5, 0), all);
    for (std::size_t i = 0; i < chroma.pixels.size(); ++i) EXPECT_NEAR(luminance(chroma.pixels[i]), luminance(before.pixels[i]), 1e-5);

    Image flat = makeImage(6, 6, [](int, int) { return Color{0.2f, 0.3f, 0.4f, 1}; });
    EXPECT_LT(maxDifference(renderPixels(applyNoiseReduction(flat, true, 1, 1, 0), {0, 0, 6, 6}), renderPixels(flat, {0, 0, 6, 6})), 1e-5f);

    // A transparent pixel comes back as it was, and adds no weight to its neighbours.
    Image holed = makeImage(5, 5, [](int i, int j) { return i == 2 && j == 2 ? Color{} : Color{0.5f, 0.5f, 0.5f, 1}; });
    auto holedOut = renderPixels(applyNoiseReduction(holed, true, 1, 1, 0), {0, 0, 5, 5});
    expectNear(holedOut.at(2, 2), Color{}, 0);
    expectNear(holedOut.at(1, 2), Color{0.5f, 0.5f, 0.5f, 1}, 1e-5f);
}

TEST(NoiseReduction, HighDetailKeepsAStrongEdge) {
    // A step of 0.1 in luminance: within the wide range of detail 0, far outside the narrow one of 1.
    Image edge = makeImage(12, 4, [](int i, int) { return i < 6 ? Color{0.3f, 0.3f, 0.3f, 1} : Color{0.4f, 0.4f, 0.4f, 1}; });
    auto kept = renderPixels(applyNoiseReduction(edge, true, 1, 1, 1), {0, 0, 12, 4});
    EXPECT_NEAR(kept.at(5, 1).r, 0.3f, 1e-4) << "the far side of the edge gets a weight near 0";
    EXPECT_NEAR(kept.at(6, 1).r, 0.4f, 1e-4);
    auto soft = renderPixels(applyNoiseReduction(edge, true, 1, 1, 0), {0, 0, 12, 4});
    EXPECT_GT(soft.at(5, 1).r - 0.3f, 0.005f) << "with detail 0 the edge is smoothed";
}

}  // namespace
}  // namespace kavri
