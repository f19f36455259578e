#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kavri::imaging::fastmath {

// e^x for x ≤ 0 (below −87 it gives e^−87), relative error under 2·10⁻⁷: 2^−k × 2^f with k the
// whole number nearest to −x·log2(e) and f in [−0.5, 0.5] by a degree-6 series. Free of
// branches and comparisons (the lower limit is max(a, b) = (a + b + |a − b|) ÷ 2), so loops over it
// vectorise.
[[gnu::always_inline]] inline float expNonPositive(float x) {
    x = 0.5f * (x - 87.0f + std::abs(x + 87.0f));
    const float t = x * 1.44269504088896341f;
    const std::int32_t k = std::int32_t(0.5f - t);
    const float f = (t + float(k)) * 0.693147180559945309f;
    const float p =
        1.0f + f * (1.0f + f * (0.5f + f * (0.166666667f + f * (0.0416666667f + f * (0.00833333333f + f * 0.00138888889f)))));
    return p * std::bit_cast<float>((127 - k) << 23);
}

// log2(x) for finite x > 0 (a zero gives −127): exponent plus a series in t = (m − 1) ÷ (m + 1)
// of the mantissa m in [1, 2); absolute error about 10⁻⁷.
[[gnu::always_inline]] inline float log2Positive(float x) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    const float e = float((bits >> 23) - 127);
    const float m = std::bit_cast<float>((bits & 0x7FFFFF) | 0x3F800000);
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float s =
        t * (1.0f + t2 * (0.333333333f + t2 * (0.2f + t2 * (0.142857143f + t2 * (0.111111111f + t2 * (0.0909090909f + t2 * 0.0769230769f))))));
    return e + 2.88539008177792681f * s;
}

// 2^y for y limited to −126…127, by the same series as expNonPositive.
[[gnu::always_inline]] inline float exp2Limited(float y) {
    y = 0.5f * (y - 126.0f + std::abs(y + 126.0f));
    y = 0.5f * (y + 127.0f - std::abs(y - 127.0f));
    const std::int32_t k = std::int32_t(y + 1024.5f) - 1024;
    const float f = (y - float(k)) * 0.693147180559945309f;
    const float p =
        1.0f + f * (1.0f + f * (0.5f + f * (0.166666667f + f * (0.0416666667f + f * (0.00833333333f + f * 0.00138888889f)))));
    return p * std::bit_cast<float>((k + 127) << 23);
}

// The sRGB transfer, mirrored for negative values, relative error about 10⁻⁵; the linear segment is
// chosen by arithmetic on the sign, not by a comparison, so that loops over it vectorise.
[[gnu::always_inline]] inline float srgbEncode(float u) {
    const float a = std::abs(u);
    const float p = exp2Limited(log2Positive(a) * (1.0f / 2.4f));
    const float power = p + 0.055f * (p - 1.0f);
    const float linear = 12.92f * a;
    const float w = 0.5f + 0.5f * std::copysign(1.0f, a - 0.0031308f);
    return std::copysign(linear + w * (power - linear), u);
}

[[gnu::always_inline]] inline float srgbDecode(float v) {
    const float a = std::abs(v);
    const float power = exp2Limited(log2Positive((a + 0.055f) * (1.0f / 1.055f)) * 2.4f);
    const float linear = a * (1.0f / 12.92f);
    const float w = 0.5f + 0.5f * std::copysign(1.0f, a - 0.04045f);
    return std::copysign(linear + w * (power - linear), v);
}

// The sRGB transfer without logarithm or division, mirrored for negative values: on 0…1 within
// 10⁻⁶ of the exact curve (beyond 1 the blend of the two segments rounds as srgbEncode's does,
// within 4·10⁻⁵), at two thirds of srgbEncode's cost. The power splits at the float's exponent:
// a = 2^e × m with m in [1, 2), so a^p = 2^k × 2^r × m^p with k + r = e·p, k whole and r in
// [−0.5, 0.5]; m^p and 2^r are short series. The linear segment is chosen by arithmetic on the
// sign, not by a comparison, so that loops over it vectorise.

// 2^r for r in [−0.5, 0.5], relative error 2·10⁻⁷.
[[gnu::always_inline]] inline float exp2Half(float r) {
    return 1.00000008f + r * (0.693147188f + r * (0.240221075f + r * (0.0555035711f + r * (0.00967603192f + r * 0.00133908634f))));
}

// 2^y for y within −126…126.
[[gnu::always_inline]] inline float scaledExp2(float y) {
    const std::int32_t k = std::int32_t(y + 1024.5f) - 1024;
    return exp2Half(y - float(k)) * std::bit_cast<float>((k + 127) << 23);
}

[[gnu::always_inline]] inline float srgbEncodeWithoutLog(float u) {
    const float a = std::abs(u);
    const std::int32_t bits = std::bit_cast<std::int32_t>(a);
    const float e = float((bits >> 23) - 127);
    const float t = std::bit_cast<float>((bits & 0x7FFFFF) | 0x3F800000) - 1.5f;
    // m^(1/2.4) for m = 1.5 + t, relative error 3.4·10⁻⁷.
    const float mp =
        1.18405359f +
        t * (0.328906238f + t * (-0.0639548717f + t * (0.0224240749f + t * (-0.0096453502f + t * (0.00523544012f + t * -0.00269152573f)))));
    const float p = mp * scaledExp2(e * (1.0f / 2.4f));
    const float power = p + 0.055f * (p - 1.0f);
    const float linear = 12.92f * a;
    const float w = 0.5f + 0.5f * std::copysign(1.0f, a - 0.0031308f);
    return std::copysign(linear + w * (power - linear), u);
}

[[gnu::always_inline]] inline float srgbDecodeWithoutLog(float v) {
    const float a = std::abs(v);
    const float x = (a + 0.055f) * (1.0f / 1.055f);
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    // Past 2^52 the scale stops growing, so that the power stays finite (the exponent is a whole
    // number, so the limit by sums is exact).
    const float e0 = float((bits >> 23) - 127), e = 0.5f * (e0 + 52.0f - std::abs(e0 - 52.0f));
    const float t = std::bit_cast<float>((bits & 0x7FFFFF) | 0x3F800000) - 1.5f;
    // m^2.4 for m = 1.5 + t, relative error 7.6·10⁻⁷.
    const float mp = 2.64617724f + t * (4.23388467f + t * (1.97585271f + t * (0.17561396f + t * (-0.0179844161f + t * 0.00389245508f))));
    const float power = mp * scaledExp2(e * 2.4f);
    const float linear = a * (1.0f / 12.92f);
    const float w = 0.5f + 0.5f * std::copysign(1.0f, a - 0.04045f);
    return std::copysign(linear + w * (power - linear), v);
}

}  // namespace kavri::imaging::fastmath
