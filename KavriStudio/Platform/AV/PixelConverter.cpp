#include "Platform/AV/FFmpegSupport.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// The weights of the chroma samples before, at and after chroma sample j for the two luma
// samples it spans (2j and 2j + 1), along one axis, for a siting offset of 0 (co-sited), 0.5
// (centred) or 1: linear interpolation between the two nearest chroma samples.
struct ChromaTaps {
    float even[3], odd[3];
};

ChromaTaps chromaTaps(float siting) {
    // Luma 2j + p sits at chroma j + (p - siting) / 2.
    ChromaTaps t{};
    for (int p = 0; p < 2; ++p) {
        float* w = p == 0 ? t.even : t.odd;
        const float c = (static_cast<float>(p) - siting) / 2;  // in (-0.5, 0.5]
        if (c < 0) w[0] = -c, w[1] = 1 + c;
        else w[1] = 1 - c, w[2] = c;
    }
    return t;
}

// The stages of one row of yuv420ToRGB, each over plain arrays that do not overlap (said with
// __restrict), so the compiler vectorises them.
template <typename Sample>
void chromaDown(const Sample* __restrict above, const Sample* __restrict at, const Sample* __restrict below, float* __restrict out,
                std::size_t count, const float* w, float mid) {
    const float w0 = w[0], w1 = w[1], w2 = w[2];
    for (std::size_t j = 0; j < count; ++j)
        out[j] = w0 * static_cast<float>(above[j]) + w1 * static_cast<float>(at[j]) + w2 * static_cast<float>(below[j]) - mid;
}

// `padded` holds one chroma row with a sample of padding at each end.
void chromaAcross(const float* __restrict padded, float* __restrict out, std::size_t count, const ChromaTaps& t) {
    for (std::size_t j = 0; j < count; ++j) {
        out[2 * j] = t.even[0] * padded[j] + t.even[1] * padded[j + 1] + t.even[2] * padded[j + 2];
        out[2 * j + 1] = t.odd[0] * padded[j] + t.odd[1] * padded[j + 1] + t.odd[2] * padded[j + 2];
    }
}

// What the colour differences add to R, G and B, on a scale where white is 255. Interpolation is
// linear, so these are made at chroma resolution and interpolated in place of Cb and Cr.
void chromaTerms(const float* __restrict cb, const float* __restrict cr, float* __restrict r, float* __restrict g,
                 float* __restrict b, std::size_t count, float crR, float cbG, float crG, float cbB) {
    for (std::size_t j = 0; j < count; ++j) {
        r[j] = crR * cr[j];
        g[j] = -cbG * cb[j] - crG * cr[j];
        b[j] = cbB * cb[j];
    }
}

// One row of pixels from Y' (scaled to 255 by `scale` after taking `offset`) and the chroma
// terms of every pixel.
struct LumaToRGB {
    float scale, offset;
};

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); }

template <typename Sample>
void storeBGRA(std::uint8_t* __restrict out, const Sample* __restrict lum, const float* __restrict r, const float* __restrict g,
               const float* __restrict b, int width, LumaToRGB k) {
    int x = 0;
#if defined(__SSE2__)
    // Eight pixels at a time; the saturating packs clamp to 0…255, the half added to Y' rounds.
    const __m128 scale = _mm_set1_ps(k.scale), offset = _mm_set1_ps(k.offset * k.scale - 0.5f);
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_packs_epi32(_mm_set1_epi32(255), _mm_set1_epi32(255));
    for (; x + 8 <= width; x += 8) {
        __m128i wide;
        if constexpr (sizeof(Sample) == 1) wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lum + x)), zero);
        else wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lum + x));
        const __m128 lo = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(wide, zero)), scale), offset);
        const __m128 hi = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(wide, zero)), scale), offset);
        auto channel = [&](const float* c) {
            return _mm_packs_epi32(_mm_cvttps_epi32(_mm_add_ps(lo, _mm_loadu_ps(c + x))), _mm_cvttps_epi32(_mm_add_ps(hi, _mm_loadu_ps(c + x + 4))));
        };
        const __m128i bg = _mm_packus_epi16(channel(b), channel(g));  // b0…b7 g0…g7
        const __m128i ra = _mm_packus_epi16(channel(r), opaque);     // r0…r7 a0…a7
        const __m128i bgPairs = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
        const __m128i raPairs = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(bgPairs, raPairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(bgPairs, raPairs));
    }
#endif
    for (; x < width; ++x) {
        const float l = (static_cast<float>(lum[x]) - k.offset) * k.scale;
        out[4 * x] = toByte(l + b[x]);
        out[4 * x + 1] = toByte(l + g[x]);
        out[4 * x + 2] = toByte(l + r[x]);
        out[4 * x + 3] = 255;
    }
}

