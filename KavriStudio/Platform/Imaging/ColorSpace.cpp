/*
 * Converts pixels between RGB colour spaces, tone-maps HDR values and reads and writes ICC
 * profiles. Conversion matrices are derived in double from primaries and a shared D65 white, then
 * rounded to float for the pixels. convertToWorkingSpace undoes the transfer curve before its
 * matrix, and convertFromWorkingSpace applies its matrix before the curve and limits spaces that
 * are not extended. Vector paths keep the scalar order of operations, so a pixel's result does not
 * depend on its place in a span. The ICC part uses Little CMS and takes its primaries and curves
 * from the same tables as the pixel code.
 */
#include "Platform/Imaging/ColorSpace.hpp"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kavri::imaging {

// Row-major product for column vectors: (a * b).apply(v) equals a.apply(b.apply(v)) up to
// rounding, so chains read from right to left.
ColorMatrix3 ColorMatrix3::operator*(const ColorMatrix3& o) const {
    ColorMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += m[i * 3 + k] * o.m[k * 3 + j];
            r.m[i * 3 + j] = s;
        }
    return r;
}

// Cofactors over the determinant; c0, c1 and c2 serve both the determinant and the first column.
// The matrix must be invertible, because a determinant of 0 is not caught and the divisions then
// give infinities or NaN.
ColorMatrix3 ColorMatrix3::inverted() const {
    const auto& a = m;
    double c0 = a[4] * a[8] - a[5] * a[7], c1 = a[5] * a[6] - a[3] * a[8], c2 = a[3] * a[7] - a[4] * a[6];
    double det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    ColorMatrix3 r;
    r.m = {c0 / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det,
           c1 / det, (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
           c2 / det, (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det};
    return r;
}

std::array<double, 3> ColorMatrix3::apply(std::array<double, 3> v) const {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

namespace {

// The white of each space in this table. Since it is shared, converting between two of them needs
// no chromatic adaptation.
constexpr Chromaticity kD65{0.3127, 0.3290};

struct Primaries {
    Chromaticity r, g, b;
};

// Primaries depend on the gamut only, so the linear and encoded spaces of one gamut share a case.
// The sRGB group leaves the switch for the final return, which also serves a value outside the
// enumeration.
Primaries primaries(ColorSpace s) {
    switch (s) {
    case ColorSpace::extendedLinearDisplayP3:
    case ColorSpace::displayP3:
        return {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
    case ColorSpace::extendedLinearBT2020:
    case ColorSpace::bt2100PQ:
    case ColorSpace::bt2100HLG:
        return {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
    case ColorSpace::adobeRGB1998:
        return {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}};
    case ColorSpace::extendedLinearSRGB:
    case ColorSpace::sRGB:
    case ColorSpace::bt709:
        break;
    }
    return {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
}

// XYZ of a chromaticity scaled to Y = 1; c.y must not be 0.
std::array<double, 3> xyzOf(Chromaticity c) { return {c.x / c.y, 1.0, (1 - c.x - c.y) / c.y}; }

// PQ constants of SMPTE ST 2084; linear 1.0 is 100 cd/m² of the 10,000 cd/m² range.
constexpr double kPqM1 = 2610.0 / 16384, kPqM2 = 2523.0 / 4096 * 128, kPqC1 = 3424.0 / 4096,
                 kPqC2 = 2413.0 / 4096 * 32, kPqC3 = 2392.0 / 4096 * 32, kPqScale = 100.0 / 10000.0;
constexpr double kHlgA = 0.17883277, kHlgB = 1 - 4 * kHlgA, kHlgC = 0.5599107295;  // c = 0.5 − a·ln(4a)

// Linear light to signal for v ≥ 0. Callers pass a magnitude and put the sign back themselves, as
// pow and sqrt have no real result for most negative input.
double encodeMagnitude(TransferFunction f, double v) {
    switch (f) {
    case TransferFunction::linear: return v;
    case TransferFunction::sRGB: return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    case TransferFunction::bt709: return v < 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099;
    case TransferFunction::gamma563_256: return std::pow(v, 256.0 / 563.0);
    case TransferFunction::pq: {
        // Linear 1.0 is 0.01 of the PQ range and encodes to about 0.508. Linear 100 reaches signal
        // 1, and the min holds larger values there.
        double y = std::pow(std::min(v * kPqScale, 1.0), kPqM1);
        return std::pow((kPqC1 + kPqC2 * y) / (1 + kPqC3 * y), kPqM2);
    }
    case TransferFunction::hlg: {
        // HLG's peak is linear 12, so linear 1 gives e = 1/12, the end of the square-root part,
        // and the signal sqrt(3/12) = 0.5. Above 12 the signal stays at its peak.
        double e = std::min(v / 12.0, 1.0);
        return e <= 1.0 / 12 ? std::sqrt(3 * e) : kHlgA * std::log(12 * e - kHlgB) + kHlgC;
    }
    }
    return v;
}

// Inverse of encodeMagnitude, again for v ≥ 0 only.
double decodeMagnitude(TransferFunction f, double v) {
    switch (f) {
    case TransferFunction::linear: return v;
    case TransferFunction::sRGB: return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    case TransferFunction::bt709: return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
    case TransferFunction::gamma563_256: return std::pow(v, 563.0 / 256.0);
    case TransferFunction::pq: {
        // Limiting the signal to 1 keeps p at most 1, so the denominator below does not fall under
        // kPqC2 - kPqC3, about 0.164. A larger p would take it through 0.
        double p = std::pow(std::min(v, 1.0), 1 / kPqM2);
        // For signals near 0, p lies below kPqC1 and the difference is negative; max turns it into
        // 0, where pow would give NaN.
        double y = std::pow(std::max(p - kPqC1, 0.0) / (kPqC2 - kPqC3 * p), 1 / kPqM1);
        return y / kPqScale;
    }
    case TransferFunction::hlg: {
        // Signal 0.5 gives 0.25/3 = 1/12, which the return scales to linear 1. Both parts meet
        // there.
        double e = v <= 0.5 ? v * v / 3 : (std::exp((v - kHlgC) / kHlgA) + kHlgB) / 12;
        return std::min(e, 1.0) * 12.0;
    }
    }
    return v;
}

}  // namespace

TransferFunction transferFunction(ColorSpace s) {
    switch (s) {
    case ColorSpace::extendedLinearDisplayP3:
    case ColorSpace::extendedLinearBT2020:
    case ColorSpace::extendedLinearSRGB: return TransferFunction::linear;
    case ColorSpace::sRGB:
    case ColorSpace::displayP3: return TransferFunction::sRGB;
    case ColorSpace::bt709: return TransferFunction::bt709;
    case ColorSpace::adobeRGB1998: return TransferFunction::gamma563_256;
    case ColorSpace::bt2100PQ: return TransferFunction::pq;
    case ColorSpace::bt2100HLG: return TransferFunction::hlg;
    }
    return TransferFunction::linear;
}

// True for the spaces whose values may lie outside 0...1. convertFromWorkingSpace clamps its
// result for the others.
bool isExtended(ColorSpace s) {
    return s == ColorSpace::extendedLinearDisplayP3 || s == ColorSpace::extendedLinearBT2020 ||
           s == ColorSpace::extendedLinearSRGB;
}


// Builds the matrix whose columns are the primaries in XYZ, scaled so that RGB (1, 1, 1) is D65
// with Y = 1.
ColorMatrix3 rgbToXYZ(ColorSpace space) {
    Primaries p = primaries(space);
    auto r = xyzOf(p.r), g = xyzOf(p.g), b = xyzOf(p.b);
    ColorMatrix3 prim;
    prim.m = {r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    // Solves prim · s = white; s holds the amount of each primary, taken at Y = 1, that together
    // make the white.
    auto s = prim.inverted().apply(xyzOf(kD65));
    ColorMatrix3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i * 3 + j] = prim.m[i * 3 + j] * s[j];
    return out;
}

// Reads from right to left, source RGB to XYZ to target RGB. Equal spaces give the identity only
// up to rounding.
ColorMatrix3 conversionMatrix(ColorSpace from, ColorSpace to) { return rgbToXYZ(to).inverted() * rgbToXYZ(from); }

// The middle row of the matrix is Y, the luminance of each primary. The three add up to 1, because
// white has Y = 1.
std::array<float, 3> luminanceWeights(ColorSpace space) {
    auto m = rgbToXYZ(space).m;
    return {float(m[3]), float(m[4]), float(m[5])};
}

// The sRGB and HLG curves are evaluated with the single-precision power, root and logarithm,
// which hold all a float result can (16-bit codes round-trip); the double ones cost several
// times as much per pixel.
float encodeTransfer(TransferFunction f, float v) {
    if (f == TransferFunction::sRGB) {
        float a = std::abs(v);
        // 1.055·p − 0.055 written as p + 0.055·(p − 1), which keeps 1 at exactly 1 in floats.
        float p = std::pow(a, 1.0f / 2.4f);
        float e = a <= 0.0031308f ? 12.92f * a : p + 0.055f * (p - 1.0f);
        // The curve is mirrored at 0, so out-of-gamut negatives survive encoding and decoding.
        return v < 0 ? -e : e;
    }
    if (f == TransferFunction::hlg) {
        // The steps of encodeMagnitude's HLG case in float. encodeHlgRoots repeats the square-root
        // part operation for operation, so a change here has to be made there too.
        float e = std::min(std::abs(v) / 12.0f, 1.0f);
        float h = e <= 1.0f / 12 ? std::sqrt(3 * e) : float(kHlgA) * std::log(12 * e - float(kHlgB)) + float(kHlgC);
        return v < 0 ? -h : h;
    }
    double e = encodeMagnitude(f, std::abs(double(v)));
    return float(v < 0 ? -e : e);
}

float decodeTransfer(TransferFunction f, float v) {
    if (f == TransferFunction::sRGB) {
        float a = std::abs(v);
        float d = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
        return v < 0 ? -d : d;
    }
    // Curves other than sRGB decode in double and are rounded to float once at the end.
    double d = decodeMagnitude(f, std::abs(double(v)));
    return float(v < 0 ? -d : d);
}

namespace {

struct Matrix3f {
    float m[9];
    explicit Matrix3f(const ColorMatrix3& c) { for (int i = 0; i < 9; ++i) m[i] = float(c.m[i]); }
    void apply(float& r, float& g, float& b) const {
        // r, g and b are both input and output, so all three sums must be finished before the
        // first is overwritten.
        float x = m[0] * r + m[1] * g + m[2] * b, y = m[3] * r + m[4] * g + m[5] * b, z = m[6] * r + m[7] * g + m[8] * b;
        r = x; g = y; b = z;
    }
};

// The matrix alone over the planes (a conversion between linear spaces), four or eight pixels at a
// time: each lane computes m.apply's sums in its order, without fused multiply-adds, so every
// width gives the one-pixel result.
void applyMatrixToPlanes(const Matrix3f& m, const PlanarSpan& s) {
    // i is shared with the scalar loop below, which finishes the span or, without SSE2, does all
    // of it. With 10 pixels the vectors take 0 to 7 and the scalar loop takes 8 and 9.
    int i = 0;
#if defined(__SSE2__)
    const __m128 m0 = _mm_set1_ps(m.m[0]), m1 = _mm_set1_ps(m.m[1]), m2 = _mm_set1_ps(m.m[2]);
    const __m128 m3 = _mm_set1_ps(m.m[3]), m4 = _mm_set1_ps(m.m[4]), m5 = _mm_set1_ps(m.m[5]);
    const __m128 m6 = _mm_set1_ps(m.m[6]), m7 = _mm_set1_ps(m.m[7]), m8 = _mm_set1_ps(m.m[8]);
    for (; i + 4 <= s.count; i += 4) {
        // Unaligned loads, because a span may start anywhere in a plane. The three channels are
        // read before any is stored, as each output needs them all.
        const __m128 r = _mm_loadu_ps(s.r + i), g = _mm_loadu_ps(s.g + i), b = _mm_loadu_ps(s.b + i);
        _mm_storeu_ps(s.r + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, r), _mm_mul_ps(m1, g)), _mm_mul_ps(m2, b)));
        _mm_storeu_ps(s.g + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(m3, r), _mm_mul_ps(m4, g)), _mm_mul_ps(m5, b)));
        _mm_storeu_ps(s.b + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(m6, r), _mm_mul_ps(m7, g)), _mm_mul_ps(m8, b)));
    }
