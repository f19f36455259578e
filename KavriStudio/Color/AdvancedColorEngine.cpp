// The per-pixel stages are compiled once per vector width (the library re-includes this file for
// each) and the widest the processor has is picked on the first render. Everything else is
// compiled once, in the part guarded here and after HWY_ONCE below.
#ifndef KAVRI_ADVANCED_COLOR_ENGINE_SHARED
#define KAVRI_ADVANCED_COLOR_ENGINE_SHARED

#include "Color/AdvancedColorEngine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/FastMath.hpp"

namespace kavri {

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

// HSL of a colour brought into 0…1 by its brightest channel, as the mixer and point colours see it.
Vec3 scaledHSL(Vec3 rgb) {
    const float energy = std::max({1.0f, rgb.x, rgb.y, rgb.z});
    return rgbHSL({clamp01(rgb.x / energy), clamp01(rgb.y / energy), clamp01(rgb.z / energy)});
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
// Slots 0…11 start bands 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 7. For the vector kernels: the first 8
// centres and 1 / (centre k + 1 − centre k), so that the place between two centres takes no
// division, in 16 entries so that a whole vector of the widest target holds them.
constexpr std::array<float, 16> kBandStarts = [] {
    std::array<float, 16> out{};
    for (std::size_t k = 0; k < 8; ++k) out[k] = kBandCentres[k];
    return out;
}();
constexpr std::array<float, 16> kBandSpanInverse = [] {
    std::array<float, 16> out{};
    for (std::size_t k = 0; k < 8; ++k) out[k] = 1.0f / (kBandCentres[k + 1] - kBandCentres[k]);
    return out;
}();

struct Wheel {
    Vec3 tint;  // the wheel's colour at full saturation and half lightness
    float saturation = 0, luminance = 0;
};

constexpr float kRec709Luma[3] = {0.2126f, 0.7152f, 0.0722f};

struct Grading {
    Wheel shadows, midtones, highlights, global;
    float balance = 0, blending = 0.5f;
};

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

constexpr int kChunk = 256;

// Tables for the sRGB transfer's powers. A positive value is 2^e · b · (1 + f) with b = 1 + j/8
// (the top three mantissa bits) and 0 ≤ f < 1/8, so v^p = 2^(p e) · b^p · (1 + f)^p. Writing p e
// as a whole power of two q plus a remainder of r twelfths (encoding, p = 5/12) or fifths
// (decoding, p = 12/5), the tables hold 2^(remainder) by r and b^p by j, each in 16 entries so
// that the kernels read them by permuting vectors, and (1 + f)^p is a short binomial series (to
// f⁵; the next term is below 10⁻⁷).
struct TransferTables {
    std::array<float, 16> encodeTwos{}, encodeMantissas{};  // 2^(r/12), r < 12; b^(5/12)
    std::array<float, 16> decodeTwos{}, decodeMantissas{};  // 2^(r/5), r < 5; b^(12/5)
    std::array<float, 6> encodeSeries{}, decodeSeries{};    // binomial coefficients of p, f⁰ … f⁵
};

const TransferTables kTransfer = [] {
    TransferTables t;
    for (int j = 0; j < 8; ++j) {
        const double b = 1 + j / 8.0;
        t.encodeMantissas[std::size_t(j)] = float(std::pow(b, 5.0 / 12));
        t.decodeMantissas[std::size_t(j)] = float(std::pow(b, 12.0 / 5));
    }
    for (int r = 0; r < 12; ++r) t.encodeTwos[std::size_t(r)] = float(std::exp2(r / 12.0));
    for (int r = 0; r < 5; ++r) t.decodeTwos[std::size_t(r)] = float(std::exp2(r / 5.0));
    double e = 1, d = 1;
    for (std::size_t k = 0; k < 6; ++k) {
        t.encodeSeries[k] = float(e);
        t.decodeSeries[k] = float(d);
        e *= (5.0 / 12 - double(k)) / double(k + 1);
        d *= (12.0 / 5 - double(k)) / double(k + 1);
    }
    return t;
}();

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
    // The table's red, green and blue columns as pairs of neighbouring entries (entry k, entry
    // k + 1, the last entry twice at the end), so that one 64-bit read gives both ends of a span.
    std::array<std::vector<std::uint64_t>, 3> curvePairs;
    std::optional<Grading> grading;
    std::vector<PointStage> points;
    std::optional<std::array<float, 2>> perceptual;  // saturation, gamut compression

    // Straight colour in working linear values, changed in place.
    void run(imaging::PlanarSpan span) const;
};

}  // namespace
}  // namespace kavri

#endif  // KAVRI_ADVANCED_COLOR_ENGINE_SHARED

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Color/AdvancedColorEngine.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {

// The stages as loops over planes of a chunk, one stage at a time and free of branches, so that
// they run as vector code of this target's width: the compiler vectorises the plain loops, the
// rest are written with the vector library. Both sides of every choice are computed and one is
// selected. Each lane gives what a pixel-by-pixel evaluation of the stages gives to within a few
// units in the last place: divisions that share a divisor use one reciprocal, the sRGB powers
// come from tables, the grading wheels are one gain per channel and the gamut search evaluates
// its cubics in Horner form and ends with a straight-line and a Newton step (within a few 10⁻⁵ of
// 18 halvings).

// std::max, std::min and std::clamp by value, which the vectoriser takes better than the
// library's references.
template <class T>
[[gnu::always_inline]] inline T maxOf(T a, T b) { return a < b ? b : a; }
template <class T>
[[gnu::always_inline]] inline T minOf(T a, T b) { return b < a ? b : a; }
template <class T>
[[gnu::always_inline]] inline T clampOf(T v, T lo, T hi) { return v < lo ? lo : (hi < v ? hi : v); }

[[gnu::always_inline]] inline float max3(float a, float b, float c) { return maxOf(maxOf(a, b), c); }
[[gnu::always_inline]] inline float min3(float a, float b, float c) { return minOf(minOf(a, b), c); }
[[gnu::always_inline]] inline float floorOf(float v) { return std::floor(v); }
[[gnu::always_inline]] inline float fractOf(float v) { return v - floorOf(v); }
[[gnu::always_inline]] inline float clampUnit(float v) { return minOf(maxOf(v, 0.0f), 1.0f); }
[[gnu::always_inline]] inline float step(float e0, float e1, float v) {
    const float t = clampUnit((v - e0) * (1.0f / (e1 - e0)));
    return t * t * (3.0f - 2.0f * t);
}
// The stages that look values up in tables (the mixer's bands, the curve tables) and the point
// colours, written with the vector library's operations: the compiler does not vectorise their
// loops by itself. n may end inside the last vector, whose extra lanes are computed on the chunk
// buffers' spare values and never read.
namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using MF = hn::Mask<DF>;
using DI = hn::RebindToSigned<DF>;

HWY_INLINE VF vClampUnit(DF d, VF v) { return hn::Min(hn::Max(v, hn::Zero(d)), hn::Set(d, 1.0f)); }
HWY_INLINE VF vFract(VF v) { return hn::Sub(v, hn::Floor(v)); }
HWY_INLINE VF vMax3(VF a, VF b, VF c) { return hn::Max(hn::Max(a, b), c); }
HWY_INLINE VF vMin3(VF a, VF b, VF c) { return hn::Min(hn::Min(a, b), c); }
HWY_INLINE VF vMoveBy(DF d, VF v, VF amount) {
    const VF one = hn::Set(d, 1.0f);
    const VF up = hn::Add(v, hn::Mul(hn::Sub(one, v), amount)), down = hn::Mul(v, hn::Add(one, amount));
    return hn::IfThenElse(hn::Ge(amount, hn::Zero(d)), up, down);
}
// The smooth step with the width's reciprocal taken once, not a division per lane.
HWY_INLINE VF vStep(DF d, float e0, float e1, VF v) {
    const VF t = vClampUnit(d, hn::Mul(hn::Sub(v, hn::Set(d, e0)), hn::Set(d, 1.0f / (e1 - e0))));
    return hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(d, 3.0f), hn::Mul(hn::Set(d, 2.0f), t)));
}

