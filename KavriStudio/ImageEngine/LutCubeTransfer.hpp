#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kavri::lutcube {

// The sRGB transfer of the table stage, mirrored for negative values: on 0…1 within 10⁻⁶ of the
// exact curve (beyond 1 the blend of the two segments rounds as the shared fast curve does, within
// 4·10⁻⁵), at two thirds of the shared curve's cost. The power splits at the float's exponent: a = 2^e × m with m in
// [1, 2), so a^p = 2^k × 2^r × m^p with k + r = e·p, k whole and r in [−0.5, 0.5]; m^p and 2^r are
// short series (no logarithm, no division). The linear segment is chosen by arithmetic on the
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

[[gnu::always_inline]] inline float srgbEncode(float u) {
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

[[gnu::always_inline]] inline float srgbDecode(float v) {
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

}  // namespace kavri::lutcube
