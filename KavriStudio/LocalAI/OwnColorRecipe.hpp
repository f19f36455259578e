#pragma once

#include <array>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The automatic colour recipe of the on-device colour model, as stored in an adjustment.
struct OwnColorRecipe {
    // Exposure (stops), warmth, tint, contrast, saturation.
    std::vector<float> controls;
    // Tone curves for R, G, B: 33 offsets from the identity at the inputs 0, 1/32, …, 1.
    std::vector<std::vector<float>> curves;
    double strength = 1;  // how much of the recipe is applied, 0…1
    Text modelID = Text(kModelID);

    friend bool operator==(const OwnColorRecipe&, const OwnColorRecipe&) = default;

    static constexpr const char* kModelID = "kavri-color-strict-blend-v3";
    static constexpr std::size_t kControlCount = 5;
    static constexpr std::size_t kCurveCount = 3;
    static constexpr std::size_t kCurveLength = 33;
    static constexpr std::array<float, kControlCount> kControlLimits{1.0f, 0.18f, 0.12f, 0.30f, 0.35f};

    // Throws OwnAIError (invalidRecipe) at the first rule that fails.
    void validate() const;
    bool isValid() const;
    // The five controls, each clamped to ± its limit and multiplied by the strength.
    std::array<float, kControlCount> scaledControls() const;
};

void to_json(Json& j, const OwnColorRecipe& v);
// Reads "controls" and "curves" (required), "strength" and "modelID" (defaults when missing), then
// validates: a stored recipe that breaks a rule fails with OwnAIError (invalidRecipe).
void from_json(const Json& j, OwnColorRecipe& v);

}  // namespace kavri
