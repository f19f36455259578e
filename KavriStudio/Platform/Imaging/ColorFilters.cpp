// Floating-point exceptions are never enabled here, so the compiler may treat comparisons and
// divisions as free of traps; that lets it vectorise the per-pixel loops with selects.
#pragma GCC optimize("no-trapping-math")

#include "Platform/Imaging/ColorFilters.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ImageNode.hpp"
#include "Platform/Imaging/StraightPixelOps.hpp"

namespace kavri::imaging {
namespace {

using straightops::kLuma;
using straightops::StraightOp;

inline float clampf(float v, float lo, float hi) { return straightops::clamped(v, lo, hi); }

inline float lum(const Color& u) { return straightops::luma(straightops::rgba(u)); }

// A step of a known formula: f(op.k, straight colour) on each pixel.
template <class F>
Image mapStraightOp(const Image& image, StraightOp::Kind kind, std::initializer_list<float> k, F f, unsigned ownChannelRows = 0) {
    // The constants go into op.k and op is captured by value, since the list's array ends with the
    // caller. f reads them from op.k, so the recorded step and the function that runs hold the
    // same numbers.
    StraightOp op{kind};
    std::copy(k.begin(), k.end(), op.k);
    op.ownChannelRows = std::uint8_t(ownChannelRows);
    return mapStraightPixelsAs(image, op, [op, f](Color u) { return straightops::color(f(op.k, straightops::rgba(u))); });
}

// Applies f to unpremultiplied colour, keeping alpha; fused with neighbouring straight steps.
template <class F>
Image mapStraight(const Image& image, F f) {
    // Alpha is put back after f, so an f that returns some other alpha cannot change the pixel's
    // coverage.
    return mapStraightPixels(image, [f](Color u) {
        Color o = f(u);
        o.a = u.a;
        return o;
    });
}

// Row-major single-precision copy of a double matrix. The rounding happens once, when a filter is
// built, and the per-pixel sums then stay in float.
struct Mat3f {
    float m[9];
    explicit Mat3f(const ColorMatrix3& c) { for (int i = 0; i < 9; ++i) m[i] = float(c.m[i]); }
    Color apply(Color u) const {
        return {m[0] * u.r + m[1] * u.g + m[2] * u.b, m[3] * u.r + m[4] * u.g + m[5] * u.b,
                m[6] * u.r + m[7] * u.g + m[8] * u.b, u.a};
    }
};

// Working linear P3 ↔ sRGB-encoded values (mirrored, not limited).
struct EncodedSRGB {
    // Both matrices are worked out when the object is constructed. mapEncoded builds one per
    // filter call and captures it by value, so no pixel pays for a matrix inversion.
    Mat3f toSRGB{conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB)};
    Mat3f toP3{conversionMatrix(ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3)};
    Color encode(Color u) const {
        Color s = toSRGB.apply(u);
        // A P3 colour outside the sRGB gamut has components below 0 or above 1 here: pure P3 red
        // becomes about (1.22, -0.04, -0.02) before the curve. encodeTransfer mirrors negatives,
        // so decode can bring the colour back.
        return {encodeTransfer(TransferFunction::sRGB, s.r), encodeTransfer(TransferFunction::sRGB, s.g),
                encodeTransfer(TransferFunction::sRGB, s.b), u.a};
    }
    Color decode(Color v) const {
        Color s{decodeTransfer(TransferFunction::sRGB, v.r), decodeTransfer(TransferFunction::sRGB, v.g),
                decodeTransfer(TransferFunction::sRGB, v.b), v.a};
        return toP3.apply(s);
    }
};

template <class F>
Image mapEncoded(const Image& image, F f) {
    EncodedSRGB e;
    return mapStraight(image, [e, f](Color u) { return e.decode(f(e.encode(u))); });
}

// The weights add up to 1, so a grey keeps its value and saturate leaves it unchanged.
inline float rec709Luma(const Color& v) { return 0.2126f * v.r + 0.7152f * v.g + 0.0722f * v.b; }

// Moves each channel along the line through y: k = 0 gives grey, 1 gives v, more than 1 leads away
// from grey. With y = 0.5 and k = 1.3 a channel of 0.8 becomes 0.89. Nothing is limited.
inline Color saturate(Color v, float y, float k) {
    return {y + (v.r - y) * k, y + (v.g - y) * k, y + (v.b - y) * k, v.a};
}

}  // namespace

