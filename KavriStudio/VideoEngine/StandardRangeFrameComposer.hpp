#pragma once

#include <span>

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri::videoengine {

// One movie layer of an SDR frame: its delivered picture and where it lands on the canvas.
struct StandardRangeLayer {
    const av::PixelBuffer* frame = nullptr;  // bgra8, premultiplied, BT.709 or sRGB transfer
    AffineTransform transform;               // source pixels → canvas pixels
    float opacity = 1;                       // 0…1, scales all four premultiplied channels
};

// Whether a delivered frame can take the SDR path: 8-bit BGRA with an SDR transfer.
bool isStandardRangeFrame(const av::PixelBuffer& frame);

// Composes the layers bottom first over opaque black into `output` (bgra8, BT.709 transfer,
// every pixel written). Blending happens in linear light with bilinear sampling, as in the exact
// path, but transfers come from tables and BT.709 primaries are kept throughout, so SDR frames
// skip the wide-gamut float round trip. Rows run in parallel; scratch rows are kept per thread.
void composeStandardRangeFrame(std::span<const StandardRangeLayer> layers, av::PixelBuffer& output);

// The same tables for the float path: an SDR frame as premultiplied linear light of
// `workingSpace`, and an opaque frame of `workingSpace` rendered over `output`'s size and encoded
// into it as BT.709 (primaries and transfer). No per-pixel power function.
imaging::Image standardRangeWorkingImage(const av::PixelBuffer& frame, imaging::ColorSpace workingSpace);
void encodeStandardRange(const imaging::Image& frame, imaging::ColorSpace workingSpace, av::PixelBuffer& output);

}  // namespace kavri::videoengine
