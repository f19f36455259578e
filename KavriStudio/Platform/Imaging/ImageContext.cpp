#include "Platform/Imaging/ImageContext.hpp"

#include "Platform/Foundation/HalfFloat.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri::imaging {

size_t Bitmap::bytesPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::rgba8: return 4;
    case PixelFormat::rgbaHalf: return 8;
    case PixelFormat::rgbaFloat: return 16;
    case PixelFormat::gray8: return 1;
    }
    return 4;
}

namespace {

// Halves round up, as lround does for these non-negative values, without a library call.
std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Encoded 8-bit → linear, once per transfer function.
struct ByteDecoder {
    float table[256];
    explicit ByteDecoder(TransferFunction f) {
        for (int i = 0; i < 256; ++i) table[i] = decodeTransfer(f, float(i) / 255.0f);
    }
};

}  // namespace

ImageContext::ImageContext(ColorSpace workingSpace) : workingSpace_(workingSpace) {}

Bitmap ImageContext::render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace,
                            bool premultiplied) const {
    PixelRect r = PixelRect::covering(rect);
    Bitmap bm{r.width, r.height, format, colorSpace, premultiplied, {}};
    if (r.isEmpty()) return {0, 0, format, colorSpace, premultiplied, {}};
    bm.data.resize(bm.bytesPerRow() * size_t(r.height));
    Image converted = convertFromWorkingSpace(image, workingSpace_, colorSpace);
    std::array<float, 3> w = luminanceWeights(colorSpace);
    TransferFunction tf = transferFunction(colorSpace);
    bool limit = !isExtended(colorSpace);
    const size_t bpp = Bitmap::bytesPerPixel(format);
    // The gray value needs luminance of linear light, so it is taken before encoding.
    Image source = format == PixelFormat::gray8 ? convertFromWorkingSpace(image, workingSpace_, ColorSpace::extendedLinearSRGB) : converted;
    ColorMatrix3 toTarget = conversionMatrix(ColorSpace::extendedLinearSRGB, colorSpace);
    renderSpans(source, r, [&](int x, int y, int n, const Color* px) {
        std::uint8_t* dst = bm.row(y - r.y) + size_t(x - r.x) * bpp;
        for (int i = 0; i < n; ++i) {
            Color c = px[i];
            if (!premultiplied && format != PixelFormat::gray8) c = unpremultiplied(c);
            switch (format) {
            case PixelFormat::rgba8:
                dst[4 * i] = toByte(c.r); dst[4 * i + 1] = toByte(c.g); dst[4 * i + 2] = toByte(c.b); dst[4 * i + 3] = toByte(c.a);
                break;
            case PixelFormat::rgbaHalf: {
                std::uint16_t h[4] = {floatToHalf(c.r), floatToHalf(c.g), floatToHalf(c.b), floatToHalf(c.a)};
                std::memcpy(dst + 8 * i, h, 8);
                break;
            }
            case PixelFormat::rgbaFloat:
                std::memcpy(dst + 16 * i, &c, 16);
                break;
            case PixelFormat::gray8: {
                auto t = toTarget.apply({c.r, c.g, c.b});
                float y = float(w[0] * t[0] + w[1] * t[1] + w[2] * t[2]);
                float e = encodeTransfer(tf, y);
                dst[i] = toByte(limit ? std::clamp(e, 0.0f, 1.0f) : e);
                break;
            }
            }
        }
    });
    return bm;
}

Image ImageContext::image(const Bitmap& bm, Point origin) const {
    PixelRect r{int(std::lround(origin.x)), int(std::lround(origin.y)), bm.width, bm.height};
    WorkingPixels buf(r);
    TransferFunction tf = transferFunction(bm.colorSpace);
    ByteDecoder dec(tf);
    const size_t bpp = Bitmap::bytesPerPixel(bm.format);
    tbb::parallel_for(0, bm.height, [&](int y) {
        const std::uint8_t* src = bm.row(y);
        Color* out = buf.row(r.y + y);
        for (int x = 0; x < bm.width; ++x) {
            const std::uint8_t* p = src + size_t(x) * bpp;
            Color c;
            switch (bm.format) {
            case PixelFormat::rgba8: {
                // Premultiplied bytes are divided by alpha before the transfer is undone.
                float a = p[3] / 255.0f;
                float k = bm.premultiplied ? (p[3] ? 255.0f / p[3] : 0.0f) : 1.0f;
                auto lin = [&](std::uint8_t v) {
                    if (!bm.premultiplied) return dec.table[v];
                    return decodeTransfer(tf, std::min(1.0f, v * k / 255.0f));
                };
                c = {lin(p[0]), lin(p[1]), lin(p[2]), a};
                break;
            }
            case PixelFormat::rgbaHalf: {
                std::uint16_t h[4];
                std::memcpy(h, p, 8);
                c = {halfToFloat(h[0]), halfToFloat(h[1]), halfToFloat(h[2]), halfToFloat(h[3])};
                if (bm.premultiplied) c = unpremultiplied(c);
                c = {decodeTransfer(tf, c.r), decodeTransfer(tf, c.g), decodeTransfer(tf, c.b), c.a};
                break;
            }
            case PixelFormat::rgbaFloat: {
                std::memcpy(&c, p, 16);
                if (bm.premultiplied) c = unpremultiplied(c);
                c = {decodeTransfer(tf, c.r), decodeTransfer(tf, c.g), decodeTransfer(tf, c.b), c.a};
                break;
            }
            case PixelFormat::gray8: {
                float g = dec.table[p[0]];
                c = {g, g, g, 1};
                break;
            }
            }
            out[x] = c;
        }
    });
    // Straight linear values of the bitmap's primaries → premultiplied working space.
    ColorMatrix3 m3 = conversionMatrix(bm.colorSpace, workingSpace_);
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = float(m3.m[i]);
    if (bm.format == PixelFormat::gray8) std::fill(m, m + 9, 0.0f), m[0] = m[4] = m[8] = 1.0f;  // grey stays neutral
    tbb::parallel_for(0, bm.height, [&](int y) {
        Color* row = buf.row(r.y + y);
        for (int x = 0; x < bm.width; ++x) {
            Color c = row[x];
            Color t{m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                    m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a};
            row[x] = premultiplied(t);
        }
    });
    return Image::fromPixels(std::move(buf));
}

}  // namespace kavri::imaging
