/*
 * Validates layer masks, works out their shape at a given time and converts them to and from JSON.
 * A LayerMask holds components plus one set of adjustments, and its isValid() and evaluated() hand
 * the work down to each component. Evaluation returns copies with the motion already applied to
 * the points, so the stored mask keeps its keyframes. Reading JSON fills the fields without
 * checking ranges, so isValid() has to be called separately on whatever was loaded. Each record's
 * keys are listed once in a write template and once in a reader, and the two lists must stay in
 * step.
 */
#include "Masks/LayerMask.hpp"

#include "Platform/Foundation/JsonView.hpp"
#include "Platform/Foundation/ClosedRange.hpp"
#include "Platform/Foundation/JsonPrinter.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, AdvancedColorSettings& v);
void from_json(const JsonView& j, LayerMask& v);
void from_json(const JsonView& j, MaskAdjustments& v);
void from_json(const JsonView& j, MaskComponent& v);
void from_json(const JsonView& j, NormalizedPoint& v);
void from_json(const JsonView& j, RGBColor& v);

namespace {

// Equal ends pass, so a range of zero width is valid: (0.4, 0.4) is accepted and (0.6, 0.4)
// refused. NaN fails the `lo <= hi` comparison.
bool ordered(double lo, double hi) { return inUnit(lo) && inUnit(hi) && lo <= hi; }

// Both limits are inclusive. Three points are the fewest that can enclose an area.
constexpr std::size_t kMinPolygonPoints = 3;
constexpr std::size_t kMaxPolygonPoints = 64;
// A tracked region narrower or lower than this (normalised) is too small to follow.
constexpr double kMinTrackingSide = 0.015;

}  // namespace

// A missing sample is acceptable; one that is present must be valid itself. Hue is given as a
// single width bounded by 0 and 180, whereas saturation and luminance are given as a lower and an
// upper end in 0...1 that must not cross.
bool ColorRangeMask::isValid() const {
    if (sample && !sample->isValid()) return false;
    return within(hueWidth, 0, 180) && ordered(saturationMin, saturationMax) && ordered(luminanceMin, luminanceMax) &&
           inUnit(softness);
}

bool LuminanceRangeMask::isValid() const { return ordered(minimum, maximum) && inUnit(softness); }

// The eight plain values are checked only for being finite; no range is enforced on them here. The
// two optional parts may be missing, but make the whole record invalid if they are present and
// invalid.
bool MaskAdjustments::isValid() const {
    for (double v : {exposure, contrast, saturation, warmth, tint, highlights, shadows, sharpness})
        if (!std::isfinite(v)) return false;
    if (advancedColor && !advancedColor->isValid()) return false;
    return !localDetail || localDetail->isValid();
}

// Checks the plain numbers first, then the geometry, then which mask sources may be combined.
// Since NaN fails `radius > 0`, it is refused together with zero and negative radii.
bool MaskComponent::isValid() const {
    if (!(radius > 0 && radius <= 2 && std::isfinite(radius)) || !inUnit(hardness) || !inUnit(opacity)) return false;
    if (flow && !inUnit(*flow)) return false;
    if (animation && !animation->isValid()) return false;
    // Only polygons have a rule on the number of points; for the other tools even an empty list
    // passes this step.
    if (tool == MaskTool::polygon && (points.size() < kMinPolygonPoints || points.size() > kMaxPolygonPoints))
        return false;
    // Each shape keyframe must hold as many points as the base shape, so that points correspond
    // one to one. A four-point polygon with a three-point keyframe is refused, so adding or
    // removing a base point means changing every keyframe too.
    if (animation) {
        for (const auto& k : animation->shapeKeyframes)
            if (k.points.size() != points.size()) return false;
    }
    if (!std::all_of(points.begin(), points.end(), isMaskCoordinateValid)) return false;
    if (colorRange && !colorRange->isValid()) return false;
    // A component selects by colour or by luminance, not both; two valid ranges together are
    // refused.
    if (luminanceRange && (!luminanceRange->isValid() || colorRange)) return false;
    if (hasRangeMask() && raster) return false;
    // An automatic video mask stands alone: no raster, range, points or animation beside it. As it
    // needs an empty point list and a polygon needs at least three points, an automatic component
    // must not have its tool set to polygon.
    if (automaticVideo) {
        if (automaticVideo->revision != 1) return false;
        if (raster || colorRange || luminanceRange || !points.empty() || animation) return false;
    }
    return true;
}