// 2^y as imaging::fastmath::exp2Limited has it (y limited to −126…127, the whole power nearest
// to y and a degree-6 series for the rest), its series in fused multiply-adds.
HWY_INLINE VF vExp2Limited(DF d, VF y) {
    const hn::RebindToSigned<DF> di;
    y = hn::Min(hn::Max(y, hn::Set(d, -126.0f)), hn::Set(d, 127.0f));
    const auto k = hn::Sub(hn::ConvertTo(di, hn::Add(y, hn::Set(d, 1024.5f))), hn::Set(di, 1024));
    const VF f = hn::Mul(hn::Sub(y, hn::ConvertTo(d, k)), hn::Set(d, 0.693147180559945309f));
    VF p = hn::MulAdd(f, hn::Set(d, 0.00138888889f), hn::Set(d, 0.00833333333f));
    p = hn::MulAdd(f, p, hn::Set(d, 0.0416666667f));
    p = hn::MulAdd(f, p, hn::Set(d, 0.166666667f));
    p = hn::MulAdd(f, p, hn::Set(d, 0.5f));
    p = hn::MulAdd(f, p, hn::Set(d, 1.0f));
    p = hn::MulAdd(f, p, hn::Set(d, 1.0f));
    return hn::Mul(p, hn::BitCast(d, hn::ShiftLeft<23>(hn::Add(k, hn::Set(di, 127)))));
}

// The wheels are gains, 2^(2k ((tint − grey) saturation + luminance)) per channel with k the
// wheel's tonal weight, and their weights all come from the colour before grading; so the four
// wheels are one gain per channel, 2 to the sum of their exponents. A wheel without saturation or
// luminance adds an exponent of exactly 0, and so does a weight of 0.
void gradeStage(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, int n, const Grading& grading) {
    float exponent[4][3];  // shadows, midtones, highlights, global; red, green, blue
    const Wheel* wheels[4] = {&grading.shadows, &grading.midtones, &grading.highlights, &grading.global};
    for (int w = 0; w < 4; ++w) {
        const Wheel& wheel = *wheels[w];
        const float grey = wheel.tint.x * kRec709Luma[0] + wheel.tint.y * kRec709Luma[1] + wheel.tint.z * kRec709Luma[2];
        const float tint[3] = {wheel.tint.x, wheel.tint.y, wheel.tint.z};
        for (int c = 0; c < 3; ++c) exponent[w][c] = 2.0f * ((tint[c] - grey) * wheel.saturation + wheel.luminance);
    }
    const float spread = 0.08f + grading.blending * 0.30f;
    const DF d;
    const int N = int(hn::Lanes(d));
    const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    float* const planes[3] = {r, g, b};
    for (int i = 0; i < n; i += N) {
        const VF x = hn::LoadU(d, r + i), y = hn::LoadU(d, g + i), z = hn::LoadU(d, b + i);
        const VF luma = hn::MulAdd(hn::Max(z, zero), hn::Set(d, kRec709Luma[2]),
                                   hn::MulAdd(hn::Max(y, zero), hn::Set(d, kRec709Luma[1]), hn::Mul(hn::Max(x, zero), hn::Set(d, kRec709Luma[0]))));
        const VF light = vClampUnit(d, hn::Sub(luma, hn::Set(d, grading.balance * 0.25f)));
        const VF s = hn::Sub(one, vStep(d, 0.35f - spread, 0.35f + spread, light));
        const VF h = vStep(d, 0.65f - spread, 0.65f + spread, light);
        const VF m = hn::Max(zero, hn::Sub(hn::Sub(one, s), h));
        const VF share = hn::Div(one, hn::Max(hn::Set(d, 0.0001f), hn::Add(hn::Add(s, m), h)));
        const VF ks = hn::Mul(s, share), km = hn::Mul(m, share), kh = hn::Mul(h, share);
        for (int c = 0; c < 3; ++c) {
            const VF e = hn::MulAdd(kh, hn::Set(d, exponent[2][c]),
                                    hn::MulAdd(km, hn::Set(d, exponent[1][c]), hn::MulAdd(ks, hn::Set(d, exponent[0][c]), hn::Set(d, exponent[3][c]))));
            const VF v = c == 0 ? x : (c == 1 ? y : z);
            hn::StoreU(hn::Mul(v, vExp2Limited(d, e)), d, planes[c] + i);
        }
    }
}

// Three divisions where the plain form has eight: one reciprocal of the energy and one of the
// channel spread serve all three channels (a unit in the last place apart, and exact for colours
// within 0…1, whose energy is 1).
HWY_INLINE void vHSL(DF d, VF x, VF y, VF z, VF& h, VF& s, VF& l) {
    const VF one = hn::Set(d, 1.0f);
    const VF energy = hn::Max(one, vMax3(x, y, z));
    const VF down = hn::Div(one, energy);
    const VF cx = vClampUnit(d, hn::Mul(x, down)), cy = vClampUnit(d, hn::Mul(y, down)), cz = vClampUnit(d, hn::Mul(z, down));
    const VF hi = vMax3(cx, cy, cz), lo = vMin3(cx, cy, cz);
    const VF dd = hn::Sub(hi, lo);
    l = hn::Mul(hn::Add(hi, lo), hn::Set(d, 0.5f));
    // A sixth of a turn per unit of the sector, taken into the spread's reciprocal.
    const VF sixth = hn::Div(hn::Set(d, 1.0f / 6.0f), dd);
    const VF hx = hn::Mul(hn::Sub(cy, cz), sixth);
    const VF hy = hn::Add(hn::Mul(hn::Sub(cz, cx), sixth), hn::Set(d, 2.0f / 6.0f));
    const VF hz = hn::Add(hn::Mul(hn::Sub(cx, cy), sixth), hn::Set(d, 4.0f / 6.0f));
    const VF sector = hn::IfThenElse(hn::Eq(hi, cx), hx, hn::IfThenElse(hn::Eq(hi, cy), hy, hz));
    const VF hue = vFract(hn::Add(sector, one));
    const VF sat = hn::Div(dd, hn::Max(hn::Set(d, 0.000001f), hn::Sub(one, hn::Abs(hn::Sub(hn::Mul(hn::Set(d, 2.0f), l), one)))));
    const MF grey = hn::Lt(dd, hn::Set(d, 0.000001f));
    h = hn::IfThenZeroElse(grey, hue);
    s = hn::IfThenZeroElse(grey, sat);
}

