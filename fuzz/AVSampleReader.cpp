// Sound from outside through the sample reader: the first five bytes choose the output rate and
// channel count, the range read and the buffer size; the rest is the file. The buffers must
// follow each other without gaps and add up to exactly the frames the reader announced;
// anything else ends in a MediaError.
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "support/ScratchFiles.hpp"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace kavri::av;

constexpr std::size_t kChoices = 5;

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kChoices) return 0;
    const std::string& path = kavri::fuzzing::memoryFileWith(data + kChoices, size - kChoices);
    constexpr int kRates[] = {8000, 22050, 44100, 48000, 96000, 11025, 32000, 48000};
    constexpr std::int64_t kBuffers[] = {4096, 1, 1000, 48000};
    SampleReaderOptions options;
    options.sampleRate = kRates[data[0] % 8];
    options.channelCount = 1 + data[1] % 8;
    options.framesPerBuffer = kBuffers[data[4] % 4];
    try {
        const MediaInfo info = probeMedia(path);
        if (!info.hasSound()) return 0;
        // At most two seconds from somewhere in (or just around) the track: what a caller asks.
        const MediaTimeRange& track = info.audioTracks[0].timeRange;
        const double start = track.start.isNumeric() ? track.start.seconds() : 0;
        const double length = track.duration.isNumeric() ? track.duration.seconds() : 0;
        options.timeRange = MediaTimeRange::fromSeconds(start + length * (static_cast<int>(data[2]) - 16) / 224, 2.0 * data[3] / 255);
        SampleReader reader(path, options);
        check(reader.frameCount() >= 0 && reader.frameCount() <= 2 * options.sampleRate + 1);
        std::int64_t position = reader.startPosition(), delivered = 0;
        while (std::optional<AudioSampleBuffer> b = reader.nextBuffer()) {
            check(b->position == position);
            check(b->frameCount > 0 && b->frameCount <= options.framesPerBuffer);
            check(static_cast<std::int64_t>(b->samples.size()) == b->frameCount * options.channelCount);
            position += b->frameCount;
            delivered += b->frameCount;
        }
        check(delivered == reader.frameCount());
    } catch (const MediaError&) {
    }
    return 0;
}
