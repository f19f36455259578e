#pragma once

// The per-pixel formulas of the colour steps that a chain of straight steps can run together in
// registers, written once over the value type: a float (one pixel, the plane loops) or eight lanes
// (the fused pass). Both compute the same operations in the same order, so they give the same bits.
// For the Imaging module's own files only.

#include "Platform/Imaging/Image.hpp"

#include <cmath>
#include <cstdint>

// The eight-lane forms are always inlined into functions built for 256-bit vectors, so no vector
// ever crosses a call whose convention the warning is about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kavri::imaging::straightops {

// Eight floats of one channel, one pixel per lane of a 256-bit vector.
typedef float Lanes __attribute__((vector_size(32)));
typedef std::int32_t LaneMask __attribute__((vector_size(32)));

template <class T>
struct Rgba {
    T r, g, b, a;
};

[[gnu::always_inline]] inline float pick(bool c, float a, float b) { return c ? a : b; }
[[gnu::always_inline]] inline Lanes pick(LaneMask c, Lanes a, Lanes b) { return (Lanes)((c & (LaneMask)a) | (~c & (LaneMask)b)); }
// 1 where c holds, else 0.
[[gnu::always_inline]] inline float unit(bool c) { return float(c); }
[[gnu::always_inline]] inline Lanes unit(LaneMask c) {
    const Lanes one = {1, 1, 1, 1, 1, 1, 1, 1};
    return (Lanes)(c & (LaneMask)one);
}
[[gnu::always_inline]] inline Rgba<float> rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }
[[gnu::always_inline]] inline Color color(const Rgba<float>& u) { return {u.r, u.g, u.b, u.a}; }

template <class T>
[[gnu::always_inline]] inline T splat(float v) {
    if constexpr (sizeof(T) == sizeof(float)) return v;
    else return T{v, v, v, v, v, v, v, v};
}

// luminanceWeights(extendedLinearDisplayP3), spelled out so that loops keep them in registers.
inline constexpr float kLuma[3] = {0.22897456f, 0.69173852f, 0.07928691f};

template <class T>
[[gnu::always_inline]] inline T luma(const Rgba<T>& u) {
    return kLuma[0] * u.r + kLuma[1] * u.g + kLuma[2] * u.b;
}

// min/max rather than std::clamp: branch-free, so that it vectorises; NaN stays NaN.
[[gnu::always_inline]] inline float clamped(float v, float lo, float hi) {
    const float low = pick(v < lo, lo, v);
    return pick(low > hi, hi, low);
}
// On eight lanes the same choices are the processor's max and min: max(lo, v) is lo where lo > v,
// else v (NaN included), and min(hi, x) is hi where hi < x, else x. Written out because the
// compiler makes each choice a compare and a blend, and the intrinsics would need this function
// built for 256-bit vectors, which the formulas that call it are not. (Called from code not built
// for them, the operands find no register and the build fails.) Clang, which checks the operands
// where the function is written, builds the compare-and-pick form.
[[gnu::always_inline]] inline Lanes clamped(Lanes v, float lo, float hi) {
#if defined(__x86_64__) && !defined(__clang__)
    const Lanes l = splat<Lanes>(lo), h = splat<Lanes>(hi);
    Lanes o;
    asm("vmaxps %2, %1, %0\n\tvminps %0, %3, %0" : "=&x"(o) : "x"(l), "x"(v), "x"(h));
    return o;
#else
    const Lanes low = pick(v < lo, splat<Lanes>(lo), v);
    return pick(low > hi, splat<Lanes>(hi), low);
#endif
}

// What a step computes, and its numbers.
struct StraightOp {
    enum class Kind : std::uint8_t {
        none,  // another step: it runs on planes
        exposure,  // k[0]: colour times k
        matrix3,  // k[0..8]: colour times a 3 × 3 matrix, rows first
        colorMatrix,  // k[0..15]: rows r, g, b, a of dot products with (r, g, b, a); k[16..19]: bias
        controls,  // k[0..2]: saturation, brightness, contrast
        highlightShadow,  // k[0..1]: highlight amount, shadow amount
        invert,  // 1 − colour
        premultiplyAndBack,  // premultiplied and unpremultiplied again, as a crop between two steps does
    };
    Kind kind = Kind::none;
    float k[20] = {};
    // colorMatrix: the rows (bit c for channel c) that only add their bias to their own channel.
    std::uint8_t ownChannelRows = 0;
};

template <class T>
[[gnu::always_inline]] inline Rgba<T> exposure(const float* k, const Rgba<T>& u) {
    return {u.r * k[0], u.g * k[0], u.b * k[0], u.a};
}