// hslChannel on vectors. The hue lies in 0…1 and the offset in 0…4, so t − 6 floor(t / 6) is t
// or t − 6 (exact), chosen by a comparison in place of a division.
HWY_INLINE VF vChannel(DF d, VF hue, float offset) {
    const VF six = hn::Set(d, 6.0f);
    const VF t = hn::Add(hn::Mul(hue, six), hn::Set(d, offset));
    const VF m = hn::IfThenElse(hn::Ge(t, six), hn::Sub(t, six), t);
    return vClampUnit(d, hn::Sub(hn::Abs(hn::Sub(m, hn::Set(d, 3.0f))), hn::Set(d, 1.0f)));
}

// editHSL on vectors.
HWY_INLINE void vEdited(DF d, VF& x, VF& y, VF& z, VF h, VF s, VF l, VF dh, VF ds, VF dl) {
    const VF one = hn::Set(d, 1.0f), minusOne = hn::Set(d, -1.0f), half = hn::Set(d, 0.5f);
    const VF energy = hn::Max(one, vMax3(x, y, z));
    h = vFract(hn::Add(hn::Add(h, dh), one));
    s = vMoveBy(d, s, hn::Min(hn::Max(ds, minusOne), one));
    l = vMoveBy(d, l, hn::Min(hn::Max(dl, minusOne), one));
    const VF chroma = hn::Mul(hn::Sub(one, hn::Abs(hn::Sub(hn::Mul(hn::Set(d, 2.0f), l), one))), s);
    const VF ox = hn::Add(hn::Mul(hn::Sub(vChannel(d, h, 0.0f), half), chroma), l);
    const VF oy = hn::Add(hn::Mul(hn::Sub(vChannel(d, h, 4.0f), half), chroma), l);
    const VF oz = hn::Add(hn::Mul(hn::Sub(vChannel(d, h, 2.0f), half), chroma), l);
    const VF zero = hn::Zero(d);
    x = hn::Add(hn::Mul(ox, energy), hn::Min(x, zero));
    y = hn::Add(hn::Mul(oy, energy), hn::Min(y, zero));
    z = hn::Add(hn::Mul(oz, energy), hn::Min(z, zero));
}

// Entry `index` (0…7) of an 8-entry table held in 16 floats: one permutation of a vector where
// vectors hold 8 lanes or more, a gather where they hold fewer.
HWY_INLINE VF vLookup8(DF d, const float* table, hn::Vec<DI> index) {
#if HWY_MAX_BYTES >= 32
    return hn::TableLookupLanes(hn::LoadU(d, table), hn::IndicesFromVec(d, index));
#else
    return hn::GatherIndex(d, table, index);
#endif
}

// hsl: the scaled HSL of these very colours where the point colours have it already (three planes
// of kChunk), or null.
void mixerStage(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float (*hsl)[kChunk], int n,
                const std::array<Vec3, 8>& bands) {
    const DF d;
    const DI di;
    const int N = int(hn::Lanes(d));
    HWY_ALIGN float bh[16] = {}, bs[16] = {}, bl[16] = {};
    for (std::size_t k = 0; k < 8; ++k) {
        bh[k] = bands[k].x;
        bs[k] = bands[k].y;
        bl[k] = bands[k].z;
    }
    for (int i = 0; i < n; i += N) {
        const VF x = hn::LoadU(d, r + i), y = hn::LoadU(d, g + i), z = hn::LoadU(d, b + i);
        VF h, s, l;
        if (hsl) {
            h = hn::LoadU(d, hsl[0] + i);
            s = hn::LoadU(d, hsl[1] + i);
            l = hn::LoadU(d, hsl[2] + i);
        } else {
            vHSL(d, x, y, z, h, s, l);
        }
        const VF nearGrey = vStep(d, 0.0f, 0.08f, s);
        const auto slot = hn::Min(hn::Max(hn::ConvertTo(di, hn::Mul(h, hn::Set(d, 12.0f))), hn::Zero(di)), hn::Set(di, 11));
        // The band starting the slot: the slot itself up to 1, (slot + 2) / 2 up to 8, then slot − 3 up to 7.
        const auto middle = hn::ShiftRight<1>(hn::Add(slot, hn::Set(di, 2)));
        const auto late = hn::Min(hn::Sub(slot, hn::Set(di, 3)), hn::Set(di, 7));
        const auto k = hn::IfThenElse(hn::Lt(slot, hn::Set(di, 2)), slot, hn::IfThenElse(hn::Lt(slot, hn::Set(di, 9)), middle, late));
        const auto k1 = hn::And(hn::Add(k, hn::Set(di, 1)), hn::Set(di, 7));  // after the last band comes the first
        const VF start = vLookup8(d, kBandStarts.data(), k);
        const VF t = vClampUnit(d, hn::Mul(hn::Sub(h, start), vLookup8(d, kBandSpanInverse.data(), k)));
        const VF next = hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(d, 3.0f), hn::Mul(hn::Set(d, 2.0f), t)));
        const VF own = hn::Sub(hn::Set(d, 1.0f), next);
        auto band = [&](const float* values) {
            return hn::Mul(hn::Add(hn::Mul(vLookup8(d, values, k), own), hn::Mul(vLookup8(d, values, k1), next)), nearGrey);
        };
        const VF dh = band(bh), ds = band(bs), dl = band(bl);
        const VF zero = hn::Zero(d);
        const MF keep = hn::Or(hn::Eq(nearGrey, zero), hn::And(hn::And(hn::Eq(dh, zero), hn::Eq(ds, zero)), hn::Eq(dl, zero)));
        if (hn::AllTrue(d, keep)) continue;  // greys, or hues whose bands do not move
        VF ex = x, ey = y, ez = z;
        vEdited(d, ex, ey, ez, h, s, l, dh, ds, dl);
        hn::StoreU(hn::IfThenElse(keep, x, ex), d, r + i);
        hn::StoreU(hn::IfThenElse(keep, y, ey), d, g + i);
        hn::StoreU(hn::IfThenElse(keep, z, ez), d, b + i);
    }
}

// The table's entries are read one pair per pixel by plain loads, which cost far less than the
// vector gathers they replace, and split into the two ends of each span by whole vectors.
void curvesPlane(float* HWY_RESTRICT v, int n, const std::uint64_t* HWY_RESTRICT pairs) {
    constexpr int last = AdvancedColorEngine::CurveTable::kSize - 1;
    const DF d;
    const DI di;
    const int N = int(hn::Lanes(d));
    HWY_ALIGN std::int32_t at[hn::MaxLanes(d)];
    HWY_ALIGN std::uint64_t ends[hn::MaxLanes(d)];
    float first[2], end[2];
    std::memcpy(first, pairs, sizeof first);
    std::memcpy(end, pairs + last - 1, sizeof end);
    const float lowSlope = (first[1] - first[0]) * float(last);
    const float highSlope = (end[1] - end[0]) * float(last);
    const VF one = hn::Set(d, 1.0f), zero = hn::Zero(d), scale = hn::Set(d, float(last));
    for (int i = 0; i < n; i += N) {
        const VF u = hn::LoadU(d, v + i);
        const VF p = hn::Mul(vClampUnit(d, u), scale);
        const auto index = hn::Min(hn::ConvertTo(di, p), hn::Set(di, last));
        hn::Store(index, di, at);
        for (int lane = 0; lane < N; ++lane) {
            std::int32_t k = at[lane];
            asm("" : "+r"(k));  // one load per pixel: kept out of the vectoriser, which would gather
            ends[lane] = pairs[k];
        }
        const VF f = hn::Sub(p, hn::ConvertTo(d, index));
#if HWY_TARGET == HWY_SCALAR
        float split[2];
        std::memcpy(split, ends, sizeof split);
        const VF value = hn::Set(d, split[0]), next = hn::Set(d, split[1]);
#else
        const hn::Repartition<std::uint64_t, DF> du;
        const VF low = hn::BitCast(d, hn::Load(du, ends)), high = hn::BitCast(d, hn::Load(du, ends + N / 2));
        const VF value = hn::ConcatEven(d, high, low), next = hn::ConcatOdd(d, high, low);
#endif
        const VF mapped = hn::Add(hn::Mul(value, hn::Sub(one, f)), hn::Mul(next, f));
        const VF below = hn::Mul(hn::Min(u, zero), hn::Set(d, lowSlope));
        const VF above = hn::Mul(hn::Max(hn::Sub(u, one), zero), hn::Set(d, highSlope));
        hn::StoreU(hn::Add(hn::Add(mapped, below), above), d, v + i);
    }
}

