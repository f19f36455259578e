/*
 * Checks the style record of a photo layer, decides whether it has anything to draw, and maps it
 * to and from JSON. ImageLayerStyles::isValid asks each nested style in turn, and validate turns a
 * false answer into an exception. The from_json functions test no ranges themselves, so a decoded
 * record has to pass isValid or validate before its numbers are relied on. Switched-off effects
 * keep their settings in the JSON and are still checked, but isNeutral ignores them.
 */
#include "Layers/ImageLayerStyles.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kavri {

namespace {

// These lengths are in image pixels, before the renderer multiplies them by its scale.
constexpr double kMaxStrokeWidth = 250;
constexpr double kMaxShadowOffset = 500;
constexpr double kMaxBlurOrSpread = 250;
// A fraction of the gradient's length, not pixels. It rules out two stops at one location, so the
// sorted order of a valid gradient never depends on ties.
constexpr double kMinStopGap = 0.001;

}  // namespace

std::vector<LayerGradientStop> defaultLayerGradientStops() {
    // The two ids must differ, since isValid rejects duplicates, and both literals must stay
    // well-formed because the parse results are dereferenced directly.
    return {
        {*Uuid::parse("A05B8E3F-445A-4BCC-AB44-010000000001"), 0.0, {0, 0, 0}},
        {*Uuid::parse("A05B8E3F-445A-4BCC-AB44-010000000002"), 1.0, {1, 1, 1}},
    };
}

bool LayerStrokeStyle::isValid() const {
    return color.isValid() && inUnit(opacity) && within(width, 0, kMaxStrokeWidth);
}

bool LayerShadowStyle::isValid() const {
    // Offsets may be negative: the renderer then moves the shadow left or up. Blur and spread are
    // lengths and start at 0.
    return color.isValid() && inUnit(opacity) && within(x, -kMaxShadowOffset, kMaxShadowOffset) &&
           within(y, -kMaxShadowOffset, kMaxShadowOffset) && within(blur, 0, kMaxBlurOrSpread) &&
           within(spread, 0, kMaxBlurOrSpread);
}

bool LayerGlowStyle::isValid() const {
    return color.isValid() && inUnit(opacity) && within(blur, 0, kMaxBlurOrSpread) && within(spread, 0, kMaxBlurOrSpread);
}

bool LayerColorOverlayStyle::isValid() const { return color.isValid() && inUnit(opacity); }

bool LayerGradientOverlayStyle::isValid() const {
    if (!inUnit(opacity) || !within(angle, -180, 180)) return false;
    // Two stops are the least that make a ramp between colours.
    if (stops.size() < 2 || stops.size() > 8) return false;
    // The set drops repeated ids, so a smaller size reveals a duplicate: three stops of which two
    // share an id leave 2 entries against 3.
    std::unordered_set<Uuid> ids;
    for (const auto& stop : stops) ids.insert(stop.id);
    if (ids.size() != stops.size()) return false;
    for (const auto& stop : stops)
        if (!inUnit(stop.location) || !stop.color.isValid()) return false;
    // Stops may be stored in any order, so the gap is measured on a sorted copy and the record
    // itself stays as it is. Locations 1, 0, 0.5 pass; 0, 0.5, 0.5004 fail, because the last gap
    // is only 0.0004.
    std::vector<double> locations;
    for (const auto& stop : stops) locations.push_back(stop.location);
    std::sort(locations.begin(), locations.end());
    for (std::size_t i = 1; i < locations.size(); ++i)
        if (locations[i] - locations[i - 1] < kMinStopGap) return false;
    return true;
}

bool LayerLuminanceRange::isValid() const {
    // The order must hold because the renderer fades in from black to blackFeather and out from
    // whiteFeather to white. Equal neighbours are allowed and mean a hard edge instead of a
    // feather.
    return inUnit(black) && inUnit(blackFeather) && inUnit(whiteFeather) && inUnit(white) && black <= blackFeather &&
           blackFeather <= whiteFeather && whiteFeather <= white;
}

bool ImageLayerStyles::isValid() const {
    return inUnit(fillOpacity) && stroke.isValid() && dropShadow.isValid() && innerShadow.isValid() &&
           outerGlow.isValid() && innerGlow.isValid() && colorOverlay.isValid() && gradientOverlay.isValid() &&
           sourceLuminance.isValid() && destinationLuminance.isValid();
}

void ImageLayerStyles::validate() const {
    if (!isValid()) throw StudioError(kLayerStylesInvalidMessage);
}

// Judges by switches and exact values, not by the visible result: a stroke that is enabled with
// width 0 still makes the record non-neutral. Validity is not considered, so a record switched off
// as a whole is neutral whatever its numbers are.
bool ImageLayerStyles::isNeutral() const {
    if (!isEnabled) return true;
    const bool anyEffect = stroke.isEnabled || dropShadow.isEnabled || innerShadow.isEnabled || outerGlow.isEnabled ||
                           innerGlow.isEnabled || colorOverlay.isEnabled || gradientOverlay.isEnabled;
    // A default-built range is (0, 0, 1, 1), the one that restricts nothing.
    const LayerLuminanceRange full;
    return fillOpacity == 1 && !anyEffect && sourceLuminance == full && destinationLuminance == full;
}

// ---- JSON ----

void to_json(Json& j, const LayerStrokeStyle& v) {
    // Starting from a new object discards whatever j held before. The keys written here must match
    // those read in from_json letter for letter, as in each pair below.
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "color", v.color);
    json::put(j, "opacity", v.opacity);
    json::put(j, "width", v.width);
    json::put(j, "position", v.position);
}

