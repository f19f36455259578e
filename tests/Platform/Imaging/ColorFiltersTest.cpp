#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/ColorFilters.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;

namespace {

const std::array<float, 3> kW = luminanceWeights(ColorSpace::displayP3);
float L(Color u) { return kW[0] * u.r + kW[1] * u.g + kW[2] * u.b; }

// Straight colours of a 4 × 4 fixture with alpha 0.5 in one corner.
Color straight(int i, int j) { return {0.1f + 0.2f * i, 0.7f - 0.15f * j, 0.3f + 0.05f * (i + j), (i == 3 && j == 3) ? 0.5f : 1.0f}; }
Image fixture() { return makeImage(4, 4, [](int i, int j) { return premultiplied(straight(i, j)); }); }

// Checks a filter against a per-pixel reference on straight colour.
void expectPerPixel(const Image& filtered, const std::function<Color(Color)>& reference, float tol = 1e-5f) {
    WorkingPixels out = renderPixels(filtered, PixelRect{0, 0, 4, 4});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) expectNear(out.at(i, j), premultiplied(reference(straight(i, j))), tol);
}

Color toEncoded(Color u) {
    auto m = conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB);
    auto s = m.apply({u.r, u.g, u.b});
    return {encodeTransfer(TransferFunction::sRGB, float(s[0])), encodeTransfer(TransferFunction::sRGB, float(s[1])),
            encodeTransfer(TransferFunction::sRGB, float(s[2])), u.a};
}
Color fromEncoded(Color v) {
    auto m = conversionMatrix(ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3);
    auto l = m.apply({decodeTransfer(TransferFunction::sRGB, v.r), decodeTransfer(TransferFunction::sRGB, v.g),
                      decodeTransfer(TransferFunction::sRGB, v.b)});
    return {float(l[0]), float(l[1]), float(l[2]), v.a};
}

}  // namespace

TEST(ColorFilters, MatrixControlsExposureGammaInvert) {
    ColorMatrixVectors m;
    m.r = {0.5f, 0.5f, 0, 0};
    m.b = {0, 0, 2, 0};
    m.bias = {0.1f, 0, -0.2f, 0};
    expectPerPixel(colorMatrix(fixture(), m), [](Color u) { return Color{0.5f * u.r + 0.5f * u.g + 0.1f, u.g, 2 * u.b - 0.2f, u.a}; });
    ColorMatrixVectors halfAlpha;
    halfAlpha.a = {0, 0, 0, 0.5f};
    expectPerPixel(colorMatrix(fixture(), halfAlpha), [](Color u) { return Color{u.r, u.g, u.b, u.a * 0.5f}; });

    expectPerPixel(colorControls(fixture(), 1.4f, 0.05f, 1.2f), [](Color u) {
        float l = L(u);
        auto f = [&](float v) { return ((l + (v - l) * 1.4f) + 0.05f - 0.5f) * 1.2f + 0.5f; };
        return Color{f(u.r), f(u.g), f(u.b), u.a};
    });
    expectPerPixel(exposureAdjust(fixture(), 1.5f), [](Color u) {
        float k = std::exp2(1.5f);
        return Color{u.r * k, u.g * k, u.b * k, u.a};
    });
    expectPerPixel(gammaAdjust(fixture(), 2.2f), [](Color u) {
        return Color{std::pow(u.r, 2.2f), std::pow(u.g, 2.2f), std::pow(u.b, 2.2f), u.a};
    });
    expectPerPixel(colorInvert(fixture()), [](Color u) { return Color{1 - u.r, 1 - u.g, 1 - u.b, u.a}; });
    // Gamma mirrors negative values of extended spaces.
    EXPECT_NEAR(pixelAt(gammaAdjust(Image::constant({-0.25f, 0, 0, 1}), 2), 0, 0).r, -0.0625f, 1e-6);
}