HWY_INLINE VF vWeightIn(DF d, VF distance, float width, float softness) {
    const float edge = std::max(width, 0.0001f);
    const float inner = edge * (1.0f - softness);
    return hn::Sub(hn::Set(d, 1.0f), vStep(d, inner, std::max(inner + 0.00001f, edge), distance));
}

// sh, ss, sl: scaled HSL of the ungraded colours, which the point selects on.
void pointStage(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float* HWY_RESTRICT sh,
                const float* HWY_RESTRICT ss, const float* HWY_RESTRICT sl, const float* HWY_RESTRICT alpha, int n, const PointStage& p) {
    const DF d;
    const int N = int(hn::Lanes(d));
    const bool everyHue = p.target.y < 0.02f || p.ranges[0] >= 0.49999f;
    const VF half = hn::Set(d, 0.5f);
    for (int i = 0; i < n; i += N) {
        const VF hueDistance = hn::Abs(hn::Sub(vFract(hn::Add(hn::Sub(hn::LoadU(d, sh + i), hn::Set(d, p.target.x)), half)), half));
        const VF hueWeight = everyHue ? hn::Set(d, 1.0f) : vWeightIn(d, hueDistance, p.ranges[0], p.ranges[3]);
        const VF weight = hn::Mul(hn::Mul(hueWeight, vWeightIn(d, hn::Abs(hn::Sub(hn::LoadU(d, ss + i), hn::Set(d, p.target.y))), p.ranges[1], p.ranges[3])),
                                  vWeightIn(d, hn::Abs(hn::Sub(hn::LoadU(d, sl + i), hn::Set(d, p.target.z))), p.ranges[2], p.ranges[3]));
        const VF amount = hn::IfThenZeroElse(hn::Lt(hn::LoadU(d, alpha + i), hn::Set(d, 0.000001f)), weight);
        const MF change = hn::Gt(amount, hn::Zero(d));
        if (hn::AllFalse(d, change)) continue;  // most colours lie outside a point's ranges
        const VF x0 = hn::LoadU(d, r + i), y0 = hn::LoadU(d, g + i), z0 = hn::LoadU(d, b + i);
        VF x = x0, y = y0, z = z0, h, s, l;
        vHSL(d, x, y, z, h, s, l);
        vEdited(d, x, y, z, h, s, l, hn::Mul(hn::Set(d, p.adjustment.x), amount), hn::Mul(hn::Set(d, p.adjustment.y), amount),
                hn::Mul(hn::Set(d, p.adjustment.z), amount));
        hn::StoreU(hn::IfThenElse(change, x, x0), d, r + i);
        hn::StoreU(hn::IfThenElse(change, y, y0), d, g + i);
        hn::StoreU(hn::IfThenElse(change, z, z0), d, b + i);
    }
}

// The real cube root to within a few units in the last place, without a division: Newton steps
// toward the reciprocal cube root r (r ← r (4 − a r³) / 3, from a first guess taken from the
// exponent bits, whose third is taken in float: no whole-number division in vectors, and a guess
// within 10⁻⁵ of the exact third's), then a r². At 0 the guess only grows and a r² stays 0.
[[gnu::always_inline]] inline float cubeRoot(float v) {
    const float a = std::abs(v);
    const auto third = std::uint32_t(std::int32_t(float(std::bit_cast<std::int32_t>(a)) * (1.0f / 3.0f)));
    float r = std::bit_cast<float>(0x54A21D2Au - third);
    const float aThird = a * (1.0f / 3.0f);
    for (int k = 0; k < 3; ++k) {
        const float r2 = r * r;
        r = std::fma(-(aThird * r2), r2, r * (4.0f / 3.0f));  // (4 r − a r⁴) / 3
    }
    return std::copysign(a * r * r, v);
}

// Entry `index` (0…15) of a 16-entry table: one permutation where vectors hold 16 lanes, two and
// a choice where they hold 8, a gather where they hold fewer.
HWY_INLINE VF vLookup16(DF d, const float* table, hn::Vec<DI> index) {
#if HWY_MAX_BYTES >= 64
    return hn::TableLookupLanes(hn::LoadU(d, table), hn::IndicesFromVec(d, index));
#elif HWY_MAX_BYTES >= 32
    const DI di;
    const auto low = hn::And(index, hn::Set(di, 7));
    const VF first = hn::TableLookupLanes(hn::LoadU(d, table), hn::IndicesFromVec(d, low));
    const VF second = hn::TableLookupLanes(hn::LoadU(d, table + 8), hn::IndicesFromVec(d, low));
    return hn::IfThenElse(hn::RebindMask(d, hn::Gt(index, hn::Set(di, 7))), second, first);
#else
    return hn::GatherIndex(d, table, index);
#endif
}

// v^p for positive normal v with the transfer tables (see TransferTables): p = numerator / parts,
// 5/12 or 12/5.
HWY_INLINE VF vPower(DF d, VF v, const float* twos, const float* mantissas, const float* series, int parts, int numerator) {
    const DI di;
    const auto bits = hn::BitCast(di, v);
    const auto e = hn::Sub(hn::ShiftRight<23>(bits), hn::Set(di, 127));
    const auto j = hn::And(hn::ShiftRight<20>(bits), hn::Set(di, 7));
    const VF m = hn::BitCast(d, hn::Or(hn::And(bits, hn::Set(di, 0x7FFFFF)), hn::Set(di, 0x3F800000)));
    const VF b = hn::BitCast(d, hn::Or(hn::And(bits, hn::Set(di, 0x700000)), hn::Set(di, 0x3F800000)));
    // 1 / b from the approximate reciprocal and one Newton step (to about 10⁻⁷), cheaper than a
    // second table read; m − b is exact.
    const VF guess = hn::ApproximateReciprocal(b);
    const VF inverse = hn::Mul(guess, hn::NegMulAdd(b, guess, hn::Set(d, 2.0f)));
    const VF f = hn::Mul(hn::Sub(m, b), inverse);
    // numerator · e = parts · q + r with 0 ≤ r < parts, from a count made positive by an offset.
    const int offset = parts * (numerator * 128 / parts + 1);
    const auto t = hn::Add(hn::Mul(e, hn::Set(di, numerator)), hn::Set(di, offset));
    const auto q0 = hn::ConvertTo(di, hn::Mul(hn::ConvertTo(d, t), hn::Set(d, 1.0f / float(parts))));
    const auto r = hn::Sub(t, hn::Mul(q0, hn::Set(di, parts)));
    const auto q = hn::Min(hn::Max(hn::Sub(q0, hn::Set(di, offset / parts)), hn::Set(di, -126)), hn::Set(di, 127));
    const VF scale = hn::BitCast(d, hn::ShiftLeft<23>(hn::Add(q, hn::Set(di, 127))));
    const VF two = parts > 8 ? vLookup16(d, twos, r) : vLookup8(d, twos, r);
    const VF base = hn::Mul(two, vLookup8(d, mantissas, j));
    VF sum = hn::Set(d, series[5]);
    for (int k = 4; k >= 0; --k) sum = hn::MulAdd(sum, f, hn::Set(d, series[k]));
    return hn::Mul(hn::Mul(sum, base), scale);
}

