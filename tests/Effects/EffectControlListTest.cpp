/*
 * Checks the search behind the effect list. A query is split into terms, and a kind matches when
 * every term is found among its title, category and raw name. The same matching filters the kinds
 * on offer and the rows of effects already applied.
 */
#include <gtest/gtest.h>

#include "Effects/EffectControlList.hpp"

namespace kavri::test {
namespace {

std::vector<EffectKind> kindsOf(const std::vector<EffectControlList::Row>& rows) {
    std::vector<EffectKind> kinds;
    for (const auto& row : rows) kinds.push_back(row.effect.kind);
    return kinds;
}

TEST(EffectControlList, SearchesTitlesCategoriesAndRawNamesWithEveryTerm) {
    using K = EffectKind;
    struct Case { const char* query; std::vector<EffectKind> kinds; };
    // BLUR shows that case is ignored. In the mixed query each term may match a different text of
    // the kind. The ideographic space U+3000 and the newline separate terms as a plain space does.
    for (const Case& c : {Case{"BLUR", {K::gaussianBlur, K::directionalBlur}},
                          Case{"선명도", {K::gaussianBlur, K::sharpen, K::directionalBlur}},
                          Case{"색상 invert", {K::invert}},
                          Case{"  색상\u3000invert\n", {K::invert}},
                          Case{"sparkles", {}}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(EffectControlList::matchingKinds(c.query), c.kinds);
    }
    EXPECT_EQ(EffectControlList::matchingKinds("   ").size(), 22u) << "a blank query has no terms";
    EXPECT_TRUE(EffectControlList::searchTerms(" \t ").empty());
    // A chosen category excludes kinds outside it even without terms; inside it the terms must
    // match as well.
    EXPECT_FALSE(EffectControlList::matches(K::invert, std::string_view("스타일"), {}));
    EXPECT_TRUE(EffectControlList::matches(K::invert, std::string_view("색상"), {"반전"}));
}

TEST(EffectControlList, RowsKeepTheirPlaceInTheWholeList) {
    const std::vector<EditorEffect> effects{EditorEffect(EffectKind::sepia), EditorEffect(EffectKind::bloom),
                                            EditorEffect(EffectKind::gaussianBlur), EditorEffect(EffectKind::sepia)};
    const auto rows = EffectControlList::rows(effects, "blur");
    ASSERT_EQ(rows.size(), 1u);
    // The index refers to the unfiltered list, so an edit made from a filtered row reaches the
    // right effect.
    EXPECT_EQ(rows[0].index, 2u) << "the third effect stays the third";
    EXPECT_EQ(kindsOf(EffectControlList::rows(effects, "")),
              (std::vector<EffectKind>{EffectKind::sepia, EffectKind::bloom, EffectKind::gaussianBlur, EffectKind::sepia}));
}

}  // namespace
}  // namespace kavri::test
