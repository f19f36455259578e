#include "Platform/AV/FFmpegSupport.hpp"

#include <algorithm>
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
    av_opt_set_int(s, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND, 0);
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
    ColorTags tags = colorTagsOf(source->color_primaries, source->color_trc, source->colorspace, source->color_range);
    PixelBuffer out(width, height, format, tags);
    if (isRGB(format)) out.colorTags.range = ColorRange::full;
    const bool srcFull = source->color_range == AVCOL_RANGE_JPEG;
    const int srcMatrix = source->colorspace == AVCOL_SPC_UNSPECIFIED
        ? (source->height > 576 ? SWS_CS_ITU709 : SWS_CS_DEFAULT) : source->colorspace;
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
