#pragma once

#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/RGBColor.hpp"

namespace kavri {

// Colours and opacities are fractions 0…1, distances and sizes image pixels, angles degrees.
// Every key of a style record is required when decoding: no field falls back to a default.

enum class LayerStrokePosition { inside, center, outside };
KAVRI_ENUM(LayerStrokePosition, {LayerStrokePosition::inside, "inside"}, {LayerStrokePosition::center, "center"},
           {LayerStrokePosition::outside, "outside"})

struct LayerStrokeStyle {
    bool isEnabled = false;
    RGBColor color{1, 1, 1};
    double opacity = 1.0;
    double width = 4.0;
    LayerStrokePosition position = LayerStrokePosition::outside;
    bool isValid() const;
    friend bool operator==(const LayerStrokeStyle&, const LayerStrokeStyle&) = default;
};

// Used for the drop shadow and the inner shadow.
struct LayerShadowStyle {
    bool isEnabled = false;
    RGBColor color{0, 0, 0};
    double opacity = 0.5;
    double x = 8.0;
    double y = 8.0;
    double blur = 12.0;
    double spread = 0.0;
    bool isValid() const;
    friend bool operator==(const LayerShadowStyle&, const LayerShadowStyle&) = default;
};

// Used for the outer glow and the inner glow.
struct LayerGlowStyle {
    bool isEnabled = false;
    RGBColor color{1, 1, 1};
    double opacity = 0.6;
    double blur = 12.0;
    double spread = 0.0;
    bool isValid() const;
    friend bool operator==(const LayerGlowStyle&, const LayerGlowStyle&) = default;
};

struct LayerColorOverlayStyle {
    bool isEnabled = false;
    RGBColor color{0.25, 0.5, 1.0};
    double opacity = 1.0;
    bool isValid() const;
    friend bool operator==(const LayerColorOverlayStyle&, const LayerColorOverlayStyle&) = default;
};

struct LayerGradientStop {
    Uuid id;
    double location = 0;  // 0…1 along the gradient
    RGBColor color;
    friend bool operator==(const LayerGradientStop&, const LayerGradientStop&) = default;
};

// The two stops of a new gradient; fixed identifiers keep two default records equal.
std::vector<LayerGradientStop> defaultLayerGradientStops();

struct LayerGradientOverlayStyle {
    bool isEnabled = false;
    double opacity = 1.0;
    double angle = 90.0;
    std::vector<LayerGradientStop> stops = defaultLayerGradientStops();  // in stored order
    bool isValid() const;
    friend bool operator==(const LayerGradientOverlayStyle&, const LayerGradientOverlayStyle&) = default;
};

// The luminance band in which a layer shows, feathered between black…blackFeather and
// whiteFeather…white. (0, 0, 1, 1) restricts nothing.
struct LayerLuminanceRange {
    double black = 0;
    double blackFeather = 0;
    double whiteFeather = 1;
    double white = 1;
    bool isValid() const;
    friend bool operator==(const LayerLuminanceRange&, const LayerLuminanceRange&) = default;
};

// The style record of a photo layer. The default changes nothing: styles on as a whole,
// every single effect off.
struct ImageLayerStyles {
    bool isEnabled = true;
    double fillOpacity = 1.0;
    LayerStrokeStyle stroke;
    LayerShadowStyle dropShadow;
    LayerShadowStyle innerShadow;
    LayerGlowStyle outerGlow;
    LayerGlowStyle innerGlow;
    LayerColorOverlayStyle colorOverlay;
    LayerGradientOverlayStyle gradientOverlay;
    LayerLuminanceRange sourceLuminance;
    LayerLuminanceRange destinationLuminance;

    // Every effect is tested whether or not it is switched on.
    bool isValid() const;
    // Throws StudioError with kLayerStylesInvalidMessage unless isValid().
    void validate() const;
    // True when the record cannot change how the layer looks.
    bool isNeutral() const;
    friend bool operator==(const ImageLayerStyles&, const ImageLayerStyles&) = default;
};

inline constexpr const char* kLayerStylesInvalidMessage = "레이어 스타일의 수치 또는 색상점이 올바르지 않습니다.";

void to_json(Json& j, const LayerStrokeStyle& v);
void from_json(const Json& j, LayerStrokeStyle& v);
void to_json(Json& j, const LayerShadowStyle& v);
void from_json(const Json& j, LayerShadowStyle& v);
void to_json(Json& j, const LayerGlowStyle& v);
void from_json(const Json& j, LayerGlowStyle& v);
void to_json(Json& j, const LayerColorOverlayStyle& v);
void from_json(const Json& j, LayerColorOverlayStyle& v);
void to_json(Json& j, const LayerGradientStop& v);
void from_json(const Json& j, LayerGradientStop& v);
void to_json(Json& j, const LayerGradientOverlayStyle& v);
void from_json(const Json& j, LayerGradientOverlayStyle& v);
void to_json(Json& j, const LayerLuminanceRange& v);
void from_json(const Json& j, LayerLuminanceRange& v);
void to_json(Json& j, const ImageLayerStyles& v);
void from_json(const Json& j, ImageLayerStyles& v);

}  // namespace kavri
