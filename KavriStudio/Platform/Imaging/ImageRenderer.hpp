#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Side of the square tiles general kernels are computed in (small margins for their regions of interest).
inline constexpr int kTileSize = 256;
// Everything evaluated row by row (fused per-pixel steps, warps, the final pixels) runs in strips
// of this size, so that each span reads and writes long runs of memory.
inline constexpr int kStripWidth = 1024;
inline constexpr int kStripHeight = 64;

// Receives each finished span of a render: count pixels of row y from x. Called from many
// threads at once, never twice for the same pixel.
using SpanSink = std::function<void(int x, int y, int count, const Color* pixels)>;

// Evaluates the image over rect. First the region each node needs is propagated back from
// rect (clipped to each node's extent); then the inputs of warps and general kernels are
// materialised over their regions; then rect is evaluated tile by tile on all cores.
void renderSpans(const Image& image, const PixelRect& rect, const SpanSink& sink);

// Receives each finished span of a render as unpremultiplied planes: span.count pixels of row span.y
// from span.x. The colour of pixels with alpha 0 is left unspecified, and the sink may overwrite the
// planes. Called from many threads at once, never twice for the same pixel.
using PlanarSink = std::function<void(const PlanarSpan& span)>;

// renderSpans for a sink that works on straight colour. An image that ends in straight steps
// (endsInStraightSteps) hands the sink the planes its steps leave, never premultiplied into pixels;
// any other image's pixels are unpremultiplied into planes.
void renderStraightPlanes(const Image& image, const PixelRect& rect, const PlanarSink& sink);

// The working-space pixels of rect (transparent outside the image's extent).
WorkingPixels renderPixels(const Image& image, const PixelRect& rect);

// Renders into pixels.rect of an existing buffer (no allocation; the buffer is overwritten).
void renderInto(const Image& image, WorkingPixels& pixels);

// How an explicit intermediate keeps its pixels: float, or half floats (half the memory,
// about three significant digits, range ±65504).
enum class PixelStorage : int { floatingPoint, half };

// Renders the image once and returns it as a source image (an explicit intermediate).
// Half storage is read back through a per-pixel node, so warps and general kernels that use
// it materialise the part they need in float.
Image materialized(const Image& image, PixelStorage storage = PixelStorage::floatingPoint);

// RGBA half floats (binary16) of premultiplied working values over a pixel rectangle. The values
// start uninitialised, so memory is only touched as rows are written. Large ones reuse the block
// the last picture of their size let go (see ImageRenderer.cpp).
struct HalfPixels {
    PixelRect rect;
    std::shared_ptr<std::uint16_t[]> values;

    explicit HalfPixels(PixelRect r);
    std::uint16_t* row(int y) { return values.get() + size_t(y - rect.y) * size_t(rect.width) * 4; }
    const std::uint16_t* row(int y) const { return values.get() + size_t(y - rect.y) * size_t(rect.width) * 4; }
};

// A source image over fully written half-float pixels.
Image imageFromHalfPixels(std::shared_ptr<const HalfPixels> pixels);

// bytes of uninitialised memory from the blocks HalfPixels take theirs from: for other stored
// forms of a whole picture, which then reuse the pages a picture of their size let go.
std::shared_ptr<std::uint8_t[]> takePictureBlock(size_t bytes);

}  // namespace kavri::imaging
