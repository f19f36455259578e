/*
 * Keeps the favourite and recent lists within their limits and stores both as one record. load and
 * recordRecent clean lists through sanitizedIDs, while toggleFavorite checks its identifier and
 * limit itself. Changes stay in memory until save; the two free functions at the end wrap load,
 * change and save for one identifier.
 */
#include "Effects/EffectLibraryPreferences.hpp"

#include <algorithm>
#include <unordered_set>

#include "Effects/EffectRecipe.hpp"
#include "Workspace/StoredRecord.hpp"

namespace kavri {

namespace {

// Counts entries looked at, not entries kept: a valid identifier in place 257 is dropped even if
// all before it were refused.
constexpr std::size_t kSanitizedEntries = 256;
// Measured in bytes, as size() counts them.
constexpr std::size_t kLongestID = 96;

// The stored form: both keys required.
struct SavedLists {
    std::vector<std::string> favorites;
    std::vector<std::string> recent;
};

void to_json(Json& j, const SavedLists& v) {
    j = Json::object();
    json::put(j, "favorites", v.favorites);
    json::put(j, "recent", v.recent);
}

void from_json(const Json& j, SavedLists& v) {
    json::requireObject(j);
    v.favorites = json::required<std::vector<std::string>>(j, "favorites");
    v.recent = json::required<std::vector<std::string>>(j, "recent");
}

}  // namespace

std::string libraryID(EffectKind kind) { return "kind:" + std::string(toString(kind)); }

bool namesEffectLibraryItem(std::string_view id) {
    constexpr std::string_view kKind = "kind:";
    constexpr std::string_view kRecipe = "recipe:";
    if (id.starts_with(kKind) && fromString<EffectKind>(id.substr(kKind.size()))) return true;
    return id.starts_with(kRecipe) && fromString<EffectRecipe>(id.substr(kRecipe.size())).has_value();
}

EffectLibraryPreferences EffectLibraryPreferences::load(const UserDefaults& defaults) {
    // The record reader refuses texts at or above its limit: 65,536 bytes are still read.
    std::optional<SavedLists> saved = loadStoredRecord<SavedLists>(defaults, kDefaultsKey, kMaximumStoredBytes + 1);
    if (!saved) return {};
    // Names that no longer resolve disappear from the result here, but stay in the stored text
    // until the next save.
    return {sanitizedIDs(saved->favorites, kFavoriteLimit), sanitizedIDs(saved->recent, kRecentLimit)};
}

bool EffectLibraryPreferences::save(UserDefaults& defaults) const {
    return saveStoredRecord(defaults, kDefaultsKey, SavedLists{favoriteIDs, recentIDs});
}

void EffectLibraryPreferences::recordRecent(const std::string& id) {
    // The new identifier goes in front because sanitizedIDs keeps the first occurrence: recording
    // C on A, B, C gives C, A, B. With twelve others already listed, the oldest falls off.
    std::vector<std::string> ids{id};
    ids.insert(ids.end(), recentIDs.begin(), recentIDs.end());
    recentIDs = sanitizedIDs(ids, kRecentLimit);
}

std::vector<std::string> EffectLibraryPreferences::sanitizedIDs(const std::vector<std::string>& ids,
                                                                std::size_t limit) {
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    const std::size_t looked = std::min(ids.size(), kSanitizedEntries);
    for (std::size_t i = 0; i < looked && kept.size() < limit; ++i) {
        const std::string& id = ids[i];
        // The insertion must come last, since it changes the set: only identifiers that passed the
        // other tests are remembered as seen.
        if (id.size() > kLongestID || !namesEffectLibraryItem(id) || !seen.insert(id).second) continue;
        kept.push_back(id);
    }
    return kept;
}

bool EffectLibraryPreferences::toggleFavorite(const std::string& id) {
    if (!namesEffectLibraryItem(id)) return false;
    // Looked up before the limit is checked, so a favourite can still be removed from a full list.
    if (std::find(favoriteIDs.begin(), favoriteIDs.end(), id) != favoriteIDs.end()) {
        std::erase(favoriteIDs, id);
        return true;
    }
    if (favoriteIDs.size() >= kFavoriteLimit) return false;
    favoriteIDs.push_back(id);
    return true;
}

void toggleEffectLibraryFavorite(UserDefaults& defaults, const std::string& id) {
    EffectLibraryPreferences preferences = EffectLibraryPreferences::load(defaults);
    if (preferences.toggleFavorite(id)) preferences.save(defaults);
}

void recordRecentEffectLibraryItem(UserDefaults& defaults, const std::string& id) {
    EffectLibraryPreferences preferences = EffectLibraryPreferences::load(defaults);
    preferences.recordRecent(id);
    // Saves even when the identifier was refused, which writes back the lists as load cleaned
    // them.
    preferences.save(defaults);
}

}  // namespace kavri