Image colorMatrix(const Image& image, const ColorMatrixVectors& m) {
    // Twenty constants in the order r, g, b, a, bias. The named list keeps its array alive to the
    // end of the function, which the pointer from k.begin() below relies on.
    std::initializer_list<float> k = {m.r[0], m.r[1], m.r[2], m.r[3], m.g[0], m.g[1], m.g[2], m.g[3], m.b[0], m.b[1],
                                      m.b[2], m.b[3], m.a[0], m.a[1], m.a[2], m.a[3], m.bias[0], m.bias[1], m.bias[2], m.bias[3]};
    const unsigned ownRows = straightops::ownChannelRows(k.begin());
    // ownRows goes in twice, captured for the function and recorded in the op; the two must be the
    // same value.
    return mapStraightOp(image, StraightOp::Kind::colorMatrix, k,
                         [ownRows](const float* c, const auto& u) { return straightops::colorMatrix(c, ownRows, u); }, ownRows);
}

Image colorControls(const Image& image, float saturation, float brightness, float contrast) {
    return mapStraightOp(image, StraightOp::Kind::controls, {saturation, brightness, contrast},
                         [](const float* c, const auto& u) { return straightops::controls(c, u); });
}

Image exposureAdjust(const Image& image, float ev) {
    // The power of two is taken once per call: ev = 1 doubles the colour, ev = -1 halves it, ev =
    // 0 multiplies by 1.
    return mapStraightOp(image, StraightOp::Kind::exposure, {std::exp2(ev)}, [](const float* c, const auto& u) { return straightops::exposure(c, u); });
}

Image gammaAdjust(const Image& image, float power) {
    return mapStraight(image, [power](Color u) {
        // pow of a negative base with a fractional exponent is NaN, so the magnitude is raised and
        // the sign put back: -0.25 with power 0.5 gives -0.5. Power 0 turns each channel into 1 or
        // -1, even a channel of 0.
        auto g = [power](float v) { return std::copysign(std::pow(std::abs(v), power), v); };
        return Color{g(u.r), g(u.g), g(u.b), u.a};
    });
}

Image colorInvert(const Image& image) {
    return mapStraightOp(image, StraightOp::Kind::invert, {}, [](const float*, const auto& u) { return straightops::invert(u); });
}

namespace {

// x is a cubic in 1/t with one set of coefficients up to 4000 K and another above; y is a cubic in
// x with a further split at 2222 K. For 6500 K this gives about (0.3135, 0.3237), a point of the
// locus and not quite D65.
Chromaticity planckian(double t) {
    t = std::clamp(t, 1667.0, 25000.0);
    double t2 = t * t, t3 = t2 * t, x;
    if (t <= 4000) x = -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910;
    else x = -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    double x2 = x * x, x3 = x2 * x, y;
    if (t <= 2222) y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000) y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    return {x, y};
}

// CIE 1931 xy to CIE 1960 uv, where the locus normal is taken. D65 (0.3127, 0.3290) becomes about
// (0.1978, 0.3122).
std::array<double, 2> toUV(Chromaticity c) {
    double d = -2 * c.x + 12 * c.y + 3;
    return {4 * c.x / d, 6 * c.y / d};
}

// Exact inverse of toUV, apart from rounding.
Chromaticity fromUV(double u, double v) {
    double d = 2 * u - 8 * v + 4;
    return {3 * u / d, 2 * v / d};
}

}  // namespace

Chromaticity whitePoint(const WhiteBalance& w) {
    double t = std::clamp(double(w.temperature), 1667.0, 25000.0);
    auto p = toUV(planckian(t));
    if (w.tint == 0) return fromUV(p[0], p[1]);
    // The tangent comes from a second locus point 1 K away. From 24000 K on the step goes down: at
    // 25000 K a step up would be clamped back onto the same point, n would be 0 and the normal
    // undefined.
    double h = t < 24000 ? 1.0 : -1.0;
    auto q = toUV(planckian(t + h));
    // Multiplying by h makes the difference point towards higher temperature whichever way the
    // step went.
    double du = (q[0] - p[0]) * h, dv = (q[1] - p[1]) * h, n = std::hypot(du, dv);
    double nu = -dv / n, nv = du / n;
    if (nv < 0) nu = -nu, nv = -nv;  // towards green (larger v)
    // A tint of 150 moves the white by 0.05 in uv.
    double s = w.tint / 3000.0;
    return fromUV(p[0] + nu * s, p[1] + nv * s);
}

