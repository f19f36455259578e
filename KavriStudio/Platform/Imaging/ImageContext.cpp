#include "Platform/Imaging/ImageContext.hpp"

#include "Platform/Foundation/HalfFloat.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <bit>

#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "Platform/Imaging/LargePages.hpp"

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

namespace {

// One span of working pixels → 8-bit sRGB-curve bytes: unpremultiply, matrix, curve (limited to
// 0…1 when asked), premultiply again when asked, round. Written over plain arrays without branches
// so that it vectorises; the curve's error lies far below one code.
// max(v, lo) and min(v, hi) as (a + b ± |a − b|) ÷ 2: without comparisons, which would keep the
// loop from vectorising.
[[gnu::always_inline]] inline float atLeast(float v, float lo) { return 0.5f * (v + lo + std::abs(v - lo)); }
[[gnu::always_inline]] inline float atMost(float v, float hi) { return 0.5f * (v + hi - std::abs(v - hi)); }
[[gnu::always_inline]] inline float unit(float v) { return atMost(atLeast(v, 0.0f), 1.0f); }

// v in 0…1 → its code: v·255 + 0.5 lies in 0.5…255.5, so its whole part is the byte. Kept in 32 bits
// (the mask only matters for a NaN), so that the loops' vectors stay 8 floats wide instead of
// packing 32 pixels' bytes at once with most of their values spilled.
[[gnu::always_inline]] inline std::uint32_t code(float v) { return std::uint32_t(std::int32_t(unit(v) * 255.0f + 0.5f)) & 0xFFu; }

// One straight pixel → its four bytes as one little-endian word.
template <bool Limit, bool Premultiply>
[[gnu::always_inline]] inline std::uint32_t encodeSRGBPixel(float r, float g, float b, float a, const float* __restrict k) {
    float x = fastmath::srgbEncodeWithoutLog(k[0] * r + k[1] * g + k[2] * b);
    float y = fastmath::srgbEncodeWithoutLog(k[3] * r + k[4] * g + k[5] * b);
    float z = fastmath::srgbEncodeWithoutLog(k[6] * r + k[7] * g + k[8] * b);
    if constexpr (Limit) {
        x = unit(x);
        y = unit(y);
        z = unit(z);
    }
    if constexpr (Premultiply) {
        x *= a;
        y *= a;
        z *= a;
    }
    // The four bytes as one word: a whole vector of words is stored at once instead of every byte
    // being taken out of its vector on its own.
    return code(x) | code(y) << 8 | code(z) << 16 | code(a) << 24;
}

template <bool Limit, bool Premultiply>
[[gnu::always_inline]] inline void encodeSRGBPixels(const float* __restrict rgba, std::uint8_t* __restrict out, int n,
                                                    const float* __restrict k) {
    for (int i = 0; i < n; ++i) {
        const float a = rgba[4 * i + 3];
        const float inverse = 1.0f / atLeast(a, 1e-30f);  // transparent pixels hold 0 colour anyway
        const std::uint32_t word =
            encodeSRGBPixel<Limit, Premultiply>(rgba[4 * i] * inverse, rgba[4 * i + 1] * inverse, rgba[4 * i + 2] * inverse, a, k);
        std::memcpy(out + 4 * i, &word, 4);
    }
    static_assert(std::endian::native == std::endian::little, "the bytes are stored as little-endian words");
}

// The same from straight planes: nothing to divide and nothing to gather. Pixels without alpha get
// 0 colour, as premultiplied ones hold.
template <bool Limit, bool Premultiply>
[[gnu::always_inline]] inline void encodeSRGBPlanes(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                                                    const float* __restrict a, std::uint8_t* __restrict out, int n,
                                                    const float* __restrict k) {
    // The colour is masked by bits, not chosen, so that every plane is read whole (a choice between a
    // plane's value and 0 becomes a masked load).
    const auto shown = [](float c, std::uint32_t mask) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(c) & mask); };
    for (int i = 0; i < n; ++i) {
        const float alpha = a[i];
        const std::uint32_t mask = alpha > 0.0f ? 0xFFFFFFFFu : 0u;
        const std::uint32_t word = encodeSRGBPixel<Limit, Premultiply>(shown(r[i], mask), shown(g[i], mask), shown(b[i], mask), alpha, k);
        std::memcpy(out + 4 * i, &word, 4);
    }
}

template <bool Limit, bool Premultiply>
void encodeSRGBBase(const float* __restrict rgba, std::uint8_t* __restrict out, int n, const float* __restrict k) {
    encodeSRGBPixels<Limit, Premultiply>(rgba, out, n, k);
}

template <bool Limit, bool Premultiply>
void encodeSRGBPlanesBase(const PlanarSpan& p, std::uint8_t* __restrict out, const float* __restrict k) {
    encodeSRGBPlanes<Limit, Premultiply>(p.r, p.g, p.b, p.a, out, p.count, k);
}

