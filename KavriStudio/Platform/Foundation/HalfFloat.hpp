#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kavri {

// IEEE 754 binary16 conversions, written out so that every compiler we build with (GCC and the
// clang of the fuzz build) produces the same bits; rounding is to nearest, ties to even.
inline std::uint16_t floatToHalf(float value) {
    const std::uint32_t f = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (f >> 16) & 0x8000u;
    std::uint32_t abs = f & 0x7fffffffu;
    if (abs >= 0x7f800000u) return static_cast<std::uint16_t>(sign | (abs > 0x7f800000u ? 0x7e00u : 0x7c00u));
    if (abs >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // overflows to infinity
    if (abs < 0x38800000u) {                                                    // subnormal half
        // Adding 0.5 in float arithmetic rounds the shifted-out bits to nearest even.
        const float shifted = std::bit_cast<float>(abs) + 0.5f;
        return static_cast<std::uint16_t>(sign | (std::bit_cast<std::uint32_t>(shifted) - 0x3f000000u));
    }
    abs += 0xfffu + ((abs >> 13) & 1u);  // round to nearest even on the 13 dropped mantissa bits
    return static_cast<std::uint16_t>(sign | ((abs - 0x38000000u) >> 13));
}

inline float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1fu;
    const std::uint32_t mantissa = h & 0x3ffu;
    if (exponent == 0) {
        const float v = static_cast<float>(mantissa) / 16777216.0f;
        return sign ? -v : v;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// Whether this processor has 256-bit vectors and its own half-float conversions (AVX2 and F16C).
bool hasF16C();

// Whole rows of the same conversions, `n` values each, the same bits as one value at a time;
// where the processor converts itself (F16C) it converts eight at once.
void floatsToHalves(const float* src, std::uint16_t* dst, std::size_t n);
void halvesToFloats(const std::uint16_t* src, float* dst, std::size_t n);

}  // namespace kavri