#endif
    for (; i < s.count; ++i) m.apply(s.r[i], s.g[i], s.b[i]);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void applyMatrixToPlanes256(const Matrix3f& m, const PlanarSpan& s) {
    const __m256 m0 = _mm256_set1_ps(m.m[0]), m1 = _mm256_set1_ps(m.m[1]), m2 = _mm256_set1_ps(m.m[2]);
    const __m256 m3 = _mm256_set1_ps(m.m[3]), m4 = _mm256_set1_ps(m.m[4]), m5 = _mm256_set1_ps(m.m[5]);
    const __m256 m6 = _mm256_set1_ps(m.m[6]), m7 = _mm256_set1_ps(m.m[7]), m8 = _mm256_set1_ps(m.m[8]);
    int i = 0;
    for (; i + 8 <= s.count; i += 8) {
        const __m256 r = _mm256_loadu_ps(s.r + i), g = _mm256_loadu_ps(s.g + i), b = _mm256_loadu_ps(s.b + i);
        _mm256_storeu_ps(s.r + i, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, r), _mm256_mul_ps(m1, g)), _mm256_mul_ps(m2, b)));
        _mm256_storeu_ps(s.g + i, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m3, r), _mm256_mul_ps(m4, g)), _mm256_mul_ps(m5, b)));
        _mm256_storeu_ps(s.b + i, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m6, r), _mm256_mul_ps(m7, g)), _mm256_mul_ps(m8, b)));
    }
    // Up to seven pixels remain. They go on as a span whose pointers and x are moved by i, so 15
    // pixels are done as 8, then 4, then 3 single ones.
    applyMatrixToPlanes(m, PlanarSpan{s.r + i, s.g + i, s.b + i, s.a + i, s.count - i, s.x + i, s.y});
}
#endif

