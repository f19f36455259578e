#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kavri::imaging {

struct GreyscalePngSize {
    int width = 0;
    int height = 0;
};

// The size of a PNG that holds one 8-bit greyscale picture without alpha whose pixels decode.
// Anything else gives nothing: other colour types or depths, transparency, animation, damaged data,
// and pictures with a side above maxSide (refused from the header, before any pixel is decoded).
std::optional<GreyscalePngSize> inspectGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide);

}  // namespace kavri::imaging
