#include "VideoEngine/TimelineVideoCompositor.hpp"

#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"

namespace kavri::videoengine {

av::VideoCompositorClass TimelineVideoCompositor::compositorClass() {
    return {"app.kavri.timeline-compositor", [] { return std::make_shared<TimelineVideoCompositor>(); }};
}

av::PixelBuffer TimelineVideoCompositor::compose(const av::VideoCompositionRequest& request,
                                                 const dispatch::CancellationToken& token) {
    const auto* instruction = dynamic_cast<const VideoRenderInstruction*>(&request.videoCompositionInstruction());
    if (!instruction) throw StudioError(kForeignInstructionMessage);
    return renderTimelineFrame(
        *instruction, [&request](av::TrackID id) { return request.sourceFrameByTrackID(id); },
        request.compositionTime().seconds(), request.renderContext(), token);
}

}  // namespace kavri::videoengine