// The matrix step for the widest vectors there are.
StraightSpanFunction matrixStep(const Matrix3f& m) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, when the step is built. The matrix is captured by value and so
    // lives as long as the step.
    if (detail::hasWideVectors()) return [m](const PlanarSpan& s) { applyMatrixToPlanes256(m, s); };
#endif
    return [m](const PlanarSpan& s) { applyMatrixToPlanes(m, s); };
}

}  // namespace

// Both conversions are steps on straight colour, so that they run in one pass with the straight
// steps before and after them (an adjustment chain between two conversions is one pass).
#if defined(__SSE2__)
// HLG's curve over four values where every one of them takes its square-root part (signals up to
// a half: all of an SDR picture), with encodeTransfer's operations in its order; false, and
// nothing written, when any lane needs the logarithm.
inline bool encodeHlgRoots(__m128& v) {
    const __m128 signBit = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f);
    // _mm_min_ps returns its second operand when one is NaN, so the quotient has to come second. A
    // NaN then fails the comparison below and sends the group to the scalar path.
    const __m128 e = _mm_min_ps(one, _mm_div_ps(_mm_andnot_ps(signBit, v), _mm_set1_ps(12.0f)));  // std::min(e, 1)
    // All four lanes must be at or below 1/12, which is linear 1, for the group to stay here.
    if (_mm_movemask_ps(_mm_cmple_ps(e, _mm_set1_ps(1.0f / 12))) != 0xf) return false;
    const __m128 h = _mm_sqrt_ps(_mm_mul_ps(_mm_set1_ps(3.0f), e));
    // Puts the sign bit back on the lanes that were negative, as encodeTransfer does.
    v = _mm_xor_ps(h, _mm_and_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), signBit));
    return true;
}

