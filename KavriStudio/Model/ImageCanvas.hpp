#pragma once

#include <cstdint>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Pixel size of the photo canvas.
struct ImageCanvas {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const ImageCanvas&, const ImageCanvas&) = default;
};

inline void to_json(Json& j, const ImageCanvas& v) {
    j = Json::object();
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
}

inline void from_json(const Json& j, ImageCanvas& v) {
    json::requireObject(j);
    v.width = json::required<std::int64_t>(j, "width");
    v.height = json::required<std::int64_t>(j, "height");
}

}  // namespace kavri
