#pragma once

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

// One segment of a liquify brush gesture on a photo layer; a layer applies its strokes in order.
struct LiquifyStroke {
    NormalizedPoint from;
    NormalizedPoint to;
    double radius = 0;    // fraction of the shorter side of the image
    double strength = 0;  // 0…1
    LiquifyMode mode = LiquifyMode::push;
    friend bool operator==(const LiquifyStroke&, const LiquifyStroke&) = default;
};

inline void to_json(Json& j, const LiquifyStroke& v) {
    j = Json::object();
    json::put(j, "from", v.from);
    json::put(j, "to", v.to);
    json::put(j, "radius", v.radius);
    json::put(j, "strength", v.strength);
    json::put(j, "mode", v.mode);
}

inline void from_json(const Json& j, LiquifyStroke& v) {
    json::requireObject(j);
    v.from = json::required<NormalizedPoint>(j, "from");
    v.to = json::required<NormalizedPoint>(j, "to");
    v.radius = json::required<double>(j, "radius");
    v.strength = json::required<double>(j, "strength");
    v.mode = json::required<LiquifyMode>(j, "mode");
}

}  // namespace kavri
