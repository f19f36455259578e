#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/AV/PixelBuffer.hpp"

namespace kavri::av {

// A 4:2:0 Y'CbCr picture in three planes, as a decoder hands it over.
struct Yuv420Planes {
    const std::uint8_t* data[3] = {nullptr, nullptr, nullptr};
    std::ptrdiff_t stride[3] = {0, 0, 0};  // bytes from one row of a plane to the next
    int depth = 8;                         // significant bits per sample
    bool wide = false;                     // samples stored in 16 bits (little-endian)
};

// How the samples read: the matrix's Kr and Kb, the range, and where the chroma samples sit in
// luma sample units (chroma sample (j, k) lies at luma (2j + chromaX, 2k + chromaY); each 0…1).
struct YuvSignal {
    float kr = 0.2126f;
    float kb = 0.0722f;
    bool fullRange = false;
    float chromaX = 0;
    float chromaY = 0.5f;
};

// 4:2:0 into `out` (bgra8 or rgbaHalf, of the picture's size), with the chroma interpolated
// linearly between its samples at their siting. Rows run in parallel; the row loops use the
// widest vectors the processor has.
void yuv420ToRGB(const Yuv420Planes& planes, const YuvSignal& signal, PixelBuffer& out);

}  // namespace kavri::av
