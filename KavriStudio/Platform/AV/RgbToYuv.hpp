#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/AV/PixelBuffer.hpp"

namespace kavri::av {

// How RGB becomes Y'CbCr code values at one sample depth: the matrix's weights, the scales and
// offsets of luma and chroma (the offsets carry the half that rounds), and the largest code value.
struct YuvEncoding {
    float wr, wg, wb, yScale, yOffset, cbScale, crScale, cOffset, maxValue;
};

// Three planes to write Y'CbCr into, samples of 8 bits or (wide) 16 bits, little-endian.
struct YuvPlanesOut {
    std::uint8_t* data[3] = {nullptr, nullptr, nullptr};
    std::ptrdiff_t stride[3] = {0, 0, 0};  // bytes from one row of a plane to the next
    bool wide = false;
};

// A BGRA picture into planar Y'CbCr whose chroma covers two columns and `chromaRows` (1 or 2)
// rows, each chroma sample the mean of the colour differences it covers; values are truncated
// after the encoding's offsets. Chroma rows run in parallel; the row loops use the widest vectors
// the processor has and give exactly the one-pixel loop's code values.
void bgraToPlanarYuv(const PixelBuffer& bgra, const YuvPlanesOut& out, const YuvEncoding& encoding, int chromaRows);

// The same from a half-float RGBA picture: each channel clamped to 0…1 (not-a-number as 0) and
// taken as 0…255, then luma and the chroma means as above, one pixel at a time.
void rgbaHalfToPlanarYuv(const PixelBuffer& rgbaHalf, const YuvPlanesOut& out, const YuvEncoding& encoding, int chromaRows);

}  // namespace kavri::av