ColorMatrix3 chromaticAdaptation(Chromaticity from, Chromaticity to) {
    ColorMatrix3 bradford;
    bradford.m = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    // xy to XYZ with Y = 1; c.y must not be 0.
    auto xyz = [](Chromaticity c) { return std::array<double, 3>{c.x / c.y, 1.0, (1 - c.x - c.y) / c.y}; };
    auto s = bradford.apply(xyz(from)), d = bradford.apply(xyz(to));
    ColorMatrix3 scale;
    // One gain per Bradford response, target over source. Equal whites give gains of 1, and the
    // whole product is then the identity up to rounding.
    scale.m = {d[0] / s[0], 0, 0, 0, d[1] / s[1], 0, 0, 0, d[2] / s[2]};
    return bradford.inverted() * scale * bradford;
}

Image temperatureAndTint(const Image& image, const WhiteBalance& neutral, const WhiteBalance& targetNeutral) {
    // Equal white balances add no step at all, which also avoids the rounding of a near-identity
    // matrix.
    if (neutral == targetNeutral) return image;
    ColorMatrix3 toXYZ = rgbToXYZ(ColorSpace::extendedLinearDisplayP3);
    // Read from right to left: P3 to XYZ, adaptation, XYZ to P3. The product is formed in double
    // and rounded to float only in Mat3f.
    ColorMatrix3 m = toXYZ.inverted() * chromaticAdaptation(whitePoint(neutral), whitePoint(targetNeutral)) * toXYZ;
    Mat3f f(m);
    std::initializer_list<float> k = {f.m[0], f.m[1], f.m[2], f.m[3], f.m[4], f.m[5], f.m[6], f.m[7], f.m[8]};
    return mapStraightOp(image, StraightOp::Kind::matrix3, k, [](const float* c, const auto& u) { return straightops::matrix3(c, u); });
}

Image highlightShadowAdjust(const Image& image, float highlightAmount, float shadowAmount, float radius) {
    if (highlightAmount == 1 && shadowAmount == 0) return image;
    // Without a radius the step depends on the pixel alone and can stay a straight step; with one
    // it needs a second image, the blurred surroundings.
    if (radius <= 0) {
        return mapStraightOp(image, StraightOp::Kind::highlightShadow, {highlightAmount, shadowAmount},
                             [](const float* c, const auto& u) { return straightops::highlightShadow(c, u); });
    }
    Image surroundings = gaussianBlur(image, radius);
    return mapPixels2(image, surroundings, [=](Color c, Color s) {
        const float k[2] = {highlightAmount, shadowAmount};
        // Unpremultiplying divides out the fade towards transparency near the borders. The clamp
        // matters for values above 1: with Lb = 3 the factor (1 - Lb)² would be 4, and bright
        // surroundings would lift shadows.
        const float lb = std::clamp(lum(unpremultiplied(s)), 0.0f, 1.0f);
        return premultiplied(straightops::color(straightops::highlightShadowAround(k, straightops::rgba(unpremultiplied(c)), lb)));
    }, image.extent());
}

Image sepiaTone(const Image& image, float intensity) {
    return mapEncoded(image, [intensity](Color v) {
        // The first two rows add up to more than 1, so at full intensity encoded white becomes
        // (1.351, 1.203, 0.937); values above 1 are passed on.
        Color s{0.393f * v.r + 0.769f * v.g + 0.189f * v.b, 0.349f * v.r + 0.686f * v.g + 0.168f * v.b,
                0.272f * v.r + 0.534f * v.g + 0.131f * v.b, v.a};
        return Color{v.r + intensity * (s.r - v.r), v.g + intensity * (s.g - v.g), v.b + intensity * (s.b - v.b), v.a};
    });
}

