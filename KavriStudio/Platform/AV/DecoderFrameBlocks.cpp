#include "Platform/AV/DecoderFrameBlocks.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace kavri::av::ffmpeg {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Pictures smaller than a huge page (720p in 4:2:0 and less) take the decoder's own buffers: a
// block of whole huge pages would waste much of itself.
constexpr std::size_t kLeastBlockBytes = kHugePage;
// Each plane starts on a cache line and has room after its last row for vector loops that read
// or write a little past it.
constexpr std::size_t kPlaneAlignment = 64;
constexpr std::size_t kPlanePadding = 128;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

void unmapBlock(void* mappedBytes, std::uint8_t* data) { munmap(data, reinterpret_cast<std::uintptr_t>(mappedBytes)); }

// A block of whole huge pages (`bytes` is a multiple of them), at a huge page boundary, marked
// for huge pages. Fresh pages read as zero, as the decoder's own buffers do.
AVBufferRef* mapBlock(void*, std::size_t bytes) {
    const std::size_t mapped = roundUp(bytes, kHugePage);
    void* raw = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, kHugePage), end = start + mapped + kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    if (end > aligned + mapped) munmap(reinterpret_cast<void*>(aligned + mapped), end - (aligned + mapped));
    auto* block = reinterpret_cast<std::uint8_t*>(aligned);
#if defined(MADV_HUGEPAGE)
    madvise(block, mapped, MADV_HUGEPAGE);  // a hint: where the system declines, small pages serve
#endif
    AVBufferRef* ref = av_buffer_create(block, bytes, unmapBlock, reinterpret_cast<void*>(mapped), 0);
    if (!ref) munmap(block, mapped);
    return ref;
}

// The blocks of one decoder: one block a picture, all planes in it, kept for reuse by a pool
// for one format and size at a time.
struct FrameBlocks {
    std::mutex mutex;
    AVBufferPool* pool = nullptr;
    int format = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    int linesize[4] = {};
    std::ptrdiff_t offset[4] = {-1, -1, -1, -1};
    std::size_t bytes = 0;  // 0: this layout takes the decoder's own buffers

    ~FrameBlocks() { av_buffer_pool_uninit(&pool); }  // the pool itself goes once its last block is back

    // The planes' rows and places for the picture's format and size, as the decoder asks them
    // aligned: rows a multiple of each plane's alignment, found by widening the picture.
    bool layOut(AVCodecContext* ctx, const AVFrame* frame) {
        av_buffer_pool_uninit(&pool);
        format = frame->format, width = frame->width, height = frame->height, bytes = 0;
        int w = frame->width, h = frame->height;
        int align[AV_NUM_DATA_POINTERS] = {};
        avcodec_align_dimensions2(ctx, &w, &h, align);
        for (;;) {
            if (w <= 0 || av_image_fill_linesizes(linesize, static_cast<AVPixelFormat>(format), w) < 0) return false;
            bool aligned = true;
            for (int i = 0; i < 4; ++i) aligned = aligned && (align[i] <= 0 || linesize[i] % align[i] == 0);
            if (aligned) break;
            w += w & -w;  // the next wider width with one more trailing zero bit
        }
        std::ptrdiff_t rows[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
        std::size_t sizes[4] = {};
        if (av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(format), h, rows) < 0) return false;
        std::size_t total = 0;
        for (int i = 0; i < 4; ++i) {
            offset[i] = sizes[i] ? static_cast<std::ptrdiff_t>(total) : -1;
            if (sizes[i]) total += roundUp(sizes[i] + kPlanePadding, kPlaneAlignment);
        }
        if (total < kLeastBlockBytes) return true;
        // The block's size is all it maps, so that what holds pictures counts them at their cost.
        const std::size_t blockBytes = roundUp(total, kHugePage);
        pool = av_buffer_pool_init2(blockBytes, nullptr, mapBlock, nullptr);
        if (!pool) return false;
        bytes = blockBytes;
        return true;
    }
};

bool takesOwnBlocks(const AVCodecContext* ctx, const AVFrame* frame) {
    if (ctx->codec_type != AVMEDIA_TYPE_VIDEO || !ctx->codec || !(ctx->codec->capabilities & AV_CODEC_CAP_DR1)) return false;
    if (ctx->hw_frames_ctx || frame->width <= 0 || frame->height <= 0) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    return d && !(d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)) && d->nb_components > 0;
}

int blockForFrame(AVCodecContext* ctx, AVFrame* frame, int flags) {
    auto* blocks = static_cast<FrameBlocks*>(ctx->opaque);
    if (!blocks || !takesOwnBlocks(ctx, frame)) return avcodec_default_get_buffer2(ctx, frame, flags);
    std::lock_guard lock(blocks->mutex);
    if (frame->format != blocks->format || frame->width != blocks->width || frame->height != blocks->height) {
        if (!blocks->layOut(ctx, frame)) blocks->bytes = 0;
    }
    if (blocks->bytes == 0) return avcodec_default_get_buffer2(ctx, frame, flags);
    AVBufferRef* block = av_buffer_pool_get(blocks->pool);
    if (!block) return AVERROR(ENOMEM);
    frame->buf[0] = block;
    for (int i = 0; i < 4; ++i) {
        frame->data[i] = blocks->offset[i] >= 0 ? block->data + blocks->offset[i] : nullptr;
        frame->linesize[i] = blocks->offset[i] >= 0 ? blocks->linesize[i] : 0;
    }
    frame->extended_data = frame->data;
    return 0;
}

}  // namespace

void decodeIntoHugePageBlocks(AVCodecContext* ctx) {
    if (ctx->codec_type != AVMEDIA_TYPE_VIDEO || ctx->opaque) return;
    ctx->opaque = new FrameBlocks;
    ctx->get_buffer2 = blockForFrame;
}

void freeDecoderFrameBlocks(int (*getBuffer)(AVCodecContext*, AVFrame*, int), void* opaque) {
    if (getBuffer == blockForFrame) delete static_cast<FrameBlocks*>(opaque);
}

}  // namespace kavri::av::ffmpeg
