/*
 * Keeps named caption looks in user defaults as one versioned JSON document. Saving, renaming and
 * removing share one cycle: load decodes and checks the whole list, the change is made to that
 * copy in memory, and store checks the limits before writing the list back. The single write comes
 * last, so an exception on the way leaves the earlier document as it was. The library holds just a
 * pointer to the defaults, which must outlive it. Changes have to run one after another, because a
 * write replaces the whole list.
 */
#include "Captions/CaptionAppearancePresetLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

constexpr std::int64_t kDocumentVersion = 1;

// Two strings that contain each other must be equal apart from case. "Title" is found in "My
// Title" but not the other way round, so that pair counts as different.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return containsIgnoringCase(a, b) && containsIgnoringCase(b, a);
}

void sortForListing(std::vector<SavedCaptionAppearance>& presets) {
    std::stable_sort(presets.begin(), presets.end(), [](const SavedCaptionAppearance& a, const SavedCaptionAppearance& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.name.str() < b.name.str();
    });
}

}  // namespace

void to_json(Json& j, const SavedCaptionAppearance& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "appearance", v.appearance);
    json::put(j, "modified", v.modified);
}

void from_json(const Json& j, SavedCaptionAppearance& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.appearance = json::required<CaptionAppearance>(j, "appearance");
    v.modified = json::required<Date>(j, "modified");
}

void CaptionAppearancePresetLibrary::validateName(const std::string& name) {
    // The limit counts bytes, not characters: 80 Hangul syllables take 240 bytes in UTF-8 and
    // pass, 81 take 243 and fail.
    if (isBlank(name) || name.size() > kMaximumNameBytes || containsControlCharacter(name))
        throw StudioError(kCaptionPresetNameMessage);
}

std::vector<SavedCaptionAppearance> CaptionAppearancePresetLibrary::load() const {
    const std::optional<Json> stored = defaults_->value(kDefaultsKey);
    // A missing value, or one that is not a JSON object, reads as an empty library; an object with
    // bad contents throws instead.
    if (!stored || !stored->is_object()) return {};
    if (json::writeCompact(*stored).size() > kMaximumStoredBytes) throw StudioError(kCaptionPresetsTooLargeMessage);
    std::vector<SavedCaptionAppearance> presets;
    try {
        if (json::required<std::int64_t>(*stored, "version") != kDocumentVersion) throw StudioError(kCaptionPresetsUnreadableMessage);
        presets = json::required<std::vector<SavedCaptionAppearance>>(*stored, "presets");
    } catch (const JsonDecodingError&) {
        throw StudioError(kCaptionPresetsUnreadableMessage);
    }
    if (presets.size() > kMaximumCount) throw StudioError(kCaptionPresetsUnreadableMessage);
    // Identifiers must be unique, since save, replace and remove find their entry by identifier
    // alone.
    std::set<Uuid> ids;
    for (const SavedCaptionAppearance& p : presets)
        if (!ids.insert(p.id).second) throw StudioError(kCaptionPresetsUnreadableMessage);
    for (const SavedCaptionAppearance& p : presets) {
        validateName(p.name);
        p.appearance.validate();
        // Checked before sorting, because a date that is not a number would give the sort an
        // inconsistent order.
        if (!std::isfinite(p.modified.secondsSinceReference())) throw StudioError(kCaptionPresetDateMessage);
    }
    sortForListing(presets);
    return presets;
}

SavedCaptionAppearance CaptionAppearancePresetLibrary::save(const std::string& name, const CaptionAppearance& appearance,
                                                            std::optional<Uuid> overwriting) const {
    const std::string trimmed = trimmedWhitespace(name);
    validateName(trimmed);
    appearance.validate();
    std::vector<SavedCaptionAppearance> presets = load();
    // Without an identifier to overwrite this matches nothing, so the erase below leaves the list
    // alone and the entry is simply added.
    const auto isOverwritten = [&](const SavedCaptionAppearance& p) { return overwriting && p.id == *overwriting; };
    if (overwriting && std::ranges::none_of(presets, isOverwritten)) throw StudioError(kCaptionPresetMissingMessage);
    // The entry being overwritten is skipped, so a look can be saved again under its own name.
    for (const SavedCaptionAppearance& p : presets)
        if (!isOverwritten(p) && sameNameIgnoringCase(p.name, trimmed)) throw StudioError(kCaptionPresetDuplicateMessage);
    SavedCaptionAppearance saved{overwriting.value_or(Uuid::random()), Text(trimmed), appearance, Date::now()};
    // Erasing before adding keeps the count the same on an overwrite, so it still succeeds when
    // 100 looks are stored.
    std::erase_if(presets, isOverwritten);
    presets.push_back(saved);
    store(presets);
    return saved;
}

SavedCaptionAppearance CaptionAppearancePresetLibrary::replace(const Uuid& id, const std::string& name) const {
    const std::vector<SavedCaptionAppearance> presets = load();
    const auto found = std::ranges::find(presets, id, &SavedCaptionAppearance::id);
    if (found == presets.end()) throw StudioError(kCaptionPresetMissingMessage);
    // save loads the list again and applies the name rules; passing the same id makes it an
    // overwrite.
    return save(name, found->appearance, id);
}

void CaptionAppearancePresetLibrary::remove(const Uuid& id) const {
    std::vector<SavedCaptionAppearance> presets = load();
    std::erase_if(presets, [&](const SavedCaptionAppearance& p) { return p.id == id; });
    store(presets);
}

void CaptionAppearancePresetLibrary::store(const std::vector<SavedCaptionAppearance>& presets) const {
    if (presets.size() > kMaximumCount) throw StudioError(kCaptionPresetsFullMessage);
    Json document = Json::object();
    document["version"] = kDocumentVersion;
    document["presets"] = json::encode(presets);
    // Measured in the same compact form as in load, so a document accepted here is not too large
    // to be read back.
    if (json::writeCompact(document).size() > kMaximumStoredBytes) throw StudioError(kCaptionPresetsNoSpaceMessage);
    defaults_->setValue(kDefaultsKey, std::move(document));
}

}  // namespace kavri
