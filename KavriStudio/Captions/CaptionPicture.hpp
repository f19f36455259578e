#pragma once

#include <string>

#include "Captions/CaptionStyle.hpp"

namespace kavri {

inline constexpr const char* kCaptionPictureWriteMessage = "텍스트 파일을 저장할 수 없습니다.";

// Lays the style out for a frame of width × height (the text-layer limits when asked), draws it
// with its boxes and writes the whole frame as a PNG with alpha. Throws StudioError.
void writeCaptionPNG(const CaptionStyle& style, int width, int height, const std::string& path, bool forTextLayer);

// The name a caption's text gives its clip, layer or picture: line feeds become spaces, then the
// first 40 user-perceived characters.
std::string captionLabel(const std::string& text);

}  // namespace kavri