using EncodeSpan = void (*)(const float*, std::uint8_t*, int, const float*);
using EncodePlanes = void (*)(const PlanarSpan&, std::uint8_t*, const float*);

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops over 256-bit vectors with fused multiply-adds (the curve's series and the matrix).
template <bool Limit, bool Premultiply>
[[gnu::target("avx2,fma")]] void encodeSRGB256(const float* __restrict rgba, std::uint8_t* __restrict out, int n,
                                               const float* __restrict k) {
    encodeSRGBPixels<Limit, Premultiply>(rgba, out, n, k);
}

template <bool Limit, bool Premultiply>
[[gnu::target("avx2,fma")]] void encodeSRGBPlanes256(const PlanarSpan& p, std::uint8_t* __restrict out, const float* __restrict k) {
    encodeSRGBPlanes<Limit, Premultiply>(p.r, p.g, p.b, p.a, out, p.count, k);
}
#endif

// The span encoder for the limit and premultiply choices, for the widest vectors the processor has
// (checked once).
EncodeSpan encodeSRGBSpan(bool limit, bool premultiply) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasFusedWideVectors()) {
        if (limit) return premultiply ? encodeSRGB256<true, true> : encodeSRGB256<true, false>;
        return premultiply ? encodeSRGB256<false, true> : encodeSRGB256<false, false>;
    }
#endif
    if (limit) return premultiply ? encodeSRGBBase<true, true> : encodeSRGBBase<true, false>;
    return premultiply ? encodeSRGBBase<false, true> : encodeSRGBBase<false, false>;
}

EncodePlanes encodeSRGBPlanesSpan(bool limit, bool premultiply) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasFusedWideVectors()) {
        if (limit) return premultiply ? encodeSRGBPlanes256<true, true> : encodeSRGBPlanes256<true, false>;
        return premultiply ? encodeSRGBPlanes256<false, true> : encodeSRGBPlanes256<false, false>;
    }
#endif
    if (limit) return premultiply ? encodeSRGBPlanesBase<true, true> : encodeSRGBPlanesBase<true, false>;
    return premultiply ? encodeSRGBPlanesBase<false, true> : encodeSRGBPlanesBase<false, false>;
}

}  // namespace

void detail::encodeSRGBBytes(const Color* pixels, int count, const float k[9], bool limit, bool premultiply, std::uint8_t* out) {
    encodeSRGBSpan(limit, premultiply)(&pixels[0].r, out, count, k);
}

void detail::encodeSRGBBytes(const PlanarSpan& planes, const float k[9], bool limit, bool premultiply, std::uint8_t* out) {
    encodeSRGBPlanesSpan(limit, premultiply)(planes, out, k);
}

// 8-bit pictures with the sRGB curve (sRGB, Display P3): the preview's format, at a fraction of the
// general path's cost.
void ImageContext::renderSRGBBytes(const Image& image, const PixelRect& r, ColorSpace colorSpace, bool premultiplied,
                                   Bitmap& bm) const {
    const ColorMatrix3 m = conversionMatrix(workingSpace_, colorSpace);
    float k[9];
    for (int i = 0; i < 9; ++i) k[i] = float(m.m[i]);
    const bool limit = !isExtended(colorSpace);
    if (endsInStraightSteps(image)) {
        // The chain's last steps leave straight planes: encoded as they are, never premultiplied
        // into pixels only to be divided again.
        const EncodePlanes encode = encodeSRGBPlanesSpan(limit, premultiplied);
        renderStraightPlanes(image, r, [&](const PlanarSpan& p) { encode(p, bm.row(p.y - r.y) + size_t(p.x - r.x) * 4, k); });
        return;
    }
    const EncodeSpan encode = encodeSRGBSpan(limit, premultiplied);
    renderSpans(image, r, [&](int x, int y, int n, const Color* px) { encode(&px[0].r, bm.row(y - r.y) + size_t(x - r.x) * 4, n, k); });
}

Bitmap ImageContext::render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace,
                            bool premultiplied) const {
    return render(image, rect, format, colorSpace, premultiplied, {});
}

Bitmap ImageContext::render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace, bool premultiplied,
                            std::vector<std::uint8_t> reused) const {
    PixelRect r = PixelRect::covering(rect);
    Bitmap bm{r.width, r.height, format, colorSpace, premultiplied, {}};
    if (r.isEmpty()) return {0, 0, format, colorSpace, premultiplied, {}};
    // Every pixel of the rect is written below, so bytes of an earlier frame never show through.
    const size_t bytes = bm.bytesPerRow() * size_t(r.height);
    if (reused.capacity() >= bytes && reused.capacity() / 2 < bytes) bm.data = std::move(reused);
    else reserveInLargePages(bm.data, bytes);
    bm.data.resize(bytes);
    if (format == PixelFormat::rgba8 && transferFunction(colorSpace) == TransferFunction::sRGB) {
        renderSRGBBytes(image, r, colorSpace, premultiplied, bm);
        return bm;
    }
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
