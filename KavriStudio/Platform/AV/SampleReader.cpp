#include "Platform/AV/SampleReader.hpp"

#include "Platform/AV/FFmpegSupport.hpp"

#include <algorithm>

namespace kavri::av {
namespace {

// Decoding starts this long before the range so that the codec has settled by its start.
const MediaTime kPreroll(1, 5);

}  // namespace

struct SampleReader::Impl {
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
    std::vector<float> pending;              // output samples from pendingPos on
    std::int64_t pendingPos = 0;
    bool positioned = false;                 // pendingPos is known (the first frame was decoded)
    bool demuxEnded = false, decoderEnded = false, flushed = false;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();

    void open(const std::string& path) {
        if (options.sampleRate < 1000 || options.sampleRate > 384000 || options.channelCount < 1
            || options.channelCount > 16 || options.framesPerBuffer < 1)
            throw MediaError(MediaErrorKind::invalidArgument, "sample reader settings");
        MediaInfo media = probeMedia(path);
        if (options.audioTrack < 0 || static_cast<std::size_t>(options.audioTrack) >= media.audioTracks.size())
            throw MediaError(MediaErrorKind::noAudioTrack, path);
        info = media.audioTracks[static_cast<std::size_t>(options.audioTrack)];
        input = ffmpeg::openInput(path);
        const int index = ffmpeg::nthStream(input.get(), AVMEDIA_TYPE_AUDIO, options.audioTrack);
        if (index < 0) throw MediaError(MediaErrorKind::noAudioTrack, path);
        stream = input->streams[index];
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
        decoder = ffmpeg::openDecoder(stream, false);
        range = options.timeRange ? info.timeRange.intersection(*options.timeRange) : info.timeRange;
        if (!range.isValid()) range = MediaTimeRange{MediaTime::zero(), MediaTime::zero()};
        startPos = *range.start.samplePosition(options.sampleRate);
        endPos = std::max(startPos, *range.end().samplePosition(options.sampleRate));
        deliveredPos = startPos;
        if (range.start > info.timeRange.start) seekBefore(range.start);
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
    }

    // Resamples one decoded frame (or flushes with null) onto the end of pending.
    void resample(const AVFrame* f) {
        const int maxOut = swr_get_out_samples(resampler.get(), f ? f->nb_samples : 0) + 16;
        if (maxOut <= 0) return;
        const std::size_t old = pending.size();
        pending.resize(old + static_cast<std::size_t>(maxOut * options.channelCount));
        auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + old);
        const int got = swr_convert(resampler.get(), &out, maxOut,
                                    f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, f ? f->nb_samples : 0);
        if (got < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(got));
        pending.resize(old + static_cast<std::size_t>(got * options.channelCount));
    }

    void feedDecoder() {
        ffmpeg::feedDecoder(input.get(), stream, decoder.get(), packet.get(), demuxEnded, /*flushAgain=*/false);
    }

    // Decodes one more frame into pending; false when the track has ended and all is flushed.
    bool decodeMore() {
        for (;;) {
            throwIfCancelled(isCancelled);
            if (decoderEnded) {
                if (!flushed && resampler) resample(nullptr);
                flushed = true;
                return false;
            }
            int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR_EOF) {
                decoderEnded = true;
                continue;
            }
            if (rc == AVERROR(EAGAIN)) {
                feedDecoder();
                continue;
            }
            if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(rc));
            if (!resampler) makeResampler(frame.get());
            if (!positioned) {
                const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                const MediaTime t = pts != AV_NOPTS_VALUE ? ffmpeg::toMediaTime(pts, stream->time_base) : info.timeRange.start;
                pendingPos = t.samplePosition(options.sampleRate).value_or(0);
                positioned = true;
            }
            resample(frame.get());
            av_frame_unref(frame.get());
            return true;
        }
    }

    // Drops samples before the next position to hand out; fills a gap before it with silence.
    void alignPending() {
        const std::int64_t frames = static_cast<std::int64_t>(pending.size()) / options.channelCount;
        if (pendingPos < deliveredPos) {
            const std::int64_t drop = std::min(frames, deliveredPos - pendingPos);
            pending.erase(pending.begin(), pending.begin() + drop * options.channelCount);
            pendingPos += drop;
        } else if (pendingPos > deliveredPos) {
            const std::int64_t gap = pendingPos - deliveredPos;
            pending.insert(pending.begin(), static_cast<std::size_t>(gap * options.channelCount), 0.0f);
            pendingPos = deliveredPos;
        }
    }

    std::optional<AudioSampleBuffer> next() {
        if (deliveredPos >= endPos) return std::nullopt;
        const std::int64_t want = std::min(options.framesPerBuffer, endPos - deliveredPos);
        bool more = true;
        for (;;) {
            if (positioned) alignPending();
            const std::int64_t have = positioned && pendingPos == deliveredPos
                ? static_cast<std::int64_t>(pending.size()) / options.channelCount : 0;
            if (have >= want || !more) break;
            more = decodeMore();
        }
        if (!positioned) pendingPos = deliveredPos, positioned = true;
        alignPending();
        // A few samples missing at the end of the track (codec rounding) read as silence, so the
        // count stays exact; more than that means the file was cut short.
        const std::size_t needed = static_cast<std::size_t>(want * options.channelCount);
        const std::int64_t missing = want - static_cast<std::int64_t>(pending.size()) / options.channelCount;
        if (missing > std::max<std::int64_t>(2048, options.sampleRate / 20))
            throw MediaError(MediaErrorKind::damaged, "sound ends early");
        if (pending.size() < needed) pending.resize(needed, 0.0f);
        AudioSampleBuffer b;
        b.position = deliveredPos;
        b.time = MediaTime(deliveredPos, options.sampleRate);
        b.frameCount = want;
        b.samples.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(needed));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(needed));
        pendingPos += want;
        deliveredPos += want;
        return b;
    }
};

SampleReader::SampleReader(const std::string& path, SampleReaderOptions options, CancelCheck isCancelled)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->isCancelled = std::move(isCancelled);
    impl_->open(path);
}

SampleReader::~SampleReader() = default;

const AudioTrackInfo& SampleReader::track() const { return impl_->info; }
MediaTimeRange SampleReader::timeRange() const { return impl_->range; }
std::int64_t SampleReader::startPosition() const { return impl_->startPos; }
std::int64_t SampleReader::frameCount() const { return impl_->endPos - impl_->startPos; }

std::optional<AudioSampleBuffer> SampleReader::nextBuffer() { return impl_->next(); }

std::vector<float> SampleReader::readAll() {
    std::vector<float> all;
    all.reserve(static_cast<std::size_t>((impl_->endPos - impl_->deliveredPos) * impl_->options.channelCount));
    while (std::optional<AudioSampleBuffer> b = nextBuffer()) all.insert(all.end(), b->samples.begin(), b->samples.end());
    return all;
}

}  // namespace kavri::av
