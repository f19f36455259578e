/*
 * Carries the source frames for one composed frame to a compositor and the result back. The finish
 * methods and the destructor all go through end(), where the first outcome wins and later calls
 * return false. The sources are set at construction and read without the lock, which guards the
 * outcome, frame and error.
 */
#include "Platform/AV/VideoCompositionRequest.hpp"

namespace kavri::av {

VideoCompositionRequest::VideoCompositionRequest(std::shared_ptr<const VideoCompositionInstruction> instruction,
                                                 std::map<TrackID, PixelBuffer> sourceFrames, MediaTime compositionTime,
                                                 VideoRenderContext renderContext, Completion completion)
    : instruction_(std::move(instruction)),
      sources_(std::move(sourceFrames)),
      compositionTime_(compositionTime),
      renderContext_(renderContext),
      completion_(std::move(completion)) {}

// A request dropped unfinished ends as cancelled, so its completion still runs. That completion is
// handed an object under destruction and must not keep a reference to it.
VideoCompositionRequest::~VideoCompositionRequest() { finishCancelledRequest(); }

std::optional<PixelBuffer> VideoCompositionRequest::sourceFrameByTrackID(TrackID trackID) const {
    auto it = sources_.find(trackID);
    if (it == sources_.end()) return std::nullopt;
    return it->second;
}

std::vector<TrackID> VideoCompositionRequest::sourceTrackIDs() const {
    std::vector<TrackID> ids;
    // Ids come out in the map's key order, which need not be the order the instruction names them
    // in.
    for (const auto& [id, frame] : sources_) ids.push_back(id);
    return ids;
}

bool VideoCompositionRequest::finishWithComposedVideoFrame(PixelBuffer composedFrame) { return end(Outcome::frame, std::move(composedFrame), nullptr); }

bool VideoCompositionRequest::finishWithError(std::exception_ptr error) { return end(Outcome::error, {}, std::move(error)); }

bool VideoCompositionRequest::finishCancelledRequest() { return end(Outcome::cancelled, {}, nullptr); }

bool VideoCompositionRequest::end(Outcome outcome, PixelBuffer frame, std::exception_ptr error) {
    Completion completion;
    {
        std::lock_guard lock(mutex_);
        if (outcome_ != Outcome::pending) return false;
        outcome_ = outcome;
        frame_ = std::move(frame);
        error_ = std::move(error);
        // Moved out under the lock, the callback belongs to the one call that won and is released
        // when that call returns.
        completion = std::move(completion_);
    }
    // Told outside the lock: the pipeline may read the request from its completion.
    if (completion) completion(*this);
    return true;
}

VideoCompositionRequest::Outcome VideoCompositionRequest::outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
}

std::optional<PixelBuffer> VideoCompositionRequest::composedFrame() const {
    std::lock_guard lock(mutex_);
    if (outcome_ != Outcome::frame) return std::nullopt;
    return frame_;
}

std::exception_ptr VideoCompositionRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace kavri::av
