#include "Platform/AV/MediaModuleParts.hpp"

#include "Platform/AV/FFmpegSupport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

namespace kavri::av {

class FFmpegSampleReader final : public detail::SampleReaderEngine {
public:
    FFmpegSampleReader(const std::string& path, SampleReaderOptions options, CancelCheck isCancelled);
    const AudioTrackInfo& track() const override;
    MediaTimeRange timeRange() const override;
    std::int64_t startPosition() const override;
    std::int64_t frameCount() const override;
    std::optional<AudioSampleBuffer> nextBuffer() override;
    std::vector<float> readAll() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
namespace {

// Decoding starts this long before the range so that the codec has settled by its start.
const MediaTime kPreroll(1, 5);
// The most samples a second a sound may have: the highest rate recordings are made at (768 kHz)
// and some room over it. A header that claims more is damaged, and the resampler's filter for it
// would take gigabytes.
constexpr int kMostSourceRate = 1536000;

// Where the codec frames of a sound track start, on the codec's sample rate: frame k at
// origin + k · frameSize. A container whose clock is coarser than a sample (Matroska counts
// milliseconds) rounds every frame's time; a read that starts after a seek snaps its first frame
// onto this grid, so that it places every sample where a read from the start places it.
struct FrameGrid {
    std::int64_t origin = 0;
    std::int64_t frameSize = 0;
    std::int64_t tolerance = 0;  // half a clock tick in samples: how far a rounded time can stray

    std::int64_t snap(std::int64_t position) const {
        const std::int64_t offset = position - origin;
        const std::int64_t k = (offset >= 0 ? offset + frameSize / 2 : offset - frameSize / 2) / frameSize;
        const std::int64_t snapped = origin + k * frameSize;
        return std::abs(snapped - position) <= tolerance ? snapped : position;
    }
};

// The largest |x| over the frame's channels into peaks[i] for each of its samples, x converted
// to float as the resampler converts the format (non-finite values left out).
template <class T, class ToFloat>
void peaksOf(const AVFrame* f, bool planar, float* peaks, ToFloat toFloat) {
    const int channels = f->ch_layout.nb_channels, count = f->nb_samples;
    std::fill_n(peaks, count, 0.0f);
    for (int c = 0; c < channels; ++c) {
        const T* in = reinterpret_cast<const T*>(f->extended_data[planar ? c : 0]);
        const std::ptrdiff_t step = planar ? 1 : channels, at = planar ? 0 : c;
        for (int i = 0; i < count; ++i) {
            const float x = std::abs(toFloat(in[i * step + at]));
            peaks[i] = x <= std::numeric_limits<float>::max() && x > peaks[i] ? x : peaks[i];
        }
    }
}

// False for a sample format left to the resampler.
bool framePeaks(const AVFrame* f, float* peaks) {
    switch (static_cast<AVSampleFormat>(f->format)) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: peaksOf<float>(f, f->format == AV_SAMPLE_FMT_FLTP, peaks, [](float x) { return x; }); return true;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        peaksOf<std::int16_t>(f, f->format == AV_SAMPLE_FMT_S16P, peaks, [](std::int16_t x) { return float(x) * (1.0f / 32768); });
        return true;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        peaksOf<std::int32_t>(f, f->format == AV_SAMPLE_FMT_S32P, peaks, [](std::int32_t x) { return float(x) * (1.0f / 2147483648.0f); });
        return true;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP: peaksOf<double>(f, f->format == AV_SAMPLE_FMT_DBLP, peaks, [](double x) { return float(x); }); return true;
    default: return false;
    }
}

}  // namespace

struct FFmpegSampleReader::Impl {
    SampleReaderOptions options;
    CancelCheck isCancelled;
    ffmpeg::InputPtr input;
    ffmpeg::CodecPtr decoder;
    ffmpeg::SwrPtr resampler;
    AVStream* stream = nullptr;
    AudioTrackInfo info;
    MediaTimeRange range;
    std::int64_t startPos = 0, endPos = 0;   // output positions [startPos, endPos)
    std::int64_t deliveredPos = 0;           // the next position handed out
    // Decoded sound at the output rate, in order; what lies between two stretches (a lost packet,
    // a jump in the file's times) reads as silence.
    struct Stretch {
        std::int64_t position = 0;
        std::vector<float> samples;
    };
    std::deque<Stretch> decoded;
    std::optional<FrameGrid> grid;           // set when a read after a seek must snap onto frame starts
    struct InputFormat {
        int format, rate, channels;
        bool operator==(const InputFormat&) const = default;
    };
    InputFormat resampled{};                 // what the resampler was made for
    std::vector<float> converted;            // channel peaks: the resampler's interleaved output
    bool demuxEnded = false, decoderEnded = false, flushed = false;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();

