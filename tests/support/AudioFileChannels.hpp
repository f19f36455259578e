#pragma once
// A sound file's samples one channel at a time, for tests that compare channels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/AV/AudioFile.hpp"

namespace kavri::testing {

// Up to `frames` frames from the reader's position, as one vector per channel.
inline std::vector<std::vector<float>> readChannels(av::AudioFileReader& reader, std::int64_t frames) {
    const std::size_t channels = static_cast<std::size_t>(reader.format().channelCount);
    const std::int64_t wanted = std::max<std::int64_t>(0, std::min(frames, reader.frameCount() - reader.position()));
    std::vector<float> interleaved(static_cast<std::size_t>(wanted) * channels);
    const std::size_t read = static_cast<std::size_t>(reader.read(interleaved.data(), wanted));
    std::vector<std::vector<float>> out(channels, std::vector<float>(read));
    for (std::size_t i = 0; i < read; ++i)
        for (std::size_t c = 0; c < channels; ++c) out[c][i] = interleaved[i * channels + c];
    return out;
}

}  // namespace kavri::testing
