#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AV/FrameReader.hpp"
#include "Platform/Imaging/Bitmap.hpp"

namespace kavri::vision {

// The trackers' frames are decoded upright and scaled to fit this square.
inline constexpr int kTrackerFrameSide = 960;

struct TrackerFrame {
    av::VideoFrame frame;  // BGRA, with its real time and duration
    imaging::Bitmap grey;  // what PlanarTracker reads
};

// The frames of one tracking run at the source times it asks for, forwards in the reader's own
// order or backwards one group of pictures at a time. While the caller tracks one frame the next
// one is decoded on a thread of its own, so decoding and tracking overlap.
class TrackerFrames {
public:
    TrackerFrames(std::string path, std::vector<double> times, bool backward, av::CancelCheck isCancelled);
    ~TrackerFrames();
    TrackerFrames(const TrackerFrames&) = delete;
    TrackerFrames& operator=(const TrackerFrames&) = delete;

    // The frame shown at times[index]; frames are asked for in order. Throws MediaError (or
    // MediaCancelled) when that frame cannot be decoded.
    TrackerFrame at(std::size_t index);

private:
    TrackerFrame decode(std::size_t index);

    std::string path_;
    std::vector<double> times_;
    bool backward_;
    av::CancelCheck isCancelled_;
    std::optional<av::FrameReader> reader_;
    std::vector<av::VideoFrame> group_;  // the last group of pictures read backwards
    std::future<TrackerFrame> next_;
    std::size_t nextIndex_ = 0;
};

}  // namespace kavri::vision
