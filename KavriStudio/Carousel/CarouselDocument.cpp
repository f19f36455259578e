/*
 * Carries the rules, edits and JSON form of a carousel and its cards. Small predicates on scalars,
 * schemes and hex digits feed the text, path and accent checks, and these in turn make up the
 * card's content check, which throws at the first broken rule. The structure check looks only at
 * the card count and card ids. Edits and decoding do not run these checks, so a changed or decoded
 * carousel has to be validated before its contents are relied on.
 */
#include "Carousel/CarouselDocument.hpp"

#include <string>
#include <utility>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {
// With this factor a title, limited to 160 characters, may take up to 2,560 bytes.
constexpr std::size_t kBytesPerCharacterBound = 16;
constexpr std::size_t kMaxPathBytes = 32768;

// True when the text is valid UTF-8 and `allowed` accepts each of its scalars.
template <class Allowed>
bool allScalars(std::string_view text, Allowed allowed) {
    const auto scalars = unicodeScalars(text);
    // Text that is not valid UTF-8 fails, whatever the predicate would accept.
    if (!scalars) return false;
    for (char32_t c : *scalars)
        if (!allowed(c)) return false;
    return true;
}

bool isAllowedTextScalar(char32_t c) {
    // Tab, line feed and return must be let through first, because the next test refuses
    // everything up to 0x1F.
    if (c == 0x09 || c == 0x0A || c == 0x0D) return true;
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;  // bidirectional controls
    return true;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// True when the text starts with a URL scheme and its colon ("file:", "https:", "C:").
bool beginsWithScheme(std::string_view s) {
    if (s.empty() || !isAsciiLetter(s[0])) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ':') return true;
        // A character that cannot belong to a scheme ends the search, so the colon in
        // "photos/a:b.png" does no harm while "https:" is still caught.
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '.' && c != '-') return false;
    }
    return false;
}

bool isValidAccent(std::string_view hex) {
    // Exactly "#" and six hex digits: "#6E84A3" passes, "#FFF" does not.
    if (hex.size() != 7 || hex[0] != '#') return false;
    for (std::size_t i = 1; i < hex.size(); ++i)
        if (!isHexDigit(hex[i])) return false;
    return true;
}

void fail(const char* message) { throw StudioError(message); }
}  // namespace

std::string_view title(CarouselSizePreset preset) {
    switch (preset) {
        case CarouselSizePreset::portrait: return "피드 · 4:5";
        case CarouselSizePreset::square: return "정사각 · 1:1";
        case CarouselSizePreset::story: return "스토리 · 9:16";
    }
    return {};
}

CarouselPixelSize pixelSize(CarouselSizePreset preset) {
    switch (preset) {
        case CarouselSizePreset::portrait: return {1080, 1350};
        case CarouselSizePreset::square: return {1080, 1080};
        case CarouselSizePreset::story: return {1080, 1920};
    }
    return {};
}

std::string_view title(CarouselTemplate t) {
    switch (t) {
        case CarouselTemplate::glassCover: return "유리 표지";
        case CarouselTemplate::typography: return "타이포";
        case CarouselTemplate::comparison: return "좌우 비교";
        case CarouselTemplate::steps: return "3단계";
        case CarouselTemplate::editorial: return "사진 에디토리얼";
    }
    return {};
}

// This count decides both how many ids applyTemplate keeps and how many photos the renderer loads.
std::size_t photoSlots(CarouselTemplate t) {
    switch (t) {
        case CarouselTemplate::comparison: return 2;
        case CarouselTemplate::glassCover:
        case CarouselTemplate::editorial: return 1;
        case CarouselTemplate::typography:
        case CarouselTemplate::steps: return 0;
    }
    return 0;
}

void validateCarouselText(std::string_view text, std::size_t limit, std::string_view label) {
    // The byte bound comes first so that an oversized text is refused without counting characters.
    const bool ok = text.size() <= kBytesPerCharacterBound * limit && graphemeCount(text) <= limit &&
                    allScalars(text, isAllowedTextScalar);
    if (!ok)
        throw StudioError("카드뉴스 " + std::string(label) + "은 " + std::to_string(limit) +
                          "자 이내의 일반 텍스트로 입력하세요.");
}

bool isValidCarouselPhotoPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathBytes) return false;
    // Two leading slashes or backslashes are the form of a network share path.
    if (path.starts_with("//") || path.starts_with("\\\\")) return false;
    // This is also false for an empty scalar list caused by bad UTF-8, so the encoding is checked
    // along with the control characters.
    const bool noControls = allScalars(path, [](char32_t c) { return !(c <= 0x1F || (c >= 0x7F && c <= 0x9F)); });
    // A drive prefix such as "C:" counts as a scheme and is refused. Relative paths pass this
    // rule; the renderer turns them away when it loads the photo.
    return noControls && !beginsWithScheme(path);
}

