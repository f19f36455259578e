#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Effects/EffectKind.hpp"
#include "Effects/EffectLibraryPreferences.hpp"
#include "Effects/EffectRecipe.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// What the effect library offers: an effect kind or a ready-made recipe.
struct EffectLibraryItem {
    std::variant<EffectKind, EffectRecipe> value;

    EffectLibraryItem(EffectKind kind) : value(kind) {}
    EffectLibraryItem(EffectRecipe recipe) : value(recipe) {}
    // "kind:<raw>" or "recipe:<raw>"; none for anything else.
    static std::optional<EffectLibraryItem> fromID(std::string_view id);

    std::string id() const;
    std::string_view title() const;
    // The kind of effect the item adds.
    EffectKind kind() const;
    std::optional<EffectRecipe> recipe() const;
    // The recipe's raw value, none for a kind.
    std::optional<std::string> recipeID() const;
    std::string_view category() const;
    // The neon recipes shown apart as light presets.
    bool isLightPreset() const;
    // Title, the recipe's kind title, category, identifier and the recipe's keywords, by spaces.
    std::string searchText() const;
    // Every word of the query (split at white space) occurs in the search text, ignoring case;
    // the zoom transition never matches outside the video-editing workspaces.
    bool matches(std::string_view query, Workspace workspace) const;

    friend bool operator==(const EffectLibraryItem&, const EffectLibraryItem&) = default;
};

// The four tabs of the library; the raw values are the tab titles.
enum class EffectLibraryFilter { recommended, all, favorites, recent };
KAVRI_ENUM(EffectLibraryFilter, {EffectLibraryFilter::recommended, "추천"}, {EffectLibraryFilter::all, "전체"},
           {EffectLibraryFilter::favorites, "즐겨찾기"}, {EffectLibraryFilter::recent, "최근"})

// The filter's candidates (recipes; recipes then kinds; the stored favourites or recent items,
// names of no item skipped) that match the query in the workspace, in candidate order.
std::vector<EffectLibraryItem> effectLibraryItems(EffectLibraryFilter filter, std::string_view query, Workspace workspace,
                                                  const EffectLibraryPreferences& preferences);

// The query's words: split at every white-space character, empty pieces dropped.
std::vector<std::string> splitAtWhitespace(std::string_view query);

}  // namespace kavri
