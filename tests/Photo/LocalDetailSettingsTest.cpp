/*
 * Checks that the local detail settings survive a JSON round trip, stay within -1 to 1 and cannot
 * be read with a key missing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Photo/LocalDetailSettings.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LocalDetailSettings, CodesAllKeysAndChecksItsRanges) {
    // Both limits are used as values here, so the range is shown to include them.
    LocalDetailSettings detail{0.5, -1, 1};
    EXPECT_TRUE(detail.isValid());
    EXPECT_EQ(json::decode<LocalDetailSettings>(json::encode(detail)), detail);
    EXPECT_FALSE((LocalDetailSettings{1.0001, 0, 0}).isValid());
    EXPECT_FALSE((LocalDetailSettings{0, kNaN, 0}).isValid());
    EXPECT_THROW(json::decode<LocalDetailSettings>(Json{{"texture", 0}, {"clarity", 0}}), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
