#include "Platform/Imaging/GreyscalePng.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "Platform/Imaging/PictureLibrary.hpp"

namespace kavri::imaging {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kGreyscaleColourType = 0;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

struct Header {
    std::uint32_t width, height;
    std::uint8_t bitDepth, colourType;
};

// The first chunk of every PNG is IHDR: 13 bytes of width, height, depth and colour type.
std::optional<Header> readHeader(const std::uint8_t* data, std::size_t size) {
    if (size < 33 || std::memcmp(data, kSignature.data(), kSignature.size()) != 0) return std::nullopt;
    if (bigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
    return Header{bigEndian32(data + 16), bigEndian32(data + 20), data[24], data[25]};
}

// An animated PNG (an "acTL" chunk before the pixel data) holds more than one picture.
bool isAnimated(const std::uint8_t* data, std::size_t size) {
    std::size_t at = kSignature.size();
    while (at + 8 <= size) {
        const std::uint32_t length = bigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        if (std::memcmp(type, "acTL", 4) == 0) return true;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
        if (length > size - at - 8 || size - at - 8 - length < 4) return false;  // the decoder refuses it
        at += 12 + std::size_t(length);
    }
    return false;
}

}  // namespace

std::optional<GreyscalePngSize> inspectGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide) {
    auto decoded = decodeGreyscalePng(data, size, maxSide);
    if (!decoded) return std::nullopt;
    return GreyscalePngSize{decoded->width, decoded->height};
}

std::optional<GreyscalePngPixels> decodeGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide) {
    auto header = readHeader(data, size);
    if (!header || header->bitDepth != 8 || header->colourType != kGreyscaleColourType) return std::nullopt;
    if (header->width < 1 || header->height < 1 || header->width > std::uint32_t(maxSide) ||
        header->height > std::uint32_t(maxSide))
        return std::nullopt;
    if (isAnimated(data, size)) return std::nullopt;

    const detail::PictureLibrary* library = detail::pictureLibrary();
    if (!library) return std::nullopt;
    return library->decodeGreyscalePng(data, size, int(header->width), int(header->height));
}

std::optional<std::vector<std::uint8_t>> encodeGreyscalePng(const std::uint8_t* pixels, int width, int height) {
    const detail::PictureLibrary* library = detail::pictureLibrary();
    if (!library) return std::nullopt;
    return library->encodeGreyscalePng(pixels, width, height);
}

}  // namespace kavri::imaging
