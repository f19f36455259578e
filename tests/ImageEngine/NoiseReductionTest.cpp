/*
 * Checks the noise filter against a slow double precision version of its own definition, and its
 * plane conversions against plain scalar loops. The first tests cover settings that leave the
 * picture alone, smoothing, flat areas and alpha. Others measure float and 8-bit differences over
 * pictures of many sizes and alphas, whole and through windows. The last ones compare two routes
 * through the same arithmetic, planes and interleaved pixels, and ask for identical bits. Random
 * pictures use fixed seeds, so the order in which noise is drawn is part of each picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ImageEngine/NoiseReduction.hpp"
#include "ImageEngine/NoiseReductionPlanes.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageContext.hpp"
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
        // n moves all three channels together and gives grain in brightness; c is added to red and
        // taken from green, which gives grain in colour. Both parts of the filter thus have
        // something to remove.
        float n = noise(random), c = noise(random);
        return Color{0.4f + n + c, 0.35f + n - c, 0.3f + n, 1};
    });
}

// Standard deviation of one channel, as the root of the mean square less the squared mean: values
// 1 and 3 have mean 2 and mean square 5, so the spread is 1. The index from c.r relies on the
// channels lying next to each other in Color. The picture must not be empty, since its size is the
// divisor.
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

// The three weights belong to linear sRGB, while the working pixels are linear Display P3, so the
// colour is converted before it is weighted.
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
        // Comparing nodes is stricter than comparing pixels: it shows that no filter step was
        // added at all, not merely that one had no visible effect.
        EXPECT_EQ(applyNoiseReduction(picture, c.enabled, c.luminance, c.color, c.detail).node(), picture.node());
    }
    // The settings are valid and at full strength here, so it is the constant picture itself that
    // must be handed back.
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
    // Chroma is colour minus luminance, and the luminance weights add up to 1, so the weighted sum
    // of a chroma vector is 0. Averaging or blending such vectors keeps that 0, which is why only
    // rounding may show here.
    for (std::size_t i = 0; i < chroma.pixels.size(); ++i) EXPECT_NEAR(luminance(chroma.pixels[i]), luminance(before.pixels[i]), 1e-5);

    Image flat = makeImage(6, 6, [](int, int) { return Color{0.2f, 0.3f, 0.4f, 1}; });
    // Each tap of a flat picture equals the centre, so the weighted mean gives the same value
    // back; the small tolerance is for the colour conversions.
    EXPECT_LT(maxDifference(renderPixels(applyNoiseReduction(flat, true, 1, 1, 0), {0, 0, 6, 6}), renderPixels(flat, {0, 0, 6, 6})), 1e-5f);

    // A transparent pixel comes back as it was, and adds no weight to its neighbours.
    Image holed = makeImage(5, 5, [](int i, int j) { return i == 2 && j == 2 ? Color{} : Color{0.5f, 0.5f, 0.5f, 1}; });
    auto holedOut = renderPixels(applyNoiseReduction(holed, true, 1, 1, 0), {0, 0, 5, 5});
    // Tolerance 0, because a transparent pixel is copied and not computed. Its neighbour on the
    // next line would turn darker if the hole's black counted in the mean.
    expectNear(holedOut.at(2, 2), Color{}, 0);
    expectNear(holedOut.at(1, 2), Color{0.5f, 0.5f, 0.5f, 1}, 1e-5f);
}

// The filter computed pixel by pixel in double precision from its definition: 25 taps over the
// clamped picture in linear sRGB, luminance and chroma range weights, alpha kept.
Color referenceFilter(const imaging::WorkingPixels& picture, int x, int y, double lumaAmount, double chromaAmount, double detail) {
    const auto toSRGB = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, imaging::ColorSpace::extendedLinearSRGB);
    const auto fromSRGB = toSRGB.inverted();
    const auto& r = picture.rect;
    struct Sample {
        double y, c[3], a;
    };
    auto sample = [&](int sx, int sy) {
        // Positions outside the picture take the nearest edge pixel; maxX() and maxY() lie one
        // past the last pixel, hence the - 1.
        Color px = picture.at(std::clamp(sx, r.x, r.maxX() - 1), std::clamp(sy, r.y, r.maxY() - 1));
        // The filter works on colour without alpha. With premultiplied values a soft pixel would
        // look darker than an opaque one of the same colour and be weighted as if an edge lay
        // between them.
        Color u = imaging::unpremultiplied(px);
        auto s = toSRGB.apply({u.r, u.g, u.b});
        double lum = 0.2126 * s[0] + 0.7152 * s[1] + 0.0722 * s[2];
        return Sample{lum, {s[0] - lum, s[1] - lum, s[2] - lum}, px.a};
    };
    const Sample c = sample(x, y);
    // At or below this alpha the source pixel is returned as it is, colour included, since
    // dividing by such an alpha would magnify rounding errors.
    if (c.a <= 0.000001) return picture.at(x, y);
    const double scale = 1 + 0.5 * std::abs(c.y);
    // Detail slides each range from wide to narrow: luminance from 0.12 at detail 0 to 0.015 at 1,
    // chroma from 0.20 to 0.025. Both then grow with the centre's brightness: at luminance 0.5 the
    // scale is 1.25, so 0.12 becomes 0.15.
    const double sy = (0.12 + (0.015 - 0.12) * detail) * scale, sc = (0.20 + (0.025 - 0.20) * detail) * scale;
    double sumY = 0, weightY = 0, sumC[3] = {0, 0, 0}, weightC = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const Sample n = sample(x + dx, y + dy);
            // The distance weight falls from 1 at the centre to exp(-0.32), about 0.73, one pixel
            // away and exp(-2.56), about 0.08, in a corner. The factor n.a lets soft pixels count
            // less and transparent ones not at all.
            const double base = std::exp(-(dx * dx + dy * dy) / 3.125) * n.a;
            const double wl = base * std::exp(-(n.y - c.y) * (n.y - c.y) / (2 * sy * sy));
            double chroma = 0;
            for (int k = 0; k < 3; ++k) chroma += (n.c[k] - c.c[k]) * (n.c[k] - c.c[k]);
            // The chroma weight starts from the luminance weight, so colour is not averaged across
            // an edge in brightness even where the two sides have the same chroma.
            const double wc = wl * std::exp(-chroma / (2 * sc * sc));
            sumY += n.y * wl;
            weightY += wl;
            for (int k = 0; k < 3; ++k) sumC[k] += n.c[k] * wc;
            weightC += wc;
        }
    // The amount blends from the centre value at 0 to the filtered mean at 1. The centre tap adds
    // its own alpha, which is above 0.000001 here, to the weight, so the lower limit of the
    // divisor does not change the mean.
    const double outY = c.y + (sumY / std::max(weightY, 0.000001) - c.y) * lumaAmount;
    std::array<double, 3> linear{};
    // Luminance and chroma are put together again and premultiplied with the centre's alpha. Doing
    // this before the matrix gives the same colour as doing it after, because the matrix is
    // linear.
    for (int k = 0; k < 3; ++k) linear[std::size_t(k)] = (outY + c.c[k] + (sumC[k] / std::max(weightC, 0.000001) - c.c[k]) * chromaAmount) * c.a;
    auto w = fromSRGB.apply(linear);
    return {float(w[0]), float(w[1]), float(w[2]), float(c.a)};
}

TEST(NoiseReduction, EveryPixelMatchesTheFilterComputedFromItsDefinition) {
    // Grain with colour, soft and hard alpha and a hole, on a size that leaves partial vectors;
    // rendered whole and through a window away from the origin (edge pixels repeat outward).
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.06f, 0.06f);
    const Image picture = makeImage(29, 19, [&](int i, int j) {
        float a = i == 4 && j == 5 ? 0.0f : (i > 20 ? 0.45f : 1.0f);
        float n = noise(random);
        // Initialisers in braces are evaluated from left to right, so the noise for green is drawn
        // after n on every compiler. Arguments in parentheses would have no fixed order.
        return imaging::premultiplied(Color{0.45f + n + (i > 14 ? 0.3f : 0.0f), 0.3f + noise(random), 0.25f + n, a});
    }, 3, 2);
    const auto source = renderPixels(picture, {3, 2, 29, 19});
    struct Case {
        double luminance, color, detail;
        imaging::PixelRect window;
        const char* why;
    };
    for (const Case& c : {Case{1, 1, 0, {3, 2, 29, 19}, "full strength, wide ranges"},
                          Case{0.4, 0.8, 0.7, {3, 2, 29, 19}, "partial amounts, narrow ranges"},
                          Case{0.7, 0.3, 0.3, {10, 9, 17, 12}, "a window inside the picture"}}) {
        SCOPED_TRACE(c.why);
        // The third window covers x 10 to 26 and y 9 to 20 of a picture that covers x 3 to 31 and
        // y 2 to 20. Left, right and above, the taps must reach real pixels outside the window;
        // only below do they repeat the picture's edge. The reference reads the whole source for
        // that reason.
        auto out = renderPixels(applyNoiseReduction(picture, true, c.luminance, c.color, c.detail), c.window);
        float worst = 0;
        for (int y = c.window.y; y < c.window.maxY(); ++y)
            for (int x = c.window.x; x < c.window.maxX(); ++x) {
                Color expected = referenceFilter(source, x, y, c.luminance, c.color, c.detail), got = out.at(x, y);
                worst = std::max({worst, std::abs(got.r - expected.r), std::abs(got.g - expected.g), std::abs(got.b - expected.b),
                                  std::abs(got.a - expected.a)});
            }
        EXPECT_LT(worst, 2e-5f);
    }
}

// The range weights come from a short polynomial for 2^x: against the filter's definition the
// result stays far inside the float tolerance, and the 8-bit preview rendered from it differs from
// the one rendered from the exact filter only where a value sat on a rounding boundary, by one code.
TEST(NoiseReduction, ApproximateWeightsKeepTheFloatResultAndAlmostEveryPreviewCode) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> noise(-0.08f, 0.08f), level(0, 1);
    enum class Alpha { mixed, opaque, opaqueButAPatch };
    struct Picture {
        int width, height;
        const char* why;
        float gain = 1;  // scales the colour: highlights far above 1 widen the ranges and stretch the exponents
        Alpha alpha = Alpha::mixed;
    };
    struct Settings {
        double luminance, color, detail;
    };
    const imaging::ImageContext context;
    // These totals run over all pictures and settings, so the limits at the end apply to the sum
    // and to the worst single value, not to each case.
    std::size_t codes = 0, flipped = 0;
    float worstFloat = 0;
    int worstCode = 0;
    for (const Picture& shape : {Picture{1, 1, "one pixel"}, Picture{203, 157, "odd size, vector tails"}, Picture{9, 2, "two rows"},
                                 Picture{37, 23, "highlights up to 40", 32},
                                 // Several tiles, so that some lie on the picture's edges and some inside it; opaque
                                 // tiles take the filter's path without alpha, the patch puts one tile back on the other.
                                 Picture{300, 270, "opaque, several tiles", 1, Alpha::opaque},
                                 Picture{300, 270, "opaque but one soft patch", 1.5f, Alpha::opaqueButAPatch}}) {
        // Grain over gradients, colour beyond 0…1, soft and zero alpha.
        const Image picture = makeImage(shape.width, shape.height, [&](int i, int j) {
            // The two patterns mix transparent and soft pixels among opaque ones, so the windows
            // of many pixels contain several kinds of alpha; the next two lines replace them for
            // the other shapes.
            float a = (i * 13 + j * 7) % 53 == 0 ? 0.0f : (i % 11 == 3 ? 0.35f : 1.0f);
            if (shape.alpha == Alpha::opaque) a = 1;
            if (shape.alpha == Alpha::opaqueButAPatch) a = i >= 280 && j >= 250 ? 0.6f : 1.0f;
            const float n = noise(random);
            const float base = float(i) / float(shape.width) + (j % 40 == 0 ? 0.6f : 0.0f);
            const float g = shape.gain;
            return imaging::premultiplied(Color{g * (base + n + 0.1f * level(random)), g * (0.3f + noise(random) * 2), g * (1.1f - base + n), a});
        }, 5, -3);
        const imaging::PixelRect all{5, -3, shape.width, shape.height};
        const auto source = renderPixels(picture, all);
        // Detail 0 and 1 are the widest and the narrowest ranges; the third setting adds partial
        // amounts, where the centre value is blended in.
        for (const Settings& c : {Settings{1, 1, 0}, Settings{1, 1, 1}, Settings{0.5, 0.9, 0.6}}) {
            SCOPED_TRACE(::testing::Message() << shape.why << ", detail " << c.detail);
            const Image filtered = applyNoiseReduction(picture, true, c.luminance, c.color, c.detail);
            const auto out = renderPixels(filtered, all);
            imaging::WorkingPixels exact(all);
            for (int y = all.y; y < all.maxY(); ++y)
                for (int x = all.x; x < all.maxX(); ++x) {
                    const Color e = referenceFilter(source, x, y, c.luminance, c.color, c.detail), got = out.at(x, y);
                    // A row of the buffer starts at the rectangle's left edge, so picture column 5
                    // is stored at index 0.
                    exact.row(y)[x - all.x] = e;
                    const Color u = imaging::unpremultiplied(e);
                    for (int k = 0; k < 3; ++k) {
                        const float scale = std::max(1.0f, std::abs((&u.r)[k]));
                        // The difference is divided by alpha to undo the premultiplying, and by
                        // the colour's size where that is above 1. At a highlight of 40 an error
                        // of 0.002 thus counts as 0.00005. The floor of 1e-6 keeps transparent
                        // pixels from dividing by zero.
                        worstFloat = std::max(worstFloat, std::abs((&got.r)[k] - (&e.r)[k]) / std::max(e.a, 1e-6f) / scale);
                    }
                }
            // The exact result goes through the same context, format and colour space as the
            // filter's own, so that a differing byte comes from the filter and not from the final
            // conversion.
            const Image exactImage = Image::fromPixels(exact);
            const auto bytes = [&](const Image& i) {
                return context.render(i, i.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::displayP3).data;
            };
            const auto ours = bytes(filtered), theirs = bytes(exactImage);
            ASSERT_EQ(ours.size(), theirs.size());
            for (std::size_t i = 0; i < ours.size(); ++i) {
                const int d = std::abs(int(ours[i]) - int(theirs[i]));
                worstCode = std::max(worstCode, d);
                // The comparison adds 1 for each byte that differs, by whatever amount; the size
                // of the step is kept separately in worstCode.
                flipped += d != 0;
            }
            codes += ours.size();
        }
    }
    // The measured figures go into the test report and to the output even when the test passes, so
    // a slow drift towards the limits can be seen.
    RecordProperty("worst_float_difference", ::testing::PrintToString(worstFloat));
    RecordProperty("flipped_codes", ::testing::PrintToString(flipped) + " of " + ::testing::PrintToString(codes));
    std::printf("noise filter against its definition: worst float difference %.3g, %zu of %zu preview codes flipped (%.4f %%)\n",
                double(worstFloat), flipped, codes, 100.0 * double(flipped) / double(codes));
    EXPECT_LT(worstFloat, 1e-4f);
    EXPECT_LE(worstCode, 1);
    // At most 5 codes in 10,000 may flip, and the line above lets none of them move by more than
    // one step.
    EXPECT_LT(double(flipped), 0.0005 * double(codes));
}

TEST(NoiseReduction, HighDetailKeepsAStrongEdge) {
    // A step of 0.1 in luminance: within the wide range of detail 0, far outside the narrow one of 1.
    Image edge = makeImage(12, 4, [](int i, int) { return i < 6 ? Color{0.3f, 0.3f, 0.3f, 1} : Color{0.4f, 0.4f, 0.4f, 1}; });
    // At the dark side the luminance range is 0.015 * 1.15 = 0.01725, so a step of 0.1 gets the
    // weight exp(-16.8), about 5e-8. Columns 5 and 6 are the last dark and the first light one.
    auto kept = renderPixels(applyNoiseReduction(edge, true, 1, 1, 1), {0, 0, 12, 4});
    EXPECT_NEAR(kept.at(5, 1).r, 0.3f, 1e-4) << "the far side of the edge gets a weight near 0";
    EXPECT_NEAR(kept.at(6, 1).r, 0.4f, 1e-4);
    // Now the range is 0.12 * 1.15 = 0.138 and the same step keeps a weight of about 0.77, so
    // light pixels pull column 5 upwards.
    auto soft = renderPixels(applyNoiseReduction(edge, true, 1, 1, 0), {0, 0, 12, 4});
    EXPECT_GT(soft.at(5, 1).r - 0.3f, 0.005f) << "with detail 0 the edge is smoothed";
}

// The conversions as plain scalar arithmetic, every product and sum rounded on its own.
float product(float x, float y) {
    volatile float p = x * y;  // never fused with a sum, whatever the compiler's flags
    return p;
}
// One matrix row times a vector, summed from left to right. Float addition depends on its order,
// so another grouping could change the last bit and fail the comparison.
float mixed(const float* m, float x, float y, float z) { return product(m[0], x) + product(m[1], y) + product(m[2], z); }

TEST(NoiseReduction, PlaneConversionsGiveThePlainLoopsResultBitForBit) {
    // Working pixel → luminance and two chroma coordinates, and back (rounded, of the kind the filter uses).
    const float to[9] = {0.2279f, 0.7016f, 0.0705f, 0.6913f, -0.5829f, -0.1084f, 0.1852f, 0.3207f, -0.5059f};
    const float from[9] = {1.0f, 0.8225f, 0.3311f, 1.0f, -0.1774f, 0.5342f, 1.0f, 0.0724f, -1.4632f};
    // A float NaN for the pixel data; inside this test it hides the double constant of the same
    // name.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Opaque, half-transparent, nearly transparent (on both sides of the 0.000001 limit) and
    // transparent pixels, colour beyond 0…1; every count from one pixel to several vectors and a
    // remainder; and rows opaque throughout, but for one pixel somewhere or none.
    for (int n = 1, variant = 0; n <= 37; variant = (variant + 1) % 3, n += variant == 0) {
        // The loop head runs variants 0, 1 and 2 for each n, and n grows by one only when the
        // variant has wrapped round to 0.
        SCOPED_TRACE(::testing::Message() << n << " pixels, variant " << variant);
        std::vector<float> pixels, source;
        bool opaque = true;
        for (int i = 0; i < n; ++i) {
            const float alphas[] = {1, 0.3f, 0, 1e-7f, 2e-6f, 1, 0.75f, kNaN};
            // Variant 0 walks through the list of alphas, variant 1 is opaque throughout, and
            // variant 2 has a single 0.999 at index n * 5 / 7, for example 5 for n = 7. As n
            // grows, that pixel falls in different places of the vectors and the remainder, and
            // each must clear the opaque result.
            const float a = variant == 0 ? alphas[i % 8] : variant == 1 || i != (n * 5) / 7 ? 1.0f : 0.999f;
            opaque &= a == 1.0f;
            for (float v : {(-0.2f + 0.09f * float(i % 17)) * a, (0.4f + 0.05f * float(i % 5)) * a, (1.3f - 0.1f * float(i % 11)) * a, a})
                pixels.push_back(v);
            // These values are unlike the pixels, so the way back shows clearly whether a pixel
            // was copied from the source or computed.
            for (float v : {0.11f * float(i), 0.2f, -0.3f, 0.5f}) source.push_back(v);
        }
        std::vector<float> planes(std::size_t(4 * n)), expected(std::size_t(4 * n));
        // One block of 4 * n floats is cut into four planes of n: three for colour coordinates and
        // the last for alpha.
        float* p[4] = {&planes[0], &planes[std::size_t(n)], &planes[std::size_t(2 * n)], &planes[std::size_t(3 * n)]};
        float* e[4] = {&expected[0], &expected[std::size_t(n)], &expected[std::size_t(2 * n)], &expected[std::size_t(3 * n)]};
        // The returned flag must be true only if each alpha is exactly 1; a NaN alpha compares
        // unequal and makes it false.
        EXPECT_EQ(noiseReductionToPlanes(pixels.data(), n, p[0], p[1], p[2], p[3], to), opaque);
        for (int i = 0; i < n; ++i) {
            const float a = pixels[std::size_t(4 * i + 3)];
            // Colour is multiplied by a reciprocal, since a direct division may round differently.
            // Alpha 0 gives the factor 0, and so does NaN because a > 0 is false for it; the floor
            // of 1e-30 keeps the reciprocal finite.
            const float k = a > 0 ? 1.0f / (a > 1e-30f ? a : 1e-30f) : 0.0f;
            const float r = pixels[std::size_t(4 * i)] * k, g = pixels[std::size_t(4 * i + 1)] * k, b = pixels[std::size_t(4 * i + 2)] * k;
            e[0][i] = mixed(to, r, g, b), e[1][i] = mixed(to + 3, r, g, b), e[2][i] = mixed(to + 6, r, g, b), e[3][i] = a;
        }
        // Comparing bytes tells 0 from -0, which == does not. Two NaNs count as equal whatever
        // their bits. The loop reads y up to the length of x, so y must not be shorter.
        auto sameBits = [](const std::vector<float>& x, const std::vector<float>& y) {
            for (std::size_t i = 0; i < x.size(); ++i)
                if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0 && !(std::isnan(x[i]) && std::isnan(y[i]))) return false;
            return x.size() == y.size();
        };
        EXPECT_TRUE(sameBits(planes, expected)) << "to planes";

        std::vector<float> out(std::size_t(4 * n)), back(std::size_t(4 * n));
        noiseReductionFromPlanes(p[0], p[1], p[2], p[3], source.data(), out.data(), n, from);
        for (int i = 0; i < n; ++i) {
            const float a = p[3][i];
            // The planes hold colour without alpha, so each coordinate is multiplied by alpha
            // before the matrix; the other order would round differently.
            const float y = product(p[0][i], a), u = product(p[1][i], a), v = product(p[2][i], a);
            const float filtered[4] = {mixed(from, y, u, v), mixed(from + 3, y, u, v), mixed(from + 6, y, u, v), a};
            // Alpha 1e-7 takes the source pixel and 2e-6 the computed one. For a NaN alpha the
            // comparison is false, so the computed value is used there too.
            for (int c = 0; c < 4; ++c) back[std::size_t(4 * i + c)] = a <= 0.000001f ? source[std::size_t(4 * i + c)] : filtered[c];
        }
        EXPECT_TRUE(sameBits(out, back)) << "back to pixels";
    }
}

// The filter reads and writes its pixels as planes, so the straight steps before it hand over their
// planes and the steps after it read its planes, never interleaved in between. Against the same
// filter on interleaved pixels (the way every step around it saw it before): the same floats and
// bytes bit for bit, opaque or not, streamed or held whole, at the picture's edges and inside it.
TEST(NoiseReduction, PlanesAroundTheFilterGiveThePixelsTheInterleavedFilterGave) {
    using imaging::PlanarSpan;
    std::mt19937 random(41);
    std::uniform_real_distribution<float> noise(-0.06f, 0.06f);
    enum class Alpha { opaque, soft };
    struct Picture {
        int width, height;
        Alpha alpha;
        const char* why;
    };
    // Straight steps that keep transparent pixels' colour nonzero, and one that depends on where
    // each span starts (as a vignette does).
    const auto lift = [](Color c) { return Color{c.r * 1.3f + 0.02f, c.g * 0.9f, c.b * 1.1f + 0.01f, c.a}; };
    // The factor depends on the position in the picture: at x = 10, y = 31 it is 1 - 0.007 =
    // 0.993. A span handed over with a wrong start would get shifted factors and differ from the
    // other route.
    const auto positional = [](const PlanarSpan& p) {
        for (int i = 0; i < p.count; ++i) {
            const float w = 1.0f - 0.0007f * float((p.x + i) % 97) - 0.0003f * float(p.y % 31);
            p.r[i] *= w;
            p.g[i] *= w;
            p.b[i] *= w;
        }
    };
    const auto curve = [](Color c) {
        return Color{std::sqrt(std::max(c.r, 0.0f)), c.g * c.g, std::min(c.b, 0.9f) + 0.05f, c.a};
    };
    const auto fade = [](Color c) { return Color{c.r, c.g, c.b, c.a * 0.8f}; };
    using Filter = Image (*)(const Image&, bool, double, double, double);
    // A chain receives the filter as a parameter, so both routes run through exactly the same
    // steps and differ in the filter alone.
    struct Chain {
        const char* why;
        Image (*build)(const Image& source, Filter filter);
    };
    // The chains are plain function pointers, and only a lambda without captures converts to one.
    // Such a lambda may still use static variables, so the steps are copied into statics first.
    static decltype(lift) sLift = lift;
    static decltype(positional) sPositional = positional;
    static decltype(curve) sCurve = curve;
    static decltype(fade) sFade = fade;
    // The steps placed ahead of the filter. This lambda uses the statics above and captures
    // nothing, so it can become a static itself.
    const auto before = [](const Image& s) { return imaging::applyStraightSpan(imaging::mapStraightPixels(s, sLift), sPositional); };
    static decltype(before) sBefore = before;
    const Chain chains[] = {
        {"steps, filter, steps (streamed both sides)",
         [](const Image& s, Filter f) { return imaging::applyStraightSpan(imaging::mapStraightPixels(f(sBefore(s), true, 0.8, 0.9, 0.3), sCurve), sPositional); }},
        {"source straight into the filter, steps that change alpha after it",
         [](const Image& s, Filter f) { return imaging::mapStraightPixels(imaging::mapStraightPixels(f(s, true, 1, 1, 0), sFade), sCurve); }},
        {"steps, filter, nothing after it", [](const Image& s, Filter f) { return f(sBefore(s), true, 0.5, 0.7, 0.8); }},
        {"filter read as pixels by a composite",
         [](const Image& s, Filter f) { return f(sBefore(s), true, 1, 0.6, 0.2).composited(Image::constant(Color{0.1f, 0.2f, 0.3f, 1})).cropped(s.extent()); }},
        {"filter held whole for a warp, then steps",
         [](const Image& s, Filter f) { return imaging::mapStraightPixels(f(sBefore(s), true, 0.9, 0.9, 0.5).translated(3, -2), sCurve); }},
        {"two filters, the first held whole", [](const Image& s, Filter f) {
             return imaging::mapStraightPixels(f(f(sBefore(s), true, 0.7, 0.4, 0.1), true, 0.6, 0.8, 0.9), sCurve);
         }},
        {"filter kept as a whole picture, then steps",
         [](const Image& s, Filter f) { return imaging::mapStraightPixels(imaging::materialized(f(sBefore(s), true, 1, 1, 0.4)), sCurve); }},
    };
    const imaging::ImageContext context;
    for (const Picture& shape : {Picture{1, 1, Alpha::soft, "one pixel"}, Picture{1, 1, Alpha::opaque, "one opaque pixel"},
                                 Picture{203, 157, Alpha::soft, "odd size"}, Picture{300, 270, Alpha::opaque, "opaque, several tiles"},
                                 Picture{300, 270, Alpha::soft, "soft alpha, several tiles"},
                                 Picture{1100, 70, Alpha::opaque, "wider than a strip"}, Picture{1100, 70, Alpha::soft, "soft, wider than a strip"}}) {
        const Image source = makeImage(shape.width, shape.height, [&](int i, int j) {
            float a = 1;
            // Besides 0 and 0.35 there is an alpha of 4e-7: not zero, yet under the limit of
            // 0.000001 below which the filter keeps the source pixel.
            if (shape.alpha == Alpha::soft) a = (i * 13 + j * 7) % 53 == 0 ? 0.0f : (i % 11 == 3 ? 0.35f : ((i + j) % 17 == 0 ? 4e-7f : 1.0f));
            const float base = float(i % 200) / 200.0f, n = noise(random);
            return imaging::premultiplied(Color{base + n + 0.1f, 0.3f + 2 * noise(random), 1.2f - base + n, a});
        }, 7, -5);
        for (const Chain& chain : chains) {
            SCOPED_TRACE(::testing::Message() << shape.why << ", " << chain.why);
            const Image ours = chain.build(source, applyNoiseReduction), theirs = chain.build(source, detail::applyNoiseReductionToPixels);
            const imaging::PixelRect whole = imaging::PixelRect::enclosing(source.extent());
            // The whole picture with a border, and a region whose tiles start inside it.
            for (const imaging::PixelRect& r : {imaging::PixelRect{whole.x - 4, whole.y - 3, whole.width + 9, whole.height + 6},
                                                imaging::PixelRect{whole.x + whole.width / 3, whole.y + whole.height / 4,
                                                                   std::max(1, whole.width / 2), std::max(1, whole.height / 2)}}) {
                // For the 300 by 270 picture at (7, -5) the first region starts at (3, -8) and
                // measures 309 by 276; the second starts at (107, 62) and measures 150 by 135.
                // Halving a single pixel would give 0, so the size is held at 1.
                const auto a = renderPixels(ours, r), b = renderPixels(theirs, r);
                ASSERT_EQ(a.pixels.size(), b.pixels.size());
                // The sizes are asserted first, because the byte comparison takes its length from
                // one side only.
                EXPECT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Color)), 0);
                for (auto space : {imaging::ColorSpace::displayP3, imaging::ColorSpace::sRGB}) {
                    const auto bytes = [&](const Image& i) { return context.render(i, r.rect(), imaging::PixelFormat::rgba8, space).data; };
                    EXPECT_TRUE(bytes(ours) == bytes(theirs)) << "8-bit previews";
                }
            }
        }
    }
}

// The filter's conversions from and to planes give the interleaved conversions' values bit for bit,
// on every vector width and tail, with opaque, soft, transparent and barely visible pixels.
TEST(NoiseReduction, PlaneConversionsOfPlanesGiveThoseOfInterleavedPixels) {
    // The two matrices are not inverses of each other and need not be: the test compares two
    // routes with the same numbers, not a round trip.
    const std::array<float, 9> to{0.2f, 0.7f, 0.1f, 0.6f, -0.5f, -0.1f, 0.2f, 0.3f, -0.5f};
    const std::array<float, 9> from{1.0f, 0.4f, 0.3f, 1.0f, -0.6f, 0.2f, 1.0f, 0.1f, -0.9f};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-0.5f, 1.5f);
    for (int n : {1, 3, 4, 7, 8, 15, 16, 17, 33, 64, 101}) {
        for (bool soft : {false, true}) {
            SCOPED_TRACE(::testing::Message() << n << (soft ? " soft" : " opaque"));
            const std::size_t count = std::size_t(n);
            std::vector<float> pixels(4 * count), planes[4];
            for (auto& p : planes) p.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const float alphas[] = {1.0f, 0.5f, 0.0f, 4e-7f, 0.37f};
                // Every third pixel stays opaque and the others take the list by i % 5: index 1
                // gets 0.5, index 2 gets 0 and index 8 gets 4e-7. With n = 1 the soft case is
                // therefore opaque as well.
                const float a = soft && i % 3 != 0 ? alphas[i % 5] : 1.0f;
                const Color c = imaging::premultiplied(Color{value(random), value(random), value(random), a});
                std::memcpy(&pixels[4 * i], &c, sizeof c);
                // The same premultiplied pixel is stored twice, interleaved and split into planes,
                // so both routes start from identical bits.
                for (int k = 0; k < 4; ++k) planes[k][i] = (&c.r)[k];
            }
            std::vector<float> ours[4], theirs[4];
            for (auto* v : {&ours, &theirs})
                for (auto& p : *v) p.assign(count, -7);
            // Both the returned opaque flags and the planes written must agree. The planes were
            // filled with -7 before, so a value that one route leaves unwritten stands out.
            EXPECT_EQ(noiseReductionToPlanes(pixels.data(), n, theirs[0].data(), theirs[1].data(), theirs[2].data(), theirs[3].data(), to.data()),
                      noiseReductionPlanesToPlanes(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), n, ours[0].data(),
                                                   ours[1].data(), ours[2].data(), ours[3].data(), to.data()));
            for (int k = 0; k < 4; ++k) EXPECT_EQ(ours[k], theirs[k]) << "plane " << k;
            // Back, from slightly moved values, with the source kept where alpha is at most 0.000001.
            for (int k = 0; k < 3; ++k)
                for (float& v : ours[k]) v += 0.01f;
            std::vector<float> out(4 * count), back[4];
            for (auto& p : back) p.assign(count, -7);
            // The three colour planes were moved by 0.01 and the alpha plane was not, so the same
            // pixels as before fall under the limit, while a computed pixel differs from its
            // source.
            noiseReductionFromPlanes(ours[0].data(), ours[1].data(), ours[2].data(), ours[3].data(), pixels.data(), out.data(), n, from.data());
            noiseReductionPlanesFromPlanes(ours[0].data(), ours[1].data(), ours[2].data(), ours[3].data(), planes[0].data(), planes[1].data(),
                                           planes[2].data(), planes[3].data(), back[0].data(), back[1].data(), back[2].data(), back[3].data(), n,
                                           from.data());
            // Pixel i of plane k is compared with float 4 * i + k of the interleaved output, bit
            // for bit; the message names both when they differ.
            for (std::size_t i = 0; i < count; ++i)
                for (int k = 0; k < 4; ++k) EXPECT_EQ(std::memcmp(&back[k][i], &out[4 * i + std::size_t(k)], sizeof(float)), 0) << i << " " << k;
        }
    }
}

}  // namespace
}  // namespace kavri
