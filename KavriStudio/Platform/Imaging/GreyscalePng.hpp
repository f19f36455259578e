#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavri::imaging {

struct GreyscalePngSize {
    int width = 0;
    int height = 0;
};

// The size of a PNG that holds one 8-bit greyscale picture without alpha whose pixels decode.
// Anything else gives nothing: other colour types or depths, transparency, animation, damaged data,
// and pictures with a side above maxSide (refused from the header, before any pixel is decoded).
std::optional<GreyscalePngSize> inspectGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide);

// The pixels of such a PNG, row 0 at the top, one byte each; nothing wherever inspecting refuses.
struct GreyscalePngPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};
std::optional<GreyscalePngPixels> decodeGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide);

// One 8-bit greyscale picture (width × height bytes, row 0 at the top) as PNG bytes, compressed on
// all cores; nothing when a side is outside 1…32,768 or the encoder fails.
std::optional<std::vector<std::uint8_t>> encodeGreyscalePng(const std::uint8_t* pixels, int width, int height);

}  // namespace kavri::imaging
