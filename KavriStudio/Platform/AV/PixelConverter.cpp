#include "Platform/AV/FFmpegSupport.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <thread>

namespace kavri::av::ffmpeg {
namespace {

AVPixelFormat avFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat::bgra8: return AV_PIX_FMT_BGRA;
    case PixelFormat::rgbaHalf: return AV_PIX_FMT_RGBA64LE;  // staged as 16-bit integers
    case PixelFormat::yuv420Biplanar10: return AV_PIX_FMT_P010LE;
    }
    return AV_PIX_FMT_BGRA;
}

bool isRGB(PixelFormat f) { return f != PixelFormat::yuv420Biplanar10; }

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
    frame->buf[0] = av_buffer_create(planes[0], totalBytes, noFree, nullptr, 0);
    if (!frame->buf[0]) throw std::bad_alloc();
}

struct YuvLayout {
    int depth;      // 8 or 10 significant bits per sample
    bool wide;      // samples stored in 16 bits
};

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

// The two chroma samples around a luma position along one axis and the weight of the second.
struct ChromaTap {
    int first, second;
    float weight;
};

ChromaTap chromaTap(int lumaPosition, float siting, int chromaCount) {
    const float c = (static_cast<float>(lumaPosition) - siting) / 2;
    const int below = static_cast<int>(std::floor(c));
    return {std::clamp(below, 0, chromaCount - 1), std::clamp(below + 1, 0, chromaCount - 1), c - static_cast<float>(below)};
}

// 4:2:0 to RGB with the chroma interpolated bilinearly between its samples at their siting. The
// one conversion behind both the 8-bit and the half-float pictures, so the two agree but for
// their precision; `store` writes one pixel's R, G, B (0…1, clamped) at a column of a row.
template <typename Sample, typename Store>
void yuv420ToRGB(const AVFrame* f, PixelBuffer& out, int depth, bool fullRange, int matrix, Store store) {
    // Kr and Kb of the matrix; R = Y + (2 - 2Kr)·Cr, B = Y + (2 - 2Kb)·Cb, G from the rest.
    float kr = 0.299f, kb = 0.114f;
    if (matrix == AVCOL_SPC_BT709) kr = 0.2126f, kb = 0.0722f;
    if (matrix == AVCOL_SPC_BT2020_NCL || matrix == AVCOL_SPC_BT2020_CL) kr = 0.2627f, kb = 0.0593f;
    const float kg = 1 - kr - kb;
    const float unit = static_cast<float>(1 << (depth - 8));
    const float yScale = 1.0f / ((fullRange ? 255.0f : 219.0f) * unit);
    const float cScale = 1.0f / ((fullRange ? 255.0f : 224.0f) * unit);
    const float yOffset = fullRange ? 0.0f : 16.0f * unit;
    const float mid = 128.0f * unit;
    const float crR = 2 - 2 * kr, cbB = 2 - 2 * kb, cbG = 2 * kb * (1 - kb) / kg, crG = 2 * kr * (1 - kr) / kg;
    const int width = out.width(), height = out.height();
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const ChromaSiting siting = chromaSiting(storedNumber(f->chroma_location));
    std::vector<ChromaTap> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = chromaTap(x, siting.x, chromaWidth);
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float> cbRow(static_cast<std::size_t>(chromaWidth)), crRow(static_cast<std::size_t>(chromaWidth));
        for (int y = rows.begin(); y < rows.end(); ++y) {
            const ChromaTap v = chromaTap(y, siting.y, chromaHeight);
            auto chromaRow = [&](int plane, int row) {
                return reinterpret_cast<const Sample*>(f->data[plane] + static_cast<std::ptrdiff_t>(row) * f->linesize[plane]);
            };
            const Sample *cb0 = chromaRow(1, v.first), *cb1 = chromaRow(1, v.second);
            const Sample *cr0 = chromaRow(2, v.first), *cr1 = chromaRow(2, v.second);
            for (int j = 0; j < chromaWidth; ++j) {
                cbRow[static_cast<std::size_t>(j)] = (static_cast<float>(cb0[j]) + v.weight * (static_cast<float>(cb1[j]) - cb0[j]) - mid) * cScale;
                crRow[static_cast<std::size_t>(j)] = (static_cast<float>(cr0[j]) + v.weight * (static_cast<float>(cr1[j]) - cr0[j]) - mid) * cScale;
            }
            const auto* lum = reinterpret_cast<const Sample*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
            std::uint8_t* px = out.row(0, y);
            for (int x = 0; x < width; ++x) {
                const ChromaTap& h = columns[static_cast<std::size_t>(x)];
                const float cb = cbRow[static_cast<std::size_t>(h.first)] + h.weight * (cbRow[static_cast<std::size_t>(h.second)] - cbRow[static_cast<std::size_t>(h.first)]);
                const float cr = crRow[static_cast<std::size_t>(h.first)] + h.weight * (crRow[static_cast<std::size_t>(h.second)] - crRow[static_cast<std::size_t>(h.first)]);
                const float l = (static_cast<float>(lum[x]) - yOffset) * yScale;
                store(px, x, std::clamp(l + crR * cr, 0.0f, 1.0f), std::clamp(l - cbG * cb - crG * cr, 0.0f, 1.0f),
                      std::clamp(l + cbB * cb, 0.0f, 1.0f));
            }
        }
    });
}

