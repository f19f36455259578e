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

// The texel at column `i` of a source row, transparent where the row or the column lies outside.
inline LinearTexel texelAt(const std::uint8_t* row, int i, int width, const float* decode,
                           imaging::TransferFunction transfer) {
    if (!row || i < 0 || i >= width) return {};
    return linearTexel(row + 4 * i, decode, transfer);
}

inline float bilinear(float a, float b, float c, float d, float tx, float ty) {
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

// The bilinear sample between columns i, i + 1 of the rows `upper` and `lower` (either may be
// missing: transparent).
inline LinearTexel bilinearSample(const std::uint8_t* upper, const std::uint8_t* lower, int width, int i, float tx,
                                  float ty, const float* decode, imaging::TransferFunction transfer) {
    const LinearTexel c00 = texelAt(upper, i, width, decode, transfer), c10 = texelAt(upper, i + 1, width, decode, transfer);
    const LinearTexel c01 = texelAt(lower, i, width, decode, transfer), c11 = texelAt(lower, i + 1, width, decode, transfer);
    return {bilinear(c00.r, c10.r, c01.r, c11.r, tx, ty), bilinear(c00.g, c10.g, c01.g, c11.g, tx, ty),
            bilinear(c00.b, c10.b, c01.b, c11.b, tx, ty), bilinear(c00.a, c10.a, c01.a, c11.a, tx, ty)};
}

// A premultiplied linear colour at `opacity` over one pixel of a linear row kept as three planes.
inline void blendLinear(float& r, float& g, float& b, const LinearTexel& s, float opacity) {
    const float keep = 1.0f - s.a * opacity;
    r = s.r * opacity + r * keep;
    g = s.g * opacity + g * keep;
    b = s.b * opacity + b * keep;
}

// The SDR compositor's row loops over linear rows kept as three planes (`r`, `g`, `b`, one float
// per canvas pixel). Each gives the pixels of the one-pixel helpers above.

// `count` consecutive texels of one source row blended at `opacity` over the row's pixels.
void blendStandardRangeTexels(const std::uint8_t* bgra, int count, const float* decode,
                              imaging::TransferFunction transfer, float opacity, float* r, float* g, float* b);

// `count` bilinear samples between the source rows `upper` and `lower` (either may be null) of
// `width` texels blended at `opacity`: pixel k samples columns columns[k], columns[k] + 1 at the
// weight columnWeights[k] across and `ty` down. Pixels whose columns lie wholly outside are left.
void blendStandardRangeSamples(const std::uint8_t* upper, const std::uint8_t* lower, int width, const int* columns,
                               const float* columnWeights, float ty, int count, const float* decode,
                               imaging::TransferFunction transfer, float opacity, float* r, float* g, float* b);

// `count` linear pixels into opaque BGRA through the encoding table (padded, see above).
void encodeStandardRangeRow(const float* r, const float* g, const float* b, int count, const std::uint8_t* table,
                            std::uint8_t* bgra);

// `count` texels of the first layer on their pixels, at full opacity with nothing above, straight
// into opaque BGRA: what blending them over black and encoding the row gives. `codes` holds what
// each code of an opaque texel becomes (its decoded value through the table); `keepsCodes` says
// that every code stays itself.
void copyStandardRangeTexels(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                             const std::uint8_t* codes, bool keepsCodes, const std::uint8_t* table, std::uint8_t* out);

// `count` premultiplied BGRA texels into premultiplied linear colours through `decode` (the
// transfer's 256 values) and the row-major 3 × 3 `matrix` from linear BT.709 primaries.
void decodeStandardRangeSpan(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                             const float* matrix, imaging::Color* out);

// `count` premultiplied colours, unpremultiplied and taken through the row-major 3 × 3 `matrix`
// to linear BT.709, into opaque BGRA through the encoding table.
void encodeStandardRangeSpan(const imaging::Color* pixels, int count, const float* matrix, const std::uint8_t* table,
                             std::uint8_t* bgra);

}  // namespace kavri::videoengine
