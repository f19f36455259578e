#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::imaging {

enum class PixelFormat : int {
    rgba8,      // 4 × 8-bit, encoded with the colour space's transfer
    rgbaHalf,   // 4 × 16-bit float
    rgbaFloat,  // 4 × 32-bit float
    gray8,      // 1 × 8-bit: the encoded luminance of the colour over black
};

// A block of pixels in memory, rows top to bottom without padding.
struct Bitmap {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::rgba8;
    ColorSpace colorSpace = ColorSpace::sRGB;
    bool premultiplied = true;  // colour multiplied by alpha (RGBA formats)
    std::vector<std::uint8_t> data;

    bool operator==(const Bitmap&) const = default;

    static size_t bytesPerPixel(PixelFormat f);
    size_t bytesPerRow() const { return size_t(width) * bytesPerPixel(format); }
    std::uint8_t* row(int y) { return data.data() + size_t(y) * bytesPerRow(); }
    const std::uint8_t* row(int y) const { return data.data() + size_t(y) * bytesPerRow(); }
};

}  // namespace kavri::imaging
