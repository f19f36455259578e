#pragma once

#include "Platform/AV/MediaTime.hpp"
#include "Platform/AV/PixelBuffer.hpp"

namespace kavri::av {

// A composed frame as the player shows it.
struct PresentedFrame {
    MediaTime time;       // composition time of the frame
    PixelBuffer buffer;   // shared with the compositor's output, never written after presenting
};

// Where the player shows its frames. present() is called on the player's presenting thread, in
// time order; a view keeps the newest frame and repaints on its own thread.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void present(const PresentedFrame& frame) = 0;
};

}  // namespace kavri::av