template <typename Sample>
void storeHalf(std::uint8_t* row, const Sample* lum, const float* r, const float* g, const float* b, int width, LumaToRGB k) {
    auto* p = reinterpret_cast<std::uint16_t*>(row);
    const std::uint16_t one = floatToHalf(1.0f);
    auto unit = [](float v) { return floatToHalf(std::clamp(v / 255.0f, 0.0f, 1.0f)); };
    for (int x = 0; x < width; ++x) {
        const float l = (static_cast<float>(lum[x]) - k.offset) * k.scale;
        p[4 * x] = unit(l + r[x]);
        p[4 * x + 1] = unit(l + g[x]);
        p[4 * x + 2] = unit(l + b[x]);
        p[4 * x + 3] = one;
    }
}

// 4:2:0 to RGB with the chroma interpolated linearly between its samples at their siting: the
// one conversion behind both the 8-bit and the half-float pictures, which differ only in how the
// result is stored.
template <typename Sample>
void yuv420ToRGB(const AVFrame* f, PixelBuffer& out, int depth, bool fullRange, int matrix) {
    // Kr and Kb of the matrix; R = Y + (2 - 2Kr)·Cr, B = Y + (2 - 2Kb)·Cb, G from the rest.
    float kr = 0.299f, kb = 0.114f;
    if (matrix == AVCOL_SPC_BT709) kr = 0.2126f, kb = 0.0722f;
    if (matrix == AVCOL_SPC_BT2020_NCL || matrix == AVCOL_SPC_BT2020_CL) kr = 0.2627f, kb = 0.0593f;
    const float kg = 1 - kr - kb;
    const float unit = static_cast<float>(1 << (depth - 8));
    const float cScale = 255.0f / ((fullRange ? 255.0f : 224.0f) * unit);
    const float mid = 128.0f * unit;
    const float crR = (2 - 2 * kr) * cScale, cbG = 2 * kb * (1 - kb) / kg * cScale, crG = 2 * kr * (1 - kr) / kg * cScale;
    const float cbB = (2 - 2 * kb) * cScale;
    const LumaToRGB luma{255.0f / ((fullRange ? 255.0f : 219.0f) * unit), fullRange ? 0.0f : 16.0f * unit};
    const bool half = out.format() == PixelFormat::rgbaHalf;
    const int width = out.width(), height = out.height();
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const ChromaSiting siting = chromaSiting(storedNumber(f->chroma_location));
    const ChromaTaps across = chromaTaps(siting.x), down = chromaTaps(siting.y);
    auto planeRow = [&](int plane, int row) {
        return reinterpret_cast<const Sample*>(f->data[plane] + static_cast<std::ptrdiff_t>(std::clamp(row, 0, chromaHeight - 1)) * f->linesize[plane]);
    };
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        const std::size_t cw = static_cast<std::size_t>(chromaWidth);
        // Chroma rows carry one sample of padding at each end, so the taps never leave the row.
        std::vector<float> cb(cw), cr(cw), terms[3], full[3];
        for (int c = 0; c < 3; ++c) terms[c].resize(cw + 2), full[c].resize(2 * cw);
        for (int y = rows.begin(); y < rows.end(); ++y) {
            const float* wy = (y & 1) ? down.odd : down.even;
            const int row = y / 2;
            chromaDown(planeRow(1, row - 1), planeRow(1, row), planeRow(1, row + 1), cb.data(), cw, wy, mid);
            chromaDown(planeRow(2, row - 1), planeRow(2, row), planeRow(2, row + 1), cr.data(), cw, wy, mid);
            chromaTerms(cb.data(), cr.data(), terms[0].data() + 1, terms[1].data() + 1, terms[2].data() + 1, cw, crR, cbG, crG, cbB);
            for (int c = 0; c < 3; ++c) {
                terms[c][0] = terms[c][1];
                terms[c][cw + 1] = terms[c][cw];
                chromaAcross(terms[c].data(), full[c].data(), cw, across);
            }
            const Sample* lum = reinterpret_cast<const Sample*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
            if (half) storeHalf(out.row(0, y), lum, full[0].data(), full[1].data(), full[2].data(), width, luma);
            else storeBGRA(out.row(0, y), lum, full[0].data(), full[1].data(), full[2].data(), width, luma);
        }
    });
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
    case PixelFormat::rgbaHalf:
        if (layout->wide) yuv420ToRGB<std::uint16_t>(f, out, layout->depth, fullRange, matrix);
        else yuv420ToRGB<std::uint8_t>(f, out, layout->depth, fullRange, matrix);
        return true;
    case PixelFormat::yuv420Biplanar10:
        if (fullRange) return false;
        if (layout->wide) yuvRowsToBiplanar10<std::uint16_t>(f, out, layout->depth);
        else yuvRowsToBiplanar10<std::uint8_t>(f, out, layout->depth);
        return true;
    }
    return false;
}

