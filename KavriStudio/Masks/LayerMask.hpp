#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Photo/LocalDetailSettings.hpp"
#include "Masks/MaskAnimation.hpp"
#include "Masks/MaskRaster.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/NormalizedPoint.hpp"
#include "Values/RGBColor.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// Mask coordinates are fractions of the owner's uncropped picture, x to the right and y
// upwards from the bottom-left corner; points may lie in −4…5 so shapes can hang off the edge.

enum class MaskTool { brush, linear, radial, rectangle, polygon };
KAVRI_ENUM(MaskTool, {MaskTool::brush, "brush"}, {MaskTool::linear, "linear"}, {MaskTool::radial, "radial"},
           {MaskTool::rectangle, "rectangle"}, {MaskTool::polygon, "polygon"})

enum class MaskOperation { add, subtract };
KAVRI_ENUM(MaskOperation, {MaskOperation::add, "add"}, {MaskOperation::subtract, "subtract"})

// `adjustments`: the mask's own adjustments apply inside it; `visibility`: the mask decides
// where its owner shows and its adjustments are not applied.
enum class MaskEffect { adjustments, visibility };
KAVRI_ENUM(MaskEffect, {MaskEffect::adjustments, "adjustments"}, {MaskEffect::visibility, "visibility"})

// What an automatic per-frame matte of a clip selects.
enum class VideoAutomaticMaskSelection { people, foreground };
KAVRI_ENUM(VideoAutomaticMaskSelection, {VideoAutomaticMaskSelection::people, "people"},
           {VideoAutomaticMaskSelection::foreground, "foreground"})

// An automatic per-frame matte of a clip (people, or every foreground subject).
struct VideoAutomaticMask {
    using Selection = VideoAutomaticMaskSelection;
    Selection selection = Selection::people;
    std::int64_t revision = 1;  // version of the selection method; only 1 is valid
    friend bool operator==(const VideoAutomaticMask&, const VideoAutomaticMask&) = default;
};

struct ColorRangeMask {
    std::optional<RGBColor> sample;       // the picked colour, un-premultiplied; absent until one is picked
    double hueWidth = 20;                 // degrees either side of the sample's hue, 0…180
    double saturationMin = 0;
    double saturationMax = 1;
    double luminanceMin = 0;
    double luminanceMax = 1;
    double softness = 0.15;  // widens every band edge into a ramp, 0…1
    bool isValid() const;
    friend bool operator==(const ColorRangeMask&, const ColorRangeMask&) = default;
};

struct LuminanceRangeMask {
    double minimum = 0.25;
    double maximum = 0.75;
    double softness = 0.15;
    bool isValid() const;
    friend bool operator==(const LuminanceRangeMask&, const LuminanceRangeMask&) = default;
};

// The adjustments a mask applies inside itself. The default is neutral (note contrast,
// saturation and highlights 1) and is skipped by the renderer.
struct MaskAdjustments {
    double exposure = 0;
    double contrast = 1;
    double saturation = 1;
    double warmth = 0;
    double tint = 0;
    double highlights = 1;
    double shadows = 0;
    double sharpness = 0;
    std::optional<AdvancedColorSettings> advancedColor;
    std::optional<LocalDetailSettings> localDetail;
    bool isValid() const;
    friend bool operator==(const MaskAdjustments&, const MaskAdjustments&) = default;
};

// One shape or selection of a mask. What it selects is decided by the first it carries:
// `automaticVideo`, then a colour or luminance range, then `raster`, else `tool` and `points`.
// For `radial` and `rectangle` the first point is the centre and the last a corner.
struct MaskComponent {
    Uuid id = Uuid::random();
    MaskTool tool = MaskTool::brush;
    MaskOperation operation = MaskOperation::add;
    std::optional<bool> inverted;   // absent: not inverted
    std::optional<bool> isEnabled;  // absent: enabled
    std::vector<NormalizedPoint> points;
    double radius = 0.05;  // brush radius, above 0 and at most 2
    double hardness = 0.6;
    double opacity = 1;
    std::optional<double> flow;
    std::optional<MaskAnimation> animation;
    std::optional<MaskRaster> raster;
    std::optional<VideoAutomaticMask> automaticVideo;
    std::optional<Text> label;
    std::optional<ColorRangeMask> colorRange;
    std::optional<LuminanceRangeMask> luminanceRange;

    bool isValid() const;
    bool hasRangeMask() const { return colorRange.has_value() || luminanceRange.has_value(); }
    // The label, or a name made from what the component selects.
    std::string displayName() const;
    // The static component at a mask-clock time: its animation applied and removed. Without a
    // finite time, an animation or a valid animation it is returned unchanged.
    MaskComponent evaluated(std::optional<double> time) const;
    // The normalised region (clipped to the picture) a tracker starts from, or none.
    std::optional<Rect> trackingBounds() const;
    // A new shape of a video mask: the tool's default outline, added, fully hard and opaque.
    static MaskComponent defaultVideoShape(MaskTool tool);

    friend bool operator==(const MaskComponent&, const MaskComponent&) = default;
};

struct LayerMask {
    Uuid id = Uuid::random();
    Text name = Text("마스크");
    bool isEnabled = true;
    MaskEffect effect = MaskEffect::adjustments;
    std::vector<MaskComponent> components;  // combined in list order
    bool inverted = false;
    double feather = 0;  // 0…0.5
    double density = 1;  // 0…1
    MaskAdjustments adjustments;

    bool isValid() const;
    // Every component evaluated at the time; without a time the mask is returned unchanged.
    LayerMask evaluated(std::optional<double> time) const;

    friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

// In memory only: the enabled state of each mask of a layer before all were hidden.
struct MaskVisibilitySnapshot {
    Uuid projectID;
    std::unordered_map<Uuid, bool> states;
    friend bool operator==(const MaskVisibilitySnapshot&, const MaskVisibilitySnapshot&) = default;
};

// In memory only: the interactive mask edit open on the store.
struct MaskGestureSession {
    Uuid layerID;
    Uuid maskID;
    Uuid componentID;
    friend bool operator==(const MaskGestureSession&, const MaskGestureSession&) = default;
};

void to_json(Json& j, const VideoAutomaticMask& v);
void print_json(JsonPrinter& j, const VideoAutomaticMask& v);
void from_json(const Json& j, VideoAutomaticMask& v);
void to_json(Json& j, const ColorRangeMask& v);
void print_json(JsonPrinter& j, const ColorRangeMask& v);
void from_json(const Json& j, ColorRangeMask& v);
void to_json(Json& j, const LuminanceRangeMask& v);
void print_json(JsonPrinter& j, const LuminanceRangeMask& v);
void from_json(const Json& j, LuminanceRangeMask& v);
void to_json(Json& j, const MaskAdjustments& v);
void print_json(JsonPrinter& j, const MaskAdjustments& v);
void from_json(const Json& j, MaskAdjustments& v);
void to_json(Json& j, const MaskComponent& v);
void print_json(JsonPrinter& j, const MaskComponent& v);
void from_json(const Json& j, MaskComponent& v);
void to_json(Json& j, const LayerMask& v);
void print_json(JsonPrinter& j, const LayerMask& v);
void from_json(const Json& j, LayerMask& v);

}  // namespace kavri

template <>
struct std::hash<kavri::VideoAutomaticMask> {
    std::size_t operator()(const kavri::VideoAutomaticMask& m) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(toString(m.selection));
        return h ^ (std::hash<std::int64_t>{}(m.revision) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
    }
};