// The sRGB transfer and its inverse, mirrored for negative values, as imaging::fastmath has them
// (same branch points and formulas) but with the powers from tables: a few units in the last
// place from the exact powers, closer than the series there.
HWY_INLINE VF vSRGBEncode(DF d, VF u) {
    const VF a = hn::Abs(u);
    const VF p = vPower(d, a, kTransfer.encodeTwos.data(), kTransfer.encodeMantissas.data(), kTransfer.encodeSeries.data(), 12, 5);
    const VF power = hn::Add(p, hn::Mul(hn::Set(d, 0.055f), hn::Sub(p, hn::Set(d, 1.0f))));
    const VF linear = hn::Mul(hn::Set(d, 12.92f), a);
    return hn::CopySign(hn::IfThenElse(hn::Ge(a, hn::Set(d, 0.0031308f)), power, linear), u);
}

HWY_INLINE VF vSRGBDecode(DF d, VF v) {
    const VF a = hn::Abs(v);
    const VF y = hn::Mul(hn::Add(a, hn::Set(d, 0.055f)), hn::Set(d, 1.0f / 1.055f));
    const VF power = vPower(d, y, kTransfer.decodeTwos.data(), kTransfer.decodeMantissas.data(), kTransfer.decodeSeries.data(), 5, 12);
    const VF linear = hn::Mul(a, hn::Set(d, 1.0f / 12.92f));
    return hn::CopySign(hn::IfThenElse(hn::Ge(a, hn::Set(d, 0.04045f)), power, linear), v);
}

// Halvings of the gamut search's bracket before the straight-line and Newton step that end it:
// 9 leave the edge within a few 10⁻⁵ of the channel values that 18 halvings reach.
constexpr int kGamutSteps = 9;

// The largest chroma along each hue at its lightness that stays inside sRGB, for n colours of
// lightness L and OKLab direction (kl, km, ks) taken into LMS: bisection from 0…1, then a
// straight-line and a Newton step inside the last bracket. Along the chroma c each linear channel
// is a cubic, Σ M (L + k c)³, so its four coefficients are found once and every step evaluates
// three cubics in Horner form. Each step runs across the vectors of the chunk still searched, so
// that the steps of different pixels overlap instead of waiting on each other. `wanted` is each
// pixel's new chroma (0 where no roll-off applies); vectors where it stays within the knee of
// what is known to be inside leave the search, with a value that the roll-off does not use.
HWY_INLINE void bisectGamut(DF d, const float* HWY_RESTRICT lightness, const float* HWY_RESTRICT kl, const float* HWY_RESTRICT km,
                            const float* HWY_RESTRICT ks, const float* HWY_RESTRICT wanted, float* HWY_RESTRICT low, int n) {
    static constexpr float M[3][3] = {{4.0767416621f, -3.3077115913f, 0.2309699292f},
                                      {-1.2684380046f, 2.6097574011f, -0.3413193965f},
                                      {-0.0041960863f, -0.7034186147f, 1.7076147010f}};
    HWY_ALIGN float k[12][kChunk];  // per channel: c⁰, c¹, c², c³
    HWY_ALIGN float high[kChunk];
    const int N = int(hn::Lanes(d));
    auto c = [&](float v) { return hn::Set(d, v); };
    for (int i = 0; i < n; i += N) {
        const VF L = hn::LoadU(d, lightness + i), p = hn::LoadU(d, kl + i), q = hn::LoadU(d, km + i), w = hn::LoadU(d, ks + i);
        const VF L2 = hn::Mul(L, L), L3 = hn::Mul(L2, L), L2x3 = hn::Mul(L2, c(3.0f)), Lx3 = hn::Mul(L, c(3.0f));
        const VF p2 = hn::Mul(p, p), q2 = hn::Mul(q, q), w2 = hn::Mul(w, w);
        const VF p3 = hn::Mul(p2, p), q3 = hn::Mul(q2, q), w3 = hn::Mul(w2, w);
        for (int row = 0; row < 3; ++row) {
            const VF m0 = c(M[row][0]), m1 = c(M[row][1]), m2 = c(M[row][2]);
            auto dot = [&](VF a, VF b, VF e) { return hn::Add(hn::Add(hn::Mul(m0, a), hn::Mul(m1, b)), hn::Mul(m2, e)); };
            hn::Store(hn::Mul(L3, c(M[row][0] + M[row][1] + M[row][2])), d, k[4 * row] + i);
            hn::Store(hn::Mul(L2x3, dot(p, q, w)), d, k[4 * row + 1] + i);
            hn::Store(hn::Mul(Lx3, dot(p2, q2, w2)), d, k[4 * row + 2] + i);
            hn::Store(dot(p3, q3, w3), d, k[4 * row + 3] + i);
        }
        // The first halving's outcome is known: no colour of sRGB has an OKLab chroma above
        // 0.33, so the middle of 0…1 is outside at every lightness and hue.
        hn::StoreU(hn::Zero(d), d, low + i);
        hn::Store(c(0.5f), d, high + i);
    }
    auto cubic = [](VF c0, VF c1, VF c2, VF c3, VF x) { return hn::MulAdd(hn::MulAdd(hn::MulAdd(c3, x, c2), x, c1), x, c0); };
    auto channel = [&](int row, int i, VF x) {
        return cubic(hn::Load(d, k[4 * row] + i), hn::Load(d, k[4 * row + 1] + i), hn::Load(d, k[4 * row + 2] + i),
                     hn::Load(d, k[4 * row + 3] + i), x);
    };
    auto inside = [&](int i, VF x) {
        const VF r0 = channel(0, i, x), r1 = channel(1, i, x), r2 = channel(2, i, x);
        return hn::And(hn::Ge(vMin3(r0, r1, r2), hn::Zero(d)), hn::Le(vMax3(r0, r1, r2), c(1.0f)));
    };
    auto bisect = [&](int i, VF& lo, VF& hi) {
        const VF mid = hn::Mul(hn::Add(lo, hi), c(0.5f));
        const MF in = inside(i, mid);
        lo = hn::IfThenElse(in, mid, lo);
        hi = hn::IfThenElse(in, hi, mid);
    };
    // The edge only matters to a pixel whose new chroma passes the knee, 0.8 of the edge; lo only
    // grows and stays below the edge, so a vector whose chromas are all within 0.8 lo is done.
    int active[kChunk];
    int count = 0;
    for (int i = 0; i < n; i += N) active[count++] = i;
    for (int step = 1; step < kGamutSteps; ++step) {
        int kept = 0;
        for (int a = 0; a < count; ++a) {
            const int i = active[a];
            VF lo = hn::LoadU(d, low + i), hi = hn::Load(d, high + i);
            bisect(i, lo, hi);
            hn::StoreU(lo, d, low + i);
            hn::Store(hi, d, high + i);
            active[kept] = i;
            kept += step < 2 || !hn::AllFalse(d, hn::Gt(hn::LoadU(d, wanted + i), hn::Mul(lo, c(0.8f))));
        }
        count = kept;
    }
    // The edge lies between lo (inside) and hi (outside, or 1 never tried), 2^−steps apart: the
    // first place where a channel that has left 0…1 at hi crosses its bound, on the straight line
    // through that channel's values at lo and hi, then one Newton step on that channel's cubic.
    // The reciprocal's 12 bits are plenty for a share of so short a bracket.
    const VF zero = hn::Zero(d), one = c(1.0f);
    for (int a = 0; a < count; ++a) {
        const int i = active[a];
        const VF lo = hn::LoadU(d, low + i), hi = hn::Load(d, high + i);
        VF share = one;  // of the bracket; 1 when no channel has left at hi
        VF k0 = zero, k1 = zero, k2 = zero, k3 = zero;  // the crossing channel's cubic, less its bound
        for (int row = 0; row < 3; ++row) {
            const VF c0 = hn::Load(d, k[4 * row] + i), c1 = hn::Load(d, k[4 * row + 1] + i);
            const VF c2 = hn::Load(d, k[4 * row + 2] + i), c3 = hn::Load(d, k[4 * row + 3] + i);
            const VF atLo = cubic(c0, c1, c2, c3, lo), atHi = cubic(c0, c1, c2, c3, hi);
            const VF toZero = hn::IfThenElse(hn::Lt(atHi, zero), hn::Mul(atLo, hn::ApproximateReciprocal(hn::Sub(atLo, atHi))), one);
            const MF firstZero = hn::Lt(toZero, share);
            share = hn::IfThenElse(firstZero, toZero, share);
            k0 = hn::IfThenElse(firstZero, c0, k0);
            const VF toOne = hn::IfThenElse(hn::Gt(atHi, one), hn::Mul(hn::Sub(one, atLo), hn::ApproximateReciprocal(hn::Sub(atHi, atLo))), one);
            const MF firstOne = hn::Lt(toOne, share);
            share = hn::IfThenElse(firstOne, toOne, share);
            k0 = hn::IfThenElse(firstOne, hn::Sub(c0, one), k0);
            const MF chosen = hn::Or(firstZero, firstOne);
            k1 = hn::IfThenElse(chosen, c1, k1);
            k2 = hn::IfThenElse(chosen, c2, k2);
            k3 = hn::IfThenElse(chosen, c3, k3);
        }
        const VF guess = hn::MulAdd(hn::Sub(hi, lo), share, lo);
        const VF slope = hn::MulAdd(hn::MulAdd(hn::Mul(k3, c(3.0f)), guess, hn::Mul(k2, c(2.0f))), guess, k1);
        const VF newton = hn::Sub(guess, hn::Div(cubic(k0, k1, k2, k3, guess), slope));
        const VF edge = hn::Min(hn::Max(newton, lo), hi);
        // Without a crossing the search keeps halving toward hi, as 18 steps from 0…1 would.
        hn::StoreU(hn::IfThenElse(hn::Lt(share, one), edge, hn::Sub(hi, c(1.0f / 262144))), d, low + i);
    }
}

