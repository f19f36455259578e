#pragma once

#include <optional>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Photo/PhotoSelectionTool.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

enum class RetouchBrushMode { heal, clone, reflection, dodge, burn, frequencyTone, frequencyTexture };
KAVRI_ENUM(RetouchBrushMode, {RetouchBrushMode::heal, "heal"}, {RetouchBrushMode::clone, "clone"},
           {RetouchBrushMode::reflection, "reflection"}, {RetouchBrushMode::dodge, "dodge"},
           {RetouchBrushMode::burn, "burn"}, {RetouchBrushMode::frequencyTone, "frequencyTone"},
           {RetouchBrushMode::frequencyTexture, "frequencyTexture"})

// Heal, clone, reflection and frequency texture copy from a source area.
constexpr bool usesSourceArea(RetouchBrushMode m) {
    return m == RetouchBrushMode::heal || m == RetouchBrushMode::clone || m == RetouchBrushMode::reflection ||
           m == RetouchBrushMode::frequencyTexture;
}
constexpr bool isFrequencySeparation(RetouchBrushMode m) {
    return m == RetouchBrushMode::frequencyTone || m == RetouchBrushMode::frequencyTexture;
}

// The brush tool's current options (store state, never stored in documents).
struct RetouchBrushSettings {
    double hardness = 0.52;           // fraction of the radius painted at full strength
    double separationRadius = 0.012;  // fraction of the picture's shorter side
    friend bool operator==(const RetouchBrushSettings&, const RetouchBrushSettings&) = default;
};

// The photo selection active when a stroke was painted; the stroke acts only inside it (or
// outside when inverted). Rectangles and ellipses are two points p1, p2 covering
// p1 − |p2 − p1| … p1 + |p2 − p1|; polygons are 3 to 64 corners in order.
struct RetouchSelectionCoverage {
    PhotoSelectionTool shape = PhotoSelectionTool::rectangle;
    std::vector<NormalizedPoint> points;
    bool inverted = false;

    bool isValid() const;
    // Throws StudioError with kRetouchSelectionInvalidMessage unless isValid().
    void validate() const;
    // A one-component visibility mask named "선택 영역"; none when the coverage is invalid.
    std::optional<LayerMask> layerMask() const;
    friend bool operator==(const RetouchSelectionCoverage&, const RetouchSelectionCoverage&) = default;
};

inline constexpr std::size_t kMaxRetouchSelectionPoints = 64;
inline constexpr const char* kRetouchSelectionInvalidMessage = "리터칭 선택 범위가 올바르지 않습니다.";

// One dab of the retouch brush, in 0…1 coordinates of the layer's picture (y upwards).
// Out-of-range values are kept as written and have no effect when rendered.
struct RetouchStroke {
    NormalizedPoint center;
    std::optional<NormalizedPoint> source;
    double radius = 0.05;  // fraction of the shorter side, above 0 and at most 0.5
    double strength = 1;   // opacity; above 1 acts as 1
    RetouchBrushMode mode = RetouchBrushMode::heal;
    std::optional<bool> autoSource;          // absent: false
    std::optional<double> hardness;          // absent: 0.52
    std::optional<double> separationRadius;  // absent: 0.012
    std::optional<RetouchSelectionCoverage> selection;
    friend bool operator==(const RetouchStroke&, const RetouchStroke&) = default;
};

// Eye and iris settings of a layer; absent on a layer means the neutral settings.
struct DetailRetouchSettings {
    double eyeRedness = 0;
    double eyeWhites = 0;
    double irisExposure = 0;  // EV
    double irisSaturation = 1;
    double irisSharpness = 0;
    double irisHue = 0;  // radians

    // Each value clamped into its range; a non-finite value becomes the neutral one.
    DetailRetouchSettings sanitized() const;
    // The sanitised settings differ from neutral.
    bool hasAdjustments() const;
    friend bool operator==(const DetailRetouchSettings&, const DetailRetouchSettings&) = default;
};

// One detected eye in 0…1 coordinates of the detection picture (y upwards); never stored.
struct DetailEyeRegion {
    struct Size {
        double width = 0;
        double height = 0;
    };
    std::vector<NormalizedPoint> contour;
    NormalizedPoint pupil;
    Size irisRadius;  // fractions of the picture's width and height
};

void to_json(Json& j, const RetouchSelectionCoverage& v);
// Refuses a 65th point before reading further, and an invalid coverage.
void from_json(const Json& j, RetouchSelectionCoverage& v);
void to_json(Json& j, const RetouchStroke& v);
void from_json(const Json& j, RetouchStroke& v);
void to_json(Json& j, const DetailRetouchSettings& v);
void from_json(const Json& j, DetailRetouchSettings& v);

}  // namespace kavri