Image photoEffect(const Image& image, PhotoEffect effect) {
    switch (effect) {
    case PhotoEffect::mono:
        return mapEncoded(image, [](Color v) { float y = rec709Luma(v); return Color{y, y, y, v.a}; });
    case PhotoEffect::noir:
        return mapEncoded(image, [](Color v) {
            // The clamp has to come before the cubic, which turns back outside 0...1: at t = 1.5
            // it would return 0. Inside, 0.25 becomes about 0.156 and 0.5 stays.
            float t = std::clamp(rec709Luma(v), 0.0f, 1.0f), s = t * t * (3 - 2 * t);
            return Color{s, s, s, v.a};
        });
    case PhotoEffect::chrome:
        return mapEncoded(image, [](Color v) {
            Color w = saturate(v, rec709Luma(v), 1.3f);
            // Contrast around the encoded middle: 0.5 stays, 1 becomes 1.05 and 0 becomes -0.05.
            auto c = [](float x) { return 1.1f * (x - 0.5f) + 0.5f; };
            return Color{c(w.r), c(w.g), c(w.b), v.a};
        });
    case PhotoEffect::fade:
        return mapEncoded(image, [](Color v) {
            Color w = saturate(v, rec709Luma(v), 0.7f);
            // Lifts encoded black to 0.1 and lowers white to 0.95.
            return Color{0.1f + 0.85f * w.r, 0.1f + 0.85f * w.g, 0.1f + 0.85f * w.b, v.a};
        });
    case PhotoEffect::instant:
        return mapEncoded(image, [](Color v) {
            Color w = saturate(v, rec709Luma(v), 0.8f);
            return Color{1.04f * w.r + 0.03f, 0.98f * w.g + 0.02f, 0.88f * w.b + 0.04f, v.a};
        });
    }
    // Reached only by a value that is none of the enumerators.
    return image;
}