void perceptualStage(float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict alpha, std::int32_t* __restrict changed,
                     int n, float saturation, float compression) {
    float lightness[kChunk], da[kChunk], db[kChunk], base[kChunk];
    float kl[kChunk], km[kChunk], ks[kChunk], bisected[kChunk], low[kChunk];
    float wanted[kChunk];  // the new chroma of pixels that take the roll-off, 0 for the others
    std::int32_t hasHue[kChunk], rolls[kChunk];  // 0 or 1, as wide as the colour lanes
    const bool compresses = compression > 0;
    for (int i = 0; i < n; ++i) {
        const float x = r[i], y = g[i], z = b[i];
        const float hi = max3(x, y, z), lo = min3(x, y, z);
        const bool coloured = (alpha[i] > 0) & !(hi - lo <= 0.0000001f * max3(1.0f, std::abs(hi), std::abs(lo)));
        const float cl = cubeRoot(0.4122214708f * x + 0.5363325363f * y + 0.0514459929f * z);
        const float cm = cubeRoot(0.2119034982f * x + 0.6806995451f * y + 0.1073969566f * z);
        const float cs = cubeRoot(0.0883024619f * x + 0.2817188376f * y + 0.6299787005f * z);
        const float L = 0.2104542553f * cl + 0.7936177850f * cm - 0.0040720468f * cs;
        const float A = 1.9779984951f * cl - 2.4285922050f * cm + 0.4505937099f * cs;
        const float B = 0.0259040371f * cl + 0.7827717662f * cm - 0.8086757660f * cs;
        const float chroma = std::sqrt(A * A + B * B);
        const bool hue = coloured & !(chroma <= 0.0000001f);
        const float unit = 1.0f / (hue ? chroma : 1.0f);
        base[i] = chroma;
        hasHue[i] = std::int32_t(hue);
        lightness[i] = L;
        da[i] = A * unit;
        db[i] = B * unit;
        const bool roll = hue & compresses & (L > 0) & (L < 1);
        rolls[i] = std::int32_t(roll);
        bisected[i] = roll ? L : 0.5f;  // a harmless lightness for pixels that take no roll-off
        kl[i] = roll ? 0.3963377774f * da[i] + 0.2158037573f * db[i] : 0.0f;
        km[i] = roll ? -0.1055613458f * da[i] - 0.0638541728f * db[i] : 0.0f;
        ks[i] = roll ? -0.0894841775f * da[i] - 1.2914855480f * db[i] : 0.0f;
        low[i] = 0;
        wanted[i] = roll ? chroma * saturation : 0.0f;
    }
    const DF d;
    const DI di;
    const int N = int(hn::Lanes(d));
    // The lanes past n work on harmless values and are never used.
    for (int i = n; i < (n + N - 1) / N * N; ++i) {
        lightness[i] = da[i] = db[i] = base[i] = low[i] = 0;
        bisected[i] = 0.5f;
        kl[i] = km[i] = ks[i] = wanted[i] = 0;
        hasHue[i] = rolls[i] = 0;
    }
    if (compresses) bisectGamut(d, bisected, kl, km, ks, wanted, low, n);
    // The new chroma and the colour back from OKLab, in whole vectors.
    auto c = [&](float v) { return hn::Set(d, v); };
    for (int i = 0; i < n; i += N) {
        const VF base0 = hn::LoadU(d, base + i);
        VF chroma = hn::Mul(base0, c(saturation));
        const VF limit = hn::LoadU(d, low + i), knee = hn::Mul(limit, c(0.8f));
        const MF rolls0 = hn::RebindMask(d, hn::Ne(hn::LoadU(di, rolls + i), hn::Zero(di)));
        const MF past = hn::And(rolls0, hn::Gt(chroma, knee));
        if (!hn::AllFalse(d, past)) {  // the roll-off, where a pixel's chroma passes the knee
            const VF room = hn::Sub(limit, knee);
            const VF safeRoom = hn::IfThenElse(hn::Gt(room, hn::Zero(d)), room, c(1.0f));  // without room the roll-off is not used
            // expNonPositive, operation by operation.
            VF x = hn::Neg(hn::Div(hn::Sub(chroma, knee), safeRoom));
            x = hn::Mul(c(0.5f), hn::Add(hn::Sub(x, c(87.0f)), hn::Abs(hn::Add(x, c(87.0f)))));
            const VF t = hn::Mul(x, c(1.44269504088896341f));
            const auto k = hn::ConvertTo(di, hn::Sub(c(0.5f), t));
            const VF f = hn::Mul(hn::Add(t, hn::ConvertTo(d, k)), c(0.693147180559945309f));
            VF poly = hn::Add(c(0.00833333333f), hn::Mul(f, c(0.00138888889f)));
            poly = hn::Add(c(0.0416666667f), hn::Mul(f, poly));
            poly = hn::Add(c(0.166666667f), hn::Mul(f, poly));
            poly = hn::Add(c(0.5f), hn::Mul(f, poly));
            poly = hn::Add(c(1.0f), hn::Mul(f, poly));
            poly = hn::Add(c(1.0f), hn::Mul(f, poly));
            const VF rolled = hn::Mul(poly, hn::BitCast(d, hn::ShiftLeft<23>(hn::Sub(hn::Set(di, 127), k))));
            const VF compressed = hn::IfThenElseZero(hn::Gt(limit, hn::Zero(d)), hn::Add(knee, hn::Mul(room, hn::Sub(c(1.0f), rolled))));
            const VF mixed = hn::Add(chroma, hn::Mul(hn::Sub(compressed, chroma), c(compression)));
            chroma = hn::IfThenElse(past, mixed, chroma);
        }
        const MF hue0 = hn::RebindMask(d, hn::Ne(hn::LoadU(di, hasHue + i), hn::Zero(di)));
        const MF change = hn::And(hue0, hn::Ne(chroma, base0));
        if (hn::AllFalse(d, change)) continue;
        const VF A = hn::Mul(hn::LoadU(d, da + i), chroma), B = hn::Mul(hn::LoadU(d, db + i), chroma);
        const VF L = hn::LoadU(d, lightness + i);
        const VF l = hn::Add(hn::Add(L, hn::Mul(c(0.3963377774f), A)), hn::Mul(c(0.2158037573f), B));
        const VF m = hn::Sub(hn::Sub(L, hn::Mul(c(0.1055613458f), A)), hn::Mul(c(0.0638541728f), B));
        const VF q = hn::Sub(hn::Sub(L, hn::Mul(c(0.0894841775f), A)), hn::Mul(c(1.2914855480f), B));
        const VF l3 = hn::Mul(hn::Mul(l, l), l), m3 = hn::Mul(hn::Mul(m, m), m), q3 = hn::Mul(hn::Mul(q, q), q);
        const VF ox = hn::Add(hn::Sub(hn::Mul(c(4.0767416621f), l3), hn::Mul(c(3.3077115913f), m3)), hn::Mul(c(0.2309699292f), q3));
        const VF oy = hn::Sub(hn::Add(hn::Mul(c(-1.2684380046f), l3), hn::Mul(c(2.6097574011f), m3)), hn::Mul(c(0.3413193965f), q3));
        const VF oz = hn::Add(hn::Sub(hn::Mul(c(-0.0041960863f), l3), hn::Mul(c(0.7034186147f), m3)), hn::Mul(c(1.7076147010f), q3));
        hn::StoreU(hn::IfThenElse(change, ox, hn::LoadU(d, r + i)), d, r + i);
        hn::StoreU(hn::IfThenElse(change, oy, hn::LoadU(d, g + i)), d, g + i);
        hn::StoreU(hn::IfThenElse(change, oz, hn::LoadU(d, b + i)), d, b + i);
        const auto was = hn::LoadU(di, changed + i);
        hn::StoreU(hn::IfThenElse(hn::RebindMask(di, change), hn::Set(di, 1), was), di, changed + i);
    }
}

