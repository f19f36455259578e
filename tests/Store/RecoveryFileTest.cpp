#include <gtest/gtest.h>

#include "Store/RecoveryFile.hpp"

namespace kavri {
namespace {

TEST(RecoveryFile, SortsNewestFirstAndKeepsTheListingOrderOfEqualDates) {
    std::vector<RecoveryFile> files{{"a", Date(10)}, {"b", Date(30)}, {"c", Date(10)}, {"d", Date(20)}};
    sortRecoveryFilesNewestFirst(files);
    std::vector<std::string> order;
    for (const auto& f : files) order.push_back(f.url.string());
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
}

}  // namespace
}  // namespace kavri