    void open(const std::string& path) {
        if (options.sampleRate < 1000 || options.sampleRate > 384000 || options.channelCount < 1
            || options.channelCount > 32 || options.framesPerBuffer < 1)
            throw MediaError(MediaErrorKind::invalidArgument, "sample reader settings");
        MediaInfo media = probeMedia(path);
        if (options.audioTrack < 0 || static_cast<std::size_t>(options.audioTrack) >= media.audioTracks.size())
            throw MediaError(MediaErrorKind::noAudioTrack, path);
        info = media.audioTracks[static_cast<std::size_t>(options.audioTrack)];
        input = ffmpeg::openInput(path);
        const int index = ffmpeg::nthStream(input.get(), AVMEDIA_TYPE_AUDIO, options.audioTrack);
        if (index < 0) throw MediaError(MediaErrorKind::noAudioTrack, path);
        stream = input->streams[index];
        if (stream->codecpar->sample_rate > kMostSourceRate) throw MediaError(MediaErrorKind::damaged, "sample rate");
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
        decoder = ffmpeg::openDecoder(stream, false);
        range = options.timeRange ? info.timeRange.intersection(*options.timeRange) : info.timeRange;
        std::optional<std::int64_t> first = range.start.samplePosition(options.sampleRate);
        std::optional<std::int64_t> last = range.end().samplePosition(options.sampleRate);
        if (!range.isValid() || !first || !last) {
            range = MediaTimeRange{MediaTime::zero(), MediaTime::zero()};
            first = last = 0;
        }
        startPos = *first;
        endPos = std::max(startPos, *last);
        deliveredPos = startPos;
        if (range.start > info.timeRange.start) {
            if (hasCoarseClock()) grid = measureFrameGrid();
            seekBefore(range.start);
        }
    }

    bool hasCoarseClock() const {
        const std::int64_t rate = stream->codecpar->sample_rate;
        return rate > 0 && static_cast<std::int64_t>(stream->time_base.num) * rate > stream->time_base.den;
    }

    // The position of a decoded frame on the codec's sample rate, from its (rounded) time.
    std::optional<std::int64_t> framePosition(const AVFrame* f) const {
        const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE || f->sample_rate <= 0) return std::nullopt;
        return ffmpeg::toMediaTime(pts, stream->time_base).samplePosition(f->sample_rate);
    }