void RunPlan(const Plan& plan, const imaging::PlanarSpan& span) {
    // Whole vectors past n read and write these buffers only, so they start defined.
    float r[kChunk] = {}, g[kChunk] = {}, b[kChunk] = {};
    HWY_ALIGN float hsl[3][kChunk] = {};  // scaled HSL of the ungraded colours, for the points and the mixer
    float* const sh = hsl[0];
    float* const ss = hsl[1];
    float* const sl = hsl[2];
    float alpha[kChunk] = {};
    std::int32_t changed[kChunk] = {};
    for (int start = 0; start < span.count; start += kChunk) {
        const int n = minOf(kChunk, span.count - start);
        float* const __restrict outR = span.r + start;
        float* const __restrict outG = span.g + start;
        float* const __restrict outB = span.b + start;
        std::copy(span.a + start, span.a + start + n, alpha);
        const Matrix& to = plan.matrices.toSRGB;
        for (int i = 0; i < n; ++i) {
            r[i] = to[0] * outR[i] + to[1] * outG[i] + to[2] * outB[i];
            g[i] = to[3] * outR[i] + to[4] * outG[i] + to[5] * outB[i];
            b[i] = to[6] * outR[i] + to[7] * outG[i] + to[8] * outB[i];
        }
        if (plan.sRGBStages) {
            for (int i = 0; i < n; i += int(hn::Lanes(DF()))) {
                const DF d;
                hn::StoreU(vSRGBEncode(d, hn::LoadU(d, r + i)), d, r + i);
                hn::StoreU(vSRGBEncode(d, hn::LoadU(d, g + i)), d, g + i);
                hn::StoreU(vSRGBEncode(d, hn::LoadU(d, b + i)), d, b + i);
            }
            if (!plan.points.empty()) {  // points select on the ungraded colour
                const DF d;
                for (int i = 0; i < n; i += int(hn::Lanes(d))) {
                    VF h, s, l;
                    vHSL(d, hn::LoadU(d, r + i), hn::LoadU(d, g + i), hn::LoadU(d, b + i), h, s, l);
                    hn::StoreU(h, d, sh + i);
                    hn::StoreU(s, d, ss + i);
                    hn::StoreU(l, d, sl + i);
                }
            }
            // The mixer comes first, so it sees the very colours the points select on.
            if (plan.mixer) mixerStage(r, g, b, plan.points.empty() ? nullptr : hsl, n, *plan.mixer);
            if (plan.curves) {
                curvesPlane(r, n, plan.curvePairs[0].data());
                curvesPlane(g, n, plan.curvePairs[1].data());
                curvesPlane(b, n, plan.curvePairs[2].data());
            }
            if (plan.grading) gradeStage(r, g, b, n, *plan.grading);
            for (const PointStage& p : plan.points) pointStage(r, g, b, sh, ss, sl, alpha, n, p);
            for (int i = 0; i < n; i += int(hn::Lanes(DF()))) {
                const DF d;
                hn::StoreU(vSRGBDecode(d, hn::LoadU(d, r + i)), d, r + i);
                hn::StoreU(vSRGBDecode(d, hn::LoadU(d, g + i)), d, g + i);
                hn::StoreU(vSRGBDecode(d, hn::LoadU(d, b + i)), d, b + i);
            }
        }
        std::fill(changed, changed + n, std::int32_t(plan.sRGBStages));
        if (plan.perceptual) perceptualStage(r, g, b, alpha, changed, n, (*plan.perceptual)[0], (*plan.perceptual)[1]);
        const Matrix& from = plan.matrices.fromSRGB;
        const DF d;
        const DI di;
        const int N = int(hn::Lanes(d));
        for (int i = 0; i < n; i += N) {
            // Untouched pixels keep their exact value; lanes past n are neither read nor written.
            const std::size_t lanes = std::size_t(std::min(N, n - i));
            const VF x = hn::LoadU(d, r + i), y = hn::LoadU(d, g + i), z = hn::LoadU(d, b + i);
            const VF wx = hn::Add(hn::Add(hn::Mul(hn::Set(d, from[0]), x), hn::Mul(hn::Set(d, from[1]), y)), hn::Mul(hn::Set(d, from[2]), z));
            const VF wy = hn::Add(hn::Add(hn::Mul(hn::Set(d, from[3]), x), hn::Mul(hn::Set(d, from[4]), y)), hn::Mul(hn::Set(d, from[5]), z));
            const VF wz = hn::Add(hn::Add(hn::Mul(hn::Set(d, from[6]), x), hn::Mul(hn::Set(d, from[7]), y)), hn::Mul(hn::Set(d, from[8]), z));
            const MF change = hn::RebindMask(d, hn::Ne(hn::LoadU(di, changed + i), hn::Zero(di)));
            if (lanes == std::size_t(N)) {
                // A whole vector: the old values written back where nothing changed, which costs
                // far less than a masked store.
                hn::StoreU(hn::IfThenElse(change, wx, hn::LoadU(d, outR + i)), d, outR + i);
                hn::StoreU(hn::IfThenElse(change, wy, hn::LoadU(d, outG + i)), d, outG + i);
                hn::StoreU(hn::IfThenElse(change, wz, hn::LoadU(d, outB + i)), d, outB + i);
                continue;
            }
            const MF write = hn::And(change, hn::FirstN(d, lanes));
            hn::BlendedStore(wx, write, d, outR + i);
            hn::BlendedStore(wy, write, d, outG + i);
            hn::BlendedStore(wz, write, d, outB + i);
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kavri
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {
namespace {

HWY_EXPORT(RunPlan);

void Plan::run(imaging::PlanarSpan span) const { HWY_DYNAMIC_DISPATCH(RunPlan)(*this, span); }

Image render(std::shared_ptr<const Plan> plan, const Image& image) {
    const imaging::Rect extent = image.extent();
    return imaging::applyStraightSpan(image, [plan](const imaging::PlanarSpan& span) { plan->run(span); }).cropped(extent);
}

LruCache<std::string, std::shared_ptr<const AdvancedColorEngine::CurveTable>>& curveTableCache() {
    static LruCache<std::string, std::shared_ptr<const AdvancedColorEngine::CurveTable>> cache(
        AdvancedColorEngine::kCurveTableCacheCount);
    return cache;
}

}  // namespace

AdvancedColorEngine::PreparedCurve::PreparedCurve(std::vector<CurvePoint> points) : points_(std::move(points)) {
    const std::size_t n = points_.size();
    std::vector<double> secants;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        widths_.push_back(points_[k + 1].x - points_[k].x);
        secants.push_back((points_[k + 1].y - points_[k].y) / widths_[k]);
    }
    tangents_.assign(n, 0.0);
    if (n < 2) return;
    tangents_.front() = secants.front();
    tangents_.back() = secants.back();
    // Inner tangents: the weighted harmonic mean of the neighbouring secants, 0 at a turn, so
    // that the curve never overshoots its points.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double s0 = secants[k - 1], s1 = secants[k], h0 = widths_[k - 1], h1 = widths_[k];
        tangents_[k] = s0 * s1 > 0 ? 3 * (h0 + h1) / ((2 * h1 + h0) / s0 + (h1 + 2 * h0) / s1) : 0.0;
    }
}

double AdvancedColorEngine::PreparedCurve::value(double x) const {
    const std::vector<CurvePoint>& p = points_;
    const std::size_t n = p.size();
    if (x <= p.front().x) return p.front().y + (x - p.front().x) * tangents_.front();
    if (x >= p.back().x) return p.back().y + (x - p.back().x) * tangents_.back();
    std::size_t k = 0;
    while (k + 2 < n && p[k + 1].x < x) ++k;
    const double h = widths_[k], t = (x - p[k].x) / h, t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p[k].y + h * (t3 - 2 * t2 + t) * tangents_[k] + (3 * t2 - 2 * t3) * p[k + 1].y +
           h * (t3 - t2) * tangents_[k + 1];
}

double AdvancedColorEngine::curveValue(const std::vector<CurvePoint>& points, double x) {
    if (points.size() < 2) return x;
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        if (!(points[k + 1].x > points[k].x)) return x;
    return PreparedCurve(points).value(x);
}

std::shared_ptr<const AdvancedColorEngine::CurveTable> AdvancedColorEngine::curveTable(const ColorCurves& curves) {
    const std::string text = Json(curves).dump();  // keys sorted
    const std::string key = base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (auto hit = curveTableCache().get(key)) return *hit;

    const PreparedCurve master(curves.master), red(curves.red), green(curves.green), blue(curves.blue);
    auto table = std::make_shared<CurveTable>();
    for (int i = 0; i < CurveTable::kSize; ++i) {
        const double v = master.value(double(i) / (CurveTable::kSize - 1));
        table->entries[std::size_t(i)] = {float(red.value(v)), float(green.value(v)), float(blue.value(v)), 1.0f};
    }
    curveTableCache().insert(key, table, sizeof(CurveTable::entries));
    return table;
}

std::size_t AdvancedColorEngine::cachedCurveTableCount() { return curveTableCache().count(); }

Image AdvancedColorEngine::apply(const std::optional<AdvancedColorSettings>& settings, const Image& image,
                                 imaging::ColorSpace workingSpace) {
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
    if (s.curvesEnabled && !(isDiagonal(c.master) && isDiagonal(c.red) && isDiagonal(c.green) && isDiagonal(c.blue))) {
        plan->curves = curveTable(c);
        const auto& entries = plan->curves->entries;
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const float pair[2] = {entries[i][k], entries[std::min(i + 1, entries.size() - 1)][k]};
                plan->curvePairs[k].push_back(std::bit_cast<std::uint64_t>(pair));
            }
    }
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

Image AdvancedColorEngine::selectionMask(const PointColorAdjustment& point, const Image& image, imaging::ColorSpace workingSpace) {
    const imaging::Rect extent = image.extent();
    if (!point.isValid()) return Image::constant({0, 0, 0, 1}).cropped(extent);
    const PointStage stage = pointStage(point);
    const Matrix to = matricesFor(workingSpace).toSRGB;
    return imaging::applyStraightSpan(image, [stage, to](const imaging::PlanarSpan& s) {
               for (int i = 0; i < s.count; ++i) {
                   const Vec3 c = times(to, {s.r[i], s.g[i], s.b[i]});
                   const Vec3 encoded{imaging::fastmath::srgbEncode(c.x), imaging::fastmath::srgbEncode(c.y),
                                      imaging::fastmath::srgbEncode(c.z)};
                   const float amount = selected(encoded, s.a[i], stage.target, stage.ranges);
                   s.r[i] = s.g[i] = s.b[i] = amount;
                   s.a[i] = 1;
               }
           })
        .cropped(extent);
}

}  // namespace kavri
#endif  // HWY_ONCE
