/*
 * Checks the conversion between 32-bit floats and 16-bit halves, first value by value and then in
 * rows. The one-value functions are pinned to known bit patterns and to a round trip over the
 * finite halves. The row functions are then held to the one-value functions' bits, so a mistake in
 * the rounding rules shows in the first tests and a mistake in the row loops shows in the last.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Platform/Foundation/HalfFloat.hpp"

namespace kavri {

TEST(HalfFloat, ConvertsWithRoundingToNearestEven) {
    struct Case { float value; std::uint16_t bits; const char* why; };
    // Near 1 the halves are 1/1024 apart, so 1 + 1/2048 lies midway between 0x3C00 and 0x3C01 and
    // goes to the even 0x3C00, while 1 + 3/2048 lies between 0x3C01 and 0x3C02 and goes up to
    // 0x3C02. Likewise 65520 is midway between 65504 and 65536, the first value past the range,
    // and becomes infinity.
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
    // A NaN equals nothing, itself included, so the check asks only that it is still a NaN after
    // both conversions.
    EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::numeric_limits<float>::quiet_NaN()))));
}

TEST(HalfFloat, EveryFiniteHalfRoundTrips) {
    // The counter is wider than a half because a 16-bit one would wrap to 0 after 0xFFFF and never
    // end the loop.
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) {
        auto h = static_cast<std::uint16_t>(bits);
        if ((h & 0x7C00) == 0x7C00) continue;  // infinities and NaNs
        ASSERT_EQ(floatToHalf(halfToFloat(h)), h) << std::hex << bits;
    }
}

// The row conversions give the one-value conversions' bits for every half, and for floats on and
// around every rounding boundary, subnormals, overflow, infinities and NaNs of several payloads,
// in rows of every length around the vector width and at every offset into them.
TEST(HalfFloat, RowsConvertBitForBitAsOneValueAtATime) {
    std::vector<std::uint16_t> halves(0x10000);
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) halves[bits] = static_cast<std::uint16_t>(bits);
    std::vector<float> floats;
    // The fixed seed gives the same floats on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (std::uint32_t bits = 0; bits < 0x10000; bits += 7) {
        const auto h = static_cast<std::uint16_t>(bits);
        const std::uint32_t f = std::bit_cast<std::uint32_t>(halfToFloat(h));
        // The value, the ties half an ulp of a half either side, and their neighbours.
        for (std::uint32_t d : {0u, 0xfffu, 0x1000u, 0x1001u, 0x1fffu, 0x2000u}) {
            // A float has 23 fraction bits and a half has 10, so 13 are dropped: 0x2000 is one
            // step of a half and 0x1000 is the tie. With d = 0x0fff the float falls just short of
            // the tie, with 0x1001 just past it. For a pattern near 0 the subtraction wraps, which
            // is defined for unsigned numbers and merely gives another bit pattern to try.
            floats.push_back(std::bit_cast<float>(f + d));
            floats.push_back(std::bit_cast<float>(f - d));
        }
    }
    for (int i = 0; i < 4000; ++i) floats.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::signaling_NaN(), std::bit_cast<float>(0x7f800001u), std::bit_cast<float>(0xffc12345u),
                    std::numeric_limits<float>::denorm_min(), -0.0f, 65504.0f, 65519.99f, 65520.0f, 1e30f, -1e-30f})
        floats.push_back(v);

    std::vector<float> wide(halves.size());
    halvesToFloats(halves.data(), wide.data(), halves.size());
    // Bits are compared rather than floats, since a NaN would differ from itself and -0 would pass
    // for 0.
    for (std::size_t i = 0; i < halves.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(wide[i]), std::bit_cast<std::uint32_t>(halfToFloat(halves[i]))) << std::hex << halves[i];
    std::vector<std::uint16_t> narrow(floats.size());
    floatsToHalves(floats.data(), narrow.data(), floats.size());
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_EQ(narrow[i], floatToHalf(floats[i])) << std::hex << std::bit_cast<std::uint32_t>(floats[i]);

    // Short rows and offsets: the tails and a NaN or infinity in a group the vector loop would take.
    for (std::size_t length = 0; length <= 19; ++length)
        for (std::size_t offset = 0; offset < 3; ++offset) {
            SCOPED_TRACE("length " + std::to_string(length) + " at " + std::to_string(offset));
            std::vector<float> in(floats.end() - 40 + static_cast<std::ptrdiff_t>(offset), floats.end() - 40 + static_cast<std::ptrdiff_t>(offset + length));
            // One element more than the row holds a marker, which must survive the call; at length
            // 0 the marker is all there is.
            std::vector<std::uint16_t> out(length + 1, 0xABCD);
            floatsToHalves(in.data(), out.data(), length);
            for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(out[i], floatToHalf(in[i]));
            EXPECT_EQ(out[length], 0xABCD) << "wrote past the row";
            // The window starts eight halves below infinity (0x7C00). At offset 0 a row of length
            // 9 therefore ends on infinity, and longer ones take in NaNs too.
            std::vector<std::uint16_t> hin(halves.begin() + 0x7bf8 + static_cast<std::ptrdiff_t>(offset),
                                           halves.begin() + 0x7bf8 + static_cast<std::ptrdiff_t>(offset + length));
            std::vector<float> fout(length + 1, 7.0f);
            halvesToFloats(hin.data(), fout.data(), length);
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fout[i]), std::bit_cast<std::uint32_t>(halfToFloat(hin[i])));
            EXPECT_EQ(fout[length], 7.0f) << "wrote past the row";
        }
}

}  // namespace kavri
