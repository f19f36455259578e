/*
 * Lays the planes of a picture back to back in one block taken from the shared pool. The
 * constructor fixes row sizes, plane offsets and the total once, and the header's row and data
 * accessors rest on those numbers.
 */
#include "Platform/AV/PixelBuffer.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/Foundation/LargeBlockPool.hpp"

#include <bit>
#include <cstring>

namespace kavri::av {
namespace {

// Rounds up to a multiple of 64 by adding 63 and clearing the low six bits: 100 BGRA pixels take
// 400 bytes and get a row of 448.
std::size_t alignedRow(std::size_t bytes) { return (bytes + 63) & ~std::size_t(63); }

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, ColorTags tags)
    : PixelBuffer(width, height, format, tags, true) {}

PixelBuffer PixelBuffer::uninitialized(int width, int height, PixelFormat format, ColorTags tags) {
    return PixelBuffer(width, height, format, tags, false);
}

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, ColorTags tags, bool zeroed)
    : colorTags(tags), width_(width), height_(height), format_(format) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        throw MediaError(MediaErrorKind::invalidArgument, "pixel buffer size");
    std::size_t total = 0;
    for (int p = 0; p < planeCount(); ++p) {
        rowBytes_[p] = alignedRow(static_cast<std::size_t>(planeWidth(p)) * bytesPerPixel(p));
        offsets_[p] = total;
        total += rowBytes_[p] * static_cast<std::size_t>(planeHeight(p));
    }
    totalBytes_ = total;
    storage_ = LargeBlockPool::shared().take(total, zeroed);
}

// Chroma rounds up, so an odd picture keeps a sample for its last column: 1919 wide gives 960
// pairs.
int PixelBuffer::planeWidth(int plane) const { return plane == 0 ? width_ : (width_ + 1) / 2; }
int PixelBuffer::planeHeight(int plane) const { return plane == 0 ? height_ : (height_ + 1) / 2; }

std::size_t PixelBuffer::bytesPerPixel(int plane) const {
    switch (format_) {
    case PixelFormat::bgra8: return 4;
    case PixelFormat::rgbaHalf: return 8;
    case PixelFormat::yuv420Biplanar10: return plane == 0 ? 2 : 4;
    }
    return 4;
}

}  // namespace kavri::av
