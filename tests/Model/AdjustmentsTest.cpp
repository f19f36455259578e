/*
 * Checks that setOwnColor() stores its own copy of a recipe, replaces an earlier one and leaves
 * the other adjustments unchanged.
 */
#include <gtest/gtest.h>

#include "Model/Adjustments.hpp"

namespace kavri {
namespace {

// The three curves of 33 zeros are the same in every recipe, so only exposure and strength tell
// recipes apart.
OwnColorRecipe recipe(float exposure, double strength) {
    OwnColorRecipe r;
    r.controls = {exposure, 0, 0, 0, 0};
    r.curves.assign(3, std::vector<float>(33, 0.0f));
    r.strength = strength;
    return r;
}

TEST(Adjustments, SetOwnColorStoresACopyInPlaceOfAnyEarlierRecipe) {
    Adjustments adjustments;
    // Set beforehand so that losing it would show in the last comparison.
    adjustments.exposure = 0.4;
    const Adjustments before = adjustments;

    OwnColorRecipe first = recipe(0.5, 1);
    adjustments.setOwnColor(first);
    ASSERT_TRUE(adjustments.ownColor);
    EXPECT_EQ(*adjustments.ownColor, first);
    first.strength = 0.2;
    EXPECT_EQ(adjustments.ownColor->strength, 1) << "a copy, not a reference to the caller's recipe";

    const OwnColorRecipe second = recipe(-0.25, 0.6);
    adjustments.setOwnColor(second);
    EXPECT_EQ(adjustments.ownColor, second);

    Adjustments expected = before;
    expected.ownColor = second;
    EXPECT_EQ(adjustments, expected) << "nothing else changes";
}

}  // namespace
}  // namespace kavri