    // Decodes the first two frames of the track: the first gives the origin (a read from the
    // start places its samples from there), the second the frame size, which the first may lack
    // (the codec's delay is cut from it).
    std::optional<FrameGrid> measureFrameGrid() {
        if (av_seek_frame(input.get(), stream->index, ffmpeg::toTimestamp(info.timeRange.start, stream->time_base), AVSEEK_FLAG_BACKWARD) < 0)
            return std::nullopt;
        avcodec_flush_buffers(decoder.get());
        bool ended = false;
        std::optional<std::int64_t> first;
        std::int64_t firstSize = 0;
        std::optional<FrameGrid> measured;
        while (!measured) {
            throwIfCancelled(isCancelled);
            const int rc = ffmpeg::receiveFrame(decoder.get(), frame.get());
            if (rc == AVERROR_EOF) break;
            if (rc == AVERROR(EAGAIN)) {
                if (ended) break;
                ffmpeg::feedDecoder(input.get(), stream, decoder.get(), packet.get(), ended, /*flushAgain=*/false);
                continue;
            }
            const std::optional<std::int64_t> position = framePosition(frame.get());
            const std::int64_t size = frame->nb_samples, rate = frame->sample_rate;
            av_frame_unref(frame.get());
            if (!position || size <= 0) break;
            if (!first) {
                first = position;
                firstSize = size;
                continue;
            }
            const std::int64_t tick = av_rescale_q(1, stream->time_base, AVRational{1, static_cast<int>(rate)});
            measured = FrameGrid{*first + firstSize - size, size, tick / 2 + 1};
        }
        avcodec_flush_buffers(decoder.get());
        return measured;
    }

