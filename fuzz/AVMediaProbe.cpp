// Feeds arbitrary bytes to the media probe and the first frame and sound of what opens.
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() / ("kavri-fuzz-media-" + std::to_string(::getpid()))).string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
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
            options.timeRange = MediaTimeRange::fromSeconds(0, 0.1);
            SampleReader(path, options).readAll();
        }
    } catch (const MediaError&) {
    }
    return 0;
}
