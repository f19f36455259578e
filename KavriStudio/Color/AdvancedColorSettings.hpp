#pragma once

#include <optional>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/RGBColor.hpp"

namespace kavri {

// The eight hue bands of the colour mixer; the order is the mixer's and its kernel's.
enum class HSLBand { red, orange, yellow, green, aqua, blue, purple, magenta };
KAVRI_ENUM(HSLBand, {HSLBand::red, "red"}, {HSLBand::orange, "orange"}, {HSLBand::yellow, "yellow"},
           {HSLBand::green, "green"}, {HSLBand::aqua, "aqua"}, {HSLBand::blue, "blue"}, {HSLBand::purple, "purple"},
           {HSLBand::magenta, "magenta"})

struct HSLBandAdjustment {
    HSLBand band = HSLBand::red;
    double hue = 0;         // degrees, -180…180
    double saturation = 0;  // -1 towards grey … +1 towards full saturation
    double luminance = 0;   // -1 towards black … +1 towards white
    friend bool operator==(const HSLBandAdjustment&, const HSLBandAdjustment&) = default;
};

struct CurvePoint {
    double x = 0;  // input, 0…1
    double y = 0;  // output, 0…1
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// Tone curves; the master curve is applied first, the channel curves after it.
struct ColorCurves {
    std::vector<CurvePoint> master{{0, 0}, {1, 1}};
    std::vector<CurvePoint> red{{0, 0}, {1, 1}};
    std::vector<CurvePoint> green{{0, 0}, {1, 1}};
    std::vector<CurvePoint> blue{{0, 0}, {1, 1}};

    // 2…32 points, from x = 0 exactly to x = 1 exactly, each x at least 0.0001 past the last.
    static bool isValidPointList(const std::vector<CurvePoint>& points);
    friend bool operator==(const ColorCurves&, const ColorCurves&) = default;
};

struct ColorWheelValue {
    double hue = 0;         // direction of the tint, degrees 0…360
    double saturation = 0;  // strength of the tint, 0…1
    double luminance = 0;   // exposure of the range, -1…1 (±1 is two stops)
    friend bool operator==(const ColorWheelValue&, const ColorWheelValue&) = default;
};

struct ColorGrading {
    ColorWheelValue shadows;
    ColorWheelValue midtones;
    ColorWheelValue highlights;
    ColorWheelValue global;
    double balance = 0;     // -1…1
    double blending = 0.5;  // 0…1
    friend bool operator==(const ColorGrading&, const ColorGrading&) = default;
};

// A colour picked from the picture, the range of colours around it and the change applied to them.
struct PointColorAdjustment {
    Uuid id = Uuid::random();
    bool isEnabled = true;
    RGBColor sample{0.5, 0.5, 0.5};
    double hueRange = 30;  // degrees, 180 selects every hue
    double saturationRange = 0.3;
    double luminanceRange = 0.3;
    double softness = 0.5;  // share of each range over which the selection fades out
    double hue = 0;         // degrees, -180…180
    double saturation = 0;
    double luminance = 0;

    bool isValid() const;
    friend bool operator==(const PointColorAdjustment&, const PointColorAdjustment&) = default;
};

struct PerceptualColorSettings {
    double saturation = 1;        // chroma scale, 1 leaves chroma unchanged
    double gamutCompression = 0;  // roll-off of chroma near the gamut edge, 0 is off
    friend bool operator==(const PerceptualColorSettings&, const PerceptualColorSettings&) = default;
};

// The advanced colour grading of one image.
struct AdvancedColorSettings {
    static constexpr std::size_t kMaxPointColors = 32;

    std::optional<PerceptualColorSettings> perceptual;
    std::optional<bool> perceptualEnabled;  // absent counts as on
    bool mixerEnabled = true;
    std::vector<HSLBandAdjustment> mixer = defaultMixer();
    bool curvesEnabled = true;
    ColorCurves curves;
    bool gradingEnabled = true;
    ColorGrading grading;
    bool pointColorsEnabled = true;
    std::vector<PointColorAdjustment> pointColors;

    static std::vector<HSLBandAdjustment> defaultMixer();
    static AdvancedColorSettings defaultSettings() { return {}; }

    bool isValid() const;
    // True when rendering these settings cannot change any pixel.
    bool isNeutral() const;

    friend bool operator==(const AdvancedColorSettings&, const AdvancedColorSettings&) = default;
};

void to_json(Json& j, const HSLBandAdjustment& v);
void print_json(JsonPrinter& j, const HSLBandAdjustment& v);
void from_json(const Json& j, HSLBandAdjustment& v);
void to_json(Json& j, const CurvePoint& v);
void print_json(JsonPrinter& j, const CurvePoint& v);
void from_json(const Json& j, CurvePoint& v);
void to_json(Json& j, const ColorCurves& v);
void print_json(JsonPrinter& j, const ColorCurves& v);
void from_json(const Json& j, ColorCurves& v);
void to_json(Json& j, const ColorWheelValue& v);
void print_json(JsonPrinter& j, const ColorWheelValue& v);
void from_json(const Json& j, ColorWheelValue& v);
void to_json(Json& j, const ColorGrading& v);
void print_json(JsonPrinter& j, const ColorGrading& v);
void from_json(const Json& j, ColorGrading& v);
void to_json(Json& j, const PointColorAdjustment& v);
void print_json(JsonPrinter& j, const PointColorAdjustment& v);
void from_json(const Json& j, PointColorAdjustment& v);
void to_json(Json& j, const PerceptualColorSettings& v);
void print_json(JsonPrinter& j, const PerceptualColorSettings& v);
void from_json(const Json& j, PerceptualColorSettings& v);
void to_json(Json& j, const AdvancedColorSettings& v);
void print_json(JsonPrinter& j, const AdvancedColorSettings& v);
void from_json(const Json& j, AdvancedColorSettings& v);

}  // namespace kavri
