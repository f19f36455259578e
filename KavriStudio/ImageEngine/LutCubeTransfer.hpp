#pragma once

#include "Platform/Imaging/FastMath.hpp"

namespace kavri::lutcube {

// The sRGB transfer of the table stage: the platform's curve without logarithm or division (on
// 0…1 within 10⁻⁶ of the exact curve), which the 8-bit preview encode shares.
[[gnu::always_inline]] inline float srgbEncode(float u) { return imaging::fastmath::srgbEncodeWithoutLog(u); }
[[gnu::always_inline]] inline float srgbDecode(float v) { return imaging::fastmath::srgbDecodeWithoutLog(v); }

}  // namespace kavri::lutcube
