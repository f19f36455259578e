/*
 * Converts pictures from PixelBuffer to FFmpeg frames (toFrame) and back (fromFrame). Both first
 * try a direct conversion on all cores, which handles a few planar layouts at unchanged size, and
 * fall back to libswscale for the rest. The fallback wraps the pixel memory in a temporary AVFrame
 * without copying it, and half-float pictures pass through 16-bit integers on the way. The scaler
 * context and the scratch buffer are members kept between calls, so calls on one converter must
 * not overlap.
 */
#include "Platform/AV/FFmpegSupport.hpp"
#include "Platform/AV/RgbToYuv.hpp"
#include "Platform/AV/YuvToRgb.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <thread>

namespace kavri::av::ffmpeg {
namespace {

// RGBA64LE takes 8 bytes per pixel just as rgbaHalf does, which is what lets fromFrame turn the
// scaler's output into half floats in place.
AVPixelFormat avFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat::bgra8: return AV_PIX_FMT_BGRA;
    case PixelFormat::rgbaHalf: return AV_PIX_FMT_RGBA64LE;  // staged as 16-bit integers
    case PixelFormat::yuv420Biplanar10: return AV_PIX_FMT_P010LE;
    }
    return AV_PIX_FMT_BGRA;
}

// Anything that is not the biplanar format counts as RGB here, so a new Y'CbCr PixelFormat has to
// be added to this test.
bool isRGB(PixelFormat f) { return f != PixelFormat::yuv420Biplanar10; }

// The wrapped memory belongs to a PixelBuffer or to scratch_. With a null callback
// av_buffer_create would install its default one, which frees the block.
void noFree(void*, std::uint8_t*) {}

// Points a frame at memory we own, so that the scaler writes into or reads from it directly.
void wrap(AVFrame* frame, std::uint8_t* const* planes, const int* strides, int count, int width, int height,
          AVPixelFormat format, std::size_t totalBytes) {
    frame->format = format;
    frame->width = width;
    frame->height = height;
    for (int p = 0; p < count; ++p) {
        frame->data[p] = planes[p];
        frame->linesize[p] = strides[p];
    }
    // sws_scale_frame works on reference-counted frames, and a destination without buf[0] would
    // get a new buffer of its own instead of filling our memory. The reference doesn't keep the
    // pixels alive: their owner must outlast the frame.
    frame->buf[0] = av_buffer_create(planes[0], totalBytes, noFree, nullptr, 0);
    if (!frame->buf[0]) throw std::bad_alloc();
}

struct YuvLayout {
    int depth;      // 8 or 10 significant bits per sample
    bool wide;      // samples stored in 16 bits
};

// Names the layouts the direct path can read; an empty result sends the frame to the scaler.
// YUVJ420P is stored like YUV420P and differs only in being full range, which convertDirect checks
// separately.
std::optional<YuvLayout> planar420(int format) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return YuvLayout{8, false};
    case AV_PIX_FMT_YUV420P10LE: return YuvLayout{10, true};
    default: return std::nullopt;
    }
}

// Where the chroma samples of a 4:2:0 picture sit, in luma sample units: chroma sample (j, k)
// lies at luma (2j + x, 2k + y). Unspecified reads as MPEG-2 and H.264's default, left.
struct ChromaSiting {
    // With these defaults chroma sample (3, 5) lies at luma (6, 10.5): on a luma column, halfway
    // between two rows.
    float x = 0, y = 0.5f;
};

ChromaSiting chromaSiting(int location) {
    switch (location) {
    case AVCHROMA_LOC_CENTER: return {0.5f, 0.5f};
    case AVCHROMA_LOC_TOPLEFT: return {0, 0};
    case AVCHROMA_LOC_TOP: return {0.5f, 0};
    case AVCHROMA_LOC_BOTTOMLEFT: return {0, 1};
    case AVCHROMA_LOC_BOTTOM: return {0.5f, 1};
    default: return {};
    }
}

