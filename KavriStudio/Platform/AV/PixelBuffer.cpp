#include "Platform/AV/PixelBuffer.hpp"

#include "Platform/AV/MediaError.hpp"

#include <bit>
#include <cstring>

namespace kavri::av {
namespace {

std::size_t alignedRow(std::size_t bytes) { return (bytes + 63) & ~std::size_t(63); }

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, ColorTags tags)
    : PixelBuffer(width, height, format, tags, true) {}

PixelBuffer PixelBuffer::uninitialized(int width, int height, PixelFormat format, ColorTags tags) {
    return PixelBuffer(width, height, format, tags, false);
}

PixelBuffer PixelBuffer::clone() const {
    PixelBuffer copy = *this;
    if (storage_) {
        copy.storage_ = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[totalBytes_]);
        std::memcpy(copy.storage_.get(), storage_.get(), totalBytes_);
    }
    return copy;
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
    storage_ = std::shared_ptr<std::uint8_t[]>(zeroed ? new std::uint8_t[total]() : new std::uint8_t[total]);
}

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

std::uint16_t floatToHalf(float value) {
    const std::uint32_t f = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (f >> 16) & 0x8000u;
    std::uint32_t abs = f & 0x7fffffffu;
    if (abs >= 0x7f800000u) return static_cast<std::uint16_t>(sign | (abs > 0x7f800000u ? 0x7e00u : 0x7c00u));
    if (abs >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // overflows to infinity
    if (abs < 0x38800000u) {                                                    // subnormal half
        const float magnitude = std::bit_cast<float>(abs);
        return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(magnitude * 16777216.0f + 0.5f));
    }
    // Round to nearest even on the 13 dropped mantissa bits.
    abs += 0xfffu + ((abs >> 13) & 1u);
    return static_cast<std::uint16_t>(sign | ((abs - 0x38000000u) >> 13));
}

float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1fu;
    const std::uint32_t mantissa = h & 0x3ffu;
    if (exponent == 0) {
        const float v = static_cast<float>(mantissa) / 16777216.0f;
        return sign ? -v : v;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

}  // namespace kavri::av