namespace {

// One span of the vignette: k = max(0, 1 − intensity · d²) with d² = ((x − cx)² + dy²) ÷ half² ÷ r²
// (no square root is needed for the square); branch-free so that it vectorises.
[[gnu::target_clones("avx512f", "avx2", "default")]] void vignetteSpan(const float* in, float* out, int n,
                                                                      float firstDx, float step, float dy2, float scale) {
    for (int i = 0; i < n; ++i) {
        // dx is computed from i rather than added up, so rounding does not build up along the span
        // and no iteration waits for the one before.
        const float dx = firstDx + step * float(i);
        const float v = 1 - scale * (dx * dx + dy2);
        // Half of v + |v| is max(0, v): 0.6 gives 0.6, -0.2 gives 0.
        const float k = 0.5f * (v + std::abs(v));
        out[4 * i] = in[4 * i] * k;
        out[4 * i + 1] = in[4 * i + 1] * k;
        out[4 * i + 2] = in[4 * i + 2] * k;
        out[4 * i + 3] = in[4 * i + 3];
    }
}

// The same factor k on planes of unpremultiplied colour, for a vignette that joins a chain of
// straight steps: colour times k, alpha kept, as the span above does with premultiplied colour.
[[gnu::always_inline]] inline void vignettePlanes(const PlanarSpan& s, float firstDx, float step, float dy2, float scale) {
    // __restrict promises the compiler that the three planes do not overlap.
    float* __restrict r = s.r;
    float* __restrict g = s.g;
    float* __restrict b = s.b;
    for (int i = 0; i < s.count; ++i) {
        const float dx = firstDx + step * float(i);
        const float v = 1 - scale * (dx * dx + dy2);
        const float k = 0.5f * (v + std::abs(v));
        r[i] *= k;
        g[i] *= k;
        b[i] *= k;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Over 256-bit vectors without fused multiply-adds, so that k is the span's k bit for bit.
[[gnu::target("avx2")]] void vignettePlanes256(const PlanarSpan& s, float firstDx, float step, float dy2, float scale) {
    // vignettePlanes is always inlined, so its body is compiled here for AVX2. That target does
    // not include FMA, which keeps products and sums rounded separately.
    vignettePlanes(s, firstDx, step, dy2, scale);
}
#endif

}  // namespace

Image vignette(const Image& image, float intensity, float radius) {
    Rect e = image.extent();
    // An infinite extent has no centre, and an empty one may have a diagonal of 0, by which the
    // offsets below are divided.
    if (e.isEmpty() || e.isInfinite()) return image;
    double cx = e.x + e.width / 2, cy = e.y + e.height / 2, half = std::hypot(e.width, e.height) / 2;
    // The floor keeps the division by r² finite for a radius of 0 or less.
    float r = std::max(radius, 1e-3f);
    const float scale = intensity / (r * r);
    // After straight steps (the 3D table's) the vignette runs on their planes, in the same pass.
    if (endsInStraightSteps(image)) {
        // auto makes this a function pointer, so the AVX2 version with the same signature can take
        // its place. The choice is made once, when the filter is built.
        auto planes = vignettePlanes;
#if defined(__x86_64__) && defined(__GNUC__)
        if (detail::hasWideVectors()) planes = vignettePlanes256;
#endif
        return applyStraightSpanFromSpanStart(image, [=](const PlanarSpan& s) {
            // Pixel centres lie at +0.5. The offset is formed in double and narrowed last; with a
            // 400 × 300 extent half is 250, so the corners lie at distance 1.
            const double dy = (s.y + 0.5 - cy) / half;
            planes(s, float((s.x + 0.5 - cx) / half), float(1 / half), float(dy * dy), scale);
        });
    }
    return applySpanKernel([=](Color* out, const Color* const* in, int x, int y, int n) {
        const double dy = (y + 0.5 - cy) / half;
        // Inputs and output may be the same span: each pixel is read before it is written.
        vignetteSpan(&in[0][0].r, &out[0].r, n, float((x + 0.5 - cx) / half), float(1 / half), float(dy * dy), scale);
    }, {image}, e);
}

Image vignetteEffect(const Image& image, Point center, float radius, float intensity, float falloff) {
    float f = std::clamp(falloff, 0.0f, 1.0f);
    // falloff 0 puts inner on outer and gives a hard edge; falloff 1 starts the fade at the
    // centre. With radius 100 and falloff 0.5 the fade starts at 50, and at distance 75 t is 0.5.
    double outer = std::max(0.0f, radius), inner = outer * (1 - f);
    return applySpanKernel([=](Color* out, const Color* const* in, int x, int y, int n) {
        for (int i = 0; i < n; ++i) {
            double d = std::hypot(x + i + 0.5 - center.x, y + 0.5 - center.y);
            // The second branch covers the hard edge, where the division would be by 0. A radius
            // of 0 lands there too, with t = 1 for every pixel.
            double t = outer > inner ? std::clamp((d - inner) / (outer - inner), 0.0, 1.0) : (d >= outer ? 1.0 : 0.0);
            float k = 1 - intensity * float(t * t * (3 - 2 * t));
            Color c = in[0][i];
            out[i] = {c.r * k, c.g * k, c.b * k, c.a};
        }
    }, {image}, image.extent());
}

Image colorCubeWithColorSpace(const Image& image, int n, const std::vector<float>& data, ColorSpace cubeSpace) {
    // n < 2 is tested first, so a negative n never reaches the conversion to size_t, and the
    // product is formed in size_t rather than int.
    if (n < 2 || data.size() != size_t(n) * n * n * 4) return image;
    Mat3f toCube(conversionMatrix(ColorSpace::extendedLinearDisplayP3, cubeSpace));
    Mat3f fromCube(conversionMatrix(cubeSpace, ColorSpace::extendedLinearDisplayP3));
    TransferFunction tf = transferFunction(cubeSpace);
    // Copies of the pixel function share this one table, which does not depend on the caller's
    // vector living on.
    auto table = std::make_shared<const std::vector<float>>(data);
    return mapStraight(image, [=](Color u) {
        Color c = toCube.apply(u);
        float v[3] = {c.r, c.g, c.b};
        int i0[3];
        float f[3];
        for (int k = 0; k < 3; ++k) {
            float e = std::clamp(encodeTransfer(tf, v[k]), 0.0f, 1.0f) * float(n - 1);
            // The lower corner stops at n - 2 so that corner + 1 stays inside the table. For n =
            // 33 a full channel gives e = 32, i0 = 31 and f = 1, all weight on the last entry.
            i0[k] = std::min(int(e), n - 2);
            f[k] = e - float(i0[k]);
        }
        const float* t = table->data();
        float out[3] = {0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of corner choose the upper neighbour in red, green and blue. The
            // eight weights add up to 1.
            int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
            float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
            size_t idx = (size_t(i0[2] + db) * n * n + size_t(i0[1] + dg) * n + size_t(i0[0] + dr)) * 4;
            out[0] += w * t[idx]; out[1] += w * t[idx + 1]; out[2] += w * t[idx + 2];
        }
        // The interpolation mixes encoded table values; only the mixed result is made linear,
        // before the matrix back to P3.
        Color lin{decodeTransfer(tf, out[0]), decodeTransfer(tf, out[1]), decodeTransfer(tf, out[2]), u.a};
        return fromCube.apply(lin);
    });
}

}  // namespace kavri::imaging
