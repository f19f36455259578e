#pragma once

#include "Platform/AV/VideoCompositor.hpp"

namespace kavri::videoengine {

inline constexpr const char* kForeignInstructionMessage = "타임라인 렌더 정보가 올바르지 않습니다.";

// The project's own compositor: composes each requested frame from the layers of its render
// instruction on a serial queue, in the instruction's output colour. Cancelling ends the queued
// requests as cancelled and stops the frame in progress at its next layer.
class TimelineVideoCompositor final : public av::SerialVideoCompositor {
public:
    TimelineVideoCompositor() : av::SerialVideoCompositor("app.kavri.timeline-composition") {}
    ~TimelineVideoCompositor() override { cancelAllPendingVideoCompositionRequests(); }

    // What a video composition names so that each pipeline makes its own instance.
    static av::VideoCompositorClass compositorClass();

protected:
    av::PixelBuffer compose(const av::VideoCompositionRequest& request, const dispatch::CancellationToken& token) override;
};

}  // namespace kavri::videoengine
