#include "Platform/AV/FrameReader.hpp"

#include "Platform/AV/FFmpegSupport.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace kavri::av {
namespace {

// Frames this far ahead of the decoding position are reached by decoding on rather than seeking.
const MediaTime kForwardReach(1, 1);
// Larger pictures than any camera or export of ours makes are refused.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = 8192LL * 8192;

struct Decoded {
    ffmpeg::FramePtr frame;
    MediaTime time;
};

// Turns a picture as the track transform shows it: every output pixel centre is mapped back
// through the inverse transform onto the stored picture (exact for quarter turns and mirrors).
PixelBuffer applyTransform(const PixelBuffer& in, const AffineTransform& t) {
    if (t.determinant() == 0) throw MediaError(MediaErrorKind::decodeFailed, "singular track transform");
    // The output is placed by its bounding box, so only the turn itself is undone.
    const AffineTransform back = AffineTransform{t.a, t.b, t.c, t.d, 0, 0}.inverted();
    PixelBuffer out;
    bool first = true;
    for (int p = 0; p < in.planeCount(); ++p) {
        const int w = in.planeWidth(p), h = in.planeHeight(p);
        double xs[4], ys[4];
        const double cx[4] = {0, double(w), 0, double(w)}, cy[4] = {0, 0, double(h), double(h)};
        for (int i = 0; i < 4; ++i) {
            xs[i] = t.a * cx[i] + t.c * cy[i];
            ys[i] = t.b * cx[i] + t.d * cy[i];
        }
        const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        const int ow = static_cast<int>(std::lround(maxX - minX)), oh = static_cast<int>(std::lround(maxY - minY));
        if (first) {
            const int fw = p == 0 ? ow : ow * 2, fh = p == 0 ? oh : oh * 2;
            out = PixelBuffer(fw, fh, in.format(), in.colorTags);
            first = false;
        }
        const std::size_t bpp = in.bytesPerPixel(p);
        for (int y = 0; y < std::min(oh, out.planeHeight(p)); ++y) {
            std::uint8_t* dst = out.row(p, y);
            for (int x = 0; x < std::min(ow, out.planeWidth(p)); ++x) {
                const double u = x + 0.5 + minX, v = y + 0.5 + minY;
                const Point source = back.apply(Point{u, v});
                const int ix = std::clamp(static_cast<int>(std::floor(source.x)), 0, w - 1);
                const int iy = std::clamp(static_cast<int>(std::floor(source.y)), 0, h - 1);
                std::copy_n(in.row(p, iy) + ix * bpp, bpp, dst + x * bpp);
            }
        }
    }
    return out;
}

}  // namespace

struct FrameReader::Impl {
    FrameReaderOptions options;
    CancelCheck isCancelled;
    ffmpeg::InputPtr input;
    ffmpeg::CodecPtr decoder;
    AVStream* stream = nullptr;
    VideoTrackInfo info;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::PixelConverter converter;
    int outWidth = 0, outHeight = 0;     // after scaling, before turning
    bool turned = false;
    bool demuxEnded = false, decoderEnded = false;
    std::deque<Decoded> queue;            // decoded frames not yet handed out, in display order
    // The last frame handed out, kept decoded: callers own (and may draw on) the pictures they
    // get, so asking for the same frame again converts it afresh.
    std::optional<Decoded> lastGiven;
    MediaTime lastDuration;

    void open(const std::string& path) {
        input = ffmpeg::openInput(path);
        const int index = ffmpeg::nthStream(input.get(), AVMEDIA_TYPE_VIDEO, options.videoTrack);
        if (index < 0) throw MediaError(MediaErrorKind::noVideoTrack, path);
        stream = input->streams[index];
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
        info = probeMedia(path).videoTracks.at(static_cast<std::size_t>(options.videoTrack));
        decoder = ffmpeg::openDecoder(stream, true);
        if (info.width <= 0 || info.height <= 0) throw MediaError(MediaErrorKind::damaged, path + ": no picture size");
        // The header's size is checked before any picture is decoded.
        if (info.width > kMaxSide || info.height > kMaxSide || std::int64_t(info.width) * info.height > kMaxPixels)
            throw MediaError(MediaErrorKind::unsupportedFormat, path + ": picture too large");
        chooseOutputSize();
    }

    void chooseOutputSize() {
        outWidth = info.width;
        outHeight = info.height;
        const int largest = std::max(outWidth, outHeight);
        if (options.maximumSize && *options.maximumSize > 0 && *options.maximumSize < largest) {
            const double scale = static_cast<double>(*options.maximumSize) / largest;
            outWidth = std::max(1, static_cast<int>(std::lround(outWidth * scale)));
            outHeight = std::max(1, static_cast<int>(std::lround(outHeight * scale)));
        }
        if (options.pixelFormat == PixelFormat::yuv420Biplanar10) {
            outWidth = std::max(2, outWidth & ~1);
            outHeight = std::max(2, outHeight & ~1);
        }
        turned = options.appliesPreferredTrackTransform && !info.preferredTransform.isIdentity();
    }

