// Feeds arbitrary bytes to the WAV/CAF reader as a file and reads every frame.
#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaError.hpp"
#include "support/ScratchFiles.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The buffer holds 256 frames of interleaved channels, matching the count passed to read. Only
// MediaError counts as an expected refusal; another exception leaves the function and ends the
// run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = kavri::fuzzing::memoryFileWith(data, size);
    try {
        kavri::av::AudioFileReader reader(path);
        const int channels = reader.format().channelCount;
        std::vector<float> buffer(static_cast<std::size_t>(channels) * 256);
        while (reader.read(buffer.data(), 256) > 0) {
        }
        // Seeks back after the end was reached, skipping files without frames.
        if (reader.frameCount() > 0) reader.seek(reader.frameCount() / 2);
    } catch (const kavri::av::MediaError&) {
    }
    return 0;
}