void CarouselPage::validateContent() const {
    validateCarouselText(title, kCarouselTitleLimit, "제목");
    validateCarouselText(body, kCarouselBodyLimit, "본문");
    validateCarouselText(leftLabel, kCarouselLabelLimit, "왼쪽 이름");
    validateCarouselText(rightLabel, kCarouselLabelLimit, "오른쪽 이름");
    // The steps layout divides its height by three, so the count must be exact even on cards whose
    // template shows no steps.
    if (steps.size() != 3) fail(kCarouselStepCountMessage);
    for (const auto& step : steps) validateCarouselText(step, kCarouselStepLimit, "단계");
    // The limit is the same for every template: a typography card with two ids passes, though none
    // of its photos is drawn.
    if (photoAssetIDs.size() > kCarouselMaxPhotosPerPage) fail(kCarouselPhotoCountMessage);
    if (!isValidAccent(accentHex)) fail(kCarouselAccentMessage);
}

void CarouselPage::applyTemplate(CarouselTemplate t) {
    templateKind = t;
    // The list is only ever shortened. Going from comparison to a cover drops the second id for
    // good, and going back leaves one photo and no placeholder id.
    if (photoAssetIDs.size() > photoSlots(t)) photoAssetIDs.resize(photoSlots(t));
}

void CarouselPage::setStep(std::size_t index, std::string_view text) {
    // The cut keeps the length within the limit, but control characters are left for validation to
    // refuse.
    if (index < steps.size()) steps[index] = Text(graphemePrefix(text, kCarouselStepLimit));
}

void CarouselPage::setPhoto(std::size_t slot, const std::optional<Uuid>& assetID) {
    const std::size_t n = photoAssetIDs.size();
    if (!assetID) {
        // With photos [a, b], clearing slot 0 empties the list and clearing slot 1 leaves [a].
        if (slot < n) photoAssetIDs.resize(slot);
    } else if (slot < n) {
        photoAssetIDs[slot] = *assetID;
    } else if (slot == n) {
        // A slot beyond the first free one matches no branch and changes nothing. The template's
        // slot count is not consulted here.
        photoAssetIDs.push_back(*assetID);
    }
}

bool CarouselDocument::swapPages(std::size_t a, std::size_t b) {
    if (a >= pages.size() || b >= pages.size()) return false;
    std::swap(pages[a], pages[b]);
    return true;
}

std::unordered_set<Uuid> CarouselDocument::photoAssetIDs() const {
    std::unordered_set<Uuid> ids;
    for (const auto& page : pages) ids.insert(page.photoAssetIDs.begin(), page.photoAssetIDs.end());
    return ids;
}

void CarouselDocument::validateStructure() const {
    if (pages.empty() || pages.size() > kCarouselMaxPages) fail(kCarouselPageCountMessage);
    // insert reports false for an id already present, so the second card with the same id is the
    // one that throws.
    std::unordered_set<Uuid> seen;
    for (const auto& page : pages)
        if (!seen.insert(page.id).second) fail(kCarouselDuplicatePageMessage);
}

void to_json(Json& j, const CarouselPage& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    // The field cannot share the key's name, because `template` is a C++ keyword.
    json::put(j, "template", v.templateKind);
    json::put(j, "title", v.title);
    json::put(j, "body", v.body);
    json::put(j, "accentHex", v.accentHex);
    json::put(j, "photoAssetIDs", v.photoAssetIDs);
    json::put(j, "leftLabel", v.leftLabel);
    json::put(j, "rightLabel", v.rightLabel);
    json::put(j, "steps", v.steps);
}

// Reads the same keys that to_json writes, so the two must change together. No limit, step count
// or accent is checked here.
void from_json(const Json& j, CarouselPage& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.templateKind = json::required<CarouselTemplate>(j, "template");
    v.title = json::required<Text>(j, "title");
    v.body = json::required<Text>(j, "body");
    v.accentHex = json::required<Text>(j, "accentHex");
    v.photoAssetIDs = json::required<std::vector<Uuid>>(j, "photoAssetIDs");
    v.leftLabel = json::required<Text>(j, "leftLabel");
    v.rightLabel = json::required<Text>(j, "rightLabel");
    v.steps = json::required<std::vector<Text>>(j, "steps");
}

void to_json(Json& j, const CarouselDocument& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "size", v.size);
    json::put(j, "pages", v.pages);
}

void from_json(const Json& j, CarouselDocument& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.size = json::required<CarouselSizePreset>(j, "size");
    // Each card is decoded by the CarouselPage overload above.
    v.pages = json::required<std::vector<CarouselPage>>(j, "pages");
}

}  // namespace kavri
