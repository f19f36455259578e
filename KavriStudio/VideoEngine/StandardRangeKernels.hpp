#pragma once

// The per-pixel loops between 8-bit SDR frames and float working pixels, shared by the SDR
// compositor and the float path. Spans run with the widest vectors the processor has; every lane
// does the same operations in the same order as the one-pixel form, so the pixels are the same.

#include <algorithm>
#include <cstdint>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri::videoengine {

// Linear values are quantised to 16 bits before encoding: below a hundredth of a code value.
inline constexpr int kEncodeSteps = 65535;

struct LinearTexel {
    float r = 0, g = 0, b = 0, a = 0;
};

// A premultiplied BGRA texel in linear light, still premultiplied. Opaque texels (all of a
// decoded movie) take the table alone.
inline LinearTexel linearTexel(const std::uint8_t* p, const float* decode, imaging::TransferFunction transfer) {
    if (p[3] == 255) return {decode[p[2]], decode[p[1]], decode[p[0]], 1.0f};
    if (p[3] == 0) return {};
    const float alpha = p[3] / 255.0f;
    const float k = 255.0f / p[3];
    const auto channel = [&](std::uint8_t v) {
        return imaging::decodeTransfer(transfer, std::min(1.0f, v * k / 255.0f)) * alpha;
    };
    return {channel(p[2]), channel(p[1]), channel(p[0]), alpha};
}

// One linear value through the encoding table of kEncodeSteps + 1 entries.
inline std::uint8_t encodedByte(const std::uint8_t* table, float linear) {
    return table[int(std::clamp(linear, 0.0f, 1.0f) * kEncodeSteps + 0.5f)];
}

// `count` premultiplied BGRA texels into premultiplied linear colours through `decode` (the
// transfer's 256 values) and the row-major 3 × 3 `matrix` from linear BT.709 primaries.
void decodeStandardRangeSpan(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                             const float* matrix, imaging::Color* out);

// `count` premultiplied colours, unpremultiplied and taken through the row-major 3 × 3 `matrix`
// to linear BT.709, into opaque BGRA through the encoding table.
void encodeStandardRangeSpan(const imaging::Color* pixels, int count, const float* matrix, const std::uint8_t* table,
                             std::uint8_t* bgra);

}  // namespace kavri::videoengine