    void seekBefore(const MediaTime& time) {
        const MediaTime target = max(info.timeRange.start, time - kPreroll);
        const std::int64_t ts = ffmpeg::toTimestamp(target, stream->time_base);
        if (av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(input.get(), stream->index, AV_NOPTS_VALUE, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder.get());
    }

    void makeResampler(const AVFrame* f) {
        SwrContext* raw = nullptr;
        AVChannelLayout out{};
        av_channel_layout_default(&out, options.channelCount);
        AVChannelLayout inLayout{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
        else av_channel_layout_copy(&inLayout, &f->ch_layout);
        int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, options.sampleRate, &inLayout,
                                     static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out);
        av_channel_layout_uninit(&inLayout);
        if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(rc));
        resampler.reset(raw);
        const int in = f->ch_layout.nb_channels, outCount = options.channelCount;
        if (in == 1 || outCount == 1) {
            // Mono goes to every channel at full level; a mono mix is the plain average.
            std::vector<double> matrix(static_cast<std::size_t>(in * outCount));
            for (int o = 0; o < outCount; ++o)
                for (int i = 0; i < in; ++i) matrix[static_cast<std::size_t>(o * in + i)] = in == 1 ? 1.0 : 1.0 / in;
            swr_set_matrix(raw, matrix.data(), in);
        }
        rc = swr_init(raw);
        if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(rc));
        resampled = InputFormat{f->format, f->sample_rate, f->ch_layout.nb_channels};
    }

    // Resamples one decoded frame (or flushes with null) onto the end of the last stretch.
    void resample(const AVFrame* f) {
        const int maxOut = swr_get_out_samples(resampler.get(), f ? f->nb_samples : 0) + 16;
        if (maxOut <= 0) return;
        std::vector<float>& samples = options.channelPeaks ? converted : decoded.back().samples;
        const std::size_t old = options.channelPeaks ? 0 : samples.size();
        samples.resize(old + static_cast<std::size_t>(maxOut) * static_cast<std::size_t>(options.channelCount));
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + old);
        const int got = swr_convert(resampler.get(), &out, maxOut,
                                    f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, f ? f->nb_samples : 0);
        if (got < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(got));
        samples.resize(old + static_cast<std::size_t>(got) * static_cast<std::size_t>(options.channelCount));
        if (options.channelPeaks) appendPeaksOfConverted();
    }

    void appendPeaksOfConverted() {
        std::vector<float>& peaks = decoded.back().samples;
        const std::size_t channels = static_cast<std::size_t>(options.channelCount);
        for (std::size_t i = 0; i < converted.size(); i += channels) {
            float peak = 0.0f;
            for (std::size_t c = 0; c < channels; ++c) {
                const float x = std::abs(converted[i + c]);
                if (x <= std::numeric_limits<float>::max() && x > peak) peak = x;
            }
            peaks.push_back(peak);
        }
    }

    // Values a frame in the stretches and the buffers handed out.
    int outChannels() const { return options.channelPeaks ? 1 : options.channelCount; }
    std::int64_t framesOf(const Stretch& s) const { return static_cast<std::int64_t>(s.samples.size()) / outChannels(); }

    // Channel peaks straight from the frame, when it is at the asked rate with the asked channels
    // in their usual order (where the resampler would only convert the samples to float).
    bool appendPeaksDirectly(const AVFrame* f) {
        if (!options.channelPeaks || f->sample_rate != options.sampleRate || f->ch_layout.nb_channels != options.channelCount)
            return false;
        if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
            AVChannelLayout usual{};
            av_channel_layout_default(&usual, options.channelCount);
            const bool same = av_channel_layout_compare(&f->ch_layout, &usual) == 0;
            av_channel_layout_uninit(&usual);
            if (!same) return false;
        }
        std::vector<float>& samples = decoded.back().samples;
        const std::size_t old = samples.size();
        samples.resize(old + static_cast<std::size_t>(f->nb_samples));
        if (framePeaks(f, samples.data() + old)) return true;
        samples.resize(old);
        return false;
    }
    std::int64_t decodedEnd() const { return decoded.back().position + framesOf(decoded.back()); }

    // Starts a new stretch where the frame's time places it, when that is the first frame or lies
    // clearly after the sound before it; small differences are the clock's rounding.
    void placeFrame(const AVFrame* f) {
        std::optional<std::int64_t> position = framePosition(f);
        if (position && grid && decoded.empty()) position = grid->snap(*position);
        const std::optional<std::int64_t> output = position ? MediaTime(*position, f->sample_rate).samplePosition(options.sampleRate)
                                                            : std::nullopt;
        if (decoded.empty()) {
            decoded.push_back(Stretch{output.value_or(deliveredPos), {}});
            return;
        }
        if (!output) return;
        const std::int64_t delay = resampler ? swr_get_delay(resampler.get(), options.sampleRate) : 0;
        const std::int64_t expected = decodedEnd() + delay;
        const std::int64_t frameLength = MediaTime(f->nb_samples, f->sample_rate).samplePosition(options.sampleRate).value_or(0);
        const std::int64_t tolerance = std::max(frameLength / 2, grid ? grid->tolerance * options.sampleRate / f->sample_rate + 1 : 0);
        if (*output - expected > tolerance) decoded.push_back(Stretch{*output - delay, {}});
    }

    void feedDecoder() {
        ffmpeg::feedDecoder(input.get(), stream, decoder.get(), packet.get(), demuxEnded, /*flushAgain=*/false);
    }

    // Decodes one more frame; false when the track has ended and all is flushed.
    bool decodeMore() {
        for (;;) {
            throwIfCancelled(isCancelled);
            if (decoderEnded) {
                if (!flushed && resampler) resample(nullptr);
                flushed = true;
                return false;
            }
            const int rc = ffmpeg::receiveFrame(decoder.get(), frame.get());
            if (rc == AVERROR_EOF) {
                decoderEnded = true;
                continue;
            }
            if (rc == AVERROR(EAGAIN)) {
                feedDecoder();
                continue;
            }
            if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) {
                av_frame_unref(frame.get());
                continue;
            }
            if (frame->sample_rate > kMostSourceRate) throw MediaError(MediaErrorKind::damaged, "sample rate");
            // A stream may change its layout midway (broadcasts do); the resampler follows.
            const InputFormat format{frame->format, frame->sample_rate, frame->ch_layout.nb_channels};
            if (resampler && !(format == resampled)) {
                resample(nullptr);
                resampler.reset();
            }
            placeFrame(frame.get());
            if (!resampler && appendPeaksDirectly(frame.get())) {
                av_frame_unref(frame.get());
                return true;
            }
            if (!resampler) makeResampler(frame.get());
            resample(frame.get());
            av_frame_unref(frame.get());
            return true;
        }
    }

    // Drops decoded sound before the next position to hand out.
    void dropDelivered() {
        // The last stretch stays, even when all handed out: later frames follow on from its end.
        while (decoded.size() > 1 && decoded.front().position + framesOf(decoded.front()) <= deliveredPos) decoded.pop_front();
        if (decoded.empty()) return;
        Stretch& front = decoded.front();
        if (front.position >= deliveredPos) return;
        const std::int64_t drop = std::min(framesOf(front), deliveredPos - front.position);
        front.samples.erase(front.samples.begin(), front.samples.begin() + drop * outChannels());
        front.position += drop;
    }

    // Frames ready from the next position on; gaps before and between stretches count as silence.
    std::int64_t readyFrames() const { return decoded.empty() ? 0 : std::max<std::int64_t>(0, decodedEnd() - deliveredPos); }

    std::optional<AudioSampleBuffer> next() {
        if (deliveredPos >= endPos) return std::nullopt;
        const std::int64_t want = std::min(options.framesPerBuffer, endPos - deliveredPos);
        bool more = true;
        for (;;) {
            dropDelivered();
            if (readyFrames() >= want || !more) break;
            more = decodeMore();
        }
        // Silence is made only as far as this buffer reaches: a file may place its sound hours
        // after its start, or jump hours ahead.
        const int channels = outChannels();
        AudioSampleBuffer b;
        b.position = deliveredPos;
        b.time = MediaTime(deliveredPos, options.sampleRate);
        b.frameCount = want;
        b.samples.assign(static_cast<std::size_t>(want * channels), 0.0f);
        const std::int64_t bufferEnd = deliveredPos + want;
        for (const Stretch& s : decoded) {
            const std::int64_t from = std::max(s.position, deliveredPos), to = std::min(s.position + framesOf(s), bufferEnd);
            if (from >= bufferEnd) break;
            if (from < to)
                std::copy_n(s.samples.begin() + (from - s.position) * channels, (to - from) * channels,
                            b.samples.begin() + (from - deliveredPos) * channels);
        }
        // A few samples missing at the end of the track (codec rounding) read as silence, so the
        // count stays exact; more than that means the file was cut short.
        const std::int64_t covered = decoded.empty() ? deliveredPos : std::clamp(decodedEnd(), deliveredPos, bufferEnd);
        if (bufferEnd - covered > std::max<std::int64_t>(2048, options.sampleRate / 20))
            throw MediaError(MediaErrorKind::damaged, "sound ends early");
        deliveredPos = bufferEnd;
        dropDelivered();
        return b;
    }
};