// 4:2:0 to RGB with the chroma interpolated linearly between its samples at their siting: the
// one conversion behind both the 8-bit and the half-float pictures.
void yuv420ToPicture(const AVFrame* f, PixelBuffer& out, const YuvLayout& layout, bool fullRange, int matrix) {
    // Kr and Kb of the matrix.
    YuvSignal signal{0.299f, 0.114f, fullRange};
    // The starting weights are those of BT.601, so they stay in force for every matrix not named
    // in these two tests.
    if (matrix == AVCOL_SPC_BT709) signal.kr = 0.2126f, signal.kb = 0.0722f;
    if (matrix == AVCOL_SPC_BT2020_NCL || matrix == AVCOL_SPC_BT2020_CL) signal.kr = 0.2627f, signal.kb = 0.0593f;
    const ChromaSiting siting = chromaSiting(storedNumber(f->chroma_location));
    signal.chromaX = siting.x;
    signal.chromaY = siting.y;
    Yuv420Planes planes;
    for (int p = 0; p < 3; ++p) {
        planes.data[p] = f->data[p];
        planes.stride[p] = f->linesize[p];
    }
    planes.depth = layout.depth;
    planes.wide = layout.wide;
    yuv420ToRGB(planes, signal, out);
}

template <typename Sample>
void yuvRowsToBiplanar10(const AVFrame* f, PixelBuffer& out, int depth) {
    // Moves the significant bits to the top of the 16-bit sample, as P010 wants. Limited-range
    // white ends up the same from either depth: 235 << 8 and 940 << 6 are both 60160.
    const int up = 16 - depth;
    const int width = out.width(), chromaWidth = out.planeWidth(1);
    // The range counts chroma rows, and each one brings its own two luma rows along, so no two
    // tasks write the same row.
    tbb::parallel_for(tbb::blocked_range<int>(0, out.planeHeight(1), 8), [&](const tbb::blocked_range<int>& rows) {
        for (int cyRow = rows.begin(); cyRow < rows.end(); ++cyRow) {
            // The minimum matters for odd heights: at 1081 rows the last chroma row, 540, has only
            // luma row 1080 below it.
            for (int y = 2 * cyRow; y < std::min(2 * cyRow + 2, out.height()); ++y) {
                const auto* lum = reinterpret_cast<const Sample*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
                auto* dst = reinterpret_cast<std::uint16_t*>(out.row(0, y));
                for (int x = 0; x < width; ++x) dst[x] = static_cast<std::uint16_t>(lum[x] << up);
            }
            const auto* cb = reinterpret_cast<const Sample*>(f->data[1] + static_cast<std::ptrdiff_t>(cyRow) * f->linesize[1]);
            const auto* cr = reinterpret_cast<const Sample*>(f->data[2] + static_cast<std::ptrdiff_t>(cyRow) * f->linesize[2]);
            auto* dst = reinterpret_cast<std::uint16_t*>(out.row(1, cyRow));
            for (int x = 0; x < chromaWidth; ++x) {
                dst[2 * x] = static_cast<std::uint16_t>(cb[x] << up);
                dst[2 * x + 1] = static_cast<std::uint16_t>(cr[x] << up);
            }
        }
    });
}

// The common cases (4:2:0 at 8 or 10 bits, no scaling) converted on all cores directly; false
// leaves the picture to the scaler.
bool convertDirect(const AVFrame* f, PixelBuffer& out, int matrix) {
    const std::optional<YuvLayout> layout = planar420(f->format);
    if (!layout || f->width != out.width() || f->height != out.height()) return false;
    // Either sign is enough, because a YUVJ420P frame is full range by its format even when
    // color_range doesn't say so.
    const bool fullRange = storedNumber(f->color_range) == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P;
    switch (out.format()) {
    case PixelFormat::bgra8:
    case PixelFormat::rgbaHalf:
        yuv420ToPicture(f, out, *layout, fullRange, matrix);
        return true;
    case PixelFormat::yuv420Biplanar10:
        // The row copy only shifts codes and applies no range or matrix step; full-range frames go
        // to the scaler instead.
        if (fullRange) return false;
        if (layout->wide) yuvRowsToBiplanar10<std::uint16_t>(f, out, layout->depth);
        else yuvRowsToBiplanar10<std::uint8_t>(f, out, layout->depth);
        return true;
    }
    return false;
}