// The first match wins: the label, then the automatic selection, then the colour or luminance
// range, and the drawing tool last. A label that is present is returned even if its text is empty.
// The tool comes last because it always holds a value, even in components whose selection comes
// from something else.
std::string MaskComponent::displayName() const {
    if (label) return label->str();
    if (automaticVideo)
        return automaticVideo->selection == VideoAutomaticMaskSelection::people ? "인물 자동" : "피사체 자동";
    if (colorRange) return "색상 범위";
    if (luminanceRange) return "밝기 범위";
    switch (tool) {
        case MaskTool::brush: return "브러시";
        case MaskTool::linear: return "선형";
        case MaskTool::radial: return "방사형";
        case MaskTool::rectangle: return "사각형";
        case MaskTool::polygon: return "다각형";
    }
    // Reached only if the tool holds a value outside the cases above.
    return {};
}

// Returns a copy with the shape fixed at the given time. Without a finite time or a valid
// animation the copy is unchanged, so it still carries its animation if it had one. Otherwise the
// shape keyframes are applied first and the tracked movement on top of their result.
MaskComponent MaskComponent::evaluated(std::optional<double> time) const {
    if (!time || !std::isfinite(*time) || !animation || !animation->isValid()) return *this;
    std::vector<NormalizedPoint> moved = MaskAnimation::shapePoints(points, animation->shapeKeyframes, *time);
    // Tracking needs both a stored origin and a sample for this time; if either is missing, the
    // keyframed points stay as they are.
    if (animation->trackingOrigin) {
        if (auto s = MaskAnimation::trackingSample(animation->tracking, *time)) {
            const NormalizedPoint origin = *animation->trackingOrigin;
            // Scales each point about the origin and moves the origin onto the tracked centre.
            // With origin (0.5, 0.5), centre (0.6, 0.5) and both scales 2, the point (0.6, 0.5)
            // becomes (0.6 + 2 * 0.1, 0.5) = (0.8, 0.5). Results are not clamped and may leave
            // 0...1.
            for (auto& p : moved)
                p = {s->center.x + s->scaleX * (p.x - origin.x), s->center.y + s->scaleY * (p.y - origin.y)};
        }
    }
    MaskComponent out = *this;
    out.points = std::move(moved);
    // The motion is now in the points. Keeping the animation would apply it a second time if the
    // result were evaluated again.
    out.animation.reset();
    return out;
}

// Gives a new shape its starting points in normalised coordinates; fields not set here keep their
// member defaults.
MaskComponent MaskComponent::defaultVideoShape(MaskTool tool) {
    MaskComponent shape;
    shape.tool = tool;
    switch (tool) {
        case MaskTool::linear: shape.points = {{0.25, 0.5}, {0.75, 0.5}}; break;
        // Four points, within the limits isValid() sets for polygons.
        case MaskTool::polygon: shape.points = {{0.3, 0.3}, {0.7, 0.3}, {0.65, 0.7}, {0.35, 0.7}}; break;
        case MaskTool::brush:
        case MaskTool::radial:
        // For radial and rectangle these are the centre and a corner, not two opposite corners:
        // the half extent is 0.3, so the shape covers 0.2 to 0.8 on both axes.
        case MaskTool::rectangle: shape.points = {{0.5, 0.5}, {0.8, 0.8}}; break;
    }
    shape.radius = 0.05;
    shape.hardness = 1;
    shape.opacity = 1;
    return shape;
}

// Gives the part of the shape inside the frame as a normalised box, or nothing if there is no
// drawn shape large enough to follow. It reads the stored points and ignores the animation; for
// the box at a certain time, call it on the result of evaluated().
std::optional<Rect> MaskComponent::trackingBounds() const {
    if (hasRangeMask() || raster || points.size() < 2) return std::nullopt;
    Rect r;
    if (tool == MaskTool::radial || tool == MaskTool::rectangle) {
        // The box is mirrored around the centre, so it doesn't matter which corner the last point
        // marks. Centre (0.9, 0.5) and corner (0.8, 0.7) give offsets 0.1 and 0.2, hence x from
        // 0.8 to 1.0 and y from 0.3 to 0.7.
        const NormalizedPoint c = points.front();
        const NormalizedPoint e = points.back();
        const double dx = std::fabs(e.x - c.x);
        const double dy = std::fabs(e.y - c.y);
        r = {c.x - dx, c.y - dy, 2 * dx, 2 * dy};
    } else {
        // The other tools use the box around all their points; a brush's radius is not added.
        // Dereferencing the results relies on the check above that at least two points exist.
        auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                                [](const auto& a, const auto& b) { return a.x < b.x; });
        auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                                [](const auto& a, const auto& b) { return a.y < b.y; });
        r = {minX->x, minY->y, maxX->x - minX->x, maxY->y - minY->y};
    }
    // Clipping comes before the size test, so only the visible part counts. A box from -0.1 to
    // 0.01 is 0.11 wide but leaves 0.01 inside the frame, which is below the minimum side.
    const double left = std::max(r.x, 0.0);
    const double bottom = std::max(r.y, 0.0);
    const double right = std::min(r.x + r.width, 1.0);
    const double top = std::min(r.y + r.height, 1.0);
    // `!(a >= b)` also refuses NaN bounds.
    if (!(right - left >= kMinTrackingSide) || !(top - bottom >= kMinTrackingSide)) return std::nullopt;
    return Rect{left, bottom, right - left, top - bottom};
}