void from_json(const Json& j, LayerStrokeStyle& v) {
    // Fields are assigned one after another, so an exception part-way leaves v with a mix of new
    // and old values.
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.color = json::required<RGBColor>(j, "color");
    v.opacity = json::required<double>(j, "opacity");
    v.width = json::required<double>(j, "width");
    // Stored by the names that KAVRI_ENUM lists in the header, so reordering the enumerators does
    // not alter saved records.
    v.position = json::required<LayerStrokePosition>(j, "position");
}

// The drop shadow and the inner shadow share this form; only the key in the enclosing record tells
// them apart.
void to_json(Json& j, const LayerShadowStyle& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "color", v.color);
    json::put(j, "opacity", v.opacity);
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "blur", v.blur);
    json::put(j, "spread", v.spread);
}

void from_json(const Json& j, LayerShadowStyle& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.color = json::required<RGBColor>(j, "color");
    v.opacity = json::required<double>(j, "opacity");
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.blur = json::required<double>(j, "blur");
    v.spread = json::required<double>(j, "spread");
}

void to_json(Json& j, const LayerGlowStyle& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "color", v.color);
    json::put(j, "opacity", v.opacity);
    json::put(j, "blur", v.blur);
    json::put(j, "spread", v.spread);
}

void from_json(const Json& j, LayerGlowStyle& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.color = json::required<RGBColor>(j, "color");
    v.opacity = json::required<double>(j, "opacity");
    v.blur = json::required<double>(j, "blur");
    v.spread = json::required<double>(j, "spread");
}

void to_json(Json& j, const LayerColorOverlayStyle& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "color", v.color);
    json::put(j, "opacity", v.opacity);
}

void from_json(const Json& j, LayerColorOverlayStyle& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.color = json::required<RGBColor>(j, "color");
    v.opacity = json::required<double>(j, "opacity");
}

void to_json(Json& j, const LayerGradientStop& v) {
    j = Json::object();
    // Ids are saved with the stops, so a reloaded gradient can compare equal to the one that was
    // written.
    json::put(j, "id", v.id);
    json::put(j, "location", v.location);
    json::put(j, "color", v.color);
}

void from_json(const Json& j, LayerGradientStop& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.location = json::required<double>(j, "location");
    v.color = json::required<RGBColor>(j, "color");
}

void to_json(Json& j, const LayerGradientOverlayStyle& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "opacity", v.opacity);
    json::put(j, "angle", v.angle);
    // Written in stored order, not by location, because equality of two records depends on the
    // order of their stops.
    json::put(j, "stops", v.stops);
}

void from_json(const Json& j, LayerGradientOverlayStyle& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.opacity = json::required<double>(j, "opacity");
    v.angle = json::required<double>(j, "angle");
    // Count, unique ids and spacing are not tested here: an empty array decodes, and isValid
    // rejects it afterwards.
    v.stops = json::required<std::vector<LayerGradientStop>>(j, "stops");
}

void to_json(Json& j, const LayerLuminanceRange& v) {
    j = Json::object();
    json::put(j, "black", v.black);
    json::put(j, "blackFeather", v.blackFeather);
    json::put(j, "whiteFeather", v.whiteFeather);
    json::put(j, "white", v.white);
}

void from_json(const Json& j, LayerLuminanceRange& v) {
    // The four bounds are read independently; whether they ascend is left to isValid.
    json::requireObject(j);
    v.black = json::required<double>(j, "black");
    v.blackFeather = json::required<double>(j, "blackFeather");
    v.whiteFeather = json::required<double>(j, "whiteFeather");
    v.white = json::required<double>(j, "white");
}

// Each nested style is written by its own to_json. A new field has to be added here and in
// from_json, and also to isValid and isNeutral where it can be wrong or visible. Because decoding
// requires every key, records saved before the field existed would no longer load.
void to_json(Json& j, const ImageLayerStyles& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "fillOpacity", v.fillOpacity);
    json::put(j, "stroke", v.stroke);
    json::put(j, "dropShadow", v.dropShadow);
    json::put(j, "innerShadow", v.innerShadow);
    json::put(j, "outerGlow", v.outerGlow);
    json::put(j, "innerGlow", v.innerGlow);
    json::put(j, "colorOverlay", v.colorOverlay);
    json::put(j, "gradientOverlay", v.gradientOverlay);
    json::put(j, "sourceLuminance", v.sourceLuminance);
    json::put(j, "destinationLuminance", v.destinationLuminance);
}

void from_json(const Json& j, ImageLayerStyles& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.fillOpacity = json::required<double>(j, "fillOpacity");
    v.stroke = json::required<LayerStrokeStyle>(j, "stroke");
    v.dropShadow = json::required<LayerShadowStyle>(j, "dropShadow");
    v.innerShadow = json::required<LayerShadowStyle>(j, "innerShadow");
    v.outerGlow = json::required<LayerGlowStyle>(j, "outerGlow");
    v.innerGlow = json::required<LayerGlowStyle>(j, "innerGlow");
    v.colorOverlay = json::required<LayerColorOverlayStyle>(j, "colorOverlay");
    v.gradientOverlay = json::required<LayerGradientOverlayStyle>(j, "gradientOverlay");
    v.sourceLuminance = json::required<LayerLuminanceRange>(j, "sourceLuminance");
    v.destinationLuminance = json::required<LayerLuminanceRange>(j, "destinationLuminance");
}

}  // namespace kavri
