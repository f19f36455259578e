#pragma once
// The waveform levels of a sound file's first track worked out the plain way, as the reference of
// the waveform decoder's test and benchmark.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioWaveformService.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"

namespace kavri::testing {

// The levels as every interleaved sample of the track gives them: the sample reader at the
// track's own rate and channels, each frame's time and bin worked out one by one.
inline std::vector<float> plainWaveformLevels(const std::string& path) {
    const av::MediaInfo media = av::probeMedia(path);
    const double duration = media.duration.seconds();
    const AudioWaveformBinning binning = *AudioWaveformBinning::forDuration(duration);
    const av::AudioTrackInfo& track = media.audioTracks.front();
    std::vector<float> bins(binning.binCount, 0.0f);
    av::SampleReaderOptions options;
    options.sampleRate = track.sampleRate;
    options.channelCount = track.channelCount;
    av::SampleReader reader(path, options);
    const std::size_t channels = static_cast<std::size_t>(track.channelCount);
    while (std::optional<av::AudioSampleBuffer> buffer = reader.nextBuffer())
        for (std::size_t i = 0; i < buffer->samples.size() / channels; ++i) {
            const double t = buffer->time.seconds() + static_cast<double>(i) / track.sampleRate;
            if (!(t >= 0 && t < duration)) continue;
            float& peak = bins[std::min(bins.size() - 1, static_cast<std::size_t>(std::floor(t * binning.binsPerSecond)))];
            for (std::size_t k = 0; k < channels; ++k) {
                const float x = std::abs(buffer->samples[i * channels + k]);
                if (std::isfinite(x)) peak = std::max(peak, x);
            }
        }
    return bins;
}

}  // namespace kavri::testing
