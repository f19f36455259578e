#pragma once

#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/AV/VideoComposition.hpp"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kavri::av {

// The output a pipeline asks for: size, pixel format and colour signal of every composed frame.
struct VideoRenderContext {
    int width = 0;
    int height = 0;
    PixelFormat pixelFormat = PixelFormat::bgra8;
    ColorTags colorTags = ColorTags::rec709();
    MediaTime frameDuration = MediaTime(1, 30);

    // A new black buffer of the context's size, format and colour signal.
    PixelBuffer newPixelBuffer() const { return PixelBuffer(width, height, pixelFormat, colorTags); }

    friend bool operator==(const VideoRenderContext&, const VideoRenderContext&) = default;
};

// One output frame asked of a compositor. It ends exactly once: with a frame, an error or as
// cancelled; later attempts are ignored and answer false. A request dropped unfinished ends as
// cancelled, so its pipeline never waits for it forever.
class VideoCompositionRequest {
public:
    enum class Outcome : std::uint8_t { pending, frame, error, cancelled };
    using Completion = std::function<void(const VideoCompositionRequest&)>;

    VideoCompositionRequest(std::shared_ptr<const VideoCompositionInstruction> instruction,
                            std::map<TrackID, PixelBuffer> sourceFrames, MediaTime compositionTime,
                            VideoRenderContext renderContext, Completion completion = {});
    ~VideoCompositionRequest();
    VideoCompositionRequest(const VideoCompositionRequest&) = delete;
    VideoCompositionRequest& operator=(const VideoCompositionRequest&) = delete;

    const VideoCompositionInstruction& videoCompositionInstruction() const { return *instruction_; }
    const std::shared_ptr<const VideoCompositionInstruction>& instruction() const { return instruction_; }
    // The decoded frame of a track, or none when the pipeline has no frame for it.
    std::optional<PixelBuffer> sourceFrameByTrackID(TrackID trackID) const;
    std::vector<TrackID> sourceTrackIDs() const;
    const MediaTime& compositionTime() const { return compositionTime_; }
    const VideoRenderContext& renderContext() const { return renderContext_; }

    bool finishWithComposedVideoFrame(PixelBuffer composedFrame);
    bool finishWithError(std::exception_ptr error);
    bool finishCancelledRequest();

    Outcome outcome() const;
    std::optional<PixelBuffer> composedFrame() const;
    std::exception_ptr error() const;

private:
    bool end(Outcome outcome, PixelBuffer frame, std::exception_ptr error);

    std::shared_ptr<const VideoCompositionInstruction> instruction_;
    std::map<TrackID, PixelBuffer> sources_;
    MediaTime compositionTime_;
    VideoRenderContext renderContext_;
    Completion completion_;
    mutable std::mutex mutex_;
    Outcome outcome_ = Outcome::pending;
    PixelBuffer frame_;
    std::exception_ptr error_;
};

}  // namespace kavri::av
