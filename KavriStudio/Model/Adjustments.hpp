#pragma once

#include <optional>

#include "Color/AdvancedColorSettings.hpp"
#include "Photo/LocalDetailSettings.hpp"
#include "Photo/NoiseReductionSettings.hpp"
#include "LocalAI/OwnColorRecipe.hpp"
#include "Model/CowOptional.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Retouch/PhotoFaceAdjustmentValues.hpp"

namespace kavri {

// Colour and tone settings of a photo layer or a clip. The defaults are the neutral set that a
// new layer or clip holds; decoding never falls back to them.
struct Adjustments {
    double exposure = 0;       // EV
    double contrast = 1;       // factor, 1 unchanged
    double saturation = 1;     // factor, 1 unchanged
    double temperature = 6500; // kelvin, 6500 neutral
    double tint = 0;           // green to magenta, 0 neutral
    double highlights = 1;     // 1 unchanged
    double shadows = 0;        // lift, 0 unchanged
    double sharpness = 0;
    double noiseReduction = 0;
    std::optional<NoiseReductionSettings> noiseReductionSettings;
    double skinSmoothing = 0;
    std::optional<PhotoFaceAdjustmentValues> portraitSettings;
    double eyeEnhancement = 0;
    double jawSlimming = 0;
    double bloom = 0;
    double vignette = 0;
    Text look = "none";  // film look identifier; "none" means no look
    std::optional<Text> lutPath;  // a cube-format 3D lookup table
    CowOptional<AdvancedColorSettings> advancedColor;  // shared between copies until one changes it
    std::optional<LocalDetailSettings> localDetail;
    std::optional<OwnColorRecipe> ownColor;

    // Stores a copy of a predicted colour recipe in place of any earlier one.
    void setOwnColor(const OwnColorRecipe& recipe) { ownColor = recipe; }

    friend bool operator==(const Adjustments&, const Adjustments&) = default;
};

void to_json(Json& j, const Adjustments& v);
void print_json(JsonPrinter& j, const Adjustments& v);
void from_json(const Json& j, Adjustments& v);

}  // namespace kavri
