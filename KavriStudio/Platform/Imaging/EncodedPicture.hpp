#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavri::imaging {

// A still picture (PNG, JPEG or WebP) held in memory, decoded to 8-bit channels.
struct EncodedPicture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 to 4
    std::vector<std::uint8_t> pixels;  // rows top to bottom, channels interleaved
};

// Decodes the bytes when they hold exactly one picture of 1…maxSide pixels a side and at most
// maxPixels pixels; none for anything else (another format, an animation, a damaged file).
std::optional<EncodedPicture> decodeEncodedPicture(const std::uint8_t* data, std::size_t size, int maxSide,
                                                   long long maxPixels);

// Writes the picture as an 8-bit PNG file; false when the file cannot be created or finished.
bool writePictureAsPng(const EncodedPicture& picture, const std::string& path);

}  // namespace kavri::imaging
