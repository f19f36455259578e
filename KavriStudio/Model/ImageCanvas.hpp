#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Pixel size of the photo canvas.
struct ImageCanvas {
    int width = 0;
    int height = 0;
    friend bool operator==(const ImageCanvas&, const ImageCanvas&) = default;
};

inline void to_json(Json& j, const ImageCanvas& v) {
    j = Json::object();
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
}

inline void from_json(const Json& j, ImageCanvas& v) {
    json::requireObject(j);
    v.width = json::required<int>(j, "width");
    v.height = json::required<int>(j, "height");
}

}  // namespace kavri