TEST(ColorFilters, TemperatureAndTintAdaptsAlongTheLocus) {
    // Known locus points (x, y) of the Kim et al. approximation.
    Chromaticity d65ish = whitePoint({6504, 0});
    EXPECT_NEAR(d65ish.x, 0.3135, 2e-3);
    EXPECT_NEAR(d65ish.y, 0.3237, 2e-3);
    Chromaticity a = whitePoint({2856, 0});
    EXPECT_NEAR(a.x, 0.4476, 2e-3);
    EXPECT_NEAR(a.y, 0.4074, 2e-3);
    // Tint moves perpendicular to the locus by tint/3000 in uv; positive towards green (larger v).
    auto uv = [](Chromaticity c) {
        double d = -2 * c.x + 12 * c.y + 3;
        return std::array<double, 2>{4 * c.x / d, 6 * c.y / d};
    };
    auto p0 = uv(whitePoint({5000, 0})), p1 = uv(whitePoint({5000, 30}));
    EXPECT_NEAR(std::hypot(p1[0] - p0[0], p1[1] - p0[1]), 0.01, 1e-6);
    EXPECT_GT(p1[1], p0[1]);

    // The white of the neutral becomes the white of the target.
    WhiteBalance from{3200, 10}, to{6500, 0};
    auto toXYZ = rgbToXYZ(ColorSpace::displayP3);
    Chromaticity w = whitePoint(from);
    auto rgb = toXYZ.inverted().apply({w.x / w.y, 1.0, (1 - w.x - w.y) / w.y});
    Color c = pixelAt(temperatureAndTint(Image::constant({float(rgb[0]), float(rgb[1]), float(rgb[2]), 1}), from, to), 0, 0);
    auto xyz = toXYZ.apply({c.r, c.g, c.b});
    Chromaticity t = whitePoint(to);
    EXPECT_NEAR(xyz[0] / (xyz[0] + xyz[1] + xyz[2]), t.x, 1e-5);
    EXPECT_NEAR(xyz[1] / (xyz[0] + xyz[1] + xyz[2]), t.y, 1e-5);
    EXPECT_NEAR(xyz[1], 1.0, 1e-4);
    // A warmer neutral cools the picture: blue rises relative to red.
    Color grey = pixelAt(temperatureAndTint(Image::constant({0.5f, 0.5f, 0.5f, 1}), {4000, 0}, {6500, 0}), 0, 0);
    EXPECT_GT(grey.b, grey.r);
    // Equal settings change nothing.
    expectPerPixel(temperatureAndTint(fixture(), to, to), [](Color u) { return u; });
}

TEST(ColorFilters, HighlightAndShadowFollowTheirCurves) {
    auto reference = [](float hl, float sh) {
        return [=](Color u) {
            float l = L(u), lb = std::clamp(l, 0.0f, 1.0f);
            float nl = l + sh * (1 - lb) * (1 - lb) * 0.5f * (1 - l) - (1 - hl) * lb * lb * 0.5f * l;
            return Color{u.r * nl / l, u.g * nl / l, u.b * nl / l, u.a};
        };
    };
    expectPerPixel(highlightShadowAdjust(fixture(), 0.3f, 0.6f), reference(0.3f, 0.6f));
    expectPerPixel(highlightShadowAdjust(fixture(), 1.0f, -0.5f), reference(1.0f, -0.5f));
    expectPerPixel(highlightShadowAdjust(fixture(), 1.0f, 0.0f), [](Color u) { return u; });
    // With a radius the weights come from the surroundings: a flat picture behaves as radius 0.
    Image flat = Image::constant({0.2f, 0.3f, 0.4f, 1}).cropped(Rect{0, 0, 64, 64});
    expectNear(pixelAt(highlightShadowAdjust(flat, 0.5f, 0.5f, 2), 32, 32),
               pixelAt(highlightShadowAdjust(flat, 0.5f, 0.5f), 32, 32), 1e-5f);
}

