/*
 * Checks caption styles, converts them to and from JSON, and separates a style's look from its
 * text. Decoding checks that fields are present but not their ranges, so a decoded value needs
 * validate before use, as the preset library does after loading. An appearance has no rules of its
 * own: it is turned back into a style and checked as one.
 */
#include "Captions/CaptionStyle.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <cmath>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {
// Upper limits that differ between captions and text layers; the smallest size and the character
// limit are shared.
struct CaptionLimits {
    std::size_t maxLines;
    double maxSize;
    double maxBottom;
};
constexpr CaptionLimits kCaptionLimits{6, 180, 0.8};
constexpr CaptionLimits kTextLayerLimits{32, 720, 1.0};
constexpr std::size_t kMaxCharacters = 2000;
constexpr double kMinSize = 12;


bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void require(bool ok) {
    if (!ok) throw StudioError(kCaptionStyleMessage);
}
}  // namespace

std::size_t captionLineCount(std::string_view text) {
    // Counts pieces, not breaks, so empty text is one line and "a\r\nb" is three.
    std::size_t lines = 1;
    if (const auto scalars = unicodeScalars(text)) {
        for (char32_t c : *scalars)
            if (isLineBreak(c)) ++lines;
    } else {
        // Bytes that do not decode as UTF-8 are counted by ASCII breaks alone, matching how
        // captionLines splits them.
        for (char c : text)
            if (c == '\n' || c == '\v' || c == '\f' || c == '\r') ++lines;
    }
    return lines;
}

void CaptionStyle::validate(bool usesTextLayerLimits) const {
    const CaptionLimits& limits = usesTextLayerLimits ? kTextLayerLimits : kCaptionLimits;
    require(!isBlank(text));
    require(graphemeCount(text) <= kMaxCharacters);
    require(captionLineCount(text) <= limits.maxLines);
    require(within(size, kMinSize, limits.maxSize));
    require(within(bottom, 0, limits.maxBottom));
    // An absent position is valid; layout then places the lines by alignment and margin.
    require(!positionX || within(*positionX, 0, 1));
    require(alignment.str() == "left" || alignment.str() == "center" || alignment.str() == "right");
    if (typography) typography->validate();
}

CaptionAppearance CaptionAppearance::of(const CaptionStyle& style) {
    // Filled by position, so the order must follow the member declarations; style below mirrors it
    // with the text in front.
    return {style.size, style.bottom, style.alignment, style.background, style.typography, style.positionX};
}

CaptionStyle CaptionAppearance::style(const Text& text) const {
    return {text, size, bottom, alignment, background, typography, positionX};
}

// The one-character text passes the text rules, leaving the look to decide. Caption limits apply,
// so size 200 fails here although a text layer may go to 720.
void CaptionAppearance::validate() const { style(Text("가")).validate(false); }

// The renderer builds its cache key from this output, so a new style field must be written here,
// or styles differing in it would share one picture.
void to_json(Json& j, const CaptionStyle& v) {
    j = Json::object();
    json::put(j, "text", v.text);
    json::put(j, "size", v.size);
    json::put(j, "bottom", v.bottom);
    json::put(j, "alignment", v.alignment);
    json::put(j, "background", v.background);
    json::put(j, "typography", v.typography);
    json::put(j, "positionX", v.positionX);
}

void from_json(const Json& j, CaptionStyle& v) {
    json::requireObject(j);
    v.text = json::required<Text>(j, "text");
    v.size = json::required<double>(j, "size");
    v.bottom = json::required<double>(j, "bottom");
    v.alignment = json::required<Text>(j, "alignment");
    v.background = json::required<bool>(j, "background");
    v.typography = json::optional<CaptionTypography>(j, "typography");
    v.positionX = json::optional<double>(j, "positionX");
}

void to_json(Json& j, const CaptionAppearance& v) {
    j = Json::object();
    json::put(j, "size", v.size);
    json::put(j, "bottom", v.bottom);
    json::put(j, "alignment", v.alignment);
    json::put(j, "background", v.background);
    json::put(j, "typography", v.typography);
    json::put(j, "positionX", v.positionX);
}

void from_json(const Json& j, CaptionAppearance& v) {
    json::requireObject(j);
    v.size = json::required<double>(j, "size");
    v.bottom = json::required<double>(j, "bottom");
    v.alignment = json::required<Text>(j, "alignment");
    v.background = json::required<bool>(j, "background");
    // Typography and position may be missing, unlike the fields above; layout uses default
    // typography when there is none.
    v.typography = json::optional<CaptionTypography>(j, "typography");
    v.positionX = json::optional<double>(j, "positionX");
}

}  // namespace kavri
