#include <gtest/gtest.h>

#include "support/TestChildProcess.hpp"

int main(int argc, char** argv) {
    // A test that ends a child of its own program the hard way starts it with the child's entry.
    if (std::optional<int> status = kavri::testing::runChildEntryIfAsked(argc, argv)) return *status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
