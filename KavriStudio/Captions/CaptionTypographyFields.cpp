/*
 * Supplies the numbers, font lists and preview size that the typography controls work with. Each
 * row pairs a reader and a writer over a CaptionStyle, so a control can show and store a value
 * without knowing the field behind it. Rows neither clamp nor validate; their limits only describe
 * the control. The sorted family list is the one thing kept between calls.
 */
#include "Captions/CaptionTypographyFields.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Captions/CaptionRenderer.hpp"
#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {

namespace {

using Section = CaptionStyleField::Section;

// Returns a copy, so showing a style without typography displays the defaults but does not store
// them.
CaptionTypography effective(const CaptionStyle& style) { return style.typography.value_or(CaptionTypography{}); }

// `factor` is shown units per stored unit and must not be zero: with 100, a stored 0.62 shows as
// 62 and a typed 50 stores 0.5. The lambdas capture the member pointer and factor by value, so a
// row may outlive this call.
CaptionStyleField typographyRow(Section section, const char* label, double lower, double upper, const char* unit,
                                double CaptionTypography::*field, double factor = 1) {
    return {section, label, lower, upper, unit,
            [field, factor](const CaptionStyle& s) { return effective(s).*field * factor; },
            [field, factor](CaptionStyle& s, double v) {
                CaptionTypography t = effective(s);
                t.*field = v / factor;
                s.typography = t;
            }};
}

std::string lowercasedAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

double captionHorizontalPercent(const CaptionStyle& style) {
    // A stored position wins over the alignment, so once the panel has written one, changing the
    // alignment no longer moves this number.
    if (style.positionX) return *style.positionX * 100;
    if (style.alignment.str() == "left") return 6;
    if (style.alignment.str() == "right") return 94;
    return 50;
}

std::vector<CaptionStyleField> captionStyleFields(bool forTextLayer) {
    using T = CaptionTypography;
    std::vector<CaptionStyleField> rows;
    rows.push_back({Section::font, "크기", 12, forTextLayer ? 720.0 : 180.0, "",
                    [](const CaptionStyle& s) { return s.size; }, [](CaptionStyle& s, double v) { s.size = v; }});
    // These limits repeat the ranges of CaptionTypography::validate() and have to change together
    // with them; background opacity is 0 to 100 here and 0 to 1 there.
    rows.push_back(typographyRow(Section::font, "자간", -20, 100, "", &T::tracking));
    rows.push_back(typographyRow(Section::font, "행간", 0.8, 3, "", &T::lineSpacing));
    rows.push_back(typographyRow(Section::outline, "두께", 0, 20, "%", &T::strokeWidth));
    rows.push_back(typographyRow(Section::shadow, "가로", -100, 100, "", &T::shadowX));
    rows.push_back(typographyRow(Section::shadow, "세로", -100, 100, "", &T::shadowY));
    rows.push_back(typographyRow(Section::shadow, "흐림", 0, 100, "", &T::shadowBlur));
    rows.push_back(typographyRow(Section::background, "불투명도", 0, 100, "%", &T::backgroundOpacity, 100));
    rows.push_back(typographyRow(Section::background, "여백", 0, 100, "", &T::backgroundPadding));
    rows.push_back(typographyRow(Section::background, "모서리", 0, 100, "", &T::backgroundRadius));
    rows.push_back({Section::panel, "가로 위치", 0, 100, "%", captionHorizontalPercent,
                    [](CaptionStyle& s, double v) { s.positionX = v / 100; }});
    rows.push_back({Section::panel, "높이", 0, forTextLayer ? 100.0 : 80.0, "%",
                    [](const CaptionStyle& s) { return s.bottom * 100; }, [](CaptionStyle& s, double v) { s.bottom = v / 100; }});
    return rows;
}

// The result refers into `fields`, so the vector must outlive it. The whole label has to match:
// "가로" does not find "가로 위치".
const CaptionStyleField& captionStyleField(const std::vector<CaptionStyleField>& fields, const std::string& label) {
    const auto found = std::ranges::find(fields, label, &CaptionStyleField::label);
    if (found == fields.end()) throw std::out_of_range(label);
    return *found;
}

std::vector<std::string> filteredFontFamilies(const std::vector<std::string>& installed, const std::string& search,
                                              const std::string& current) {
    std::vector<std::string> kept;
    for (const std::string& name : installed)
        if (search.empty() || containsIgnoringCase(name, search)) kept.push_back(name);
    // Looks in the filtered list, not in `installed`, so a current family that the search dropped
    // returns at the top, while one still listed keeps its place and is not doubled.
    if (current.empty() || std::ranges::find(kept, current) != kept.end()) return kept;
    kept.insert(kept.begin(), current);
    return kept;
}

const std::vector<std::string>& sortedFontFamilies() {
    // Initialisation of a local static is thread-safe, and if it throws, the next call tries
    // again.
    static const std::vector<std::string> families = [] {
        std::vector<std::string> names = text::fontFamilies();
        // Stable, so names that compare equal keep the order the font system gave.
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return localizedStandardCompare(a, b) < 0; });
        return names;
    }();
    return families;
}

bool isFontFamilyUnavailable(const std::string& family) {
    if (family.empty()) return false;
    // A different name from the renderer means another family would be drawn instead; a mere
    // difference in ASCII case does not count.
    return lowercasedAscii(CaptionRenderer::resolvedFontFamily(family)) != lowercasedAscii(family);
}

CaptionPreviewSize captionPreviewSize(std::int64_t canvasWidth, std::int64_t canvasHeight) {
    // The 1 keeps the division below defined for a canvas of size zero.
    const double longest = double(std::max<std::int64_t>({canvasWidth, canvasHeight, 1}));
    // A 2560×1440 canvas gets 0.25 and becomes 640×360. For 6400×5 the short side comes to 0.5, is
    // cut to 0 and then raised to 1.
    const double scale = std::min(640.0 / longest, 1.0);
    const auto side = [scale](std::int64_t length) {
        const double reduced = std::trunc(scale * double(length));
        return reduced < 1 ? 1 : int(reduced);
    };
    return {side(canvasWidth), side(canvasHeight)};
}

}  // namespace kavri
