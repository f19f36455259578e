#pragma once

#include <cstdint>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

inline constexpr int kMaxCanvasSide = 16384;  // pixels, of the photo canvas and the project canvas
inline constexpr const char* kImageCanvasInvalidMessage = "이미지 캔버스 크기가 잘못되었습니다.";

// Pixel size of the photo canvas.
struct ImageCanvas {
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Each side within 1…kMaxCanvasSide.
    bool isValid() const { return width >= 1 && width <= kMaxCanvasSide && height >= 1 && height <= kMaxCanvasSide; }
    // Throws StudioError with kImageCanvasInvalidMessage unless isValid().
    void validate() const {
        if (!isValid()) throw StudioError(kImageCanvasInvalidMessage);
    }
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
