#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// A position as fractions of the width and height of the picture it lies on (0…1 inside).
struct NormalizedPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const NormalizedPoint&, const NormalizedPoint&) = default;
};

inline void to_json(Json& j, const NormalizedPoint& v) {
    j = Json::object();
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
}

inline void from_json(const Json& j, NormalizedPoint& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
}

}  // namespace kavri
