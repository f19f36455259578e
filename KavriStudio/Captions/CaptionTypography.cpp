/*
 * Checks the look of caption letters against fixed ranges and carries it to and from JSON. Each
 * rule of validate() goes through one helper, so a failure gives the same StudioError message
 * whichever value caused it. Decoding applies no ranges: from_json fills the fields by name, and
 * validate() has to run afterwards before the numbers can be relied on.
 */
#include "Captions/CaptionTypography.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <cmath>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {
// Counted in graphemes, not bytes: 256 precomposed Hangul syllables pass although they take 768
// bytes in UTF-8.
constexpr std::size_t kMaxFontFamilyLength = 256;

void require(bool ok) {
    if (!ok) throw StudioError(kCaptionTypographyMessage);
}
}  // namespace

double fontWeightTrait(CaptionTypographyWeight weight) {
    switch (weight) {
        case CaptionTypographyWeight::regular: return 0.0;
        case CaptionTypographyWeight::medium: return 0.23;
        case CaptionTypographyWeight::semibold: return 0.3;
        case CaptionTypographyWeight::bold: return 0.4;
        case CaptionTypographyWeight::heavy: return 0.56;
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast; it
    // counts as regular.
    return 0.0;
}

bool containsControlCharacter(std::string_view text) { return containsControlOrFormatScalar(text); }

void CaptionTypography::validate() const {
    // An empty family has zero graphemes and passes, as the default typography needs.
    require(graphemeCount(fontFamily) <= kMaxFontFamilyLength);
    require(!containsControlCharacter(fontFamily));
    require(within(tracking, -20, 100));
    // A multiple of the font size: at size 52 the limits stand for 41.6 and 156 points.
    require(within(lineSpacing, 0.8, 3));
    require(fill.isValid() && stroke.isValid() && shadow.isValid() && backgroundColor.isValid());
    require(within(fillOpacity, 0, 1) && within(strokeOpacity, 0, 1) && within(shadowOpacity, 0, 1) &&
            within(backgroundOpacity, 0, 1));
    // A percentage of the font size, so the upper limit at size 52 is a stroke of 10.4 points.
    require(within(strokeWidth, 0, 20));
    require(within(shadowX, -100, 100) && within(shadowY, -100, 100));
    require(within(shadowBlur, 0, 100) && within(backgroundPadding, 0, 100) && within(backgroundRadius, 0, 100));
}

// Writes the values of a switched-off stroke or shadow too, so they survive being turned off and
// on. These key names must agree with from_json and with the list of allowed keys in
// CaptionStyleFile::read(); a key added only here would make exported files unreadable.
void to_json(Json& j, const CaptionTypography& v) {
    j = Json::object();
    json::put(j, "fontFamily", v.fontFamily);
    json::put(j, "weight", v.weight);
    json::put(j, "italic", v.italic);
    json::put(j, "tracking", v.tracking);
    json::put(j, "lineSpacing", v.lineSpacing);
    json::put(j, "fill", v.fill);
    json::put(j, "fillOpacity", v.fillOpacity);
    json::put(j, "strokeEnabled", v.strokeEnabled);
    json::put(j, "strokeWidth", v.strokeWidth);
    json::put(j, "stroke", v.stroke);
    json::put(j, "strokeOpacity", v.strokeOpacity);
    json::put(j, "shadowEnabled", v.shadowEnabled);
    json::put(j, "shadow", v.shadow);
    json::put(j, "shadowOpacity", v.shadowOpacity);
    json::put(j, "shadowX", v.shadowX);
    json::put(j, "shadowY", v.shadowY);
    json::put(j, "shadowBlur", v.shadowBlur);
    json::put(j, "backgroundColor", v.backgroundColor);
    json::put(j, "backgroundOpacity", v.backgroundOpacity);
    json::put(j, "backgroundPadding", v.backgroundPadding);
    json::put(j, "backgroundRadius", v.backgroundRadius);
}

// Every key is required, and the defaults of the struct do not fill in for a missing one, so a new
// required field would refuse documents saved before it. An exception midway leaves `v` partly
// filled.
void from_json(const Json& j, CaptionTypography& v) {
    json::requireObject(j);
    v.fontFamily = json::required<Text>(j, "fontFamily");
    v.weight = json::required<CaptionTypographyWeight>(j, "weight");
    v.italic = json::required<bool>(j, "italic");
    v.tracking = json::required<double>(j, "tracking");
    v.lineSpacing = json::required<double>(j, "lineSpacing");
    v.fill = json::required<RGBColor>(j, "fill");
    v.fillOpacity = json::required<double>(j, "fillOpacity");
    v.strokeEnabled = json::required<bool>(j, "strokeEnabled");
    v.strokeWidth = json::required<double>(j, "strokeWidth");
    v.stroke = json::required<RGBColor>(j, "stroke");
    v.strokeOpacity = json::required<double>(j, "strokeOpacity");
    v.shadowEnabled = json::required<bool>(j, "shadowEnabled");
    v.shadow = json::required<RGBColor>(j, "shadow");
    v.shadowOpacity = json::required<double>(j, "shadowOpacity");
    v.shadowX = json::required<double>(j, "shadowX");
    v.shadowY = json::required<double>(j, "shadowY");
    v.shadowBlur = json::required<double>(j, "shadowBlur");
    v.backgroundColor = json::required<RGBColor>(j, "backgroundColor");
    v.backgroundOpacity = json::required<double>(j, "backgroundOpacity");
    v.backgroundPadding = json::required<double>(j, "backgroundPadding");
    v.backgroundRadius = json::required<double>(j, "backgroundRadius");
}

}  // namespace kavri