// The scales and offsets of a Y'CbCr signal of the tags at a sample depth; values are rounded
// by truncating after the half added to the offsets.
YuvEncoding yuvCoefficients(const ColorTags& target, int depth) {
    // BT.709 serves any matrix not named below, which agrees with toFrame's choice for an
    // unspecified one.
    double kr = 0.2126, kb = 0.0722;
    if (target.matrix == YCbCrMatrix::bt2020) kr = 0.2627, kb = 0.0593;
    if (target.matrix == YCbCrMatrix::smpte170m || target.matrix == YCbCrMatrix::bt470bg) kr = 0.299, kb = 0.114;
    const bool full = target.range == ColorRange::full;
    const double unit = 1 << (depth - 8);
    // Cb is B - Y divided by 2(1 - Kb), and Cr is R - Y divided by 2(1 - Kr), which brings both to
    // ±127.5 for 8-bit input. Limited range at depth 8 then scales that to ±112, and with the
    // offset 128.5 the codes run from 16 to 240.
    const double cScale = (full ? 255.0 : 224.0) * unit / 255.0;
    // The scales take R, G and B on a 0 to 255 range. For limited luma, white gives 219 + 16.5 =
    // 235.5, cut to 235; at depth 10 it gives 876 + 64.5, cut to 940. The last value is the
    // largest code of the depth, 255 or 1023. Full-range pure blue at depth 8 comes to 127.5 +
    // 128.5 = 256, just above it.
    return {static_cast<float>(kr), static_cast<float>(1 - kr - kb), static_cast<float>(kb),
            static_cast<float>((full ? 255.0 : 219.0) * unit / 255.0), static_cast<float>((full ? 0.0 : 16.0) * unit + 0.5),
            static_cast<float>(cScale / (2 * (1 - kb))), static_cast<float>(cScale / (2 * (1 - kr))),
            static_cast<float>(128.0 * unit + 0.5), static_cast<float>((1 << depth) - 1)};
}

// BGRA pictures into the encoders' planar 4:2:0 or 4:2:2 formats, half-float RGBA ones into the
// 10-bit ones, on all cores (same size only); false leaves the picture to the scaler.
bool convertDirectToFrame(const PixelBuffer& src, AVFrame* f, const ColorTags& target) {
    const bool bgra = src.format() == PixelFormat::bgra8;
    if ((!bgra && src.format() != PixelFormat::rgbaHalf) || src.width() != f->width || src.height() != f->height) return false;
    YuvPlanesOut planes;
    for (int p = 0; p < 3; ++p) {
        planes.data[p] = f->data[p];
        planes.stride[p] = f->linesize[p];
    }
    // Deep pictures for 8-bit encoders stay with the scaler, whose codes those files have.
    auto convert = [&](int depth, int chromaRows) {
        // Refusing here makes toFrame stage the half floats in scratch_ and hand them to the
        // scaler.
        if (!bgra && depth == 8) return false;
        planes.wide = depth > 8;
        if (bgra) bgraToPlanarYuv(src, planes, yuvCoefficients(target, depth), chromaRows);
        else rgbaHalfToPlanarYuv(src, planes, yuvCoefficients(target, depth), chromaRows);
        return true;
    };
    // The second argument is the number of luma rows that share a chroma row: 2 for 4:2:0, 1 for
    // 4:2:2.
    switch (f->format) {
    case AV_PIX_FMT_YUV420P: return convert(8, 2);
    case AV_PIX_FMT_YUV420P10LE: return convert(10, 2);
    case AV_PIX_FMT_YUV422P10LE: return convert(10, 1);
    default: return false;
    }
}

// hardware_concurrency may answer 0 when the count is unknown; the clamp turns that into one
// thread.
int threadCount() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

}  // namespace

