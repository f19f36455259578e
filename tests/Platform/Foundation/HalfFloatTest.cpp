#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Foundation/HalfFloat.hpp"

namespace kavri {

TEST(HalfFloat, ConvertsWithRoundingToNearestEven) {
    struct Case { float value; std::uint16_t bits; const char* why; };
    for (const Case& c : {Case{0.0f, 0x0000, "zero"}, Case{-0.0f, 0x8000, "negative zero"},
                          Case{1.0f, 0x3C00, "one"}, Case{-2.0f, 0xC000, "minus two"},
                          Case{65504.0f, 0x7BFF, "largest finite"}, Case{65520.0f, 0x7C00, "rounds up to infinity"},
                          Case{1.0f + 1.0f / 2048, 0x3C00, "tie rounds to even (down)"},
                          Case{1.0f + 3.0f / 2048, 0x3C02, "tie rounds to even (up)"},
                          Case{std::ldexp(1.0f, -24), 0x0001, "smallest subnormal"},
                          Case{std::ldexp(1.0f, -25), 0x0000, "half the smallest subnormal ties to zero"},
                          Case{std::ldexp(3.0f, -25), 0x0002, "subnormal tie rounds to even"},
                          Case{std::ldexp(1.0f, -14), 0x0400, "smallest normal"},
                          Case{std::numeric_limits<float>::infinity(), 0x7C00, "infinity"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(floatToHalf(c.value), c.bits);
    }
    EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::numeric_limits<float>::quiet_NaN()))));
}

TEST(HalfFloat, EveryFiniteHalfRoundTrips) {
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) {
        auto h = static_cast<std::uint16_t>(bits);
        if ((h & 0x7C00) == 0x7C00) continue;  // infinities and NaNs
        ASSERT_EQ(floatToHalf(halfToFloat(h)), h) << std::hex << bits;
    }
}

}  // namespace kavri
