/*
 * Runs composition requests one at a time on a serial queue and ends each with a picture, an error
 * or as cancelled. Starting a request stamps it with the current generation and a cancellation
 * token; the queued job compares that stamp before composing and checks the token afterwards.
 * Cancelling replaces both, so earlier requests end as cancelled while later ones start fresh. The
 * passthrough compositor plugs into this by returning the first delivered source frame, scaled by
 * nearest neighbour if needed.
 */
#include "Platform/AV/VideoCompositor.hpp"

#include "Platform/AV/MediaError.hpp"

#include <algorithm>
#include <cstring>

namespace kavri::av {

SerialVideoCompositor::SerialVideoCompositor(std::string queueLabel) : queue_(std::move(queueLabel)) {}

void SerialVideoCompositor::startVideoCompositionRequest(std::shared_ptr<VideoCompositionRequest> request) {
    std::uint64_t generation;
    dispatch::CancellationToken token;
    {
        // Both values are read under one lock, so a cancel on another thread can't pair an old
        // generation with a new token.
        std::lock_guard lock(mutex_);
        generation = generation_;
        token = cancellation_->token();
    }
    queue_.async([this, request = std::move(request), generation, token] { run(request, generation, token); });
}

void SerialVideoCompositor::run(const std::shared_ptr<VideoCompositionRequest>& request, std::uint64_t generation,
                                const dispatch::CancellationToken& token) {
    {
        std::lock_guard lock(mutex_);
        // A request queued at generation 0 and reached after one cancel finds 1 here, and ends
        // without being composed.
        if (generation != generation_) {
            request->finishCancelledRequest();
            return;
        }
    }
    try {
        PixelBuffer frame = compose(*request, token);
        // A compose() that never looks at its token still ends as cancelled here, and its finished
        // picture is dropped.
        if (token.isCancelled()) request->finishCancelledRequest();
        else request->finishWithComposedVideoFrame(std::move(frame));
    } catch (const dispatch::Cancelled&) {
        request->finishCancelledRequest();
    } catch (const MediaCancelled&) {
        request->finishCancelledRequest();
    } catch (...) {
        request->finishWithError(std::current_exception());
    }
}

// On the queue itself the final wait is skipped, since a serial queue waiting for its own running
// job would never return.
void SerialVideoCompositor::cancelAllPendingVideoCompositionRequests() {
    std::shared_ptr<dispatch::CancellationSource> old;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        old = std::exchange(cancellation_, std::make_shared<dispatch::CancellationSource>());
    }
    old->cancel();
    // Everything queued before this point has run (and ended) once the empty job returns.
    if (!queue_.isCurrent()) queue_.sync([] {});
}

namespace {

// Nearest-neighbour copy of a picture into another of the same format and any size.
void copyScaled(const PixelBuffer& from, PixelBuffer& to) {
    if (from.format() != to.format()) throw MediaError(MediaErrorKind::invalidArgument, "source and output formats differ");
    for (int p = 0; p < to.planeCount(); ++p) {
        const std::size_t bpp = to.bytesPerPixel(p);
        const int tw = to.planeWidth(p), th = to.planeHeight(p), fw = from.planeWidth(p), fh = from.planeHeight(p);
        for (int y = 0; y < th; ++y) {
            // Scaling 2 rows to 4 reads source rows 0, 0, 1, 1. As y stays below th, the result
            // stays below fh; the 64-bit product can't overflow.
            const std::uint8_t* src = from.row(p, static_cast<int>(static_cast<std::int64_t>(y) * fh / th));
            std::uint8_t* dst = to.row(p, y);
            if (tw == fw) {
                std::memcpy(dst, src, bpp * static_cast<std::size_t>(tw));
                continue;
            }
            for (int x = 0; x < tw; ++x)
                std::memcpy(dst + bpp * x, src + bpp * static_cast<std::size_t>(static_cast<std::int64_t>(x) * fw / tw), bpp);
        }
    }
}

}  // namespace

VideoCompositorClass PassthroughVideoCompositor::compositorClass() {
    return VideoCompositorClass{"passthrough", [] { return std::make_shared<PassthroughVideoCompositor>(); }};
}

PixelBuffer PassthroughVideoCompositor::compose(const VideoCompositionRequest& request, const dispatch::CancellationToken&) {
    const VideoRenderContext& context = request.renderContext();
    for (TrackID id : request.videoCompositionInstruction().requiredSourceTrackIDs()) {
        if (std::optional<PixelBuffer> frame = request.sourceFrameByTrackID(id)) {
            // A picture of the render size is shown as it is: the request's copy of it is handed
            // on rather than cleared and copied into a new picture.
            if (frame->width() == context.width && frame->height() == context.height && frame->format() == context.pixelFormat) {
                // Only the tags change; the samples are not converted to the context's colour
                // signal.
                frame->colorTags = context.colorTags;
                return std::move(*frame);
            }
            // The new buffer has the context's format, so a source in another format makes
            // copyScaled throw, and run() ends the request with that error.
            PixelBuffer out = context.newPixelBuffer();
            copyScaled(*frame, out);
            return out;
        }
    }
    return context.newPixelBuffer();
}

}  // namespace kavri::av
