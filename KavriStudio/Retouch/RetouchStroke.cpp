/*
 * Checks retouch selections, turns them into layer masks, limits the eye and iris settings, and
 * reads and writes all of these and the strokes as JSON. Whether a selection is usable is decided
 * in isValid() alone: validate(), layerMask() and the JSON reader ask it and differ only in how
 * they refuse. Numbers in strokes and eye settings are read as written; the settings are brought
 * into range later, through sanitized().
 */
#include "Retouch/RetouchStroke.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavri {

namespace {

// p1 is the centre and |p2 − p1| the half size on each axis. With p1.x = 0.5 and p2.x = 0.7 the
// area spans 0.3…0.7. With p1.x = 0.9 and p2.x = 0.7 it would reach 1.1 and is refused, although
// both points lie inside the picture.
bool isTwoPointAreaValid(const std::vector<NormalizedPoint>& points) {
    if (points.size() != 2) return false;
    const NormalizedPoint p1 = points[0];
    const NormalizedPoint p2 = points[1];
    for (auto [a, b] : {std::pair{p1.x, p2.x}, std::pair{p1.y, p2.y}}) {
        const double h = std::fabs(b - a);
        // The 1e-12 slack forgives rounding at the picture's edges, and the lower limit on h
        // refuses areas without width or height. The condition is negated as a whole so that a
        // NaN, which fails every comparison, is refused too.
        if (!(a - h >= -1e-12 && h > 5e-7 && a + h <= 1.000000000001)) return false;
    }
    return true;
}

// Signed area: the sign follows the winding direction, and the modulo joins the last corner to the
// first. The unit square taken anticlockwise sums to 2 and gives 1; an empty list gives 0.
double shoelaceArea(const std::vector<NormalizedPoint>& points) {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const NormalizedPoint& a = points[i];
        const NormalizedPoint& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

MaskComponent selectionComponent(MaskTool tool, const std::vector<NormalizedPoint>& points) {
    MaskComponent c;
    c.tool = tool;
    c.operation = MaskOperation::add;
    c.points = points;
    c.radius = 0.05;
    c.hardness = 1;
    c.opacity = 1;
    return c;
}

// The polygon a selection component would accept; checked on the points alone, so that no
// component (and no identifier) is made to answer.
bool isPolygonValid(const std::vector<NormalizedPoint>& points) {
    // The count comes first, so the later checks run over 64 points at most.
    if (points.size() < 3 || points.size() > kMaxRetouchSelectionPoints) return false;
    // Either winding is accepted, hence fabs. Corners on one line, or a symmetric bow-tie whose
    // halves cancel, have an area of about 0 and are refused, as is NaN.
    if (!(std::fabs(shoelaceArea(points)) > 1e-8)) return false;
    return std::all_of(points.begin(), points.end(), isMaskCoordinateValid);
}

MaskTool maskTool(PhotoSelectionTool shape) {
    switch (shape) {
        case PhotoSelectionTool::rectangle: return MaskTool::rectangle;
        case PhotoSelectionTool::ellipse: return MaskTool::radial;
        case PhotoSelectionTool::polygon: return MaskTool::polygon;
    }
    // Reached only by a value outside the enumeration, since the cases above all return.
    return MaskTool::rectangle;
}

// Infinity counts as unusable, not as very large: an exposure of 5 becomes 2, but an infinite one
// becomes 0. The finite test must come first because clamping would let NaN through.
double sanitizedValue(double v, double lo, double hi, double neutral) {
    if (!std::isfinite(v)) return neutral;
    return std::clamp(v, lo, hi);
}

JsonDecodingError corruptedPoints(const char* description) {
    return JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "points", description);
}

}  // namespace

bool RetouchSelectionCoverage::isValid() const {
    // An empty list passes this loop; the size checks in the shape tests below refuse it.
    for (const auto& p : points)
        if (!inUnit(p.x) || !inUnit(p.y)) return false;
    if (shape == PhotoSelectionTool::polygon) return isPolygonValid(points);
    return isTwoPointAreaValid(points);
}

void RetouchSelectionCoverage::validate() const {
    if (!isValid()) throw StudioError(kRetouchSelectionInvalidMessage);
}

std::optional<LayerMask> RetouchSelectionCoverage::layerMask() const {
    if (!isValid()) return std::nullopt;
    LayerMask mask;
    mask.name = Text("선택 영역");
    mask.isEnabled = true;
    mask.effect = MaskEffect::visibility;
    mask.components = {selectionComponent(maskTool(shape), points)};
    // Inversion is set on the mask as a whole; its single component stays a plain addition.
    mask.inverted = inverted;
    mask.feather = 0;
    mask.density = 1;
    return mask;
}

