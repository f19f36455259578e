#pragma once

#include "Platform/AV/AudioMix.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavri::av {

// Reads the mix of a composition's sound tracks from its start, at any rate and with one or two
// channels: what a writer of sound takes. At 48 kHz stereo the samples are the mixer's own; other
// forms are resampled (a mono mix is the average of left and right). Past the composition's end
// it reads silence, so a reader always delivers exactly the frames asked for.
class AudioMixReader {
public:
    AudioMixReader(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix, int sampleRate,
                   int channelCount, std::function<bool()> isCancelled = {});
    ~AudioMixReader();
    AudioMixReader(const AudioMixReader&) = delete;
    AudioMixReader& operator=(const AudioMixReader&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }
    // The next `frames` frames, interleaved.
    std::vector<float> read(std::int64_t frames);

private:
    struct Converter;
    AudioMixer mixer_;
    int sampleRate_;
    int channelCount_;
    std::int64_t mixPosition_ = 0;
    std::unique_ptr<Converter> converter_;
    std::vector<float> pending_;  // converted frames not yet handed out
};

}  // namespace kavri::av
