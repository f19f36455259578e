#pragma once

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/AV/VideoCompositionRequest.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

namespace kavri::av {

// Makes the output frames of a video composition. A pipeline creates one instance, starts a
// request per frame from its own threads and expects each to end exactly once, in any thread.
class VideoCompositor {
public:
    virtual ~VideoCompositor() = default;

    // The format the pipeline decodes source frames to for this compositor.
    virtual PixelFormat sourcePixelFormat() const { return PixelFormat::bgra8; }
    // The format of the output buffers the render context hands out.
    virtual PixelFormat outputPixelFormat() const { return PixelFormat::bgra8; }
    virtual void renderContextChanged(const VideoRenderContext& context) {}
    // Returns at once; the request ends later.
    virtual void startVideoCompositionRequest(std::shared_ptr<VideoCompositionRequest> request) = 0;
    // Every request started before the call ends (the queued ones as cancelled); returns only
    // after the frame being composed at the moment of the call has ended.
    virtual void cancelAllPendingVideoCompositionRequests() = 0;
};

// A compositor that composes one frame at a time on its own serial queue, in request order.
// Cancelling raises a generation: queued requests of an older generation end as cancelled
// without being composed, and the token handed to compose() is cancelled. A subclass calls
// cancelAllPendingVideoCompositionRequests() in its destructor, so that no frame is composed on a dying object.
class SerialVideoCompositor : public VideoCompositor {
public:
    explicit SerialVideoCompositor(std::string queueLabel = "app.kavri.video-composition");
    // Defined here, as the subclasses' destructors are: the class is abstract, so its deleting
    // destructor has no caller, and an out-of-line definition would still put one in the library.
    ~SerialVideoCompositor() override { cancelAllPendingVideoCompositionRequests(); }

    void startVideoCompositionRequest(std::shared_ptr<VideoCompositionRequest> request) override;
    void cancelAllPendingVideoCompositionRequests() override;

protected:
    // Composes one frame on the queue. Throwing dispatch::Cancelled (or returning after the token
    // was cancelled) ends the request as cancelled; any other exception ends it with that error.
    virtual PixelBuffer compose(const VideoCompositionRequest& request, const dispatch::CancellationToken& token) = 0;

private:
    void run(const std::shared_ptr<VideoCompositionRequest>& request, std::uint64_t generation,
             const dispatch::CancellationToken& token);

    std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<dispatch::CancellationSource> cancellation_ = std::make_shared<dispatch::CancellationSource>();
    dispatch::SerialQueue queue_;
};

// Shows the first required track's frame as it is (scaled to the render size when it differs);
// black when the instruction names no delivered frame. Used for plain movies and as a baseline.
class PassthroughVideoCompositor final : public SerialVideoCompositor {
public:
    PassthroughVideoCompositor() : SerialVideoCompositor("app.kavri.passthrough-composition") {}
    ~PassthroughVideoCompositor() override { cancelAllPendingVideoCompositionRequests(); }
    static VideoCompositorClass compositorClass();

protected:
    PixelBuffer compose(const VideoCompositionRequest& request, const dispatch::CancellationToken& token) override;
};

}  // namespace kavri::av