// The matrix, the HLG curve and (when `limit`) the clamp to 0…1 over four pixels of the planes at
// `i`; false, and nothing written, when a value needs the curve's logarithm.
inline bool encodeHlgPixels(const Matrix3f& m, const PlanarSpan& s, int i, bool limit) {
    const __m128 r = _mm_loadu_ps(s.r + i), g = _mm_loadu_ps(s.g + i), b = _mm_loadu_ps(s.b + i);
    const auto row = [&](int k) {
        // The same products and sums, in the same order, as Matrix3f::apply, so a group gets the
        // values onePixel would give.
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.m[k]), r), _mm_mul_ps(_mm_set1_ps(m.m[k + 1]), g)),
                          _mm_mul_ps(_mm_set1_ps(m.m[k + 2]), b));
    };
    __m128 x = row(0), y = row(3), z = row(6);
    // The roots work on local copies. If y or z fails after x was encoded, the planes still hold
    // the input and onePixel can start from it.
    if (!encodeHlgRoots(x) || !encodeHlgRoots(y) || !encodeHlgRoots(z)) return false;
    if (limit) {
        // std::clamp(v, 0, 1): (v < 0) ? 0 : (1 < v) ? 1 : v, a NaN kept.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        // The value is the second operand of both min and max, which is what lets a NaN through.
        x = _mm_max_ps(zero, _mm_min_ps(one, x));
        y = _mm_max_ps(zero, _mm_min_ps(one, y));
        z = _mm_max_ps(zero, _mm_min_ps(one, z));
    }
    _mm_storeu_ps(s.r + i, x);
    _mm_storeu_ps(s.g + i, y);
    _mm_storeu_ps(s.b + i, z);
    return true;
}
#endif

