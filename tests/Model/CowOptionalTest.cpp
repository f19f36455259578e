/*
 * Checks that CowOptional acts like std::optional while its copies share one value until a holder
 * writes. Access through a non-const holder counts as a write and may unshare, so the tests read
 * addresses through std::as_const. The last test applies this to whole TimelineClip copies.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "Model/CowOptional.hpp"
#include "Model/TimelineClip.hpp"

namespace kavri {
namespace {

TEST(CowOptional, CopiesShareTheValueUntilOneWrites) {
    CowOptional<std::vector<int>> original = std::vector<int>{1, 2, 3};
    const CowOptional<std::vector<int>> copy = original;
    EXPECT_EQ(&*copy, &*std::as_const(original)) << "a copy shares the value";

    original->push_back(4);  // writing unshares

    EXPECT_EQ(*copy, (std::vector<int>{1, 2, 3})) << "the copy keeps its value";
    EXPECT_EQ(*std::as_const(original), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_NE(copy, original);

    CowOptional<std::vector<int>> alone = std::vector<int>{7};
    const std::vector<int>* before = &*std::as_const(alone);
    alone->push_back(8);
    // The address is compared after a write, so an unneeded copy would show.
    EXPECT_EQ(&*std::as_const(alone), before) << "a value held by one holder is written in place";
}

TEST(CowOptional, BehavesAsAnOptional) {
    CowOptional<int> value;
    EXPECT_FALSE(value);
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(value.value_or(5), 5);
    EXPECT_THROW((void)value.value(), std::bad_optional_access);
    EXPECT_EQ(value.toOptional(), std::nullopt);

    value = std::optional<int>(3);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 3);
    // Equality looks at the values here, since the two holders share nothing.
    EXPECT_EQ(value, CowOptional<int>(3)) << "separate holders of equal values are equal";
    EXPECT_EQ(value.toOptional(), std::optional<int>(3));

    value.emplace(9);
    EXPECT_EQ(value.value(), 9);
    value = std::nullopt;
    EXPECT_FALSE(value.has_value());
    // Assigning an empty std::optional clears the holder, just as nullopt does.
    value = std::optional<int>();
    EXPECT_FALSE(value.has_value());
}

// Clips copied in bulk by timeline edits share their colour settings and effects; changing one
// copy's must leave every other copy as it was.
TEST(CowOptional, ClipCopiesShareColourAndEffectsButChangeAlone) {
    TimelineClip original;
    original.adjustments.advancedColor = AdvancedColorSettings{};
    original.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur)};
    TimelineClip moved = original;
    // Changing a plain field of the clip must not separate its colour settings or effects.
    moved.start = 4;
    EXPECT_EQ(&*std::as_const(moved).adjustments.advancedColor, &*std::as_const(original).adjustments.advancedColor);
    EXPECT_EQ(&(*std::as_const(moved).effects)[0], &(*std::as_const(original).effects)[0]);

    moved.adjustments.advancedColor->curvesEnabled = false;
    // Two layers are shared here, the effect list and the effects in it, and both have to be
    // separated before the write.
    moved.effects->mutableAt(0).amount = 0.25;

    EXPECT_TRUE(original.adjustments.advancedColor->curvesEnabled);
    // Compared with a newly made effect, so the test does not depend on what the default amount
    // is.
    EXPECT_EQ((*original.effects)[0].amount, EditorEffect(EffectKind::gaussianBlur).amount);
    EXPECT_FALSE(moved.adjustments.advancedColor->curvesEnabled);
    EXPECT_EQ((*moved.effects)[0].amount, 0.25);
    EXPECT_NE(moved.adjustments, original.adjustments);
}

}  // namespace
}  // namespace kavri
