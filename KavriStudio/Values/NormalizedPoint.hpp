#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// A position as fractions of the width and height of the picture it lies on (0…1 inside).
struct NormalizedPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const NormalizedPoint&, const NormalizedPoint&) = default;
};

// One coding for nlohmann-json's tree and the printed document (its printer in the .cpp).
template <class J>
void writeNormalizedPoint(J& j, const NormalizedPoint& v) {
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
}

inline void to_json(Json& j, const NormalizedPoint& v) {
    j = Json::object();
    writeNormalizedPoint(j, v);
}
void print_json(JsonPrinter& j, const NormalizedPoint& v);

inline void from_json(const Json& j, NormalizedPoint& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
}

}  // namespace kavri
