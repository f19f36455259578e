#pragma once

#include "Platform/Foundation/HalfFloat.hpp"

#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/MediaTime.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kavri::av {

enum class PixelFormat : std::uint8_t {
    bgra8,             // 8-bit B, G, R, A per pixel
    rgbaHalf,          // 16-bit float R, G, B, A per pixel
    yuv420Biplanar10,  // "x420": a 16-bit luma plane and an interleaved 16-bit CbCr plane at half size,
                       // 10 significant bits in the high bits of each sample
};

// A picture in memory: one or two planes of rows, each row padded to 64 bytes. Like a
// video pixel buffer it is a handle: copies share the pixels.
class PixelBuffer {
public:
    PixelBuffer() = default;
    // A black (all-zero) picture.
    PixelBuffer(int width, int height, PixelFormat format, ColorTags colorTags = {});
    // A picture whose pixels are left unset, for code that writes every pixel at once.
    static PixelBuffer uninitialized(int width, int height, PixelFormat format, ColorTags colorTags = {});

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // Whether another handle shares these pixels (a pool may reuse a buffer nobody else holds).
    bool isShared() const { return storage_.use_count() > 1; }

    int planeCount() const { return format_ == PixelFormat::yuv420Biplanar10 ? 2 : 1; }
    int planeWidth(int plane) const;   // in samples of the plane (CbCr pairs count once)
    int planeHeight(int plane) const;
    std::size_t bytesPerPixel(int plane) const;
    std::size_t bytesPerRow(int plane) const { return rowBytes_[plane]; }
    std::size_t byteCount() const { return totalBytes_; }  // all planes, row padding included
    std::uint8_t* data(int plane = 0) { return storage_.get() + offsets_[plane]; }
    const std::uint8_t* data(int plane = 0) const { return storage_.get() + offsets_[plane]; }
    std::uint8_t* row(int plane, int y) { return data(plane) + static_cast<std::size_t>(y) * rowBytes_[plane]; }
    const std::uint8_t* row(int plane, int y) const { return data(plane) + static_cast<std::size_t>(y) * rowBytes_[plane]; }

    ColorTags colorTags;

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::bgra8;
    std::size_t rowBytes_[2] = {0, 0};
    std::size_t offsets_[2] = {0, 0};
    std::size_t totalBytes_ = 0;
    std::shared_ptr<std::uint8_t[]> storage_;

    PixelBuffer(int width, int height, PixelFormat format, ColorTags colorTags, bool zeroed);
};

// A decoded picture with its place on the track's timeline.
struct VideoFrame {
    MediaTime time;
    MediaTime duration;
    PixelBuffer buffer;
};

// Half-float conversions used for rgbaHalf pictures.
using kavri::floatToHalf;
using kavri::halfToFloat;

}  // namespace kavri::av