// Keeps a single context and rebuilds it whenever any argument differs from the last call.
// Alternating between two sizes or formats on one converter therefore pays for the setup each
// time. The returned pointer stays owned by sws_ and is valid until the next rebuild.
SwsContext* PixelConverter::scaler(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df,
                                   int srcMatrix, bool srcFull, int dstMatrix, bool dstFull) {
    Key key{sw, sh, sf, dw, dh, df, srcMatrix, dstMatrix, srcFull, dstFull};
    if (sws_ && key == key_) return sws_.get();
    sws_.reset(sws_alloc_context());
    if (!sws_) throw std::bad_alloc();
    SwsContext* s = sws_.get();
    // The options have to be in place before sws_init_context, which builds the filters from them.
    av_opt_set_int(s, "srcw", sw, 0);
    av_opt_set_int(s, "srch", sh, 0);
    av_opt_set_int(s, "src_format", sf, 0);
    av_opt_set_int(s, "dstw", dw, 0);
    av_opt_set_int(s, "dsth", dh, 0);
    av_opt_set_int(s, "dst_format", df, 0);
    // Chroma is interpolated to every pixel, as the direct conversion does, not repeated.
    av_opt_set_int(s, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, 0);
    av_opt_set_int(s, "threads", threadCount(), 0);
    if (sws_init_context(s, nullptr, nullptr) < 0) {
        // Drops the half-built context so that a later call with the old key can't pick it up.
        sws_.reset();
        throw MediaError(MediaErrorKind::decodeFailed, "pixel conversion");
    }
    // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
    // leaves the picture's levels alone.
    sws_setColorspaceDetails(s, sws_getCoefficients(srcMatrix), srcFull, sws_getCoefficients(dstMatrix), dstFull,
                             0, 1 << 16, 1 << 16);
    // Stored only after setup has succeeded, so key_ describes a usable context whenever sws_ is
    // set.
    key_ = key;
    return s;
}

// The destination must arrive with its format, size and planes set: the direct path writes through
// its data pointers, and the scaler setup reads its format and size.
void PixelConverter::toFrame(const PixelBuffer& source, AVFrame* destination, const ColorTags& target) {
    if (convertDirectToFrame(source, destination, target)) return;
    const int w = source.width(), h = source.height();
    // The const is cast away only because AVFrame holds mutable pointers; the scaler reads from
    // this frame.
    std::uint8_t* planes[2] = {const_cast<std::uint8_t*>(source.data(0)), nullptr};
    int strides[2] = {static_cast<int>(source.bytesPerRow(0)), 0};
    if (source.format() == PixelFormat::yuv420Biplanar10) {
        planes[1] = const_cast<std::uint8_t*>(source.data(1));
        strides[1] = static_cast<int>(source.bytesPerRow(1));
    }
    if (source.format() == PixelFormat::rgbaHalf) {
        // Half floats become 16-bit integers (0…1 clamped) for the scaler.
        scratch_.resize(static_cast<std::size_t>(w) * h * 4);
        tbb::parallel_for(tbb::blocked_range<int>(0, h, 16), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                const auto* in = reinterpret_cast<const std::uint16_t*>(source.row(0, y));
                // Scratch rows are packed without the 64-byte padding of a PixelBuffer, hence the
                // separate stride of w * 8 bytes below.
                std::uint16_t* out = scratch_.data() + static_cast<std::size_t>(y) * w * 4;
                for (int i = 0; i < w * 4; ++i)
                    out[i] = static_cast<std::uint16_t>(std::clamp(halfToFloat(in[i]), 0.0f, 1.0f) * 65535.0f + 0.5f);
            }
        });
        planes[0] = reinterpret_cast<std::uint8_t*>(scratch_.data());
        strides[0] = w * 8;
    }
    const int matrix = toAV(target.matrix) == AVCOL_SPC_UNSPECIFIED ? SWS_CS_ITU709 : toAV(target.matrix);
    const bool full = target.range == ColorRange::full;
    // RGB has no matrix of its own, so the target's is passed on both sides. A Y'CbCr source uses
    // its own tag and borrows the target's only when it has none.
    const auto sourceMatrix = isRGB(source.format()) ? matrix : (toAV(source.colorTags.matrix) == AVCOL_SPC_UNSPECIFIED ? matrix : toAV(source.colorTags.matrix));
    SwsContext* s = scaler(w, h, avFormat(source.format()), destination->width, destination->height,
                           static_cast<AVPixelFormat>(destination->format), sourceMatrix,
                           isRGB(source.format()) || source.colorTags.range == ColorRange::full, matrix, full);
    FramePtr in = makeFrame();
    wrap(in.get(), planes, strides, source.planeCount(), w, h, avFormat(source.format()),
         static_cast<std::size_t>(strides[0]) * h);
    const int rc = sws_scale_frame(s, destination, in.get());
    if (rc < 0) throw MediaError(MediaErrorKind::encodeFailed, errorText(rc));
}

