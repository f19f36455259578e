/*
 * Delivers the mix as a continuous stream in the requested rate and channel count. Each read()
 * pulls chunks from the mixer, at a position that only moves forward, into a buffer of converted
 * samples until the request is covered, and keeps the surplus for the next call.
 */
#include "Platform/AV/AudioMixReader.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaLibrary.hpp"

#include <algorithm>

namespace kavri::av {

namespace {
constexpr std::int64_t kMixChunk = 4096;
}

struct AudioMixReader::Converter {
    std::unique_ptr<detail::SoundResampler> resampler;
};

AudioMixReader::AudioMixReader(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
                               int sampleRate, int channelCount, std::function<bool()> isCancelled)
    : mixer_(std::move(composition), std::move(mix), std::move(isCancelled)),
      sampleRate_(sampleRate),
      channelCount_(channelCount) {
    if (sampleRate <= 0 || sampleRate > 384000 || (channelCount != 1 && channelCount != 2))
        throw MediaError(MediaErrorKind::invalidArgument, "audio mix reader format");
    // Without a converter, read() takes the mixer's samples directly and makes mono itself.
    if (sampleRate == AudioMixer::kSampleRate) return;
    converter_ = std::make_unique<Converter>(Converter{detail::mediaLibrary().openResampler(sampleRate, channelCount)});
}

AudioMixReader::~AudioMixReader() = default;

std::vector<float> AudioMixReader::read(std::int64_t frames) {
    const auto want = static_cast<std::size_t>(std::max<std::int64_t>(frames, 0) * channelCount_);
    // Counts converted samples, as a resampled chunk has another length: at 24 kHz, 4096 mixed
    // frames make about 2048. The mixer gives silence past the end, so the loop goes on there too.
    while (pending_.size() < want) {
        // At 48 kHz, a first read of 5000 frames mixes two chunks of 4096 and leaves 3192 frames
        // pending.
        const std::int64_t chunk = converter_ ? kMixChunk : std::min<std::int64_t>(kMixChunk, frames);
        std::vector<float> mixed = mixer_.mix(mixPosition_, chunk);
        mixPosition_ += chunk;
        if (!converter_) {
            if (channelCount_ == 2) {
                pending_.insert(pending_.end(), mixed.begin(), mixed.end());
            } else {
                for (std::int64_t i = 0; i < chunk; ++i)
                    pending_.push_back(0.5f * (mixed[static_cast<std::size_t>(2 * i)] + mixed[static_cast<std::size_t>(2 * i + 1)]));
            }
            continue;
        }
        converter_->resampler->convert(mixed.data(), chunk, pending_);
    }
    std::vector<float> result(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(want));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(want));
    return result;
}

}  // namespace kavri::av
