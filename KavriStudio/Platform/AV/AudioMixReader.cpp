#include "Platform/AV/AudioMixReader.hpp"

#include "Platform/AV/FFmpegSupport.hpp"
#include "Platform/AV/MediaError.hpp"

#include <algorithm>

namespace kavri::av {

namespace {
constexpr std::int64_t kMixChunk = 4096;
}

struct AudioMixReader::Converter {
    ffmpeg::SwrPtr swr;
};

AudioMixReader::AudioMixReader(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
                               int sampleRate, int channelCount, std::function<bool()> isCancelled)
    : mixer_(std::move(composition), std::move(mix), std::move(isCancelled)),
      sampleRate_(sampleRate),
      channelCount_(channelCount) {
    if (sampleRate <= 0 || sampleRate > 384000 || (channelCount != 1 && channelCount != 2))
        throw MediaError(MediaErrorKind::invalidArgument, "audio mix reader format");
    if (sampleRate == AudioMixer::kSampleRate) return;
    SwrContext* raw = nullptr;
    AVChannelLayout in{}, out{};
    av_channel_layout_default(&in, AudioMixer::kChannelCount);
    av_channel_layout_default(&out, channelCount);
    const int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, sampleRate, &in, AV_SAMPLE_FMT_FLT,
                                       AudioMixer::kSampleRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc < 0) throw MediaError(MediaErrorKind::invalidArgument, ffmpeg::errorText(rc));
    converter_ = std::make_unique<Converter>();
    converter_->swr.reset(raw);
    if (channelCount == 1) {
        const double matrix[2] = {0.5, 0.5};
        swr_set_matrix(raw, matrix, 2);
    }
    if (const int init = swr_init(raw); init < 0) throw MediaError(MediaErrorKind::invalidArgument, ffmpeg::errorText(init));
}

AudioMixReader::~AudioMixReader() = default;

std::vector<float> AudioMixReader::read(std::int64_t frames) {
    const auto want = static_cast<std::size_t>(std::max<std::int64_t>(frames, 0) * channelCount_);
    while (pending_.size() < want) {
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
        const int maxOut = swr_get_out_samples(converter_->swr.get(), static_cast<int>(chunk)) + 16;
        const std::size_t old = pending_.size();
        pending_.resize(old + static_cast<std::size_t>(maxOut * channelCount_));
        auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + old);
        const auto* in = reinterpret_cast<const std::uint8_t*>(mixed.data());
        const int got = swr_convert(converter_->swr.get(), &out, maxOut, &in, static_cast<int>(chunk));
        if (got < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(got));
        pending_.resize(old + static_cast<std::size_t>(got * channelCount_));
    }
    std::vector<float> result(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(want));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(want));
    return result;
}

}  // namespace kavri::av