// A mask without components is valid as long as its own numbers and adjustments are.
bool LayerMask::isValid() const {
    if (!within(feather, 0, 0.5) || !inUnit(density) || !adjustments.isValid()) return false;
    std::unordered_set<Uuid> ids;
    for (const auto& c : components) {
        if (!c.isValid()) return false;
        ids.insert(c.id);
    }
    // The set drops repeated ids, so its size falls short when two components share one: three
    // components with two distinct ids give 2 against 3.
    return ids.size() == components.size();
}

// Without a time the copy keeps its components' animations. With one, each component decides for
// itself, so those that are not animated come through unchanged.
LayerMask LayerMask::evaluated(std::optional<double> time) const {
    if (!time) return *this;
    LayerMask out = *this;
    for (auto& c : out.components) c = c.evaluated(time);
    return out;
}

// ---- JSON ----

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeVideoAutomaticMask(J& j, const VideoAutomaticMask& v) {
    json::put(j, "selection", v.selection);
    json::put(j, "revision", v.revision);
}

void to_json(Json& j, const VideoAutomaticMask& v) {
    // Replaces whatever the target held, so no earlier members survive beside the new ones.
    j = Json::object();
    writeVideoAutomaticMask(j, v);
}
// Unlike to_json, this opens no object itself and hands the printer only the members.
void print_json(JsonPrinter& j, const VideoAutomaticMask& v) { writeVideoAutomaticMask(j, v); }

void from_json(const Json& j, VideoAutomaticMask& v) {
    json::requireObject(j);
    v.selection = json::required<VideoAutomaticMaskSelection>(j, "selection");
    // Other revisions are read without complaint here; MaskComponent::isValid() is what accepts
    // only 1.
    v.revision = json::required<std::int64_t>(j, "revision");
}

template <class J>
void writeColorRangeMask(J& j, const ColorRangeMask& v) {
    json::put(j, "sample", v.sample);
    json::put(j, "hueWidth", v.hueWidth);
    json::put(j, "saturationMin", v.saturationMin);
    json::put(j, "saturationMax", v.saturationMax);
    json::put(j, "luminanceMin", v.luminanceMin);
    json::put(j, "luminanceMax", v.luminanceMax);
    json::put(j, "softness", v.softness);
}

void to_json(Json& j, const ColorRangeMask& v) {
    j = Json::object();
    writeColorRangeMask(j, v);
}
void print_json(JsonPrinter& j, const ColorRangeMask& v) { writeColorRangeMask(j, v); }

void from_json(const Json& j, ColorRangeMask& v) {
    json::requireObject(j);
    // The one key that may be missing; the numeric limits that follow are required.
    v.sample = json::optional<RGBColor>(j, "sample");
    v.hueWidth = json::required<double>(j, "hueWidth");
    v.saturationMin = json::required<double>(j, "saturationMin");
    v.saturationMax = json::required<double>(j, "saturationMax");
    v.luminanceMin = json::required<double>(j, "luminanceMin");
    v.luminanceMax = json::required<double>(j, "luminanceMax");
    v.softness = json::required<double>(j, "softness");
}

template <class J>
void writeLuminanceRangeMask(J& j, const LuminanceRangeMask& v) {
    json::put(j, "minimum", v.minimum);
    json::put(j, "maximum", v.maximum);
    json::put(j, "softness", v.softness);
}

void to_json(Json& j, const LuminanceRangeMask& v) {
    j = Json::object();
    writeLuminanceRangeMask(j, v);
}
void print_json(JsonPrinter& j, const LuminanceRangeMask& v) { writeLuminanceRangeMask(j, v); }

void from_json(const Json& j, LuminanceRangeMask& v) {
    json::requireObject(j);
    v.minimum = json::required<double>(j, "minimum");
    v.maximum = json::required<double>(j, "maximum");
    v.softness = json::required<double>(j, "softness");
}

template <class J>
void writeMaskAdjustments(J& j, const MaskAdjustments& v) {
    json::put(j, "exposure", v.exposure);
    json::put(j, "contrast", v.contrast);
    json::put(j, "saturation", v.saturation);
    json::put(j, "warmth", v.warmth);
    json::put(j, "tint", v.tint);
    json::put(j, "highlights", v.highlights);
    json::put(j, "shadows", v.shadows);
    json::put(j, "sharpness", v.sharpness);
    json::put(j, "advancedColor", v.advancedColor);
    json::put(j, "localDetail", v.localDetail);
}

