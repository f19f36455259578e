/*
 * Builds the lists of the effect library and searches them. effectLibraryItems gathers a tab's
 * candidates, either from the enum tables or from stored identifiers through fromID, and then
 * removes those that matches rejects. An item holds either a kind or a recipe, and its accessors
 * branch on which one it is. searchText joins what they return into one text, in which matches
 * looks for the query's words.
 */
#include "Effects/EffectLibraryItem.hpp"

#include <algorithm>

#include "Effects/EffectControlList.hpp"
#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {

namespace {

// namesEffectLibraryItem spells out the same two prefixes for itself. Change them together, or
// identifiers that pass its check will no longer resolve in fromID.
constexpr std::string_view kKindPrefix = "kind:";
constexpr std::string_view kRecipePrefix = "recipe:";

std::string_view recipeCategory(EffectRecipe recipe) {
    switch (recipe) {
        case EffectRecipe::gentleShake:
        case EffectRecipe::impactShake: return "변형";
        case EffectRecipe::neonBlue:
        case EffectRecipe::pinkLaser:
        case EffectRecipe::warmBeam: return "합성";
        // Also takes in recipes added later, so a new one is listed under this category until it
        // gets a case of its own.
        default: return "스타일";
    }
}

// Extra search words in Korean and English that the title need not contain: "saber" finds all
// three neon recipes.
std::string_view recipeKeywords(EffectRecipe recipe) {
    switch (recipe) {
        case EffectRecipe::gentleShake:
        case EffectRecipe::impactShake: return "카메라 흔들림 shake handheld camera";
        case EffectRecipe::rgbSplit:
        case EffectRecipe::digitalGlitch: return "RGB 채널 분리 디지털 글리치 glitch split";
        case EffectRecipe::dreamyGlow: return "몽환 빛 번짐 glow bloom dreamy";
        case EffectRecipe::softGrain: return "필름 그레인 영화 retro grain film";
        case EffectRecipe::neonBlue:
        case EffectRecipe::pinkLaser:
        case EffectRecipe::warmBeam: return "네온 빛 레이저 neon saber glow";
    }
    return "";
}

// ASCII white space, the no-break space and the ideographic space.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // The range from tab to carriage return is codes 9 to 13, so it includes line feed, vertical
    // tab and form feed.
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // The result is the length of the space in bytes, which the caller skips. substr stops at the
    // end of the text, so a sequence cut off there compares unequal and nothing is read past the
    // end.
    if (text.substr(at, 2) == "\xC2\xA0") return 2;
    if (text.substr(at, 3) == "\xE3\x80\x80") return 3;
    // The Unicode line separator and paragraph separator.
    if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") return 3;
    return 0;
}

}  // namespace

std::vector<std::string> splitAtWhitespace(std::string_view query) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < query.size();) {
        if (std::size_t space = spaceAt(query, i)) {
            // Two spaces in a row find the word empty the second time, so "neon  glow" gives just
            // "neon" and "glow".
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has unspecified contents, so it is emptied before the next word
            // starts.
            word.clear();
            i += space;
        } else {
            // Copying byte by byte keeps UTF-8 characters whole, because none of their
            // continuation bytes can start a space sequence.
            word += query[i++];
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::optional<EffectLibraryItem> EffectLibraryItem::fromID(std::string_view id) {
    if (id.starts_with(kKindPrefix))
        if (const std::optional<EffectKind> kind = fromString<EffectKind>(id.substr(kKindPrefix.size()))) return *kind;
    if (id.starts_with(kRecipePrefix))
        if (const std::optional<EffectRecipe> recipe = fromString<EffectRecipe>(id.substr(kRecipePrefix.size())))
            return *recipe;
    return std::nullopt;
}

std::string EffectLibraryItem::id() const {
    if (const auto* recipe = std::get_if<EffectRecipe>(&value)) return libraryID(*recipe);
    return libraryID(std::get<EffectKind>(value));
}

std::string_view EffectLibraryItem::title() const {
    // The qualifier is needed: inside the class, plain title means this member and hides the free
    // functions.
    if (const auto* recipe = std::get_if<EffectRecipe>(&value)) return kavri::title(*recipe);
    return kavri::title(std::get<EffectKind>(value));
}

EffectKind EffectLibraryItem::kind() const {
    if (const auto* recipe = std::get_if<EffectRecipe>(&value)) return effectKind(*recipe);
    return std::get<EffectKind>(value);
}

std::optional<EffectRecipe> EffectLibraryItem::recipe() const {
    if (const auto* recipe = std::get_if<EffectRecipe>(&value)) return *recipe;
    return std::nullopt;
}

std::optional<std::string> EffectLibraryItem::recipeID() const {
    if (const auto* recipe = std::get_if<EffectRecipe>(&value)) return std::string(toString(*recipe));
    return std::nullopt;
}

std::string_view EffectLibraryItem::category() const {
    if (const auto* recipe = std::get_if<EffectRecipe>(&value)) return recipeCategory(*recipe);
    return effectCategoryTitle(std::get<EffectKind>(value));
}

bool EffectLibraryItem::isLightPreset() const {
    const std::optional<EffectRecipe> r = recipe();
    // An empty optional equals none of these values, so a plain kind gives false.
    return r == EffectRecipe::neonBlue || r == EffectRecipe::pinkLaser || r == EffectRecipe::warmBeam;
}

std::string EffectLibraryItem::searchText() const {
    std::string text(title());
    if (const std::optional<EffectRecipe> r = recipe()) text += " " + std::string(kavri::title(effectKind(*r)));
    // With the identifier in the text, the query "kind" finds the plain kinds.
    text += " " + std::string(category()) + " " + id();
    if (const std::optional<EffectRecipe> r = recipe()) text += " " + std::string(recipeKeywords(*r));
    return text;
}

bool EffectLibraryItem::matches(std::string_view query, Workspace workspace) const {
    // The workspace limits plain kinds only; recipes skip this test.
    if (!recipe() && !isAvailable(kind(), workspace)) return false;
    const std::string text = searchText();
    const std::vector<std::string> words = splitAtWhitespace(query);
    // all_of is true for an empty list, so a blank query keeps the item.
    return std::ranges::all_of(words, [&](const std::string& w) { return containsIgnoringCase(text, w); });
}

std::vector<EffectLibraryItem> effectLibraryItems(EffectLibraryFilter filter, std::string_view query, Workspace workspace,
                                                  const EffectLibraryPreferences& preferences) {
    std::vector<EffectLibraryItem> candidates;
    auto stored = [&](const std::vector<std::string>& ids) {
        for (const std::string& id : ids)
            if (std::optional<EffectLibraryItem> item = EffectLibraryItem::fromID(id)) candidates.push_back(*item);
    };
    switch (filter) {
        case EffectLibraryFilter::recommended:
        case EffectLibraryFilter::all:
            for (const auto& [recipe, raw] : kEffectRecipeRawValues) candidates.emplace_back(recipe);
            if (filter == EffectLibraryFilter::all)
                for (const auto& [kind, raw] : kEffectKindRawValues) candidates.emplace_back(kind);
            break;
        case EffectLibraryFilter::favorites: stored(preferences.favoriteIDs); break;
        case EffectLibraryFilter::recent: stored(preferences.recentIDs); break;
    }
    // Filtering comes last and so covers stored items too. A favourite zoom transition is left out
    // of the result in other workspaces but stays in the preferences.
    std::erase_if(candidates, [&](const EffectLibraryItem& item) { return !item.matches(query, workspace); });
    return candidates;
}

}  // namespace kavri