Image convertFromWorkingSpace(const Image& image, ColorSpace workingSpace, ColorSpace to) {
    Matrix3f m(conversionMatrix(workingSpace, to));
    TransferFunction f = transferFunction(to);
    bool limit = !isExtended(to);
    // A linear extended target needs neither curve nor clamp, so the matrix alone runs in its
    // vector form.
    if (f == TransferFunction::linear && !limit) return applyStraightSpan(image, matrixStep(m));
    return applyStraightSpan(image, [m, f, limit](const PlanarSpan& s) {
        // Converts pixel i in place, reading and writing no other pixel. It must run exactly once
        // per pixel, as a second run would encode encoded values.
        const auto onePixel = [&](int i) {
            float r = s.r[i], g = s.g[i], b = s.b[i];
            m.apply(r, g, b);
            if (f != TransferFunction::linear) {
                r = encodeTransfer(f, r); g = encodeTransfer(f, g); b = encodeTransfer(f, b);
            }
            if (limit) {
                // The clamp follows the curve and cuts each channel on its own: P3 red, which has
                // negative green and blue in sRGB, ends as (1, 0, 0).
                r = std::clamp(r, 0.0f, 1.0f); g = std::clamp(g, 0.0f, 1.0f); b = std::clamp(b, 0.0f, 1.0f);
            }
            s.r[i] = r; s.g[i] = g; s.b[i] = b;
        };
        // Counts the pixels already done, so the loop at the end takes up the rest: the whole span
        // for curves other than HLG, and at most three pixels after the HLG groups.
        int i = 0;
#if defined(__SSE2__)
        // HLG output (HDR exports) four pixels at a time; a group with a brighter value one by one.
        if (f == TransferFunction::hlg)
            for (; i + 4 <= s.count; i += 4)
                if (!encodeHlgPixels(m, s, i, limit))
                    for (int k = i; k < i + 4; ++k) onePixel(k);
#endif
        for (; i < s.count; ++i) onePixel(i);
    });
}