// The buffer in reuse is written over only if no other handle shares it, so a caller has to move
// its handle in; keeping a copy forces a new allocation. Format and size must match as well.
PixelBuffer PixelConverter::fromFrame(const AVFrame* source, PixelFormat format, int width, int height, PixelBuffer reuse) {
    const int range = storedNumber(source->color_range), colorspace = knownMatrix(storedNumber(source->colorspace));
    ColorTags tags = colorTagsOf(storedNumber(source->color_primaries), storedNumber(source->color_trc), colorspace, range);
    const bool fits = !reuse.isEmpty() && !reuse.isShared() && reuse.format() == format && reuse.width() == width &&
                      reuse.height() == height;
    PixelBuffer out = fits ? std::move(reuse) : PixelBuffer::uninitialized(width, height, format, tags);
    // A reused buffer still carries the tags of its previous picture.
    out.colorTags = tags;
    if (isRGB(format)) out.colorTags.range = ColorRange::full;
    const bool srcFull = range == AVCOL_RANGE_JPEG;
    // Untagged frames are judged by height: 720 rows are read as BT.709, 480 as BT.601. The SWS_CS
    // values used here equal the matching AVCOL_SPC numbers, so convertDirect can compare them
    // too. The guess steers only the conversion and isn't written to the tags.
    const int srcMatrix = colorspace == AVCOL_SPC_UNSPECIFIED ? (source->height > 576 ? SWS_CS_ITU709 : SWS_CS_DEFAULT) : colorspace;
    if (convertDirect(source, out, srcMatrix)) return out;
    // RGB output is full range, while biplanar output keeps the range of the source, so its codes
    // still fit the tags.
    const bool dstFull = isRGB(format) ? true : srcFull;
    SwsContext* s = scaler(source->width, source->height, static_cast<AVPixelFormat>(source->format), width, height,
                           avFormat(format), srcMatrix, srcFull, srcMatrix, dstFull);
    std::uint8_t* planes[2] = {out.data(0), format == PixelFormat::yuv420Biplanar10 ? out.data(1) : nullptr};
    int strides[2] = {static_cast<int>(out.bytesPerRow(0)), format == PixelFormat::yuv420Biplanar10 ? static_cast<int>(out.bytesPerRow(1)) : 0};
    // Both planes lie in one block starting at plane 0, so a single size covers them.
    std::size_t total = out.bytesPerRow(0) * height + (planes[1] ? out.bytesPerRow(1) * out.planeHeight(1) : 0);
    FramePtr dst = makeFrame();
    wrap(dst.get(), planes, strides, out.planeCount(), width, height, avFormat(format), total);
    const int rc = sws_scale_frame(s, dst.get(), source);
    if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
    if (format == PixelFormat::rgbaHalf) {
        // The scaler wrote 16-bit integers in place; rewrite them as half floats.
        for (int y = 0; y < height; ++y) {
            auto* px = reinterpret_cast<std::uint16_t*>(out.row(0, y));
            // Works in place because both sample types are 16 bits wide: 65535 becomes 1.0, and no
            // result exceeds it.
            for (int i = 0; i < width * 4; ++i) px[i] = floatToHalf(static_cast<float>(px[i]) / 65535.0f);
        }
    }
    return out;
}

}  // namespace kavri::av::ffmpeg