void storeBGRA(std::uint8_t* row, int x, float r, float g, float b) {
    std::uint8_t* p = row + 4 * x;
    p[0] = static_cast<std::uint8_t>(b * 255.0f + 0.5f);
    p[1] = static_cast<std::uint8_t>(g * 255.0f + 0.5f);
    p[2] = static_cast<std::uint8_t>(r * 255.0f + 0.5f);
    p[3] = 255;
}

void storeHalf(std::uint8_t* row, int x, float r, float g, float b) {
    auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
    p[0] = floatToHalf(r);
    p[1] = floatToHalf(g);
    p[2] = floatToHalf(b);
    p[3] = floatToHalf(1.0f);
}

template <typename Sample>
void yuvRowsToBiplanar10(const AVFrame* f, PixelBuffer& out, int depth) {
    const int up = 16 - depth;
    const int width = out.width(), chromaWidth = out.planeWidth(1);
    tbb::parallel_for(tbb::blocked_range<int>(0, out.planeHeight(1), 8), [&](const tbb::blocked_range<int>& rows) {
        for (int cyRow = rows.begin(); cyRow < rows.end(); ++cyRow) {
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
    const bool fullRange = storedNumber(f->color_range) == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P;
    switch (out.format()) {
    case PixelFormat::bgra8:
        if (layout->wide) yuv420ToRGB<std::uint16_t>(f, out, layout->depth, fullRange, matrix, storeBGRA);
        else yuv420ToRGB<std::uint8_t>(f, out, layout->depth, fullRange, matrix, storeBGRA);
        return true;
    case PixelFormat::rgbaHalf:
        if (layout->wide) yuv420ToRGB<std::uint16_t>(f, out, layout->depth, fullRange, matrix, storeHalf);
        else yuv420ToRGB<std::uint8_t>(f, out, layout->depth, fullRange, matrix, storeHalf);
        return true;
    case PixelFormat::yuv420Biplanar10:
        if (fullRange) return false;
        if (layout->wide) yuvRowsToBiplanar10<std::uint16_t>(f, out, layout->depth);
        else yuvRowsToBiplanar10<std::uint8_t>(f, out, layout->depth);
        return true;
    }
    return false;
}

// BGRA pictures into the encoders' planar 4:2:0 or 4:2:2 formats on all cores (same size only);
// false leaves the picture to the scaler.
bool convertDirectToFrame(const PixelBuffer& src, AVFrame* f, const ColorTags& target) {
    int depth = 8, chromaRows = 2;
    switch (f->format) {
    case AV_PIX_FMT_YUV420P: break;
    case AV_PIX_FMT_YUV420P10LE: depth = 10; break;
    case AV_PIX_FMT_YUV422P10LE: depth = 10, chromaRows = 1; break;
    default: return false;
    }
    if (src.format() != PixelFormat::bgra8 || src.width() != f->width || src.height() != f->height) return false;
    double kr = 0.2126, kb = 0.0722;
    if (target.matrix == YCbCrMatrix::bt2020) kr = 0.2627, kb = 0.0593;
    if (target.matrix == YCbCrMatrix::smpte170m || target.matrix == YCbCrMatrix::bt470bg) kr = 0.299, kb = 0.114;
    const double kg = 1 - kr - kb;
    const bool full = target.range == ColorRange::full;
    const double unit = 1 << (depth - 8);
    const float yScale = static_cast<float>((full ? 255.0 : 219.0) * unit / 255.0);
    const float yOffset = static_cast<float>((full ? 0.0 : 16.0) * unit + 0.5);
    const float cScale = static_cast<float>((full ? 255.0 : 224.0) * unit / 255.0);
    const float cOffset = static_cast<float>(128.0 * unit + 0.5);
    const float maxValue = static_cast<float>((1 << depth) - 1);
    const float wr = static_cast<float>(kr), wg = static_cast<float>(kg), wb = static_cast<float>(kb);
    const float cbDiv = static_cast<float>(1 / (2 * (1 - kb))), crDiv = static_cast<float>(1 / (2 * (1 - kr)));
    const int width = src.width(), height = src.height();
    auto put = [&](std::uint8_t* plane, int stride, int x, int y, float v) {
        v = std::clamp(v, 0.0f, maxValue);
        if (depth == 8) plane[static_cast<std::ptrdiff_t>(y) * stride + x] = static_cast<std::uint8_t>(v);
        else reinterpret_cast<std::uint16_t*>(plane + static_cast<std::ptrdiff_t>(y) * stride)[x] = static_cast<std::uint16_t>(v);
    };
    const int chromaHeight = (height + chromaRows - 1) / chromaRows;
    tbb::parallel_for(tbb::blocked_range<int>(0, chromaHeight, 8), [&](const tbb::blocked_range<int>& rows) {
        for (int cy = rows.begin(); cy < rows.end(); ++cy) {
            for (int cx = 0; cx < (width + 1) / 2; ++cx) {
                float sumB = 0, sumR = 0, sumY = 0;
                int n = 0;
                for (int y = cy * chromaRows; y < std::min(cy * chromaRows + chromaRows, height); ++y) {
                    for (int x = 2 * cx; x < std::min(2 * cx + 2, width); ++x, ++n) {
                        const std::uint8_t* p = src.row(0, y) + 4 * x;
                        const float b = p[0], g = p[1], r = p[2];
                        const float luma = wr * r + wg * g + wb * b;
                        put(f->data[0], f->linesize[0], x, y, luma * yScale + yOffset);
                        sumB += b, sumR += r, sumY += luma;
                    }
                }
                const float inv = 1.0f / static_cast<float>(n);
                put(f->data[1], f->linesize[1], cx, cy, (sumB - sumY) * inv * cbDiv * cScale + cOffset);
                put(f->data[2], f->linesize[2], cx, cy, (sumR - sumY) * inv * crDiv * cScale + cOffset);
            }
        }
    });
    return true;
}

int threadCount() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

}  // namespace

SwsContext* PixelConverter::scaler(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df,
                                   int srcMatrix, bool srcFull, int dstMatrix, bool dstFull) {
    Key key{sw, sh, sf, dw, dh, df, srcMatrix, dstMatrix, srcFull, dstFull};
    if (sws_ && key == key_) return sws_.get();
    sws_.reset(sws_alloc_context());
    if (!sws_) throw std::bad_alloc();
    SwsContext* s = sws_.get();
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
        sws_.reset();
        throw MediaError(MediaErrorKind::decodeFailed, "pixel conversion");
    }
    sws_setColorspaceDetails(s, sws_getCoefficients(srcMatrix), srcFull, sws_getCoefficients(dstMatrix), dstFull,
                             0, 1 << 16, 1 << 16);
    key_ = key;
    return s;
}

void PixelConverter::toFrame(const PixelBuffer& source, AVFrame* destination, const ColorTags& target) {
    if (convertDirectToFrame(source, destination, target)) return;
    const int w = source.width(), h = source.height();
    std::uint8_t* planes[2] = {const_cast<std::uint8_t*>(source.data(0)), nullptr};
    int strides[2] = {static_cast<int>(source.bytesPerRow(0)), 0};
    if (source.format() == PixelFormat::yuv420Biplanar10) {
        planes[1] = const_cast<std::uint8_t*>(source.data(1));
        strides[1] = static_cast<int>(source.bytesPerRow(1));
    }
    if (source.format() == PixelFormat::rgbaHalf) {
        // Half floats become 16-bit integers (0…1 clamped) for the scaler.
        scratch_.resize(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(source.row(0, y));
            std::uint16_t* out = scratch_.data() + static_cast<std::size_t>(y) * w * 4;
            for (int i = 0; i < w * 4; ++i)
                out[i] = static_cast<std::uint16_t>(std::clamp(halfToFloat(in[i]), 0.0f, 1.0f) * 65535.0f + 0.5f);
        }
        planes[0] = reinterpret_cast<std::uint8_t*>(scratch_.data());
        strides[0] = w * 8;
    }
    const int matrix = toAV(target.matrix) == AVCOL_SPC_UNSPECIFIED ? SWS_CS_ITU709 : toAV(target.matrix);
    const bool full = target.range == ColorRange::full;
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

PixelBuffer PixelConverter::fromFrame(const AVFrame* source, PixelFormat format, int width, int height) {
    const int range = storedNumber(source->color_range), colorspace = knownMatrix(storedNumber(source->colorspace));
    ColorTags tags = colorTagsOf(storedNumber(source->color_primaries), storedNumber(source->color_trc), colorspace, range);
    PixelBuffer out = PixelBuffer::uninitialized(width, height, format, tags);
    if (isRGB(format)) out.colorTags.range = ColorRange::full;
    const bool srcFull = range == AVCOL_RANGE_JPEG;
    const int srcMatrix = colorspace == AVCOL_SPC_UNSPECIFIED ? (source->height > 576 ? SWS_CS_ITU709 : SWS_CS_DEFAULT) : colorspace;
    if (convertDirect(source, out, srcMatrix)) return out;
    const bool dstFull = isRGB(format) ? true : srcFull;
    SwsContext* s = scaler(source->width, source->height, static_cast<AVPixelFormat>(source->format), width, height,
                           avFormat(format), srcMatrix, srcFull, srcMatrix, dstFull);
    std::uint8_t* planes[2] = {out.data(0), format == PixelFormat::yuv420Biplanar10 ? out.data(1) : nullptr};
    int strides[2] = {static_cast<int>(out.bytesPerRow(0)), format == PixelFormat::yuv420Biplanar10 ? static_cast<int>(out.bytesPerRow(1)) : 0};
    std::size_t total = out.bytesPerRow(0) * height + (planes[1] ? out.bytesPerRow(1) * out.planeHeight(1) : 0);
    FramePtr dst = makeFrame();
    wrap(dst.get(), planes, strides, out.planeCount(), width, height, avFormat(format), total);
    const int rc = sws_scale_frame(s, dst.get(), source);
    if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
    if (format == PixelFormat::rgbaHalf) {
        // The scaler wrote 16-bit integers in place; rewrite them as half floats.
        for (int y = 0; y < height; ++y) {
            auto* px = reinterpret_cast<std::uint16_t*>(out.row(0, y));
            for (int i = 0; i < width * 4; ++i) px[i] = floatToHalf(static_cast<float>(px[i]) / 65535.0f);
        }
    }
    return out;
}

}  // namespace kavri::av::ffmpeg