Image convertToWorkingSpace(const Image& image, ColorSpace from, ColorSpace workingSpace) {
    Matrix3f m(conversionMatrix(from, workingSpace));
    TransferFunction f = transferFunction(from);
    if (f == TransferFunction::linear) return applyStraightSpan(image, matrixStep(m));
    return applyStraightSpan(image, [m, f](const PlanarSpan& s) {
        for (int i = 0; i < s.count; ++i) {
            float r = s.r[i], g = s.g[i], b = s.b[i];
            if (f != TransferFunction::linear) {
                // The curve has to be undone before the matrix, which is only valid on linear
                // light. Results are not limited, so a source gamut wider than the working one
                // leaves negative components.
                r = decodeTransfer(f, r); g = decodeTransfer(f, g); b = decodeTransfer(f, b);
            }
            m.apply(r, g, b);
            s.r[i] = r; s.g[i] = g; s.b[i] = b;
        }
    });
}

// Leaves values up to 0.75 alone and bends higher ones so that m = headroom lands on 1. The curve
// starts with slope 1 at the knee, so no edge shows there. With headroom 4, s is 13; m = 2 gives x
// = 5 and a result of about 0.973.
float toneMapValue(float m, float headroom) {
    constexpr float k = 0.75f;
    if (m <= k) return m;
    // Without headroom there is no range to compress, and s - 1 would be 0 or negative; values are
    // cut at 1.
    if (headroom <= 1) return std::min(m, 1.0f);
    float x = (m - k) / (1 - k), s = (headroom - k) / (1 - k);
    // Values beyond the headroom would pass 1, which the min prevents.
    return std::min(1.0f, k + (1 - k) * x / (1 + x * (s - 1) / s));
}

Image toneMapHDRToSDR(const Image& image, float headroom) {
    return mapPixels(image, [headroom](Color c) {
        Color u = unpremultiplied(c);
        float m = std::max({u.r, u.g, u.b});
        // Dark pixels are returned as they came, without a premultiplication round trip. The test
        // also keeps black, where m is 0, away from the division below.
        if (m <= 0.75f) return c;
        // One factor from the largest channel scales all three, which keeps their ratios. It can
        // be applied to the premultiplied colour directly, as alpha cancels out.
        float k = toneMapValue(m, headroom) / m;
        return Color{c.r * k, c.g * k, c.b * k, c.a};
    });
}