FFmpegSampleReader::FFmpegSampleReader(const std::string& path, SampleReaderOptions options, CancelCheck isCancelled)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->isCancelled = std::move(isCancelled);
    impl_->open(path);
}

const AudioTrackInfo& FFmpegSampleReader::track() const { return impl_->info; }
MediaTimeRange FFmpegSampleReader::timeRange() const { return impl_->range; }
std::int64_t FFmpegSampleReader::startPosition() const { return impl_->startPos; }
std::int64_t FFmpegSampleReader::frameCount() const { return impl_->endPos - impl_->startPos; }

std::optional<AudioSampleBuffer> FFmpegSampleReader::nextBuffer() { return impl_->next(); }

std::vector<float> FFmpegSampleReader::readAll() {
    std::vector<float> all;
    all.reserve(static_cast<std::size_t>((impl_->endPos - impl_->deliveredPos) * impl_->outChannels()));
    while (std::optional<AudioSampleBuffer> b = nextBuffer()) all.insert(all.end(), b->samples.begin(), b->samples.end());
    return all;
}

std::unique_ptr<detail::SampleReaderEngine> detail::openSampleReader(const std::string& path, SampleReaderOptions options,
                                                                     CancelCheck isCancelled) {
    return std::make_unique<FFmpegSampleReader>(path, std::move(options), std::move(isCancelled));
}

}  // namespace kavri::av