// The scales and offsets of a Y'CbCr signal of the tags at a sample depth; values are rounded
// by truncating after the half added to the offsets.
struct YuvCoefficients {
    float wr, wg, wb, yScale, yOffset, cbScale, crScale, cOffset, maxValue;
};

YuvCoefficients yuvCoefficients(const ColorTags& target, int depth) {
    double kr = 0.2126, kb = 0.0722;
    if (target.matrix == YCbCrMatrix::bt2020) kr = 0.2627, kb = 0.0593;
    if (target.matrix == YCbCrMatrix::smpte170m || target.matrix == YCbCrMatrix::bt470bg) kr = 0.299, kb = 0.114;
    const bool full = target.range == ColorRange::full;
    const double unit = 1 << (depth - 8);
    const double cScale = (full ? 255.0 : 224.0) * unit / 255.0;
    return {static_cast<float>(kr), static_cast<float>(1 - kr - kb), static_cast<float>(kb),
            static_cast<float>((full ? 255.0 : 219.0) * unit / 255.0), static_cast<float>((full ? 0.0 : 16.0) * unit + 0.5),
            static_cast<float>(cScale / (2 * (1 - kb))), static_cast<float>(cScale / (2 * (1 - kr))),
            static_cast<float>(128.0 * unit + 0.5), static_cast<float>((1 << depth) - 1)};
}

// BGRA rows into planar Y'CbCr whose chroma covers two columns and ChromaRows rows; each chroma
// sample is the mean of the colour differences it covers.
template <typename Sample, int ChromaRows>
void bgraToPlanarYuv(const PixelBuffer& src, AVFrame* f, const YuvCoefficients& k) {
    const int width = src.width(), height = src.height(), chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + ChromaRows - 1) / ChromaRows;
    auto store = [&](float v) { return static_cast<Sample>(std::clamp(v, 0.0f, k.maxValue)); };
    auto rowOf = [&](int plane, int y) { return reinterpret_cast<Sample*>(f->data[plane] + static_cast<std::ptrdiff_t>(y) * f->linesize[plane]); };
    tbb::parallel_for(tbb::blocked_range<int>(0, chromaHeight, 8), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float> sumB(static_cast<std::size_t>(chromaWidth)), sumR(sumB.size()), sumY(sumB.size());
        for (int cy = rows.begin(); cy < rows.end(); ++cy) {
            std::fill(sumB.begin(), sumB.end(), 0.0f);
            std::fill(sumR.begin(), sumR.end(), 0.0f);
            std::fill(sumY.begin(), sumY.end(), 0.0f);
            const int firstRow = cy * ChromaRows, rowCount = std::min(ChromaRows, height - firstRow);
            for (int y = firstRow; y < firstRow + rowCount; ++y) {
                const std::uint8_t* p = src.row(0, y);
                Sample* luma = rowOf(0, y);
                for (int x = 0; x < width; ++x) {
                    const float b = p[4 * x], g = p[4 * x + 1], r = p[4 * x + 2];
                    const float l = k.wr * r + k.wg * g + k.wb * b;
                    luma[x] = store(l * k.yScale + k.yOffset);
                    sumB[static_cast<std::size_t>(x >> 1)] += b;
                    sumR[static_cast<std::size_t>(x >> 1)] += r;
                    sumY[static_cast<std::size_t>(x >> 1)] += l;
                }
            }
            Sample* cb = rowOf(1, cy);
            Sample* cr = rowOf(2, cy);
            for (int cx = 0; cx < chromaWidth; ++cx) {
                const float inv = 1.0f / static_cast<float>(std::min(2, width - 2 * cx) * rowCount);
                const std::size_t i = static_cast<std::size_t>(cx);
                cb[cx] = store((sumB[i] - sumY[i]) * inv * k.cbScale + k.cOffset);
                cr[cx] = store((sumR[i] - sumY[i]) * inv * k.crScale + k.cOffset);
            }
        }
    });
}

// BGRA pictures into the encoders' planar 4:2:0 or 4:2:2 formats on all cores (same size only);
// false leaves the picture to the scaler.
bool convertDirectToFrame(const PixelBuffer& src, AVFrame* f, const ColorTags& target) {
    if (src.format() != PixelFormat::bgra8 || src.width() != f->width || src.height() != f->height) return false;
    switch (f->format) {
    case AV_PIX_FMT_YUV420P: bgraToPlanarYuv<std::uint8_t, 2>(src, f, yuvCoefficients(target, 8)); return true;
    case AV_PIX_FMT_YUV420P10LE: bgraToPlanarYuv<std::uint16_t, 2>(src, f, yuvCoefficients(target, 10)); return true;
    case AV_PIX_FMT_YUV422P10LE: bgraToPlanarYuv<std::uint16_t, 1>(src, f, yuvCoefficients(target, 10)); return true;
    default: return false;
    }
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