namespace {

using ProfilePtr = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// Tone curves in the ICC direction, from signal to linear light. The caller owns the result and
// must free it.
cmsToneCurve* curveFor(TransferFunction f) {
    switch (f) {
    case TransferFunction::linear: return cmsBuildGamma(nullptr, 1.0);
    case TransferFunction::sRGB: {
        // lcms type 4 takes g, a, b, c, d: (a·x + b)^g from d upwards and c·x below. These are
        // decodeMagnitude's sRGB numbers with the divisions written as factors.
        const double p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case TransferFunction::bt709: {
        const double p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case TransferFunction::gamma563_256: return cmsBuildGamma(nullptr, 563.0 / 256.0);
    case TransferFunction::pq:
    case TransferFunction::hlg: {
        // Signal → relative light (1 = the transfer's peak) as a table.
        std::vector<float> t(4096);
        // The decoded peak is 100 for PQ and 12 for HLG; dividing by it makes the table run from 0
        // to 1.
        double peak = decodeMagnitude(f, 1.0);
        for (size_t i = 0; i < t.size(); ++i) t[i] = float(decodeMagnitude(f, double(i) / (t.size() - 1)) / peak);
        return cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(t.size()), t.data());
    }
    }
    return cmsBuildGamma(nullptr, 1.0);
}

// forceLinear keeps the primaries and replaces the curve, which is how ICCConversion gets linear
// working values as its output.
ProfilePtr profileFor(ColorSpace space, bool forceLinear) {
    Primaries p = primaries(space);
    cmsCIExyY white{kD65.x, kD65.y, 1.0};
    cmsCIExyYTRIPLE prim{{p.r.x, p.r.y, 1.0}, {p.g.x, p.g.y, 1.0}, {p.b.x, p.b.y, 1.0}};
    cmsToneCurve* c = curveFor(forceLinear ? TransferFunction::linear : transferFunction(space));
    cmsToneCurve* curves[3] = {c, c, c};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &prim, curves);
    // The one curve stands in all three channels and is freed once; the profile holds its own
    // copies.
    cmsFreeToneCurve(c);
    return ProfilePtr(h, &cmsCloseProfile);
}

const char* profileName(ColorSpace s) {
    switch (s) {
    case ColorSpace::extendedLinearDisplayP3: return "Linear Display P3";
    case ColorSpace::extendedLinearBT2020: return "Linear ITU-R BT.2020";
    case ColorSpace::extendedLinearSRGB: return "Linear sRGB";
    case ColorSpace::sRGB: return "sRGB";
    case ColorSpace::bt709: return "ITU-R BT.709";
    case ColorSpace::displayP3: return "Display P3";
    case ColorSpace::adobeRGB1998: return "Adobe RGB (1998)";
    case ColorSpace::bt2100PQ: return "ITU-R BT.2100 PQ";
    case ColorSpace::bt2100HLG: return "ITU-R BT.2100 HLG";
    }
    return "RGB";
}

// The profile's bytes with the creation date lcms stamps replaced by a fixed one and the profile
// ID (the MD5 of those bytes) filled in, so that the same picture is written as the same file.
std::vector<std::uint8_t> buildProfileData(ColorSpace space) {
    ProfilePtr h = profileFor(space, false);
    if (!h) return {};
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", profileName(space));
    cmsWriteTag(h.get(), cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    auto save = [](cmsHPROFILE profile) {
        // The first call, without a buffer, only reports the size; the second writes the bytes.
        cmsUInt32Number size = 0;
        if (!cmsSaveProfileToMem(profile, nullptr, &size)) return std::vector<std::uint8_t>();
        std::vector<std::uint8_t> bytes(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return std::vector<std::uint8_t>();
        return bytes;
    };
    std::vector<std::uint8_t> bytes = save(h.get());
    // An ICC header is 128 bytes long. Anything shorter, including the empty result of a failed
    // save, must not reach the writes below.
    if (bytes.size() < 128) return {};
    // Header bytes 24…35: year, month, day, hours, minutes, seconds, each big-endian 16 bits.
    constexpr std::uint16_t kDate[6] = {2001, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // High byte first: 2001 is stored as 07 D1.
        bytes[24 + 2 * i] = std::uint8_t(kDate[i] >> 8);
        bytes[25 + 2 * i] = std::uint8_t(kDate[i] & 0xFF);
    }
    // Opened again, lcms keeps the header's date when it saves, and the ID is computed over it.
    ProfilePtr dated(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())), &cmsCloseProfile);
    if (!dated || !cmsMD5computeID(dated.get())) return {};
    return save(dated.get());
}

}  // namespace

// Each profile is made once, dated 2001-01-01 00:00:00 and with its profile ID set: the same
// bytes on every call and every run.
std::vector<std::uint8_t> iccProfileData(ColorSpace space) {
    // Relies on bt2100HLG being the last enumerator; a space added after it would be answered with
    // the empty list until this count changes.
    constexpr int kSpaces = int(ColorSpace::bt2100HLG) + 1;
    // The first call builds the profiles of all spaces. Initialisation of a local static is
    // thread-safe, and later calls only copy the stored bytes.
    static const std::array<std::vector<std::uint8_t>, kSpaces> profiles = [] {
        std::array<std::vector<std::uint8_t>, kSpaces> made;
        for (int i = 0; i < kSpaces; ++i) made[std::size_t(i)] = buildProfileData(ColorSpace(i));
        return made;
    }();
    static const std::vector<std::uint8_t> none;
    const int index = int(space);
    return index >= 0 && index < kSpaces ? profiles[std::size_t(index)] : none;
}

