/*
 * Checks three detail strengths against one signed range and carries them to and from JSON, where
 * reading applies no range test.
 */
#include "Photo/LocalDetailSettings.hpp"

#include <cmath>

namespace kavri {

namespace {
// Both ends count as inside: -1 and 1 pass, 1.01 does not.
bool inSignedUnit(double v) { return std::isfinite(v) && v >= -1 && v <= 1; }
}  // namespace

bool LocalDetailSettings::isValid() const {
    return inSignedUnit(texture) && inSignedUnit(clarity) && inSignedUnit(vibrance);
}

void to_json(Json& j, const LocalDetailSettings& v) {
    j = Json::object();
    json::put(j, "texture", v.texture);
    json::put(j, "clarity", v.clarity);
    json::put(j, "vibrance", v.vibrance);
}

void from_json(const Json& j, LocalDetailSettings& v) {
    json::requireObject(j);
    v.texture = json::required<double>(j, "texture");
    v.clarity = json::required<double>(j, "clarity");
    v.vibrance = json::required<double>(j, "vibrance");
}

}  // namespace kavri
