// Feeds arbitrary bytes to the media probe and the first frame and sound of what opens.
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "support/ScratchFiles.hpp"

#include <cstdint>
#include <string>

// Probes the bytes, then decodes a small first picture and a tenth of a second of sound, each only
// if the probe found such a track. Both share one try block, so a MediaError from the picture also
// skips the sound.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = kavri::fuzzing::memoryFileWith(data, size);
    using namespace kavri::av;
    try {
        MediaInfo info = probeMedia(path);
        if (!info.videoTracks.empty()) {
            FrameReaderOptions options;
            options.maximumSize = 64;
            FrameReader reader(path, options);
            reader.frameAt(MediaTime::zero());
        }
        if (info.hasSound()) {
            SampleReaderOptions options;
            // The short range bounds the work, since readAll collects everything in it.
            options.timeRange = MediaTimeRange::fromSeconds(0, 0.1);
            SampleReader(path, options).readAll();
        }
    } catch (const MediaError&) {
    }
    return 0;
}
