#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/AV/Composition.hpp"
#include "Platform/AV/FrameReaderPool.hpp"
#include "Platform/AV/VideoComposition.hpp"
#include "Platform/AV/VideoCompositionRequest.hpp"
#include "Platform/AV/VideoCompositor.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// The composed frames of a video composition in order, as an encoder takes them: frame i shows
// time i × frameDuration. One worker per source track decodes ahead, a few instances of the
// composition's own compositor compose the next frames side by side, and the caller takes them
// one by one in order, so decoding, composing and encoding overlap.
class TimelineFrameSource {
public:
    // `deep`: sources are decoded and frames composed in half floats (for 10-bit and HDR output)
    // instead of the compositor's own formats, so that no 10-bit step is lost to 8 bits.
    TimelineFrameSource(std::shared_ptr<const av::Composition> composition, av::VideoComposition video, int width, int height,
                        std::int64_t frameCount, dispatch::CancellationToken token = {}, bool deep = false);
    ~TimelineFrameSource();
    TimelineFrameSource(const TimelineFrameSource&) = delete;
    TimelineFrameSource& operator=(const TimelineFrameSource&) = delete;

    std::int64_t frameCount() const { return frameCount_; }
    // The next frame; none after the last. Throws the compositor's or a decoder's error, or
    // dispatch::Cancelled.
    std::optional<av::PixelBuffer> next();

private:
    class TrackDecoder;
    struct RequestSignal;
    void request(std::int64_t index);

    std::shared_ptr<const av::Composition> composition_;
    av::VideoComposition video_;
    std::int64_t frameCount_;
    dispatch::CancellationToken token_;
    std::vector<std::shared_ptr<av::VideoCompositor>> compositors_;
    av::VideoRenderContext context_;
    av::FrameReaderPool pool_{2, /*keepsRecentFrames=*/false};  // the export only reads on
    std::shared_ptr<RequestSignal> signal_;
    std::deque<std::shared_ptr<av::VideoCompositionRequest>> inFlight_;
    std::map<av::TrackID, std::unique_ptr<TrackDecoder>> decoders_;  // after the pool they read from
    dispatch::CancellationRegistration wake_;
    std::int64_t requested_ = 0;
};

}  // namespace kavri
