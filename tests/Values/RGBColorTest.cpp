/*
 * Checks the range rule of RGBColor and its JSON form, in which all three components are required.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Values/RGBColor.hpp"

namespace kavri {
namespace {

TEST(RGBColor, IsValidWhenEveryComponentIsAFiniteUnitFraction) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case { RGBColor color; bool valid; const char* why; };
    // Both ends of the range, 0 and 1, are valid. The NaN row matters because comparisons with NaN
    // are false, so a test written as "below 0 or above 1" would let it through.
    for (const Case& c : {Case{{0, 0, 0}, true, "black"}, Case{{1, 1, 1}, true, "white"}, Case{{0.2, 0.6, 0.3}, true, "a colour"},
                          Case{{1.1, 0, 0}, false, "red above 1"}, Case{{0, -0.01, 0}, false, "green below 0"},
                          Case{{0, 0, nan}, false, "blue not a number"}, Case{{inf, 0, 0}, false, "red infinite"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.color.isValid(), c.valid);
    }
}

TEST(RGBColor, CodesItsThreeComponentsUnderTheirNamesAndRequiresEach) {
    const RGBColor color{0.25, 0.5, 1};
    const Json j = color;
    EXPECT_EQ(j, Json::parse(R"({"red": 0.25, "green": 0.5, "blue": 1.0})"));
    EXPECT_EQ(j.get<RGBColor>(), color);
    for (const char* key : {"red", "green", "blue"}) {
        SCOPED_TRACE(key);
        // A fresh copy for each key keeps exactly one component missing at a time.
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(missing.get<RGBColor>(), JsonDecodingError);
    }
}

}  // namespace
}  // namespace kavri
