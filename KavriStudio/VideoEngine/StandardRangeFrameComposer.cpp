#include "VideoEngine/StandardRangeFrameComposer.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "VideoEngine/StandardRangeKernels.hpp"

namespace kavri::videoengine {
namespace {

struct TransferTables {
    std::array<float, 256> bt709{};
    std::array<float, 256> srgb{};
    std::vector<std::uint8_t> encode709 = std::vector<std::uint8_t>(kEncodeSteps + 1);
    // What each code of an opaque texel becomes when it is all there is on its pixel: decoded and
    // encoded again (BT.709 codes come back as themselves).
    std::array<std::uint8_t, 256> bt709Codes{}, srgbCodes{};
    bool bt709KeepsCodes = true, srgbKeepsCodes = true;

    TransferTables() {
        for (int i = 0; i < 256; ++i) {
            bt709[i] = imaging::decodeTransfer(imaging::TransferFunction::bt709, float(i) / 255.0f);
            srgb[i] = imaging::decodeTransfer(imaging::TransferFunction::sRGB, float(i) / 255.0f);
        }
        for (int i = 0; i <= kEncodeSteps; ++i) {
            const float encoded = imaging::encodeTransfer(imaging::TransferFunction::bt709, float(i) / kEncodeSteps);
            encode709[i] = std::uint8_t(std::clamp(encoded, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        for (int i = 0; i < 256; ++i) {
            bt709Codes[i] = encodedByte(encode709.data(), bt709[i]);
            srgbCodes[i] = encodedByte(encode709.data(), srgb[i]);
            bt709KeepsCodes = bt709KeepsCodes && bt709Codes[i] == i;
            srgbKeepsCodes = srgbKeepsCodes && srgbCodes[i] == i;
        }
    }
};

const TransferTables& tables() {
    static const TransferTables shared;
    return shared;
}

struct PreparedLayer {
    const av::PixelBuffer* frame;
    AffineTransform inverse;  // canvas → source pixels
    float opacity;
    const float* decode;
    imaging::TransferFunction transfer;
    const std::uint8_t* codes;  // see TransferTables
    bool keepsCodes;
    bool integerShift;  // scale 1, no rotation, whole-pixel offset: one texel per pixel
    int shiftX, shiftY;
    double minX, maxX, minY, maxY;  // canvas bounds the layer can touch
    int x0, x1;                     // canvas columns the layer can touch
    // Without rotation every row samples the same columns: their left texel and weight.
    bool axisAligned;
    std::vector<int> columns;
    std::vector<float> columnWeights;
};

bool isWhole(double v) { return std::abs(v - std::round(v)) < 1e-9; }

PreparedLayer prepare(const StandardRangeLayer& layer, int canvasWidth) {
    const av::PixelBuffer& frame = *layer.frame;
    PreparedLayer p{};
    p.frame = &frame;
    p.inverse = layer.transform.inverted();
    p.opacity = std::clamp(layer.opacity, 0.0f, 1.0f);
    const bool srgb = frame.colorTags.transfer == av::TransferFunction::srgb;
    p.decode = srgb ? tables().srgb.data() : tables().bt709.data();
    p.transfer = srgb ? imaging::TransferFunction::sRGB : imaging::TransferFunction::bt709;
    p.codes = srgb ? tables().srgbCodes.data() : tables().bt709Codes.data();
    p.keepsCodes = srgb ? tables().srgbKeepsCodes : tables().bt709KeepsCodes;
    const AffineTransform& t = p.inverse;
    p.integerShift = t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0 && isWhole(t.tx) && isWhole(t.ty);
    p.shiftX = int(std::lround(t.tx));
    p.shiftY = int(std::lround(t.ty));
    p.minX = p.minY = INFINITY;
    p.maxX = p.maxY = -INFINITY;
    const double w = frame.width(), h = frame.height();
    for (Point corner : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
        const Point q = layer.transform.apply(corner);
        p.minX = std::min(p.minX, q.x);
        p.maxX = std::max(p.maxX, q.x);
        p.minY = std::min(p.minY, q.y);
        p.maxY = std::max(p.maxY, q.y);
    }
    p.x0 = std::max(0, int(std::floor(p.minX - 1)));
    p.x1 = std::min(canvasWidth, int(std::ceil(p.maxX + 1)));
    p.axisAligned = !p.integerShift && t.b == 0 && t.c == 0;
    if (p.axisAligned) {
        for (int x = p.x0; x < p.x1; ++x) {
            const double u = t.a * (x + 0.5) + t.tx - 0.5;
            const double fu = std::floor(u);
            p.columns.push_back(int(fu));
            p.columnWeights.push_back(float(u - fu));
        }
    }
    return p;
}

// A linear RGB row of the canvas, one plane a channel.
struct LinearRow {
    float* r;
    float* g;
    float* b;
};

// Rows j and j + 1 of the source (either may lie outside, then transparent), columns precomputed.
void blendAxisAlignedRow(const PreparedLayer& layer, double centreY, const LinearRow& row) {
    const av::PixelBuffer& frame = *layer.frame;
    const int w = frame.width(), h = frame.height();
    const double v = layer.inverse.d * centreY + layer.inverse.ty - 0.5;
    const double fv = std::floor(v);
    const int j = int(fv);
    if (j < -1 || j >= h) return;
    const float ty = float(v - fv);
    const std::uint8_t* upper = j >= 0 ? frame.row(0, j) : nullptr;
    const std::uint8_t* lower = j + 1 < h ? frame.row(0, j + 1) : nullptr;
    const int x0 = layer.x0;
    blendStandardRangeSamples(upper, lower, w, layer.columns.data(), layer.columnWeights.data(), ty, layer.x1 - x0,
                              layer.decode, layer.transfer, layer.opacity, row.r + x0, row.g + x0, row.b + x0);
}

// Whether the layer blends anything into row y.
bool reachesRow(const PreparedLayer& layer, int y) {
    const double centreY = y + 0.5;
    return layer.opacity > 0 && centreY >= layer.minY - 1 && centreY <= layer.maxY + 1;
}

// The canvas columns [from, to) a whole-pixel layer has texels for on row y (empty when none).
struct Columns {
    int from = 0, to = 0;
    bool isEmpty() const { return from >= to; }
};
Columns shiftedColumns(const PreparedLayer& layer, int y) {
    const int sy = y + layer.shiftY;
    if (sy < 0 || sy >= layer.frame->height()) return {};
    return {std::max(layer.x0, -layer.shiftX), std::min(layer.x1, layer.frame->width() - layer.shiftX)};
}

void blendShiftedColumns(const PreparedLayer& layer, int y, Columns c, const LinearRow& row) {
    if (c.isEmpty()) return;
    blendStandardRangeTexels(layer.frame->row(0, y + layer.shiftY) + 4 * (c.from + layer.shiftX), c.to - c.from, layer.decode,
                             layer.transfer, layer.opacity, row.r + c.from, row.g + c.from, row.b + c.from);
}

void blendRow(const PreparedLayer& layer, int y, const LinearRow& row) {
    const double centreY = y + 0.5;
    if (!reachesRow(layer, y)) return;
    if (layer.axisAligned) return blendAxisAlignedRow(layer, centreY, row);
    const av::PixelBuffer& frame = *layer.frame;
    const int w = frame.width(), h = frame.height();
    const int x0 = layer.x0, x1 = layer.x1;
    if (layer.integerShift) return blendShiftedColumns(layer, y, shiftedColumns(layer, y), row);
    const AffineTransform& t = layer.inverse;
    for (int x = x0; x < x1; ++x) {
        const Point s = t.apply({x + 0.5, centreY});
        const double u = s.x - 0.5, v = s.y - 0.5;
        const double fu = std::floor(u), fv = std::floor(v);
        const int i = int(fu), j = int(fv);
        if (i < -1 || j < -1 || i >= w || j >= h) continue;
        const float tx = float(u - fu), ty = float(v - fv);
        const std::uint8_t* upper = j >= 0 ? frame.row(0, j) : nullptr;
        const std::uint8_t* lower = j + 1 < h ? frame.row(0, j + 1) : nullptr;
        blendLinear(row.r[x], row.g[x], row.b[x], bilinearSample(upper, lower, w, i, tx, ty, layer.decode, layer.transfer),
                    layer.opacity);
    }
}

}  // namespace

imaging::Image standardRangeWorkingImage(const av::PixelBuffer& frame, imaging::ColorSpace workingSpace) {
    const bool srgb = frame.colorTags.transfer == av::TransferFunction::srgb;
    const float* decode = srgb ? tables().srgb.data() : tables().bt709.data();
    const imaging::TransferFunction transfer = srgb ? imaging::TransferFunction::sRGB : imaging::TransferFunction::bt709;
    const imaging::ColorMatrix3 toWorking = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearSRGB, workingSpace);
    std::array<float, 9> m{};
    for (int i = 0; i < 9; ++i) m[i] = float(toWorking.m[i]);
    // Decoded where the render reads it, in the same pass as what follows (adjustments, blending),
    // instead of into a float copy of the whole frame first. The copy shares the frame's pixels.
    const int width = frame.width(), height = frame.height();
    return imaging::applySpanKernel(
        [source = frame, decode, transfer, m, width, height](imaging::Color* out, const imaging::Color* const*, int x, int y,
                                                               int count) {
            const int from = std::clamp(x, 0, width), to = std::clamp(x + count, 0, width);
            if (y < 0 || y >= height || from >= to) {
                std::fill(out, out + count, imaging::Color{});
                return;
            }
            std::fill(out, out + (from - x), imaging::Color{});
            std::fill(out + (to - x), out + count, imaging::Color{});
            // Renders go down a strip row by row: the same columns of the next row are asked for
            // while this one is decoded, so that the frame streams in from memory ahead of use.
            if (y + 1 < height) {
                const std::uint8_t* next = source.row(0, y + 1) + 4 * from;
                for (int byte = 0; byte < 4 * (to - from); byte += 64) __builtin_prefetch(next + byte);
            }
            decodeStandardRangeSpan(source.row(0, y) + 4 * from, to - from, decode, transfer, m.data(), out + (from - x));
        },
        {}, imaging::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
}

void encodeStandardRange(const imaging::Image& frame, imaging::ColorSpace workingSpace, av::PixelBuffer& output) {
    const std::uint8_t* encode = tables().encode709.data();
    const imaging::ColorMatrix3 toLinear709 = imaging::conversionMatrix(workingSpace, imaging::ColorSpace::extendedLinearSRGB);
    std::array<float, 9> m{};
    for (int i = 0; i < 9; ++i) m[i] = float(toLinear709.m[i]);
    // Each span is encoded as the render finishes it: no float copy of the whole frame.
    imaging::renderSpans(frame, imaging::PixelRect{0, 0, output.width(), output.height()},
                         [&](int x, int y, int count, const imaging::Color* pixels) {
                             encodeStandardRangeSpan(pixels, count, m.data(), encode, output.row(0, y) + 4 * x);
                         });
}

bool isStandardRangeFrame(const av::PixelBuffer& frame) {
    if (frame.format() != av::PixelFormat::bgra8 || frame.isEmpty()) return false;
    return frame.colorTags.transfer != av::TransferFunction::pq && frame.colorTags.transfer != av::TransferFunction::hlg;
}

void composeStandardRangeFrame(std::span<const StandardRangeLayer> layers, av::PixelBuffer& output) {
    std::vector<PreparedLayer> prepared;
    prepared.reserve(layers.size());
    for (const StandardRangeLayer& layer : layers) prepared.push_back(prepare(layer, output.width()));
    const int width = output.width();
    const std::uint8_t* encode = tables().encode709.data();
    tbb::parallel_for(tbb::blocked_range<int>(0, output.height(), 8), [&](const tbb::blocked_range<int>& rows) {
        // One linear RGB row per worker thread, grown once and reused frame after frame.
        thread_local std::vector<float> scratch;
        if (scratch.size() < std::size_t(3 * width)) scratch.resize(std::size_t(3 * width));
        const LinearRow row{scratch.data(), scratch.data() + width, scratch.data() + 2 * width};
        for (int y = rows.begin(); y < rows.end(); ++y) {
            std::uint8_t* out = output.row(0, y);
            // The columns blended and encoded start black; the copied ones are never read.
            const auto clearColumns = [&](int from, int to) {
                for (float* plane : {row.r, row.g, row.b}) std::fill(plane + from, plane + std::max(from, to), 0.0f);
            };
            const auto encodeColumns = [&](int from, int to) {
                if (from < to) encodeStandardRangeRow(row.r + from, row.g + from, row.b + from, to - from, encode, out + 4 * from);
            };
            // The first layer on the row, when it is whole-pixel at full opacity, is all there is
            // on its columns that no later layer reaches: its texels go straight to the pixels
            // there (what blending them over black and encoding gives) and it is blended only
            // beneath the later layers.
            auto first = std::find_if(prepared.begin(), prepared.end(), [y](const PreparedLayer& l) { return reachesRow(l, y); });
            Columns alone;
            if (first != prepared.end() && first->integerShift && first->opacity == 1.0f) alone = shiftedColumns(*first, y);
            if (alone.isEmpty()) {
                clearColumns(0, width);
                for (const PreparedLayer& layer : prepared) blendRow(layer, y, row);
                encodeColumns(0, width);
                continue;
            }
            Columns above{width, 0};  // the later layers' reach on the row
            for (auto later = first + 1; later != prepared.end(); ++later)
                if (reachesRow(*later, y)) above = {std::min(above.from, later->x0), std::max(above.to, later->x1)};
            const Columns under{std::max(alone.from, above.from), std::min(alone.to, above.to)};
            clearColumns(0, alone.from);
            clearColumns(under.from, under.to);
            clearColumns(alone.to, width);
            blendShiftedColumns(*first, y, under, row);
            for (auto later = first + 1; later != prepared.end(); ++later) blendRow(*later, y, row);
            const auto copyColumns = [&](int from, int to) {
                if (from >= to) return;
                copyStandardRangeTexels(first->frame->row(0, y + first->shiftY) + 4 * (from + first->shiftX), to - from,
                                        first->decode, first->transfer, first->codes, first->keepsCodes, encode, out + 4 * from);
            };
            if (under.isEmpty()) {
                copyColumns(alone.from, alone.to);
            } else {
                copyColumns(alone.from, under.from);
                encodeColumns(under.from, under.to);
                copyColumns(under.to, alone.to);
            }
            encodeColumns(0, alone.from);
            encodeColumns(alone.to, width);
        }
    });
}

}  // namespace kavri::videoengine
