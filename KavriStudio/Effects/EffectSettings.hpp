#pragma once

#include <optional>

#include "Effects/EffectParameter.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/NormalizedPoint.hpp"
#include "Values/RGBColor.hpp"

// The settings records of the effect kinds that need more than amount and radius. A record is
// absent on an effect until one of its values is first written; an absent record reads as the
// defaults below, which equal the defaults of the parameter table.

namespace kavri {

// Matte refinement of a chroma key; density 1 with the rest 0 is the neutral matte.
struct ChromaMatteSettings {
    double density = 1;
    double fill = 0;
    double blackCleanup = 0;
    double contrast = 0;

    static ChromaMatteSettings neutral() { return {}; }
    bool isValid() const;
    friend bool operator==(const ChromaMatteSettings&, const ChromaMatteSettings&) = default;
};

struct ChromaKeySettings {
    RGBColor color{0, 1, 0};  // the key colour, pure green by default
    double tolerance = 0.18;
    double softness = 0.12;
    double despill = 0.5;
    double choke = 0;    // percent
    double feather = 0;  // percent
    bool showsMatte = false;
    std::optional<ChromaMatteSettings> matte;  // absent is the neutral matte

    bool isValid() const;
    friend bool operator==(const ChromaKeySettings&, const ChromaKeySettings&) = default;
};

// Corners as picture fractions (y grows downward); the identity corners are the default.
struct CornerPinSettings {
    NormalizedPoint topLeft{0, 0};
    NormalizedPoint topRight{1, 0};
    NormalizedPoint bottomRight{1, 1};
    NormalizedPoint bottomLeft{0, 1};

    bool isIdentity() const { return *this == CornerPinSettings{}; }
    // Every coordinate within -1…2 and the corners strictly convex in their order.
    bool isValid() const;
    friend bool operator==(const CornerPinSettings&, const CornerPinSettings&) = default;
};

struct TurbulenceSettings {
    double amount = 2;  // percent of the shorter picture side
    double size = 20;   // percent
    double speed = 0.5;
    double complexity = 3;  // a whole number
    double edgePinning = 1;
    double seed = 0;  // a whole number

    bool isValid() const;
    friend bool operator==(const TurbulenceSettings&, const TurbulenceSettings&) = default;
};

struct FilmGrainSettings {
    double amount = 0.12;
    double size = 0.15;  // percent
    double color = 0;
    double shadows = 1;
    double midtones = 1;
    double highlights = 0.5;
    double seed = 0;  // a whole number

    bool isValid() const;
    friend bool operator==(const FilmGrainSettings&, const FilmGrainSettings&) = default;
};

struct NeonLineSettings {
    double startX = 20;  // end points in percent of the picture
    double startY = 50;
    double endX = 80;
    double endY = 50;
    double hue = 195;  // degrees
    double saturation = 0.9;
    double width = 0.55;  // percent
    double intensity = 2;
    double spread = 4;  // percent
    double flicker = 0.12;
    double speed = 3;  // Hz
    double phase = 0;  // degrees
    double reveal = 1;
    double preserveAlpha = 0;

    friend bool operator==(const NeonLineSettings&, const NeonLineSettings&) = default;
};

// Margins in percent of the picture's width (left, right) or height (top, bottom).
struct CropEffectSettings {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const CropEffectSettings&, const CropEffectSettings&) = default;
};

struct CameraShakeSettings {
    double strength = 0.6;
    double translation = 1.5;  // percent
    double rotation = 0.6;     // degrees
    double frequency = 3;      // Hz
    double seed = 0;           // a whole number
    double edgeFill = 1;       // 0 or 1

    bool isValid() const;
    // Writes one of the six shake parameters; seed and edge fill are rounded (halves away from 0).
    void setValue(double value, EffectParameterID id);
    friend bool operator==(const CameraShakeSettings&, const CameraShakeSettings&) = default;
};

struct RGBGlitchSettings {
    double strength = 0.65;
    double split = 0.8;         // percent
    double displacement = 2;    // percent
    double bandHeight = 8;      // percent
    double frequency = 8;       // Hz
    double seed = 0;            // a whole number

    bool isValid() const;
    friend bool operator==(const RGBGlitchSettings&, const RGBGlitchSettings&) = default;
};

void to_json(Json& j, const ChromaMatteSettings& v);
void print_json(JsonPrinter& j, const ChromaMatteSettings& v);
void from_json(const Json& j, ChromaMatteSettings& v);
void to_json(Json& j, const ChromaKeySettings& v);
void print_json(JsonPrinter& j, const ChromaKeySettings& v);
void from_json(const Json& j, ChromaKeySettings& v);
void to_json(Json& j, const CornerPinSettings& v);
void print_json(JsonPrinter& j, const CornerPinSettings& v);
void from_json(const Json& j, CornerPinSettings& v);
void to_json(Json& j, const TurbulenceSettings& v);
void print_json(JsonPrinter& j, const TurbulenceSettings& v);
void from_json(const Json& j, TurbulenceSettings& v);
void to_json(Json& j, const FilmGrainSettings& v);
void print_json(JsonPrinter& j, const FilmGrainSettings& v);
void from_json(const Json& j, FilmGrainSettings& v);
void to_json(Json& j, const NeonLineSettings& v);
void print_json(JsonPrinter& j, const NeonLineSettings& v);
void from_json(const Json& j, NeonLineSettings& v);
void to_json(Json& j, const CropEffectSettings& v);
void print_json(JsonPrinter& j, const CropEffectSettings& v);
void from_json(const Json& j, CropEffectSettings& v);
void to_json(Json& j, const CameraShakeSettings& v);
void print_json(JsonPrinter& j, const CameraShakeSettings& v);
void from_json(const Json& j, CameraShakeSettings& v);
void to_json(Json& j, const RGBGlitchSettings& v);
void print_json(JsonPrinter& j, const RGBGlitchSettings& v);
void from_json(const Json& j, RGBGlitchSettings& v);

}  // namespace kavri
