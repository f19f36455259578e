/*
 * Supplies decoded frames one ahead of the caller: each request settles the decode started by the
 * request before it, then starts the next on a separate thread. The reader and the cached group
 * are shared between those threads without a lock. That holds only because at() and the destructor
 * wait for a pending decode before going on, so two decodes never overlap.
 */
#include "Platform/Vision/TrackerFrames.hpp"

#include "Platform/Vision/PlanarTracker.hpp"

namespace kavri::vision {

TrackerFrames::TrackerFrames(std::string path, std::vector<double> times, bool backward, av::CancelCheck isCancelled)
    : path_(std::move(path)), times_(std::move(times)), backward_(backward), isCancelled_(std::move(isCancelled)) {}

TrackerFrames::~TrackerFrames() {
    // A decode still running uses this object; wait for it (its result is not wanted).
    if (next_.valid()) next_.wait();
}

TrackerFrame TrackerFrames::at(std::size_t index) {
    std::optional<TrackerFrame> frame;
    if (next_.valid()) {
        // Moving the future out leaves next_ empty, so when get() rethrows a decoding error, a
        // later call decodes afresh.
        std::future<TrackerFrame> ready = std::move(next_);
        if (nextIndex_ == index) frame = ready.get();
        else ready.wait();
    }
    if (!frame) frame = decode(index);
    if (index + 1 < times_.size()) {
        nextIndex_ = index + 1;
        next_ = std::async(std::launch::async, [this, i = index + 1] { return decode(i); });
    }
    return std::move(*frame);
}

TrackerFrame TrackerFrames::decode(std::size_t index) {
    if (!reader_) {
        av::FrameReaderOptions options;
        options.pixelFormat = av::PixelFormat::bgra8;
        options.appliesPreferredTrackTransform = true;
        options.maximumSize = kTrackerFrameSide;
        reader_.emplace(path_, options, isCancelled_);
    }
    const double seconds = times_[index];
    auto shown = [&]() -> const av::VideoFrame* {
        for (const av::VideoFrame& f : group_) {
            const double start = f.time.seconds(), end = start + f.duration.seconds();
            // The slack settles times on a boundary: with frames of 0.04 s, a time of 0.08 s
            // belongs to the frame starting there, even when rounding puts it a hair early.
            if (start <= seconds + 1e-9 && seconds < end - 1e-9) return &f;
        }
        return nullptr;
    };
    av::VideoFrame frame;
    if (!backward_) {
        frame = reader_->frameAt(av::MediaTime::fromSeconds(seconds));
    } else if (const av::VideoFrame* cached = shown()) {
        frame = *cached;
    } else {
        // Frames starting before a point just after the time: the one shown then is among them
        // (no frame lasts less than 1/120 s).
        std::vector<av::VideoFrame> group = reader_->framesBefore(av::MediaTime::fromSeconds(seconds + 0.004));
        if (group.empty()) {
            frame = reader_->frameAt(av::MediaTime::fromSeconds(seconds));
        } else {
            // The group is replaced before the search, since shown() looks through group_ and
            // returns a pointer into it.
            group_ = std::move(group);
            const av::VideoFrame* found = shown();
            frame = found ? *found : group_.front();  // latest frame starting before the time
        }
    }
    imaging::Bitmap grey = trackingGreyOf(frame.buffer);
    return {std::move(frame), std::move(grey)};
}

}  // namespace kavri::vision
