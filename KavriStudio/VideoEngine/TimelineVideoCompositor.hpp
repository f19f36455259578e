#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "Platform/AV/VideoComposition.hpp"
#include "Platform/AV/VideoCompositor.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"

namespace kavri::videoengine {

inline constexpr const char* kForeignInstructionMessage = "타임라인 렌더 정보가 올바르지 않습니다.";

// The project's own compositor: composes each requested frame from the layers of its render
// instruction on a serial queue, in the instruction's output colour. Cancelling ends the queued
// requests as cancelled and stops the frame in progress at its next layer.
class TimelineVideoCompositor final : public av::SerialVideoCompositor {
public:
    // `makeEngine` makes the image engine of each track (ImageEngine::make when empty).
    explicit TimelineVideoCompositor(TimelineFrameRenderer::EngineMaker makeEngine = {})
        : av::SerialVideoCompositor("app.kavri.timeline-composition"), makeEngine_(makeEngine), renderer_(std::move(makeEngine)) {}
    ~TimelineVideoCompositor() override { cancelAllPendingVideoCompositionRequests(); }

    // What a video composition names so that each pipeline makes its own instance.
    static av::VideoCompositorClass compositorClass();

    // The frame composed last, with what it was composed from.
    struct Snapshot {
        av::PixelBuffer frame;
        av::MediaTime time;
        VideoColorMode colorMode = VideoColorMode::rec709;
        std::shared_ptr<const VideoRenderInstruction> instruction;
    };
    std::optional<Snapshot> snapshot() const;

    // The last frame composed again from its kept source frames under a newly prepared
    // composition (an edit while paused), without decoding, by engines made as the played frames'
    // are (so with the same renderers). Nothing when the composition's size
    // differs, `time` lies more than half a frame from the kept frame, the composition has no
    // timeline instruction there, the frame is HDR, or a movie layer has no kept source frame.
    std::optional<av::PixelBuffer> rerender(const av::VideoComposition& composition, const av::MediaTime& time) const;

protected:
    av::PixelBuffer compose(const av::VideoCompositionRequest& request, const dispatch::CancellationToken& token) override;

private:
    struct KeptFrame {
        Snapshot snapshot;
        std::map<av::TrackID, av::PixelBuffer> sources;
        av::VideoRenderContext context;
    };
    TimelineFrameRenderer::EngineMaker makeEngine_;
    TimelineFrameRenderer renderer_;  // touched only on the composition queue
    mutable std::mutex keptMutex_;
    std::optional<KeptFrame> kept_;
};

}  // namespace kavri::videoengine
