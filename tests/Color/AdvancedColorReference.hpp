#pragma once

// The advanced colour stages as they ran before they were vectorised, pixel by pixel: the
// reference the engine's results are compared with.

#include <algorithm>
#include <cmath>

#include "Color/AdvancedColorEngine.hpp"
#include "Platform/Imaging/FastMath.hpp"

namespace kavri::reference {

using imaging::Image;

namespace {

// Three floats: a colour, or hue (turns), saturation and lightness.
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

float fract(float v) { return v - std::floor(v); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smoothstep(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
float mix(float a, float b, float t) { return a + (b - a) * t; }

// Hue (turns), saturation and lightness of a colour in 0…1.
Vec3 rgbHSL(Vec3 c) {
    const float hi = std::max({c.x, c.y, c.z}), lo = std::min({c.x, c.y, c.z});
    const float d = hi - lo, l = (hi + lo) * 0.5f;
    if (d < 0.000001f) return {0, 0, l};
    float h;
    if (hi == c.x) h = (c.y - c.z) / d;
    else if (hi == c.y) h = (c.z - c.x) / d + 2.0f;
    else h = (c.x - c.y) / d + 4.0f;
    return {fract(h / 6.0f + 1.0f), d / std::max(0.000001f, 1.0f - std::abs(2.0f * l - 1.0f)), l};
}

float hslChannel(float hue, float offset) {
    const float t = hue * 6.0f + offset;
    const float m = t - 6.0f * std::floor(t / 6.0f);
    return clamp01(std::abs(m - 3.0f) - 1.0f);
}

Vec3 hslRGB(Vec3 h) {
    const float chroma = (1.0f - std::abs(2.0f * h.z - 1.0f)) * h.y;
    return {(hslChannel(h.x, 0.0f) - 0.5f) * chroma + h.z, (hslChannel(h.x, 4.0f) - 0.5f) * chroma + h.z,
            (hslChannel(h.x, 2.0f) - 0.5f) * chroma + h.z};
}

float moveValue(float v, float amount) { return amount >= 0 ? v + (1.0f - v) * amount : v * (1.0f + amount); }

// HSL of a colour brought into 0…1 by its brightest channel, as the mixer and point colours see it.
Vec3 scaledHSL(Vec3 rgb) {
    const float energy = std::max({1.0f, rgb.x, rgb.y, rgb.z});
    return rgbHSL({clamp01(rgb.x / energy), clamp01(rgb.y / energy), clamp01(rgb.z / energy)});
}

// Hue, saturation and lightness edited on the colour scaled into 0…1 (`hsl` is its scaledHSL):
// values above 1 keep their ratio to the brightest channel, and negative components pass through
// unchanged.
Vec3 editHSL(Vec3 rgb, Vec3 hsl, Vec3 adjustment) {
    const float energy = std::max({1.0f, rgb.x, rgb.y, rgb.z});
    hsl.x = fract(hsl.x + adjustment.x + 1.0f);
    hsl.y = moveValue(hsl.y, std::clamp(adjustment.y, -1.0f, 1.0f));
    hsl.z = moveValue(hsl.z, std::clamp(adjustment.z, -1.0f, 1.0f));
    const Vec3 out = hslRGB(hsl);
    return {out.x * energy + std::min(rgb.x, 0.0f), out.y * energy + std::min(rgb.y, 0.0f),
            out.z * energy + std::min(rgb.z, 0.0f)};
}

float circularDistance(float a, float b) { return std::abs(fract(a - b + 0.5f) - 0.5f); }

float rangeWeight(float distance, float width, float softness) {
    const float edge = std::max(width, 0.0001f);
    const float inner = edge * (1.0f - softness);
    return 1.0f - smoothstep(inner, std::max(inner + 0.00001f, edge), distance);
}

// Selection weight of a straight extended-sRGB colour for a point's target and ranges.
float selected(Vec3 rgb, float alpha, const Vec3& target, const std::array<float, 4>& ranges) {
    if (alpha < 0.000001f) return 0;
    const Vec3 hsl = scaledHSL(rgb);
    const float hueWeight = (target.y < 0.02f || ranges[0] >= 0.49999f)
                                ? 1.0f
                                : rangeWeight(circularDistance(hsl.x, target.x), ranges[0], ranges[3]);
    return hueWeight * rangeWeight(std::abs(hsl.y - target.y), ranges[1], ranges[3]) *
           rangeWeight(std::abs(hsl.z - target.z), ranges[2], ranges[3]);
}

// Band centres in turns, in HSLBand order, and the band whose centre starts each 30° slot of the
// hue circle. Each band reaches exactly to its neighbours' centres, so a hue between two centres
// is shared by those two bands alone, with weights S(1 − t) and S(t) (S(u) = u²(3 − 2u)) that add
// up to 1.
constexpr std::array<float, 9> kBandCentres{0.0f, 30.0f / 360, 60.0f / 360, 120.0f / 360, 180.0f / 360,
                                            240.0f / 360, 270.0f / 360, 300.0f / 360, 1.0f};
constexpr std::array<int, 12> kBandOfSlot{0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 7};

Vec3 mixer(Vec3 rgb, const std::array<Vec3, 8>& bands) {
    const Vec3 hsl = scaledHSL(rgb);
    const float nearGrey = smoothstep(0.0f, 0.08f, hsl.y);  // near-grey pixels change little
    if (nearGrey == 0) return rgb;
    const int k = kBandOfSlot[std::size_t(std::clamp(int(hsl.x * 12.0f), 0, 11))];
    const float start = kBandCentres[std::size_t(k)], end = kBandCentres[std::size_t(k) + 1];
    const float t = clamp01((hsl.x - start) / (end - start));
    const float next = t * t * (3.0f - 2.0f * t), own = 1.0f - next;
    const Vec3& a = bands[std::size_t(k)];
    const Vec3& b = bands[std::size_t(k + 1) % bands.size()];
    const Vec3 delta{(a.x * own + b.x * next) * nearGrey, (a.y * own + b.y * next) * nearGrey, (a.z * own + b.z * next) * nearGrey};
    if (delta.x == 0 && delta.y == 0 && delta.z == 0) return rgb;
    return editHSL(rgb, hsl, delta);
}

// The table read with linear interpolation between entries; outside 0…1 the values continue
// along the slopes of the first and last pair of entries.
Vec3 curves(Vec3 rgb, const AdvancedColorEngine::CurveTable& table) {
    constexpr int last = AdvancedColorEngine::CurveTable::kSize - 1;
    const auto& e = table.entries;
    auto lookup = [&](float v, int c) {
        const float p = clamp01(v) * float(last);
        const int i = std::min(int(p), last);
        const int j = std::min(i + 1, last);
        const float f = p - float(i);
        const float mapped = e[std::size_t(i)][std::size_t(c)] * (1.0f - f) + e[std::size_t(j)][std::size_t(c)] * f;
        const float lowSlope = (e[1][std::size_t(c)] - e[0][std::size_t(c)]) * float(last);
        const float highSlope = (e[last][std::size_t(c)] - e[last - 1][std::size_t(c)]) * float(last);
        return mapped + std::min(v, 0.0f) * lowSlope + std::max(v - 1.0f, 0.0f) * highSlope;
    };
    return {lookup(rgb.x, 0), lookup(rgb.y, 1), lookup(rgb.z, 2)};
}

struct Wheel {
    Vec3 tint;  // the wheel's colour at full saturation and half lightness
    float saturation = 0, luminance = 0;
};

constexpr float kRec709Luma[3] = {0.2126f, 0.7152f, 0.0722f};

// The powers of two are the inline ones: the library's would switch instruction encodings on
// every call, which costs more than the whole stage.
Vec3 wheel(Vec3 rgb, const Wheel& w, float weight) {
    using imaging::fastmath::exp2Limited;
    if (weight == 0 || (w.saturation == 0 && w.luminance == 0)) return rgb;  // every gain is exactly 1
    const float grey = w.tint.x * kRec709Luma[0] + w.tint.y * kRec709Luma[1] + w.tint.z * kRec709Luma[2];
    const float exposure = exp2Limited(w.luminance * weight * 2.0f);
    auto channel = [&](float v, float t) { return v * exp2Limited((t - grey) * w.saturation * weight * 2.0f) * exposure; };
    return {channel(rgb.x, w.tint.x), channel(rgb.y, w.tint.y), channel(rgb.z, w.tint.z)};
}

struct Grading {
    Wheel shadows, midtones, highlights, global;
    float balance = 0, blending = 0.5f;
};

// The three tonal ranges overlap by `blending`; `balance` moves the split between them.
Vec3 grade(Vec3 rgb, const Grading& g) {
    const float luma = std::max(rgb.x, 0.0f) * kRec709Luma[0] + std::max(rgb.y, 0.0f) * kRec709Luma[1] +
                       std::max(rgb.z, 0.0f) * kRec709Luma[2];
    const float light = clamp01(luma - g.balance * 0.25f);
    const float spread = 0.08f + g.blending * 0.30f;
    const float s = 1.0f - smoothstep(0.35f - spread, 0.35f + spread, light);
    const float h = smoothstep(0.65f - spread, 0.65f + spread, light);
    const float m = std::max(0.0f, 1.0f - s - h);
    const float total = std::max(0.0001f, s + m + h);
    rgb = wheel(rgb, g.shadows, s / total);
    rgb = wheel(rgb, g.midtones, m / total);
    rgb = wheel(rgb, g.highlights, h / total);
    return wheel(rgb, g.global, 1.0f);
}

struct PointStage {
    Vec3 target;                  // hue (turns), saturation and lightness of the sample
    std::array<float, 4> ranges;  // hue range (turns), saturation, lightness, softness
    Vec3 adjustment;              // hue (turns), saturation, lightness
};

// Hue, saturation and lightness of a sample colour, computed in double as stored.
Vec3 sampleHSL(const RGBColor& c) {
    const double hi = std::max({c.red, c.green, c.blue}), lo = std::min({c.red, c.green, c.blue});
    const double d = hi - lo, l = (hi + lo) / 2;
    if (d <= 0.000001) return {0, 0, float(l)};
    double h;
    if (hi == c.red) h = (c.green - c.blue) / d;
    else if (hi == c.green) h = (c.blue - c.red) / d + 2;
    else h = (c.red - c.green) / d + 4;
    const double degrees = std::fmod(60 * h + 360, 360.0);
    return {float(degrees / 360), float(d / std::max(1 - std::abs(2 * l - 1), 0.000001)), float(l)};
}

PointStage pointStage(const PointColorAdjustment& p) {
    return {sampleHSL(p.sample),
            {float(p.hueRange / 360), float(p.saturationRange), float(p.luminanceRange), float(p.softness)},
            {float(p.hue / 360), float(p.saturation), float(p.luminance)}};
}

// OKLab over linear sRGB, with the published matrices.
Vec3 linearToLab(Vec3 c) {
    auto cbrt = [](float v) { return std::copysign(std::cbrt(std::abs(v)), v); };
    const float l = cbrt(0.4122214708f * c.x + 0.5363325363f * c.y + 0.0514459929f * c.z);
    const float m = cbrt(0.2119034982f * c.x + 0.6806995451f * c.y + 0.1073969566f * c.z);
    const float s = cbrt(0.0883024619f * c.x + 0.2817188376f * c.y + 0.6299787005f * c.z);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Vec3 labToLinear(Vec3 lab) {
    const float l = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
    const float m = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
    const float s = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
    const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    return {4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3,
            -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3,
            -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3};
}

// One test of the smallest and the largest channel, without branches: bisection steps go either
// way at random, which a branch would mispredict half the time.
bool insideSRGB(Vec3 c) {
    const float lo = std::min(std::min(c.x, c.y), c.z), hi = std::max(std::max(c.x, c.y), c.z);
    return (lo >= 0) & (hi <= 1);
}

constexpr int kChunk = 256;

// Scales the OKLab chroma of up to kChunk straight linear sRGB colours in place and marks the
// ones it changed (a colour without alpha, a neutral colour or an unchanged chroma stays as it
// was). Three passes, so that the gamut bisection runs across pixels, where it vectorises.
void perceptualChunk(float* r, float* g, float* b, const float* alpha, bool* changed, int n, float saturation,
                     float compression) {
    float lightness[kChunk], da[kChunk], db[kChunk], base[kChunk];
    float kl[kChunk], km[kChunk], ks[kChunk], bisected[kChunk], low[kChunk], high[kChunk];
    bool hasHue[kChunk], rolls[kChunk];
    for (int i = 0; i < n; ++i) {
        hasHue[i] = rolls[i] = false;
        kl[i] = km[i] = ks[i] = 0;
        bisected[i] = 0.5f;  // a harmless lightness for pixels that take no roll-off
        low[i] = 0;
        high[i] = 1;
        if (alpha[i] <= 0) continue;
        const float hi = std::max({r[i], g[i], b[i]}), lo = std::min({r[i], g[i], b[i]});
        if (hi - lo <= 0.0000001f * std::max({1.0f, std::abs(hi), std::abs(lo)})) continue;
        const Vec3 lab = linearToLab({r[i], g[i], b[i]});
        base[i] = std::hypot(lab.y, lab.z);
        if (base[i] <= 0.0000001f) continue;
        hasHue[i] = true;
        lightness[i] = lab.x;
        da[i] = lab.y / base[i];
        db[i] = lab.z / base[i];
        rolls[i] = compression > 0 && lab.x > 0 && lab.x < 1;
        if (!rolls[i]) continue;
        // The cone responses along the hue are linear in the chroma c: L + k c.
        bisected[i] = lab.x;
        kl[i] = 0.3963377774f * da[i] + 0.2158037573f * db[i];
        km[i] = -0.1055613458f * da[i] - 0.0638541728f * db[i];
        ks[i] = -0.0894841775f * da[i] - 1.2914855480f * db[i];
    }
    if (compression > 0) {
        // The largest chroma along each hue at its lightness that stays inside sRGB.
        for (int step = 0; step < 18; ++step) {
            for (int i = 0; i < n; ++i) {
                const float c = (low[i] + high[i]) * 0.5f;
                const float l = bisected[i] + kl[i] * c, m = bisected[i] + km[i] * c, q = bisected[i] + ks[i] * c;
                const float l3 = l * l * l, m3 = m * m * m, q3 = q * q * q;
                const Vec3 linear{4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * q3,
                                  -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * q3,
                                  -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * q3};
                const bool inside = insideSRGB(linear);
                low[i] = inside ? c : low[i];
                high[i] = inside ? high[i] : c;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!hasHue[i]) continue;
        float chroma = base[i] * saturation;
        if (rolls[i]) {
            const float limit = low[i], knee = limit * 0.8f;
            if (chroma > knee) {
                const float rolled = imaging::fastmath::expNonPositive(-(chroma - knee) / (limit - knee));
                const float compressed = limit > 0 ? knee + (limit - knee) * (1.0f - rolled) : 0.0f;
                chroma = mix(chroma, compressed, compression);
            }
        }
        if (chroma == base[i]) continue;
        const Vec3 out = labToLinear({lightness[i], da[i] * chroma, db[i] * chroma});
        r[i] = out.x;
        g[i] = out.y;
        b[i] = out.z;
        changed[i] = true;
    }
}

bool perceptualIsActive(const PerceptualColorSettings& p) {
    if (!std::isfinite(p.saturation) || p.saturation < 0 || p.saturation > 2) return false;
    if (!std::isfinite(p.gamutCompression) || p.gamutCompression < 0 || p.gamutCompression > 1) return false;
    return !(p.saturation == 1 && p.gamutCompression == 0);
}

bool isDiagonal(const std::vector<CurvePoint>& points) {
    return std::all_of(points.begin(), points.end(), [](const CurvePoint& p) { return p.x == p.y; });
}

bool wheelIsActive(const ColorWheelValue& w) { return w.saturation != 0 || w.luminance != 0; }

Wheel wheelOf(const ColorWheelValue& w) {
    const Vec3 tint = hslRGB({float(w.hue / 360), 1.0f, 0.5f});
    return {tint, float(w.saturation), float(w.luminance)};
}

using Matrix = std::array<float, 9>;

Matrix floatMatrix(const imaging::ColorMatrix3& m) {
    Matrix out;
    for (std::size_t i = 0; i < 9; ++i) out[i] = float(m.m[i]);
    return out;
}

struct Matrices {
    Matrix toSRGB, fromSRGB;  // working linear ↔ linear sRGB
};

Matrices matricesFor(imaging::ColorSpace workingSpace) {
    const imaging::ColorMatrix3 to = imaging::conversionMatrix(workingSpace, imaging::ColorSpace::extendedLinearSRGB);
    return {floatMatrix(to), floatMatrix(to.inverted())};
}

Vec3 times(const Matrix& m, Vec3 v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z, m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// What one apply runs, fixed before the first pixel.
struct Plan {
    Matrices matrices;
    bool sRGBStages = false;  // any of mixer, curves, grading or point colours
    std::optional<std::array<Vec3, 8>> mixer;
    std::shared_ptr<const AdvancedColorEngine::CurveTable> curves;
    std::optional<Grading> grading;
    std::vector<PointStage> points;
    std::optional<std::array<float, 2>> perceptual;  // saturation, gamut compression

    // Straight colour in working linear values, changed in place.
    void run(imaging::PlanarSpan span) const;
};

void Plan::run(imaging::PlanarSpan span) const {
    using imaging::fastmath::srgbDecode;
    using imaging::fastmath::srgbEncode;
    float r[kChunk], g[kChunk], b[kChunk];
    for (int start = 0; start < span.count; start += kChunk) {
        const int n = std::min(kChunk, span.count - start);
        float* const outR = span.r + start;
        float* const outG = span.g + start;
        float* const outB = span.b + start;
        const float* const alpha = span.a + start;
        const Matrix& to = matrices.toSRGB;
        for (int i = 0; i < n; ++i) {
            r[i] = to[0] * outR[i] + to[1] * outG[i] + to[2] * outB[i];
            g[i] = to[3] * outR[i] + to[4] * outG[i] + to[5] * outB[i];
            b[i] = to[6] * outR[i] + to[7] * outG[i] + to[8] * outB[i];
        }
        if (sRGBStages) {
            for (int i = 0; i < n; ++i) {
                r[i] = srgbEncode(r[i]);
                g[i] = srgbEncode(g[i]);
                b[i] = srgbEncode(b[i]);
            }
            for (int i = 0; i < n; ++i) {
                const Vec3 source{r[i], g[i], b[i]};  // points select on the ungraded colour
                Vec3 c = source;
                if (mixer) c = reference::mixer(c, *mixer);
                if (curves) c = reference::curves(c, *curves);
                if (grading) c = grade(c, *grading);
                for (const PointStage& p : points) {
                    const float amount = selected(source, alpha[i], p.target, p.ranges);
                    if (amount > 0)
                        c = editHSL(c, scaledHSL(c), {p.adjustment.x * amount, p.adjustment.y * amount, p.adjustment.z * amount});
                }
                r[i] = c.x;
                g[i] = c.y;
                b[i] = c.z;
            }
            for (int i = 0; i < n; ++i) {
                r[i] = srgbDecode(r[i]);
                g[i] = srgbDecode(g[i]);
                b[i] = srgbDecode(b[i]);
            }
        }
        bool changed[kChunk];
        std::fill(changed, changed + n, sRGBStages);
        if (perceptual) perceptualChunk(r, g, b, alpha, changed, n, (*perceptual)[0], (*perceptual)[1]);
        const Matrix& from = matrices.fromSRGB;
        for (int i = 0; i < n; ++i) {
            if (!changed[i]) continue;  // untouched pixels keep their exact value
            const Vec3 w = times(from, {r[i], g[i], b[i]});
            outR[i] = w.x;
            outG[i] = w.y;
            outB[i] = w.z;
        }
    }
}

Image render(std::shared_ptr<const Plan> plan, const Image& image) {
    const imaging::Rect extent = image.extent();
    return imaging::applyStraightSpan(image, [plan](const imaging::PlanarSpan& span) { plan->run(span); }).cropped(extent);
}

}  // namespace

inline Image apply(const std::optional<AdvancedColorSettings>& settings, const Image& image,
            imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3) {
    if (!settings || !settings->isValid() || settings->isNeutral()) return image;
    const AdvancedColorSettings& s = *settings;
    const bool perceptualOn = s.perceptualEnabled.value_or(true) && s.perceptual && perceptualIsActive(*s.perceptual);

    auto plan = std::make_shared<Plan>();
    plan->matrices = matricesFor(workingSpace);
    if (s.mixerEnabled) {
        std::array<Vec3, 8> bands{};
        bool any = false;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            const auto entry = std::find_if(s.mixer.begin(), s.mixer.end(),
                                            [k](const HSLBandAdjustment& a) { return std::size_t(a.band) == k; });
            bands[k] = {float(entry->hue / 360), float(entry->saturation), float(entry->luminance)};
            any = any || entry->hue != 0 || entry->saturation != 0 || entry->luminance != 0;
        }
        if (any) plan->mixer = bands;
    }
    const ColorCurves& c = s.curves;
    if (s.curvesEnabled && !(isDiagonal(c.master) && isDiagonal(c.red) && isDiagonal(c.green) && isDiagonal(c.blue)))
        plan->curves = AdvancedColorEngine::curveTable(c);
    const ColorGrading& g = s.grading;
    if (s.gradingEnabled && (wheelIsActive(g.shadows) || wheelIsActive(g.midtones) || wheelIsActive(g.highlights) ||
                             wheelIsActive(g.global)))
        plan->grading = Grading{wheelOf(g.shadows), wheelOf(g.midtones), wheelOf(g.highlights), wheelOf(g.global),
                                float(g.balance), float(g.blending)};
    if (s.pointColorsEnabled) {
        for (const PointColorAdjustment& p : s.pointColors)
            if (p.isEnabled && (p.hue != 0 || p.saturation != 0 || p.luminance != 0)) plan->points.push_back(pointStage(p));
    }
    plan->sRGBStages = plan->mixer || plan->curves || plan->grading || !plan->points.empty();
    if (perceptualOn) plan->perceptual = std::array<float, 2>{float(s.perceptual->saturation), float(s.perceptual->gamutCompression)};
    if (!plan->sRGBStages && !plan->perceptual) return image;
    return render(std::move(plan), image);
}

}  // namespace kavri::reference
