/*
 * Checks how library items are identified, searched, filtered and marked as favourites. An item
 * wraps either an effect kind or a recipe, and its text identifier, with the prefix kind: or
 * recipe:, is what the preferences store. The filter tests run a query against the candidates of a
 * workspace and compare the identifiers in order, so a change in the order of the library fails
 * them too.
 */
#include <gtest/gtest.h>

#include "Effects/EffectLibraryItem.hpp"

namespace kavri {
namespace {

std::vector<std::string> ids(const std::vector<EffectLibraryItem>& items) {
    std::vector<std::string> out;
    for (const EffectLibraryItem& i : items) out.push_back(i.id());
    return out;
}

TEST(EffectLibraryItem, IdentifiersRoundTripAndUnknownOnesNameNothing) {
    for (const EffectLibraryItem& item : {EffectLibraryItem(EffectKind::chromaKey), EffectLibraryItem(EffectRecipe::pinkLaser)})
        EXPECT_EQ(EffectLibraryItem::fromID(item.id()), item) << item.id();
    // The prefix decides which set of names is searched: gaussianBlur is a kind and neonBlue a
    // recipe, so either one under the other prefix names nothing, and neither does a name without
    // a prefix.
    for (const char* bad : {"kind:", "kind:sparkle", "recipe:gaussianBlur", "kind:neonBlue", "gaussianBlur", ""})
        EXPECT_FALSE(EffectLibraryItem::fromID(bad)) << bad;
    const EffectLibraryItem laser(EffectRecipe::pinkLaser);
    EXPECT_EQ(laser.kind(), EffectKind::neonLine);
    EXPECT_EQ(laser.recipeID(), "pinkLaser");
    // A light preset is a recipe built on the neon line. A recipe of another kind is not one, nor
    // is the plain neon line kind.
    EXPECT_TRUE(laser.isLightPreset());
    EXPECT_FALSE(EffectLibraryItem(EffectRecipe::softGrain).isLightPreset());
    EXPECT_FALSE(EffectLibraryItem(EffectKind::neonLine).isLightPreset());
    EXPECT_FALSE(EffectLibraryItem(EffectKind::neonLine).recipeID());
    EXPECT_EQ(EffectLibraryItem(EffectRecipe::softGrain).searchText(),
              "부드러운 필름 필름 그레인 스타일 recipe:softGrain 필름 그레인 영화 retro grain film");
}

TEST(EffectLibraryItem, FiltersListTheirCandidatesThatMatchTheQuery) {
    const EffectLibraryPreferences none;
    struct Case { EffectLibraryFilter filter; const char* query; Workspace workspace; std::vector<std::string> ids; };
    // Matching ignores case and also covers the text of the kind behind a recipe, and recipes are
    // listed before kinds. The recommended list holds recipes, so "kind" finds nothing there. A
    // query of blanks counts as no query and returns all nine recommendations.
    const std::vector<Case> cases{
        {EffectLibraryFilter::all, "glitch", Workspace::video, {"recipe:rgbSplit", "recipe:digitalGlitch", "kind:rgbGlitch"}},
        {EffectLibraryFilter::all, "RGB 분리", Workspace::video, {"recipe:rgbSplit", "recipe:digitalGlitch", "kind:rgbGlitch"}},
        {EffectLibraryFilter::all, "흐림", Workspace::image, {"kind:gaussianBlur", "kind:sharpen", "kind:directionalBlur"}},
        {EffectLibraryFilter::recommended, "kind", Workspace::video, {}},
        {EffectLibraryFilter::all, "ZOOMTRANSITION", Workspace::motion, {"kind:zoomTransition"}},
        {EffectLibraryFilter::all, "zoomTransition", Workspace::audio, {}},
        {EffectLibraryFilter::recommended, "  \t ", Workspace::image,
         {"recipe:gentleShake", "recipe:impactShake", "recipe:rgbSplit", "recipe:digitalGlitch", "recipe:dreamyGlow",
          "recipe:softGrain", "recipe:neonBlue", "recipe:pinkLaser", "recipe:warmBeam"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(effectLibraryItems(c.filter, c.query, c.workspace, none)), c.ids) << c.query;
    EXPECT_EQ(effectLibraryItems(EffectLibraryFilter::all, "", Workspace::video, none).size(), 31u);
    // One fewer than for video, since the zoom transition is not offered here.
    EXPECT_EQ(effectLibraryItems(EffectLibraryFilter::all, "", Workspace::raw, none).size(), 30u) << "no zoom in photos";

    EffectLibraryPreferences stored;
    // The stored order is kept. The unknown "kind:nothing" is passed over, and so is the zoom
    // transition, which the image workspace does not have.
    stored.favoriteIDs = {"kind:sepia", "recipe:neonBlue", "kind:nothing", "kind:zoomTransition"};
    stored.recentIDs = {"recipe:warmBeam"};
    EXPECT_EQ(ids(effectLibraryItems(EffectLibraryFilter::favorites, "", Workspace::image, stored)),
              (std::vector<std::string>{"kind:sepia", "recipe:neonBlue"}));
    EXPECT_EQ(ids(effectLibraryItems(EffectLibraryFilter::recent, "beam", Workspace::video, stored)),
              (std::vector<std::string>{"recipe:warmBeam"}));
    // The three bytes are the UTF-8 form of the ideographic space, which must separate words as
    // well. The literal is split in two because a hexadecimal escape would otherwise take the
    // following c as a further digit.
    EXPECT_EQ(splitAtWhitespace(" a\tb\xE3\x80\x80" "c  "), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(EffectLibraryItem, FavouritesToggleUpToTheirLimit) {
    EffectLibraryPreferences p;
    // The result tells whether the list changed: true for adding and for removing, false when an
    // unknown identifier is refused.
    EXPECT_TRUE(p.toggleFavorite("kind:sepia"));
    EXPECT_TRUE(p.toggleFavorite("recipe:neonBlue"));
    EXPECT_FALSE(p.toggleFavorite("kind:unknown"));
    EXPECT_EQ(p.favoriteIDs, (std::vector<std::string>{"kind:sepia", "recipe:neonBlue"}));
    EXPECT_TRUE(p.toggleFavorite("kind:sepia"));
    EXPECT_EQ(p.favoriteIDs, (std::vector<std::string>{"recipe:neonBlue"}));

    // The list is filled directly, as toggling the same identifier would remove it again instead
    // of adding a copy.
    p.favoriteIDs.assign(EffectLibraryPreferences::kFavoriteLimit, "kind:invert");
    EXPECT_FALSE(p.toggleFavorite("kind:gamma")) << "a 65th favourite is refused";
    // The limit applies to adding alone, so removal still works on a full list.
    EXPECT_TRUE(p.toggleFavorite("kind:invert")) << "every occurrence goes";
    EXPECT_TRUE(p.favoriteIDs.empty());
}

}  // namespace
}  // namespace kavri