    // The next decoded frame in display order, or empty at the end of the track.
    std::optional<Decoded> decodeNext() {
        ffmpeg::FramePtr frame = ffmpeg::makeFrame();
        for (;;) {
            throwIfCancelled(isCancelled);
            int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == 0) {
                const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                if (pts == AV_NOPTS_VALUE) continue;
                return Decoded{std::move(frame), ffmpeg::toMediaTime(pts, stream->time_base)};
            }
            if (rc == AVERROR_EOF) {
                decoderEnded = true;
                return std::nullopt;
            }
            if (rc != AVERROR(EAGAIN)) throw MediaError(MediaErrorKind::decodeFailed, ffmpeg::errorText(rc));
            feedDecoder();
        }
    }

    void feedDecoder() {
        ffmpeg::feedDecoder(input.get(), stream, decoder.get(), packet.get(), demuxEnded, /*flushAgain=*/true);
    }

    // The i-th decoded frame ahead, decoding as needed; null past the end of the track.
    Decoded* peek(std::size_t i) {
        while (queue.size() <= i) {
            if (decoderEnded) return nullptr;
            std::optional<Decoded> d = decodeNext();
            if (!d) return nullptr;
            queue.push_back(std::move(*d));
        }
        return &queue[i];
    }

    // How long the front frame is shown: until the next frame, or until the track ends.
    MediaTime frontDuration() {
        const MediaTime start = queue.front().time;
        if (Decoded* following = peek(1)) return following->time - start;
        // The last frame lasts as its sample says, so a file cut short shows no frame past its end.
        const std::int64_t stored = queue.front().frame->pkt_duration;
        if (stored > 0) return ffmpeg::toMediaTime(stored, stream->time_base);
        const MediaTime end = info.timeRange.end();
        return end.isNumeric() && end > start ? end - start : info.frameDuration;
    }

    // Seeks so that decoding starts at a keyframe whose frame is at or before time.
    void seekTo(const MediaTime& time) {
        queue.clear();
        lastGiven.reset();
        MediaTime target = time;
        const MediaTime trackStart = info.timeRange.start.isNumeric() ? info.timeRange.start : MediaTime::zero();
        for (int attempt = 0;; ++attempt) {
            const std::int64_t ts = ffmpeg::toTimestamp(target, stream->time_base);
            int rc = av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD);
            if (rc < 0) rc = av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            if (rc < 0) throw MediaError(MediaErrorKind::damaged, ffmpeg::errorText(rc));
            avcodec_flush_buffers(decoder.get());
            queue.clear();
            demuxEnded = decoderEnded = false;
            Decoded* first = peek(0);
            // A keyframe decoded before its display time can land after time; step further back.
            if (!first || first->time <= time || target <= trackStart || attempt > 8) return;
            target = max(trackStart, target - MediaTime(std::int64_t(1) << attempt, 1));
        }
    }

    // Drops queued frames before the one shown at time.
    void skipTo(const MediaTime& time) {
        while (peek(0)) {
            Decoded* following = peek(1);
            if (!following || following->time > time) return;
            queue.pop_front();
        }
    }

    VideoFrame convert(const AVFrame* frame, const MediaTime& time, const MediaTime& duration) {
        PixelBuffer buffer = converter.fromFrame(frame, options.pixelFormat, outWidth, outHeight);
        if (turned) buffer = applyTransform(buffer, info.preferredTransform);
        return VideoFrame{time, duration, std::move(buffer)};
    }

    VideoFrame takeFront() {
        const MediaTime duration = frontDuration();
        Decoded current = std::move(queue.front());
        queue.pop_front();
        VideoFrame frame = convert(current.frame.get(), current.time, duration);
        lastGiven = std::move(current);
        lastDuration = duration;
        return frame;
    }

    std::optional<VideoFrame> next() {
        if (!peek(0)) return std::nullopt;
        return takeFront();
    }

    bool canDecodeOnTo(const MediaTime& time) {
        Decoded* front = peek(0);
        return front && front->time <= time && time - front->time <= kForwardReach;
    }

    VideoFrame frameAt(const MediaTime& time) {
        if (!time.isNumeric()) throw MediaError(MediaErrorKind::invalidArgument, "frame time");
        if (lastGiven && lastGiven->time <= time && time < lastGiven->time + lastDuration)
            return convert(lastGiven->frame.get(), lastGiven->time, lastDuration);
        if (!canDecodeOnTo(time)) seekTo(time);
        skipTo(time);
        if (!peek(0) || time >= queue.front().time + frontDuration()) {
            const bool insideTrack = info.timeRange.isValid() && time < info.timeRange.end();
            throw MediaError(insideTrack ? MediaErrorKind::damaged : MediaErrorKind::decodeFailed, "no frame at " + time.description());
        }
        return takeFront();
    }

    std::vector<VideoFrame> framesBefore(const MediaTime& time) {
        if (!time.isNumeric()) throw MediaError(MediaErrorKind::invalidArgument, "frame time");
        seekTo(time - MediaTime(1, stream->time_base.den));
        std::vector<VideoFrame> run;
        while (peek(0) && queue.front().time < time) run.push_back(takeFront());
        std::reverse(run.begin(), run.end());
        return run;
    }
};

FrameReader::FrameReader(const std::string& path, FrameReaderOptions options, CancelCheck isCancelled)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->isCancelled = std::move(isCancelled);
    impl_->open(path);
}

FrameReader::~FrameReader() = default;

const VideoTrackInfo& FrameReader::track() const { return impl_->info; }

int FrameReader::outputWidth() const {
    const bool swap = impl_->turned && impl_->info.preferredTransform.swapsAxes();
    return swap ? impl_->outHeight : impl_->outWidth;
}

int FrameReader::outputHeight() const {
    const bool swap = impl_->turned && impl_->info.preferredTransform.swapsAxes();
    return swap ? impl_->outWidth : impl_->outHeight;
}

VideoFrame FrameReader::frameAt(const MediaTime& time) { return impl_->frameAt(time); }

void FrameReader::seek(const MediaTime& time) {
    impl_->seekTo(time);
    impl_->skipTo(time);
}

std::optional<VideoFrame> FrameReader::nextFrame() { return impl_->next(); }

std::vector<VideoFrame> FrameReader::framesBefore(const MediaTime& time) { return impl_->framesBefore(time); }

}  // namespace kavri::av
