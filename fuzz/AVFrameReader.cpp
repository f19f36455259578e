// Movies from outside through the frame reader: the first four bytes choose the pixel format,
// turning, the largest side and the times asked for; the rest is the file. Every picture handed
// out must have the reader's output size, never larger than the stored picture, and be no later
// than asked for unless it is the frame shown before the track; anything else ends in a MediaError.
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "support/ScratchFiles.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using namespace kavri::av;

constexpr std::size_t kChoices = 4;

void check(bool holds) {
    if (!holds) std::abort();
}

// A time across the track (and a little either side) from one byte; invalid for a track whose
// times do not fit.
MediaTime timeAt(const MediaTimeRange& track, std::uint8_t b) {
    const double duration = track.duration.isNumeric() && track.duration > MediaTime::zero() ? track.duration.seconds() : 1;
    const double start = track.start.isNumeric() ? track.start.seconds() : 0;
    return MediaTime::fromSeconds(start + duration * (static_cast<int>(b) - 16) / 224, 90000);
}

void checkFrame(const FrameReader& reader, const VideoFrame& frame, std::int64_t sourcePixels) {
    check(frame.buffer.width() == reader.outputWidth() && frame.buffer.height() == reader.outputHeight());
    check(std::int64_t(frame.buffer.width()) * frame.buffer.height() <= sourcePixels);
    check(frame.time.isNumeric());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kChoices) return 0;
    const std::string& path = kavri::fuzzing::memoryFileWith(data + kChoices, size - kChoices);
    FrameReaderOptions options;
    options.pixelFormat = static_cast<PixelFormat>(data[0] % 3);
    options.appliesPreferredTrackTransform = data[0] & 0x80;
    constexpr int kSizes[] = {0, 16, 33, 64};
    if (const int side = kSizes[data[1] % 4]) options.maximumSize = side;
    try {
        const MediaInfo info = probeMedia(path);
        if (info.videoTracks.empty()) return 0;
        const VideoTrackInfo& track = info.videoTracks[0];
        const std::int64_t sourcePixels = std::int64_t(track.width) * track.height;
        FrameReader reader(path, options);
        for (const MediaTime& t : {timeAt(track.timeRange, data[2]), timeAt(track.timeRange, data[3]), track.timeRange.start}) {
            try {
                const VideoFrame frame = reader.frameAt(t);
                checkFrame(reader, frame, sourcePixels);
                // Later than asked only for a time before the first frame the track gives: the
                // frame shown for any time before the track.
                if (frame.time > t) check(FrameReader(path, options).frameAt(t - MediaTime(1000, 1)).time == frame.time);
            } catch (const MediaError&) {
            }
        }
        reader.seek(timeAt(track.timeRange, data[2] ^ data[3]));
        for (int i = 0; i < 4; ++i) {
            const std::optional<VideoFrame> next = reader.nextFrame();
            if (!next) break;
            checkFrame(reader, *next, sourcePixels);
        }
        const MediaTime before = timeAt(track.timeRange, data[3]);
        for (const VideoFrame& frame : reader.framesBefore(before)) {
            checkFrame(reader, frame, sourcePixels);
            check(frame.time < before);
        }
    } catch (const MediaError&) {
    }
    return 0;
}
