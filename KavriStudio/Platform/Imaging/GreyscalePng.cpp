#include "Platform/Imaging/GreyscalePng.hpp"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <array>
#include <cstring>
#include <vector>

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

    OIIO::Filesystem::IOMemReader reader(data, size);
    auto input = OIIO::ImageInput::open("mask.png", nullptr, &reader);
    if (!input || std::strcmp(input->format_name(), "png") != 0) return std::nullopt;
    const OIIO::ImageSpec& spec = input->spec();
    // A tRNS chunk turns into an alpha channel here.
    if (spec.nchannels != 1 || spec.alpha_channel >= 0 || spec.format != OIIO::TypeDesc::UINT8) return std::nullopt;
    if (spec.width != int(header->width) || spec.height != int(header->height) || spec.depth != 1) return std::nullopt;
    std::vector<std::uint8_t> pixels(std::size_t(spec.width) * std::size_t(spec.height));
    if (!input->read_image(0, 0, 0, 1, OIIO::TypeDesc::UINT8, pixels.data())) return std::nullopt;
    return GreyscalePngPixels{spec.width, spec.height, std::move(pixels)};
}

std::optional<std::vector<std::uint8_t>> encodeGreyscalePng(const std::uint8_t* pixels, int width, int height) {
    if (width < 1 || height < 1 || !pixels) return std::nullopt;
    std::vector<unsigned char> bytes;
    OIIO::Filesystem::IOVecOutput writer(bytes);
    auto output = OIIO::ImageOutput::create("mask.png", &writer);
    if (!output) return std::nullopt;
    OIIO::ImageSpec spec(width, height, 1, OIIO::TypeDesc::UINT8);
    if (!output->open("mask.png", spec) || !output->write_image(OIIO::TypeDesc::UINT8, pixels) || !output->close())
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace kavri::imaging