void to_json(Json& j, const MaskAdjustments& v) {
    j = Json::object();
    writeMaskAdjustments(j, v);
}
void print_json(JsonPrinter& j, const MaskAdjustments& v) { writeMaskAdjustments(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readMaskAdjustments(const J& j, MaskAdjustments& v) {
    json::requireObject(j);
    v.exposure = json::required<double>(j, "exposure");
    v.contrast = json::required<double>(j, "contrast");
    v.saturation = json::required<double>(j, "saturation");
    v.warmth = json::required<double>(j, "warmth");
    v.tint = json::required<double>(j, "tint");
    v.highlights = json::required<double>(j, "highlights");
    v.shadows = json::required<double>(j, "shadows");
    v.sharpness = json::required<double>(j, "sharpness");
    // These two parts may be missing, while the eight numbers above must be present.
    v.advancedColor = json::optional<AdvancedColorSettings>(j, "advancedColor");
    v.localDetail = json::optional<LocalDetailSettings>(j, "localDetail");
}

void from_json(const Json& j, MaskAdjustments& v) { readMaskAdjustments(j, v); }
void from_json(const JsonView& j, MaskAdjustments& v) { readMaskAdjustments(j, v); }

// A new field has to be added here and in readMaskComponent under the same key, or it is lost when
// a document is saved and loaded again.
template <class J>
void writeMaskComponent(J& j, const MaskComponent& v) {
    json::put(j, "id", v.id);
    json::put(j, "tool", v.tool);
    json::put(j, "operation", v.operation);
    json::put(j, "inverted", v.inverted);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "points", v.points);
    json::put(j, "radius", v.radius);
    json::put(j, "hardness", v.hardness);
    json::put(j, "opacity", v.opacity);
    json::put(j, "flow", v.flow);
    json::put(j, "animation", v.animation);
    json::put(j, "raster", v.raster);
    json::put(j, "automaticVideo", v.automaticVideo);
    json::put(j, "label", v.label);
    json::put(j, "colorRange", v.colorRange);
    json::put(j, "luminanceRange", v.luminanceRange);
}

void to_json(Json& j, const MaskComponent& v) {
    j = Json::object();
    writeMaskComponent(j, v);
}
void print_json(JsonPrinter& j, const MaskComponent& v) { writeMaskComponent(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readMaskComponent(const J& j, MaskComponent& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.tool = json::required<MaskTool>(j, "tool");
    v.operation = json::required<MaskOperation>(j, "operation");
    // A component may leave out both flags, whereas readLayerMask requires its own `inverted` and
    // `isEnabled`.
    v.inverted = json::optional<bool>(j, "inverted");
    v.isEnabled = json::optional<bool>(j, "isEnabled");
    v.points = json::required<std::vector<NormalizedPoint>>(j, "points");
    v.radius = json::required<double>(j, "radius");
    v.hardness = json::required<double>(j, "hardness");
    v.opacity = json::required<double>(j, "opacity");
    v.flow = json::optional<double>(j, "flow");
    v.animation = json::optional<MaskAnimation>(j, "animation");
    v.raster = json::optional<MaskRaster>(j, "raster");
    v.automaticVideo = json::optional<VideoAutomaticMask>(j, "automaticVideo");
    v.label = json::optional<Text>(j, "label");
    v.colorRange = json::optional<ColorRangeMask>(j, "colorRange");
    v.luminanceRange = json::optional<LuminanceRangeMask>(j, "luminanceRange");
}

void from_json(const Json& j, MaskComponent& v) { readMaskComponent(j, v); }
void from_json(const JsonView& j, MaskComponent& v) { readMaskComponent(j, v); }

template <class J>
void writeLayerMask(J& j, const LayerMask& v) {
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "effect", v.effect);
    json::put(j, "components", v.components);
    json::put(j, "inverted", v.inverted);
    json::put(j, "feather", v.feather);
    json::put(j, "density", v.density);
    json::put(j, "adjustments", v.adjustments);
}

void to_json(Json& j, const LayerMask& v) {
    j = Json::object();
    writeLayerMask(j, v);
}
void print_json(JsonPrinter& j, const LayerMask& v) { writeLayerMask(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readLayerMask(const J& j, LayerMask& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.effect = json::required<MaskEffect>(j, "effect");
    // Repeated component ids are not noticed while reading; they show up only in
    // LayerMask::isValid(). The same goes for ranges: a feather of 0.9 loads but fails validation.
    v.components = json::required<std::vector<MaskComponent>>(j, "components");
    v.inverted = json::required<bool>(j, "inverted");
    v.feather = json::required<double>(j, "feather");
    v.density = json::required<double>(j, "density");
    v.adjustments = json::required<MaskAdjustments>(j, "adjustments");
}

void from_json(const Json& j, LayerMask& v) { readLayerMask(j, v); }
void from_json(const JsonView& j, LayerMask& v) { readLayerMask(j, v); }

}  // namespace kavri