template <class T>
[[gnu::always_inline]] inline Rgba<T> matrix3(const float* m, const Rgba<T>& u) {
    return {m[0] * u.r + m[1] * u.g + m[2] * u.b, m[3] * u.r + m[4] * u.g + m[5] * u.b, m[6] * u.r + m[7] * u.g + m[8] * u.b, u.a};
}

// The rows of a colour matrix (m as colorMatrix takes it) that hold 1 for their own channel, zeros
// for the others and a bias other than −0. For finite colour such a row's sum is its channel plus
// its bias, bit for bit: each term it skips is a zero, and a zero added to a nonzero sum leaves it
// as it is, while a sum that is zero ends as the bias (or +0) either way. (Where another channel is
// infinite or NaN, the whole sum would be NaN; the short one keeps its own channel's value.)
inline std::uint8_t ownChannelRows(const float* m) {
    std::uint8_t rows = 0;
    for (int c = 0; c < 4; ++c) {
        bool own = m[16 + c] != 0.0f || !std::signbit(m[16 + c]);
        for (int j = 0; j < 4; ++j) own = own && m[4 * c + j] == (j == c ? 1.0f : 0.0f);
        if (own) rows |= std::uint8_t(1u << c);
    }
    return rows;
}

// Each row the dot product of (r, g, b, a) plus its bias; the rows in ownRows (see ownChannelRows)
// with one addition. Alpha is limited to 0…1.
template <class T>
[[gnu::always_inline]] inline Rgba<T> colorMatrix(const float* m, unsigned ownRows, const Rgba<T>& u) {
    auto row = [&](int c, const T& own) -> T {
        if (ownRows >> c & 1u) return own + m[16 + c];
        const float* v = m + 4 * c;
        return v[0] * u.r + v[1] * u.g + v[2] * u.b + v[3] * u.a + m[16 + c];
    };
    const T a = clamped(row(3, u.a), 0.0f, 1.0f);
    return {row(0, u.r), row(1, u.g), row(2, u.b), a};
}

// In order: u = L + (u − L)·saturation; u += brightness; u = (u − 0.5)·contrast + 0.5.
template <class T>
[[gnu::always_inline]] inline Rgba<T> controls(const float* k, const Rgba<T>& u) {
    const T y = luma(u);
    auto f = [&](T v) { return (y + (v - y) * k[0] + k[1] - 0.5f) * k[2] + 0.5f; };
    return {f(u.r), f(u.g), f(u.b), u.a};
}

// Highlights and shadows of u by the luminance lb (0…1) of its surroundings.
template <class T>
[[gnu::always_inline]] inline Rgba<T> highlightShadowAround(const float* k, const Rgba<T>& u, T lb) {
    const T l = luma(u);
    const T ds = k[1] * (1.0f - lb) * (1.0f - lb) * 0.5f * (1.0f - l);
    const T dh = (1.0f - k[0]) * lb * lb * 0.5f * l;
    const T nl = l + ds - dh;
    // lit = 1 where L > 0 (scale by L'/L), 0 where it is not (add L' − L); written without a
    // branch so that the loop vectorises.
    const T lit = unit(l > 1e-6f);
    const T q = nl / (l + (1.0f - lit));
    const T ratio = lit * q + (1.0f - lit), add = (1.0f - lit) * (nl - l);
    return {u.r * ratio + add, u.g * ratio + add, u.b * ratio + add, u.a};
}

// The same by the pixel's own luminance.
template <class T>
[[gnu::always_inline]] inline Rgba<T> highlightShadow(const float* k, const Rgba<T>& u) {
    return highlightShadowAround(k, u, clamped(luma(u), 0.0f, 1.0f));
}

template <class T>
[[gnu::always_inline]] inline Rgba<T> invert(const Rgba<T>& u) {
    return {1.0f - u.r, 1.0f - u.g, 1.0f - u.b, u.a};
}

// Colour times alpha, then times 1 ÷ alpha (0 where alpha is 0), as the conversions at either side
// of a crop compute it.
template <class T>
[[gnu::always_inline]] inline Rgba<T> premultiplyAndBack(const Rgba<T>& u) {
    const T k = pick(u.a > 0.0f, 1.0f / pick(u.a > 1e-30f, u.a, splat<T>(1e-30f)), splat<T>(0.0f));
    return {u.r * u.a * k, u.g * u.a * k, u.b * u.a * k, u.a};
}

}  // namespace kavri::imaging::straightops

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
