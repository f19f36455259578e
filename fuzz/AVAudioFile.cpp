// Feeds arbitrary bytes to the WAV/CAF reader as a file and reads every frame.
#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaError.hpp"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() / ("kavri-fuzz-audiofile-" + std::to_string(::getpid()))).string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        kavri::av::AudioFileReader reader(path);
        const int channels = reader.format().channelCount;
        std::vector<float> buffer(static_cast<std::size_t>(channels) * 256);
        while (reader.read(buffer.data(), 256) > 0) {
        }
        if (reader.frameCount() > 0) reader.seek(reader.frameCount() / 2);
    } catch (const kavri::av::MediaError&) {
    }
    return 0;
}
