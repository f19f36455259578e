/*
 * Draws timeline frames from their render instructions and keeps the latest one with its source
 * frames, so that a paused edit can be redrawn without decoding. Composing replaces the kept frame
 * under a mutex; the snapshot and the redraw each copy it out under that mutex and work on the
 * copy. The redraw returns nothing whenever the kept frame does not fit the new composition.
 */
#include "VideoEngine/TimelineVideoCompositor.hpp"

#include <cmath>

#include "ImageEngine/ApplicationImageServices.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"

namespace kavri::videoengine {

av::VideoCompositorClass TimelineVideoCompositor::compositorClass() {
    // Clip adjustments render with the application's renderers, as photos do.
    auto makeEngine = [] {
        ImageEngine::Options options;
        options.services = ApplicationImageServices::make();
        return ImageEngine::make(std::move(options));
    };
    // Each call of the factory builds a separate compositor, and all of them get the same engine
    // maker, so played and redrawn frames use the same services.
    return {"app.kavri.timeline-compositor", [makeEngine] { return std::make_shared<TimelineVideoCompositor>(makeEngine); }};
}

av::PixelBuffer TimelineVideoCompositor::compose(const av::VideoCompositionRequest& request,
                                                 const dispatch::CancellationToken& token) {
    auto instruction = std::dynamic_pointer_cast<const VideoRenderInstruction>(request.instruction());
    if (!instruction) throw StudioError(kForeignInstructionMessage);
    av::PixelBuffer frame = renderer_.render(
        *instruction, [&request](av::TrackID id) { return request.sourceFrameByTrackID(id); },
        request.compositionTime().seconds(), request.renderContext(), token);

    // Reached only after a successful render: if rendering throws or is cancelled, the previous
    // kept frame remains.
    KeptFrame kept{{frame, request.compositionTime(), instruction->colorMode(), instruction}, {}, request.renderContext()};
    for (av::TrackID id : request.sourceTrackIDs()) {
        // A track without a frame gets no entry, which is how `rerender` later learns that it
        // cannot draw that layer.
        if (auto source = request.sourceFrameByTrackID(id)) kept.sources.emplace(id, *source);
    }
    // The kept frame is assembled before locking, so readers wait only for the move.
    std::lock_guard lock(keptMutex_);
    kept_ = std::move(kept);
    return frame;
}

std::optional<TimelineVideoCompositor::Snapshot> TimelineVideoCompositor::snapshot() const {
    std::lock_guard lock(keptMutex_);
    if (!kept_) return std::nullopt;
    return kept_->snapshot;
}

std::optional<av::PixelBuffer> TimelineVideoCompositor::rerender(const av::VideoComposition& composition,
                                                                 const av::MediaTime& time) const {
    std::optional<KeptFrame> kept;
    {
        std::lock_guard lock(keptMutex_);
        // Copying here lets the slow render below run without the lock, while `compose` may
        // already be storing a newer frame.
        kept = kept_;
    }
    if (!kept || !time.isNumeric()) return std::nullopt;
    if (composition.renderWidth != kept->context.width || composition.renderHeight != kept->context.height) return std::nullopt;
    const av::MediaTime keptTime = kept->snapshot.time;
    // At 30 frames per second half a frame is about 0.0167 s: a request 0.01 s away is served, one
    // 0.02 s away is not.
    if (std::abs(keptTime.seconds() - time.seconds()) > composition.frameDuration.seconds() / 2) return std::nullopt;
    // Looked up at the kept time, not the requested one, because the kept source frames belong to
    // that moment.
    const auto instruction = std::dynamic_pointer_cast<const VideoRenderInstruction>(composition.instructionAt(keptTime));
    if (!instruction || instruction->colorMode() != VideoColorMode::rec709) return std::nullopt;
    for (const VideoRenderLayer& layer : instruction->layers()) {
        // Stills and adjustment layers take no frame from a track, so a missing source does not
        // rule them out.
        const bool readsFrames = !layer.stillAsset && !layer.clip.isAdjustmentLayer.value_or(false);
        if (readsFrames && !kept->sources.contains(layer.trackID)) return std::nullopt;
    }
    // Only a UserFacingError turns into an empty result; other exceptions reach the caller.
    try {
        // A renderer of its own: the composition queue's may be composing meanwhile.
        return TimelineFrameRenderer(makeEngine_).render(
            *instruction,
            [&kept](av::TrackID id) -> std::optional<av::PixelBuffer> {
                const auto found = kept->sources.find(id);
                if (found == kept->sources.end()) return std::nullopt;
                return found->second;
            },
            keptTime.seconds(), kept->context);
    } catch (const UserFacingError&) {
        return std::nullopt;  // a layer this build cannot render yet: the cover keeps its frame
    }
}

}  // namespace kavri::videoengine