TEST(ColorFilters, SepiaAndPhotoEffectsWorkOnEncodedValues) {
    auto viaEncoded = [](std::function<Color(Color)> f) { return [f](Color u) { return fromEncoded(f(toEncoded(u))); }; };
    auto y = [](Color v) { return 0.2126f * v.r + 0.7152f * v.g + 0.0722f * v.b; };
    auto sat = [&](Color v, float k) { float l = y(v); return Color{l + (v.r - l) * k, l + (v.g - l) * k, l + (v.b - l) * k, v.a}; };
    expectPerPixel(sepiaTone(fixture(), 0.8f), viaEncoded([](Color v) {
        Color s{0.393f * v.r + 0.769f * v.g + 0.189f * v.b, 0.349f * v.r + 0.686f * v.g + 0.168f * v.b,
                0.272f * v.r + 0.534f * v.g + 0.131f * v.b, v.a};
        return Color{v.r + 0.8f * (s.r - v.r), v.g + 0.8f * (s.g - v.g), v.b + 0.8f * (s.b - v.b), v.a};
    }), 2e-5f);
    struct Case { PhotoEffect effect; std::function<Color(Color)> f; const char* why; };
    std::vector<Case> cases = {
        {PhotoEffect::mono, [&](Color v) { float l = y(v); return Color{l, l, l, v.a}; }, "mono"},
        {PhotoEffect::noir, [&](Color v) { float t = std::clamp(y(v), 0.0f, 1.0f), s = t * t * (3 - 2 * t); return Color{s, s, s, v.a}; }, "noir"},
        {PhotoEffect::chrome, [&](Color v) { Color w = sat(v, 1.3f); auto c = [](float x) { return 1.1f * (x - 0.5f) + 0.5f; }; return Color{c(w.r), c(w.g), c(w.b), v.a}; }, "chrome"},
        {PhotoEffect::fade, [&](Color v) { Color w = sat(v, 0.7f); return Color{0.1f + 0.85f * w.r, 0.1f + 0.85f * w.g, 0.1f + 0.85f * w.b, v.a}; }, "fade"},
        {PhotoEffect::instant, [&](Color v) { Color w = sat(v, 0.8f); return Color{1.04f * w.r + 0.03f, 0.98f * w.g + 0.02f, 0.88f * w.b + 0.04f, v.a}; }, "instant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectPerPixel(photoEffect(fixture(), c.effect), viaEncoded(c.f), 2e-5f);
    }
}

TEST(ColorFilters, VignettesDarkenByDistance) {
    Image white = Image::constant({1, 1, 1, 1}).cropped(Rect{0, 0, 64, 32});
    Image v = vignette(white, 0.8f, 1.0f);
    double half = std::hypot(64, 32) / 2;
    for (auto [i, j] : {std::pair{0, 0}, std::pair{32, 16}, std::pair{50, 5}}) {
        double d = std::hypot(i + 0.5 - 32, j + 0.5 - 16) / half;
        float k = std::max(0.0f, 1 - 0.8f * float(d * d));
        expectNear(pixelAt(v, i, j), {k, k, k, 1}, 1e-5f);
    }
    Image e = vignetteEffect(white, {20, 10}, 10, 0.5f, 0.4f);
    expectNear(pixelAt(e, 20, 10), {1, 1, 1, 1}, 1e-6f);       // inside radius·(1 − falloff)
    expectNear(pixelAt(e, 60, 30), {0.5f, 0.5f, 0.5f, 1}, 1e-6f);  // beyond the radius
    double d = std::hypot(28 + 0.5 - 20, 10 + 0.5 - 10), t = (d - 6) / 4, s = t * t * (3 - 2 * t);
    float k = 1 - 0.5f * float(s);
    expectNear(pixelAt(e, 28, 10), {k, k, k, 1}, 1e-5f);
}

// A vignette after straight steps runs on their planes in the same pass: its pixels are those of the
// vignette over the steps' rendered result, to float rounding, wherever the picture lies and
// whatever its alpha (spans that start mid-picture, a span tail, transparent pixels).
TEST(ColorFilters, AVignetteJoinedToStraightStepsGivesTheVignettesPixels) {
    for (const PixelRect& r : {PixelRect{0, 0, 1, 1}, PixelRect{-7, 3, 1301, 37}, PixelRect{40, -20, 203, 157}}) {
        SCOPED_TRACE(r.width);
        const Image picture = makeImage(r.width, r.height, [&](int i, int j) {
            const float a = (i + j) % 5 == 0 ? 0.0f : 0.2f + 0.8f * float((i * 3 + j) % 7) / 6.0f;
            return premultiplied(Color{0.05f + 1.4f * float(i) / float(r.width), 0.9f - 0.7f * float(j) / float(r.height), 0.4f, a});
        }, r.x, r.y);
        const Image steps = exposureAdjust(picture, 0.4f);
        const Image joined = vignette(steps, 0.7f, 0.6f);
        const Image alone = vignette(materialized(steps), 0.7f, 0.6f);
        const WorkingPixels a = renderPixels(joined, r), b = renderPixels(alone, r);
        float worst = 0;
        for (size_t k = 0; k < a.pixels.size(); ++k)
            for (auto [x, y] : {std::pair{a.pixels[k].r, b.pixels[k].r}, std::pair{a.pixels[k].g, b.pixels[k].g},
                                std::pair{a.pixels[k].b, b.pixels[k].b}, std::pair{a.pixels[k].a, b.pixels[k].a}})
                worst = std::max(worst, std::abs(x - y) / std::max(1.0f, std::abs(y)));
        EXPECT_LT(worst, 1e-6f);
        // The corners darken, or the test would pass with the vignette lost.
        if (r.width > 1) {
            const WorkingPixels before = renderPixels(steps, r);
            const size_t corner = size_t(r.width) * size_t(r.height - 1) + 1;  // bottom left, opaque
            EXPECT_LT(a.pixels[corner].r, 0.9f * before.pixels[corner].r);
        }
    }
}

namespace {

// The colour steps' formulas on one straight pixel, operation for operation, the luminance weights
// as the filters spell them out.
float luma(Color u) { return 0.22897456f * u.r + 0.69173852f * u.g + 0.07928691f * u.b; }
float clamp01(float v) {
    const float low = v < 0.0f ? 0.0f : v;
    return low > 1.0f ? 1.0f : low;
}
Color exposed(Color u, float ev) {
    const float k = std::exp2(ev);
    return {u.r * k, u.g * k, u.b * k, u.a};
}
// The white balance's matrix in the working space.
ColorMatrix3 adaptation(const WhiteBalance& from, const WhiteBalance& to) {
    const ColorMatrix3 toXYZ = rgbToXYZ(ColorSpace::extendedLinearDisplayP3);
    return toXYZ.inverted() * chromaticAdaptation(whitePoint(from), whitePoint(to)) * toXYZ;
}
Color adapted(Color u, const ColorMatrix3& m) {
    auto row = [&](int i) { return float(m.m[size_t(3 * i)]) * u.r + float(m.m[size_t(3 * i + 1)]) * u.g + float(m.m[size_t(3 * i + 2)]) * u.b; };
    return {row(0), row(1), row(2), u.a};
}
Color matrixed(Color u, const ColorMatrixVectors& m) {
    auto dot = [&](const std::array<float, 4>& v) { return v[0] * u.r + v[1] * u.g + v[2] * u.b + v[3] * u.a; };
    return {dot(m.r) + m.bias[0], dot(m.g) + m.bias[1], dot(m.b) + m.bias[2], clamp01(dot(m.a) + m.bias[3])};
}
Color controlled(Color u, float saturation, float brightness, float contrast) {
    const float y = luma(u);
    auto f = [&](float v) { return ((y + (v - y) * saturation) + brightness - 0.5f) * contrast + 0.5f; };
    return {f(u.r), f(u.g), f(u.b), u.a};
}
Color lifted(Color u, float highlight, float shadow) {
    const float l = luma(u), lb = clamp01(l);
    const float nl = l + shadow * (1 - lb) * (1 - lb) * 0.5f * (1 - l) - (1 - highlight) * lb * lb * 0.5f * l;
    const float lit = l > 1e-6f ? 1.0f : 0.0f;
    const float ratio = lit * (nl / (l + (1 - lit))) + (1 - lit), add = (1 - lit) * (nl - l);
    return {u.r * ratio + add, u.g * ratio + add, u.b * ratio + add, u.a};
}
Color inverted(Color u) { return {1 - u.r, 1 - u.g, 1 - u.b, u.a}; }
// A step of no known formula: it runs on planes between the others.
Color mixed(Color u) { return {0.9f * u.r + 0.1f * u.g, u.g - 0.2f * u.b, u.b + 0.05f, u.a > 1 ? 1.0f : u.a}; }

bool sameBits(const Color& a, const Color& b) { return std::memcmp(&a, &b, sizeof(Color)) == 0; }

}  // namespace

// The colour steps of an adjustment chain run together on each pixel; whatever runs with them (a step
// of another kind before, between or after them, a crop that keeps everything) and wherever a span
// ends, every pixel is the per-pixel formula's, bit for bit, on a whole UHD frame and on a rectangle
// with tails. Alphas of every kind, colours beyond 0…1 and near-black luminances included.
TEST(ColorFilters, ChainsOfColourStepsGiveThePerPixelFormulasBitForBit) {
    const WhiteBalance neutral{5000, 5}, target{6500, 0};
    const ColorMatrix3 balance = adaptation(neutral, target);
    ColorMatrixVectors m;
    m.r = {0.9f, 0.1f, 0, 0};
    m.g = {0.05f, 0.8f, 0.1f, 0.02f};
    m.a = {0, 0.3f, 0, 0.9f};
    m.bias = {0, 0.01f, -0.02f, 0.05f};
    auto six = [&](const Image& i) {
        return colorInvert(highlightShadowAdjust(colorControls(colorMatrix(temperatureAndTint(exposureAdjust(i, 0.3f), neutral, target), m),
                                                               1.1f, 0.02f, 1.05f),
                                                 0.8f, 0.2f));
    };
    auto sixOf = [&](Color u) {
        return inverted(lifted(controlled(matrixed(adapted(exposed(u, 0.3f), balance), m), 1.1f, 0.02f, 1.05f), 0.8f, 0.2f));
    };
    // Rows that keep their own channel, with biases of +0, −0 (which must not take the short sum:
    // there a −0 channel stays −0 only in it) and one that is not zero, next to a general row.
    ColorMatrixVectors own;
    own.r = {0.9f, 0.1f, 0, 0};
    own.bias = {0, -0.0f, 0.03f, 0};
    const auto other = [](const Image& i) { return mapStraightPixels(i, mixed); };
    struct Case {
        const char* name;
        std::function<Image(const Image&)> chain;
        std::function<Color(Color)> formula;
    };
    const Case cases[] = {
        {"six colour steps", six, sixOf},
        {"another step between them", [&](const Image& i) { return colorInvert(other(exposureAdjust(i, -0.5f))); },
         [](Color u) { return inverted(mixed(exposed(u, -0.5f))); }},
        {"another step first and last", [&](const Image& i) { return other(six(other(i))); },
         [&](Color u) { return mixed(sixOf(mixed(u))); }},
        {"a matrix of rows that keep their channel", [&](const Image& i) { return colorMatrix(exposureAdjust(i, 0.3f), own); },
         [&](Color u) { return matrixed(exposed(u, 0.3f), own); }},
        {"across a crop that keeps everything",
         [&](const Image& i) { return colorInvert(exposureAdjust(i, 0.7f).cropped(i.extent())); },
         [](Color u) { return inverted(unpremultiplied(premultiplied(exposed(u, 0.7f)))); }},
    };
    auto alpha = [](int i, int j) {
        const int k = (i * 7 + j * 13) % 61;
        return k == 5 ? 0.5f : k == 17 ? 0.0f : k == 29 ? 1e-31f : k == 41 ? 1.5f : k == 53 ? 0.999f : 1.0f;
    };
    auto pixel = [&](int i, int j) {
        const float a = alpha(i, j);
        const float r = (i + j) % 97 == 3 ? 1e-7f : -0.1f + 0.0004f * float(i % 3001);
        const float g = (i + 2 * j) % 89 == 7 ? -0.0f : 1.3f - 0.02f * float(j % 80);
        return Color{r * a, g * a, (-0.1f + 0.002f * float(i % 977)) * a, a};
    };
    for (const PixelRect& r : {PixelRect{0, 0, 3840, 2160}, PixelRect{-5, 2, 1301, 3}}) {
        const Image picture = makeImage(r.width, r.height, pixel, r.x, r.y);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(r.width) + " wide");
            const Image chained = c.chain(picture);
            WorkingPixels got(r);
            renderInto(chained, got);
            int mismatches = 0;
            for (int j = 0; j < r.height; ++j)
                for (int i = 0; i < r.width; ++i)
                    if (!sameBits(got.at(r.x + i, r.y + j), premultiplied(c.formula(unpremultiplied(pixel(i, j))))) && ++mismatches <= 3)
                        ADD_FAILURE() << "pixel " << i << ", " << j;
            EXPECT_EQ(mismatches, 0);
            if (r.width > 2000) continue;
            // The same steps on planes leave the formula's straight colour.
            mismatches = 0;
            renderStraightPlanes(chained, r, [&](const PlanarSpan& p) {
                for (int k = 0; k < p.count; ++k) {
                    const Color expected = c.formula(unpremultiplied(pixel(p.x + k - r.x, p.y - r.y)));
                    if (!sameBits(Color{p.r[k], p.g[k], p.b[k], p.a[k]}, expected) && ++mismatches <= 3)
                        ADD_FAILURE() << "plane pixel " << p.x + k << ", " << p.y;
                }
            });
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(ColorFilters, ColorCubeInterpolatesInItsColourSpace) {
    // Identity cube of size 2 in sRGB: output equals input (within float error).
    std::vector<float> identity;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) identity.insert(identity.end(), {float(r), float(g), float(b), 1});
    Image inGamut = makeImage(4, 4, [](int i, int j) { return Color{0.3f + 0.05f * i, 0.3f + 0.05f * j, 0.35f, 1}; });  // inside sRGB
    PixelRect r{0, 0, 4, 4};
    EXPECT_LT(maxDifference(renderPixels(colorCubeWithColorSpace(inGamut, 2, identity, ColorSpace::sRGB), r),
                            renderPixels(inGamut, r)), 1e-4f);
    // A cube that swaps red and blue (size 3, so interpolation matters) in linear sRGB.
    std::vector<float> swap;
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int rr = 0; rr < 3; ++rr) swap.insert(swap.end(), {b / 2.0f, g / 2.0f, rr / 2.0f, 1});
    Color in{0.3f, 0.6f, 0.1f, 1};
    auto toS = conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB);
    auto s = toS.apply({in.r, in.g, in.b});
    auto back = conversionMatrix(ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3)
                    .apply({std::clamp(s[2], 0.0, 1.0), std::clamp(s[1], 0.0, 1.0), std::clamp(s[0], 0.0, 1.0)});
    expectNear(pixelAt(colorCubeWithColorSpace(Image::constant(in), 3, swap, ColorSpace::extendedLinearSRGB), 0, 0),
               {float(back[0]), float(back[1]), float(back[2]), 1}, 1e-5f);
    // A table of the wrong size is refused.
    EXPECT_EQ(colorCubeWithColorSpace(inGamut, 3, identity, ColorSpace::sRGB).node(), inGamut.node());
}
