#pragma once

#include <filesystem>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Platform/Text/PictureCanvas.hpp"

namespace kavri {

inline constexpr const char* kTextPictureSizeMessage = "텍스트 이미지 크기를 확인하세요.";
inline constexpr const char* kTextPictureWriteMessage = "텍스트 파일을 저장할 수 없습니다.";

// The picture of a text layer: the style's lines drawn on a clear width × height picture, its
// size in points of a frame 1080 pixels high scaled to `height`, the last baseline `bottom` of
// the height above the lower edge, and the typography's fill, outline, shadow and (when
// `background` is set) the box behind each line. Validates the style with the text-layer limits
// and refuses sides outside 1…16384 (kTextPictureSizeMessage).
text::Picture drawPhotoTextPicture(const CaptionStyle& style, int width, int height);

// Writes the picture as one PNG at `file`; a file that cannot be written is reported with
// kTextPictureWriteMessage, drawing failures pass through.
void writePhotoTextPicture(const CaptionStyle& style, int width, int height, const std::filesystem::path& file);

}  // namespace kavri
