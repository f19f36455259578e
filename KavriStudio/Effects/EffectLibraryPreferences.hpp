#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Effects/EffectKind.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

// The library item identifier of a kind: "kind:" followed by its raw value.
std::string libraryID(EffectKind kind);
// Whether the text is "kind:" with a kind's raw value or "recipe:" with a recipe's.
bool namesEffectLibraryItem(std::string_view id);

// The user's effect library lists, kept in the settings under one key for every window: the
// favourites in the order they were marked and the items applied recently, newest first.
struct EffectLibraryPreferences {
    static constexpr const char* kDefaultsKey = "effectLibrary.preferences.v1";
    static constexpr std::size_t kMaximumStoredBytes = 65536;
    static constexpr std::size_t kFavoriteLimit = 64;
    static constexpr std::size_t kRecentLimit = 12;

    std::vector<std::string> favoriteIDs;
    std::vector<std::string> recentIDs;

    // Missing, oversized or unreadable stored text gives empty lists; nothing is written back.
    static EffectLibraryPreferences load(const UserDefaults& defaults);
    bool save(UserDefaults& defaults) const;
    // Puts the item first (once) and keeps the newest kRecentLimit; an identifier naming no item
    // is dropped.
    void recordRecent(const std::string& id);
    // Removes every occurrence of a favourite, or appends a new one while fewer than
    // kFavoriteLimit are kept; false (nothing changed) for an identifier naming no item or a full list.
    bool toggleFavorite(const std::string& id);
    // Of the first 256 entries, those naming an item, at most 96 characters long and not seen
    // before, in order, at most `limit` of them.
    static std::vector<std::string> sanitizedIDs(const std::vector<std::string>& ids, std::size_t limit);

    friend bool operator==(const EffectLibraryPreferences&, const EffectLibraryPreferences&) = default;
};

// Records a use in the settings' stored lists: load, record, save.
void recordRecentEffectLibraryItem(UserDefaults& defaults, const std::string& id);
// Toggles a favourite in the settings' stored lists: load, toggle, save when it changed.
void toggleEffectLibraryFavorite(UserDefaults& defaults, const std::string& id);

}  // namespace kavri
