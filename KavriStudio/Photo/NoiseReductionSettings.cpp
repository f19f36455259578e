/*
 * Checks the noise reduction strengths and carries them, with their on/off switch, to and from
 * JSON, where reading applies no range test.
 */
#include "Photo/NoiseReductionSettings.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <cmath>

namespace kavri {

// The switch plays no part: settings that are off with a luminance of 1.2 are still invalid.
bool NoiseReductionSettings::isValid() const { return inUnit(luminance) && inUnit(color) && inUnit(detail); }

void to_json(Json& j, const NoiseReductionSettings& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "luminance", v.luminance);
    json::put(j, "color", v.color);
    json::put(j, "detail", v.detail);
}

void from_json(const Json& j, NoiseReductionSettings& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.luminance = json::required<double>(j, "luminance");
    v.color = json::required<double>(j, "color");
    v.detail = json::required<double>(j, "detail");
}

}  // namespace kavri
