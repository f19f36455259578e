/*
 * Groups effect kinds under category titles and filters an effect list by a typed query. The query
 * is split into terms, the terms select kinds, and the effects of those kinds become rows. An
 * effect is therefore found by its kind alone, not by its settings.
 */
#include "Effects/EffectControlList.hpp"

#include <algorithm>

#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {

// matches compares categories by this text, so a caller's category must be spelled exactly as
// here.
std::string_view effectCategoryTitle(EffectKind kind) {
    switch (kind) {
        case EffectKind::gaussianBlur:
        case EffectKind::sharpen:
        case EffectKind::directionalBlur: return "흐림 · 선명도";
        case EffectKind::monochrome:
        case EffectKind::invert:
        case EffectKind::sepia:
        case EffectKind::exposure:
        case EffectKind::gamma: return "색상";
        case EffectKind::horizontalFlip:
        case EffectKind::verticalFlip:
        case EffectKind::cornerPin:
        case EffectKind::turbulentDisplace:
        case EffectKind::crop:
        case EffectKind::cameraShake: return "변형";
        case EffectKind::chromaKey:
        case EffectKind::neonLine: return "합성";
        case EffectKind::bloom:
        case EffectKind::vignette:
        case EffectKind::mosaic:
        case EffectKind::filmGrain:
        case EffectKind::zoomTransition:
        case EffectKind::rgbGlitch: return "스타일";
    }
    return "";
}

namespace EffectControlList {

namespace {

// The length of the white space starting at `at` (ASCII, no-break and ideographic spaces), or 0.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // Near the end of the text substr returns fewer bytes, so a cut-off sequence simply does not
    // match.
    if (text.substr(at, 2) == "\xC2\xA0") return 2;
    if (text.substr(at, 3) == "\xE3\x80\x80") return 3;
    return 0;
}

}  // namespace

std::vector<std::string> searchTerms(std::string_view query) {
    const std::string trimmed = trimmedWhitespace(query);
    std::vector<std::string> terms;
    std::string term;
    for (std::size_t i = 0; i < trimmed.size();) {
        if (std::size_t space = spaceAt(trimmed, i)) {
            // A run of several spaces leaves the term empty after the first, so no empty terms are
            // stored.
            if (!term.empty()) terms.push_back(std::move(term));
            // A moved-from string has unspecified content and must be cleared before reuse.
            term.clear();
            i += space;
        } else {
            // Copying single bytes keeps UTF-8 characters whole, since neither multi-byte space
            // can begin inside another character.
            term += trimmed[i++];
        }
    }
    if (!term.empty()) terms.push_back(std::move(term));
    return terms;
}

bool matches(EffectKind kind, std::optional<std::string_view> category, const std::vector<std::string>& terms) {
    if (category && *category != effectCategoryTitle(kind)) return false;
    // Terms contain no white space, so the separating spaces stop a term from matching across two
    // parts.
    const std::string text =
        std::string(title(kind)) + " " + std::string(effectCategoryTitle(kind)) + " " + std::string(toString(kind));
    // With no terms this is true, so a blank query matches every kind.
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) { return containsIgnoringCase(text, term); });
}

std::vector<EffectKind> matchingKinds(std::string_view query) {
    const std::vector<std::string> terms = searchTerms(query);
    std::vector<EffectKind> kinds;
    for (const auto& [kind, raw] : kEffectKindRawValues)
        if (matches(kind, std::nullopt, terms)) kinds.push_back(kind);
    return kinds;
}

std::vector<Row> rows(const std::vector<EditorEffect>& effects, std::string_view query) {
    // The kinds are worked out once for the whole list. Each row holds a copy of its effect: if
    // only the third effect matches, the result is one row with index 2.
    const std::vector<EffectKind> kinds = matchingKinds(query);
    std::vector<Row> result;
    for (std::size_t i = 0; i < effects.size(); ++i)
        if (std::find(kinds.begin(), kinds.end(), effects[i].kind) != kinds.end()) result.push_back({effects[i], i});
    return result;
}

}  // namespace EffectControlList

}  // namespace kavri
