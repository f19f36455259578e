/*
 * Converts the mixer's interleaved float sound to another rate and channel count through
 * libswresample. The constructor sets up the one context that all convert() calls share, so blocks
 * must be passed in stream order. Failures are thrown as MediaError.
 */
#include "Platform/AV/FFmpegSupport.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaModuleParts.hpp"

namespace kavri::av::detail {

namespace {

class FFmpegResampler final : public SoundResampler {
public:
    FFmpegResampler(int sampleRate, int channelCount) : channelCount_(channelCount) {
        SwrContext* raw = nullptr;
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, AudioMixer::kChannelCount);
        av_channel_layout_default(&out, channelCount);
        const int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, sampleRate, &in, AV_SAMPLE_FMT_FLT,
                                           AudioMixer::kSampleRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (rc < 0) throw MediaError(MediaErrorKind::invalidArgument, ffmpeg::errorText(rc));
        // Owned from here on, so a throw further down still frees the context.
        swr_.reset(raw);
        if (channelCount == 1) {
            // Mono output takes half of each channel, so 0.8 and 0.4 give 0.6. The matrix has to
            // be set before swr_init, which builds the mixing from it.
            const double matrix[2] = {0.5, 0.5};
            swr_set_matrix(raw, matrix, 2);
        }
        if (const int init = swr_init(raw); init < 0) throw MediaError(MediaErrorKind::invalidArgument, ffmpeg::errorText(init));
    }

    void convert(const float* interleaved, std::int64_t frames, std::vector<float>& pending) override {
        // An upper bound that also counts frames the context holds back from earlier calls. The
        // tail of pending is grown to it first, then cut to the frames really written.
        const int maxOut = swr_get_out_samples(swr_.get(), static_cast<int>(frames)) + 16;
        const std::size_t old = pending.size();
        pending.resize(old + static_cast<std::size_t>(maxOut * channelCount_));
        auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + old);
        const auto* in = reinterpret_cast<const std::uint8_t*>(interleaved);
        const int got = swr_convert(swr_.get(), &out, maxOut, &in, static_cast<int>(frames));
        if (got < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(got));
        pending.resize(old + static_cast<std::size_t>(got * channelCount_));
    }

private:
    ffmpeg::SwrPtr swr_;
    int channelCount_;
};

}  // namespace

std::unique_ptr<SoundResampler> openResampler(int sampleRate, int channelCount) {
    return std::make_unique<FFmpegResampler>(sampleRate, channelCount);
}

}  // namespace kavri::av::detail
