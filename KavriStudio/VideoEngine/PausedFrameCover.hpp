#pragma once

#include <cstdint>
#include <optional>

#include "Model/ProjectColorSettings.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri::videoengine {

// The frame under the playhead while paused, as the compositor rendered it: its time, the player
// item it belongs to, whether it is a transition frame, the rendered pixels and their colour mode.
struct PausedVideoFrame {
    double time = 0;
    Uuid itemID;
    bool isTransition = false;
    std::optional<av::PixelBuffer> pixelBuffer;
    VideoColorMode colorMode = VideoColorMode::rec709;
};

// Whether the program monitor lays the paused frame over the player: the frame belongs to the
// player's current item, and it is a transition frame or, with the shuttle stopped, lies within
// half a frame of the playhead (a project rate below 2 counts as 1 frame per second).
bool showsPausedFrame(const PausedVideoFrame& frame, const std::optional<Uuid>& currentItemID, double shuttleRate,
                      double playheadTime, double frameRate);

// One picture handed to a display: pixels with a presentation time that only has to increase.
struct CoverSample {
    av::PixelBuffer buffer;
    std::int64_t presentationValue = 0;  // in 1/600 s
    static constexpr std::int32_t kTimescale = 600;
    bool displaysImmediately = true;
};

// What the cover's display layer offers: queue a sample, flush what it shows, show or hide itself.
class CoverDisplay {
public:
    virtual ~CoverDisplay() = default;
    virtual void enqueue(const CoverSample& sample) = 0;
    virtual void flush() = 0;
    virtual bool hasFailed() const = 0;
    virtual bool needsFlushToResume() const = 0;
    virtual void setVisible(bool visible) = 0;
};

// Feeds the paused frame to a display layer: each distinct pixel buffer is queued once, an
// untagged buffer is tagged for its colour mode first, and a hidden cover or one out of its window
// empties the layer but keeps the frame, so it shows again when it comes back. A sample the layer
// refuses hides the layer (the picture beneath stays visible); a failed layer is flushed before
// the next sample, so one failure does not stop later frames. Main thread only.
class PausedFrameCover {
public:
    explicit PausedFrameCover(CoverDisplay& display) : display_(display) {}

    void update(const av::PixelBuffer& buffer, VideoColorMode mode);
    void setInWindow(bool inWindow);
    void setHidden(bool hidden);
    // The wrapper stops showing the cover: forget the frame and empty the layer.
    void clear();

    std::int64_t sequence() const { return sequence_; }

private:
    void present();
    void dropShown();

    CoverDisplay& display_;
    std::optional<std::pair<av::PixelBuffer, VideoColorMode>> current_;
    std::optional<av::PixelBuffer> shown_;
    std::int64_t sequence_ = 0;
    bool inWindow_ = false;
    bool hidden_ = false;
};

}  // namespace kavri::videoengine
