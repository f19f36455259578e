/*
 * Recognises a picture's format from its leading bytes, turns away animations, and leaves decoding
 * and PNG writing to the picture library. The name chosen by formatName steers both the animation
 * check and the library's reader. Without a library, decoding gives none and writing gives false.
 */
#include "Platform/Imaging/EncodedPicture.hpp"

#include <cstring>

#include "Platform/Imaging/PictureLibrary.hpp"

namespace kavri::imaging {
namespace {

// Needs four readable bytes; the casts come before the shifts so that a high first byte cannot
// overflow a signed int.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// The file name whose extension makes the reader pick the picture's format.
const char* formatName(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, png, 8) == 0) return "picture.png";
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "picture.jpg";
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) return "picture.webp";
    return nullptr;
}

// An animated PNG announces its frames before the first image data; an animated WebP has an
// ANIM chunk.
bool isAnimated(const std::uint8_t* data, std::size_t size, const char* name) {
    if (std::strcmp(name, "picture.webp") == 0) {
        // Starts after the 12-byte RIFF header and looks only at offsets below 4096, so a large
        // file is not scanned whole.
        for (std::size_t at = 12; at + 4 <= size && at < 4096; ++at)
            if (std::memcmp(data + at, "ANIM", 4) == 0) return true;
        return false;
    }
    if (std::strcmp(name, "picture.png") != 0) return false;
    // Chunks start right after the 8-byte signature.
    std::size_t at = 8;
    while (at + 8 <= size) {
        const std::uint32_t length = bigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        if (std::memcmp(type, "acTL", 4) == 0) return true;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
        // The loop condition keeps this subtraction from wrapping. A length running past the data
        // ends the walk as not animated, leaving the damage to the decoder.
        if (length > size - at - 8) return false;
        // 12 is the length, type and checksum fields of 4 bytes each; a 13-byte header chunk at 8
        // puts the next one at 33.
        at += 12 + std::size_t(length);
    }
    return false;
}

}  // namespace

std::optional<EncodedPicture> decodeEncodedPicture(const std::uint8_t* data, std::size_t size, int maxSide,
                                                   long long maxPixels) {
    const char* name = data ? formatName(data, size) : nullptr;
    // The name must be tested first, since isAnimated compares it as a string.
    if (!name || isAnimated(data, size, name)) return std::nullopt;
    const detail::PictureLibrary* library = detail::pictureLibrary();
    if (!library) return std::nullopt;
    return library->decodeEncodedPicture(data, size, name, maxSide, maxPixels);
}

bool writePictureAsPng(const EncodedPicture& picture, const std::string& path) {
    const detail::PictureLibrary* library = detail::pictureLibrary();
    return library && library->writePictureAsPng(picture, path);
}

}  // namespace kavri::imaging