DetailRetouchSettings DetailRetouchSettings::sanitized() const {
    constexpr double pi = std::numbers::pi;
    // The list fills the fields in their order of declaration, so a field added to or moved in the
    // struct has to be matched here.
    return {sanitizedValue(eyeRedness, 0, 1, 0),     sanitizedValue(eyeWhites, 0, 1, 0),
            sanitizedValue(irisExposure, -2, 2, 0),  sanitizedValue(irisSaturation, 0, 2, 1),
            sanitizedValue(irisSharpness, 0, 2, 0),  sanitizedValue(irisHue, -pi, pi, 0)};
}

bool DetailRetouchSettings::hasAdjustments() const {
    // Comparing the sanitised copy keeps values without effect from counting: a redness of −0.5
    // becomes 0 and a NaN hue becomes 0, so neither is an adjustment.
    const DetailRetouchSettings s = sanitized();
    return s.eyeRedness != 0 || s.eyeWhites != 0 || s.irisExposure != 0 || s.irisSharpness != 0 || s.irisHue != 0 ||
           s.irisSaturation != 1;
}

// ---- JSON ----

void to_json(Json& j, const RetouchSelectionCoverage& v) {
    j = Json::object();
    json::put(j, "shape", v.shape);
    json::put(j, "points", v.points);
    json::put(j, "inverted", v.inverted);
}

// The target is filled step by step, so an exception leaves it partly overwritten.
void from_json(const Json& j, RetouchSelectionCoverage& v) {
    json::requireObject(j);
    v.shape = json::required<PhotoSelectionTool>(j, "shape");
    // The list is walked by hand so that the limit applies before an excess point is decoded and
    // an error can name the index at fault.
    auto it = j.find("points");
    if (it == j.end()) throw JsonDecodingError(JsonDecodingError::Kind::missingKey, "points");
    if (it->is_null()) throw JsonDecodingError(JsonDecodingError::Kind::nullValue, "points");
    if (!it->is_array()) throw JsonDecodingError(JsonDecodingError::Kind::wrongType, "points", "array");
    v.points.clear();
    for (std::size_t i = 0; i < it->size(); ++i) {
        if (i == kMaxRetouchSelectionPoints) throw corruptedPoints("Too many selection points");
        try {
            v.points.push_back(json::decode<NormalizedPoint>((*it)[i]));
        } catch (const JsonDecodingError& e) {
            // The index is put in front first and the key second, so the path runs from the
            // outside in.
            throw e.prefixed("[" + std::to_string(i) + "]").prefixed("points");
        }
    }
    v.inverted = json::required<bool>(j, "inverted");
    // Comes last because validity depends on the shape and the points together.
    if (!v.isValid()) throw corruptedPoints("Invalid retouch selection");
}

void to_json(Json& j, const RetouchStroke& v) {
    j = Json::object();
    json::put(j, "center", v.center);
    json::put(j, "source", v.source);
    json::put(j, "radius", v.radius);
    json::put(j, "strength", v.strength);
    json::put(j, "mode", v.mode);
    json::put(j, "autoSource", v.autoSource);
    json::put(j, "hardness", v.hardness);
    json::put(j, "separationRadius", v.separationRadius);
    json::put(j, "selection", v.selection);
}

// No range check is made on the stroke's own numbers here.
void from_json(const Json& j, RetouchStroke& v) {
    json::requireObject(j);
    v.center = json::required<NormalizedPoint>(j, "center");
    v.source = json::optional<NormalizedPoint>(j, "source");
    v.radius = json::required<double>(j, "radius");
    v.strength = json::required<double>(j, "strength");
    v.mode = json::required<RetouchBrushMode>(j, "mode");
    v.autoSource = json::optional<bool>(j, "autoSource");
    v.hardness = json::optional<double>(j, "hardness");
    v.separationRadius = json::optional<double>(j, "separationRadius");
    v.selection = json::optional<RetouchSelectionCoverage>(j, "selection");
}

void to_json(Json& j, const DetailRetouchSettings& v) {
    j = Json::object();
    json::put(j, "eyeRedness", v.eyeRedness);
    json::put(j, "eyeWhites", v.eyeWhites);
    json::put(j, "irisExposure", v.irisExposure);
    json::put(j, "irisSaturation", v.irisSaturation);
    json::put(j, "irisSharpness", v.irisSharpness);
    json::put(j, "irisHue", v.irisHue);
}

// Values outside their ranges survive reading; sanitized() limits them in the copy it returns.
void from_json(const Json& j, DetailRetouchSettings& v) {
    json::requireObject(j);
    v.eyeRedness = json::required<double>(j, "eyeRedness");
    v.eyeWhites = json::required<double>(j, "eyeWhites");
    v.irisExposure = json::required<double>(j, "irisExposure");
    v.irisSaturation = json::required<double>(j, "irisSaturation");
    v.irisSharpness = json::required<double>(j, "irisSharpness");
    v.irisHue = json::required<double>(j, "irisHue");
}

}  // namespace kavri
