#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

class ImageContext;

// Pixels of one of the bitmap formats in memory that a bitmap does not own, rows `bytesPerRow`
// apart (a decoded video frame, whose rows are padded): read in place instead of copied into a
// bitmap first.
struct PixelRows {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::rgba8;
    ColorSpace colorSpace = ColorSpace::sRGB;
    bool premultiplied = true;
    const std::uint8_t* data = nullptr;
    std::size_t bytesPerRow = 0;

    const std::uint8_t* row(int y) const { return data + std::size_t(y) * bytesPerRow; }
};

// The working-space image ImageContext::image makes of a bitmap holding these pixels, to the bit.
Image workingImage(const ImageContext& context, const PixelRows& pixels, Point origin = {});

// What ImageContext::render gives for premultiplied half floats of `colorSpace`, written straight
// into rows of someone else's memory (`bytesPerRow` apart, room for the rect's pixels in each).
void renderHalfFloats(const ImageContext& context, const Image& image, const Rect& rect, ColorSpace colorSpace,
                      std::uint8_t* data, std::size_t bytesPerRow);

}  // namespace kavri::imaging
