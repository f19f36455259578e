#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Detailed noise reduction of a photo layer or clip. When present it replaces the single
// `noiseReduction` strength of older documents; switched off it keeps its values but bypasses.
struct NoiseReductionSettings {
    bool isEnabled = true;
    double luminance = 0.35;  // how far luminance moves to its filtered value, 0…1
    double color = 0.35;      // how far chroma moves to its filtered value, 0…1
    double detail = 0.5;      // edge preservation, 0…1

    // `luminance`, `color` and `detail` each finite and within 0…1.
    bool isValid() const;
    friend bool operator==(const NoiseReductionSettings&, const NoiseReductionSettings&) = default;
};

void to_json(Json& j, const NoiseReductionSettings& v);
void from_json(const Json& j, NoiseReductionSettings& v);

}  // namespace kavri
