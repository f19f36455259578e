#pragma once

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/PixelBuffer.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::av {

struct FrameReaderOptions {
    PixelFormat pixelFormat = PixelFormat::bgra8;
    bool appliesPreferredTrackTransform = false;  // turn pictures upright as the track is shown
    std::optional<int> maximumSize;                // largest side of the output; pictures are never enlarged
    int videoTrack = 0;
    // Frames decoded lately are kept, so that going back a little (a player stepping back) needs
    // no decoding from the keyframe again. A reader that only reads on (an export) keeps none:
    // a kept frame holds on to the decoder's picture, so the decoder would take and clear fresh
    // memory for the pictures that follow.
    bool keepsRecentFrames = true;
};

// Decodes exact frames of one video track of a local movie. One reader serves one thread.
class FrameReader {
public:
    FrameReader(const std::string& path, FrameReaderOptions options = {}, CancelCheck isCancelled = {});
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    const VideoTrackInfo& track() const;
    // The size of the pictures this reader hands out.
    int outputWidth() const;
    int outputHeight() const;

    // The frame shown at time: the last frame starting at or before it (the first frame for a
    // time before the track). Seeks to the keyframe before and decodes forward, unless the
    // frame lies just ahead of the current position. Throws MediaError past the last frame.
    VideoFrame frameAt(const MediaTime& time);
    // The same frame, for a picture shown alone (a paused player): a seek decodes no picture past
    // the frame that follows it, so it comes sooner, and reading on from there seeks again.
    VideoFrame stillFrameAt(const MediaTime& time);
    // Places the reader so that nextFrame() returns the frame shown at time.
    void seek(const MediaTime& time);
    // The frames in display order after the last one handed out; empty after the last frame.
    std::optional<VideoFrame> nextFrame();
    // One group of pictures backwards: the frames earlier than time from the keyframe at or
    // before the frame preceding time, latest first. Empty when nothing lies before time.
    std::vector<VideoFrame> framesBefore(const MediaTime& time);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::av
