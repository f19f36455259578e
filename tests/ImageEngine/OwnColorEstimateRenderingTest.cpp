/*
 * Builds a dim 96 by 64 gradient with a warm and then a cool colour cast, and checks that
 * predicted colour settings correct it once rendered. The scene takes two paths: an 8-bit sRGB
 * bitmap feeds the estimator, while the same colours as floats in the working space feed the
 * engine. The rendered pixels are converted back to linear sRGB, so both ends are measured in one
 * space. Chroma must fall below 60 % of its first size and mean luminance must rise by more than
 * 30 %.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/WorkingSRGB.hpp"
#include "LocalAI/OwnColorPrediction.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace imaging::testing;

// Takes linear light to the sRGB curve. The darkest scene value is 0.01 * 0.7 = 0.007, above the
// threshold, so the scene itself stays on the power branch.
double encode(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// A neutral, dim scene in linear sRGB with each channel scaled by the cast.
std::array<double, 3> sceneColour(int x, int y, const std::array<double, 3>& cast) {
    // The base runs from 0.01 to just under 0.1, so no channel reaches zero, which the logarithms
    // need, or 1, where clipping would alter the cast.
    const double base = 0.01 + 0.07 * double(x) / 96 + 0.02 * double(y) / 64;
    return {base * cast[0], base * cast[1], base * cast[2]};
}

// The two ratios are log2 values: 0 is neutral, and red 1.35 over green 1.0 gives about +0.43.
struct Chroma {
    double redGreen, blueGreen, luminance;
};

// The mean log chroma and luminance of linear sRGB pixels.
Chroma meanChroma(const std::vector<std::array<double, 3>>& pixels) {
    Chroma c{0, 0, 0};
    // Needs positive channels, since a zero or negative one makes the logarithm infinite or NaN.
    // Dividing inside the loop leaves an empty list at zeros.
    for (const auto& p : pixels) {
        c.redGreen += std::log2(p[0] / p[1]) / double(pixels.size());
        c.blueGreen += std::log2(p[2] / p[1]) / double(pixels.size());
        c.luminance += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / double(pixels.size());
    }
    return c;
}

// The estimate from the 8-bit picture, rendered by the image engine on the same scene, moves the
// cast toward neutral and brightens it: the estimator and the renderer agree on the directions.
TEST(OwnColorEstimateRendering, TheRenderedEstimateNeutralisesAndBrightens) {
    constexpr int w = 96, h = 64;
    const WorkingSRGBMatrices m = WorkingSRGBMatrices::make();
    auto engine = ImageEngine::make();
    for (const std::array<double, 3>& cast : {std::array<double, 3>{1.35, 1.0, 0.7}, std::array<double, 3>{0.8, 1.05, 1.3}}) {
        imaging::Bitmap bitmap;
        bitmap.width = w, bitmap.height = h, bitmap.format = imaging::PixelFormat::rgba8, bitmap.premultiplied = false;
        bitmap.colorSpace = imaging::ColorSpace::sRGB;
        bitmap.data.resize(std::size_t(w) * h * 4);
        std::vector<std::array<double, 3>> before;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto c = sceneColour(x, y, cast);
                before.push_back(c);
                std::uint8_t* p = &bitmap.data[(std::size_t(y) * w + std::size_t(x)) * 4];
                // Clamping comes before the narrowing to a byte, which would otherwise wrap. A
                // linear 0.01 encodes to about 0.0999 and is stored as 25.
                for (std::size_t k = 0; k < 3; ++k) p[k] = std::uint8_t(std::lround(std::clamp(encode(c[k]), 0.0, 1.0) * 255));
                p[3] = 255;
            }
        OwnColorEstimator estimator;
        Adjustments a;
        a.ownColor = ownPredictColorRecipe(bitmap, estimator);

        const imaging::Image scene = makeImage(w, h, [&](int x, int y) {
            const auto c = sceneColour(x, y, cast);
            // The matrix is read row by row, three entries for each output channel; toSRGB is read
            // the same way on the way back.
            const auto& f = m.fromSRGB;
            return Color{float(f[0] * c[0] + f[1] * c[1] + f[2] * c[2]), float(f[3] * c[0] + f[4] * c[1] + f[5] * c[2]),
                         float(f[6] * c[0] + f[7] * c[1] + f[8] * c[2]), 1};
        });
        const auto out = renderPixels(engine->applyAdjustments(scene, a), {0, 0, w, h});
        std::vector<std::array<double, 3>> after;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Color u = out.at(x, y);
                const auto& t = m.toSRGB;
                after.push_back({t[0] * u.r + t[1] * u.g + t[2] * u.b, t[3] * u.r + t[4] * u.g + t[5] * u.b, t[6] * u.r + t[7] * u.g + t[8] * u.b});
            }
        const Chroma was = meanChroma(before), is = meanChroma(after);
        // For the first cast the starting distance is about 0.67, so the result must lie under
        // about 0.40.
        EXPECT_LT(std::hypot(is.redGreen, is.blueGreen), 0.6 * std::hypot(was.redGreen, was.blueGreen)) << cast[0];
        EXPECT_GT(is.luminance, was.luminance * 1.3) << cast[0];
    }
}

}  // namespace
}  // namespace kavri
