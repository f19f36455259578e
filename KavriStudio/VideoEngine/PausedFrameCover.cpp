/*
 * Decides whether a paused frame matches what the player shows, and keeps a display layer in step
 * with the latest such frame. Updates, window changes and unhiding all lead to present(), which
 * queues a sample only if the cover may show and the layer does not already hold that buffer.
 * Leaving the window, hiding and clearing go through dropShown(), whose reset of shown_ is what
 * lets the same buffer be queued again later.
 */
#include "VideoEngine/PausedFrameCover.hpp"

#include <cmath>

#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri::videoengine {
namespace {

// Copies of a pixel buffer share its pixels: sharing them is being the same buffer.
bool isSameBuffer(const av::PixelBuffer& a, const av::PixelBuffer& b) {
    // Two empty buffers do not count as the same, so an empty one still reaches the branch in
    // present() that hides the layer.
    return !a.isEmpty() && a.data(0) == b.data(0);
}

}  // namespace

bool showsPausedFrame(const PausedVideoFrame& frame, const std::optional<Uuid>& currentItemID, double shuttleRate,
                      double playheadTime, double frameRate) {
    if (!currentItemID || *currentItemID != frame.itemID) return false;
    if (frame.isTransition) return true;
    // At 30 frames per second the frame must lie less than 1/60 s from the playhead; the floor
    // also keeps a rate of 0 out of the division.
    const double rate = frameRate < 2 ? 1 : frameRate;
    return shuttleRate == 0 && std::abs(frame.time - playheadTime) < 0.5 / rate;
}

void PausedFrameCover::update(const av::PixelBuffer& buffer, VideoColorMode mode) {
    if (!current_ || !isSameBuffer(current_->first, buffer)) current_ = std::pair{buffer, mode};
    present();
}

void PausedFrameCover::setInWindow(bool inWindow) {
    inWindow_ = inWindow;
    if (inWindow) present();
    else dropShown();
}

void PausedFrameCover::setHidden(bool hidden) {
    hidden_ = hidden;
    if (hidden) dropShown();
    else present();
}

void PausedFrameCover::clear() {
    current_.reset();
    dropShown();
}

void PausedFrameCover::present() {
    if (!current_ || !inWindow_ || hidden_) return;
    av::PixelBuffer& buffer = current_->first;
    if (shown_ && isSameBuffer(*shown_, buffer)) return;
    if (buffer.colorTags.primaries == av::ColorPrimaries::unspecified ||
        buffer.colorTags.transfer == av::TransferFunction::unspecified) {
        // The tags go onto the copy in current_, so they are still there when the frame is queued
        // again after hiding.
        applyColorModeAttachments(buffer, current_->second);
    }
    if (buffer.isEmpty()) {  // nothing a display could show
        display_.setVisible(false);
        shown_.reset();
        return;
    }
    ++sequence_;
    // The flush has to come before the enqueue, since flushing afterwards would discard the new
    // sample.
    if (display_.hasFailed() || display_.needsFlushToResume()) display_.flush();
    display_.enqueue(CoverSample{buffer, sequence_});
    if (display_.hasFailed()) {
        display_.setVisible(false);
        shown_.reset();
        return;
    }
    display_.setVisible(true);
    // Recorded only once the layer has accepted the sample; a refused buffer is therefore tried
    // again at the next present().
    shown_ = buffer;
}

void PausedFrameCover::dropShown() {
    if (!shown_) return;
    shown_.reset();
    display_.flush();
}

}  // namespace kavri::videoengine
