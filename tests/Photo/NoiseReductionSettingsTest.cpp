/*
 * Checks that the noise reduction settings survive a JSON round trip, refuse values out of range
 * and cannot be read without the on/off key.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Photo/NoiseReductionSettings.hpp"

namespace kavri {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NoiseReductionSettings, CodesAllKeysAndChecksItsRanges) {
    // The amounts include 0 and 1, so both are shown to be allowed.
    NoiseReductionSettings noise{false, 0.2, 1, 0};
    EXPECT_TRUE(noise.isValid());
    EXPECT_EQ(json::decode<NoiseReductionSettings>(json::encode(noise)), noise);
    EXPECT_FALSE((NoiseReductionSettings{true, -0.1, 0, 0}).isValid());
    EXPECT_FALSE((NoiseReductionSettings{true, 0, 0, kInf}).isValid());
    // The three amounts are present, so the missing flag alone causes the error; no default is
    // filled in.
    EXPECT_THROW(json::decode<NoiseReductionSettings>(Json{{"luminance", 0}, {"color", 0}, {"detail", 0}}),
                 JsonDecodingError);
}

}  // namespace
}  // namespace kavri