// Returns null when the bytes are empty, cannot be opened or are not an RGB profile, or when lcms
// cannot build the transform. Otherwise the object holds the lcms transform and, for matrix
// profiles with three curves, the matrix and curves as well.
std::shared_ptr<const ICCConversion> ICCConversion::make(std::span<const std::uint8_t> profile, ColorSpace workingSpace) {
    if (profile.empty()) return nullptr;
    ProfilePtr src(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())), &cmsCloseProfile);
    if (!src || cmsGetColorSpace(src.get()) != cmsSigRgbData) return nullptr;
    ProfilePtr dst = profileFor(workingSpace, true);
    // COPY_ALPHA is needed because lcms otherwise leaves the extra channel alone. NOCACHE drops
    // the one-pixel cache, which would be written during transforms and so rule out sharing one
    // transform between threads. NOOPTIMIZE keeps lcms from replacing the pipeline with an
    // approximation.
    cmsHTRANSFORM t = cmsCreateTransform(src.get(), TYPE_RGBA_FLT, dst.get(), TYPE_RGBA_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    if (!t) return nullptr;
    // From here on the object owns the transform, and its destructor releases it.
    std::shared_ptr<ICCConversion> conversion(new ICCConversion(t));
    // Both profiles hold D50-adapted colorants: working⁻¹ · source is what lcms2 applies between them.
    auto colorants = [](cmsHPROFILE h, ColorMatrix3& m) {
        const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
        for (int c = 0; c < 3; ++c) {
            // The tag belongs to the profile, so its values are copied out at once. A missing tag
            // ends the matrix path, while the general transform remains.
            auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, tags[c]));
            if (!xyz) return false;
            m.m[c] = xyz->X, m.m[3 + c] = xyz->Y, m.m[6 + c] = xyz->Z;
        }
        return true;
    };
    ColorMatrix3 source, working;
    if (cmsIsMatrixShaper(src.get()) && colorants(src.get(), source) && colorants(dst.get(), working)) {
        const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
        bool curves = true;
        for (int c = 0; c < 3; ++c) {
            auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(src.get(), trc[c]));
            // Duplicated because the curve read belongs to src, which is closed when this function
            // returns. The destructor frees the copy.
            conversion->curves_[c] = curve ? cmsDupToneCurve(curve) : nullptr;
            curves = curves && conversion->curves_[c];
        }
        // True only when all three curves were copied, so it can be tested before linearize is
        // used.
        conversion->matrixShaper_ = curves;
        conversion->toWorking_ = working.inverted() * source;
    }
    return conversion;
}

// Entries of curves_ can be null, for a profile that is no matrix profile or lacks a curve.
ICCConversion::~ICCConversion() {
    cmsDeleteTransform(transform_);
    for (void* c : curves_)
        if (c) cmsFreeToneCurve(static_cast<cmsToneCurve*>(c));
}

// channel must be 0, 1 or 2 and its curve present. The result is linear light in the source's
// primaries; toWorking_ still has to follow.
float ICCConversion::linearize(int channel, float encoded) const {
    return cmsEvalToneCurveFloat(static_cast<const cmsToneCurve*>(curves_[size_t(channel)]), encoded);
}

void ICCConversion::apply(float* rgba, size_t count) const {
    // lcms counts pixels in 32 bits while count is a size_t, so the work goes in chunks of 65536:
    // 150000 pixels run as 65536, 65536 and 18928. Each chunk is converted in place, and a count
    // of 0 does nothing.
    constexpr size_t kChunk = 1 << 16;
    for (size_t i = 0; i < count; i += kChunk)
        cmsDoTransform(transform_, rgba + i * 4, rgba + i * 4, cmsUInt32Number(std::min(kChunk, count - i)));
}

}  // namespace kavri::imaging
