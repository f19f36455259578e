#include "Platform/AV/MediaModuleParts.hpp"

#include "Platform/AV/FFmpegSupport.hpp"
#include "Platform/AV/MediaProbeInput.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <new>
#include <utility>

namespace kavri::av {

class FFmpegFrameReader final : public detail::FrameReaderEngine {
public:
    FFmpegFrameReader(const std::string& path, FrameReaderOptions options, CancelCheck isCancelled);
    const VideoTrackInfo& track() const override;
    int outputWidth() const override;
    int outputHeight() const override;
    VideoFrame frameAt(const MediaTime& time) override;
    VideoFrame stillFrameAt(const MediaTime& time) override;
    void seek(const MediaTime& time) override;
    std::optional<VideoFrame> nextFrame() override;
    std::vector<VideoFrame> framesBefore(const MediaTime& time) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
namespace {

// Frames this far ahead of the decoding position are reached by decoding on rather than seeking.
const MediaTime kForwardReach(1, 1);
// Decoded frames kept for going back a little without decoding from the keyframe again: a
// window around the newest frame decoded (the current group of pictures and the one before, as
// far as this many bytes allow: some 20 frames of 1080p, or 16 decoded on one thread, each in
// whole huge pages; five of 4K; a player pools up to eight readers).
constexpr std::size_t kCacheBytes = std::size_t(64) << 20;
// An exact seek decodes the wanted frame and this many frames shown before it in full, so that
// stepping back from it finds them kept; earlier frames nothing refers to are left undecoded.
constexpr std::size_t kFramesKeptBeforeTarget = 5;
// Packets read ahead after a seek to find the frames that need not be decoded, at most.
constexpr std::size_t kMaxPacketsAhead = 1024;
// Larger pictures than any camera or export of ours makes are refused.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = 8192LL * 8192;

struct Decoded {
    ffmpeg::FramePtr frame;
    MediaTime time;
};

// A decoded frame kept after it was passed or handed out, with how long it is shown.
struct Cached {
    ffmpeg::FramePtr frame;
    MediaTime time;
    MediaTime duration;
    std::size_t bytes = 0;
};

// A packet read ahead of the decoder; `skippable` when, should nothing refer to its frame, the
// decoder may leave it out.
struct Pending {
    ffmpeg::PacketPtr packet;
    bool skippable = false;
};

ffmpeg::FramePtr sharedCopy(const AVFrame* frame) {
    ffmpeg::FramePtr copy(av_frame_clone(frame));
    if (!copy) throw std::bad_alloc();
    return copy;
}

std::size_t frameBytes(const AVFrame* frame) {
    std::size_t bytes = 0;
    for (const AVBufferRef* b : frame->buf)
        if (b) bytes += b->size;
    return bytes;
}

// Turns a picture as the track transform shows it: every output pixel centre is mapped back
// through the inverse transform onto the stored picture. Only quarter turns and mirrors reach
// here, so the picture keeps its pixel count and every pixel maps onto exactly one.
PixelBuffer applyTransform(const PixelBuffer& in, const AffineTransform& t) {
    if (!t.isRightAngle()) throw MediaError(MediaErrorKind::invalidArgument, "track transform");
    const bool swap = t.swapsAxes();
    PixelBuffer out(swap ? in.height() : in.width(), swap ? in.width() : in.height(), in.format(), in.colorTags);
    // The output is placed by its bounding box, so only the turn itself is undone.
    const AffineTransform back = AffineTransform{t.a, t.b, t.c, t.d, 0, 0}.inverted();
    for (int p = 0; p < in.planeCount(); ++p) {
        const int w = in.planeWidth(p), h = in.planeHeight(p);
        // The corner of the turned plane nearest the origin, so the output starts at (0, 0).
        const double minX = std::min({0.0, t.a * w, t.c * h, t.a * w + t.c * h});
        const double minY = std::min({0.0, t.b * w, t.d * h, t.b * w + t.d * h});
        const std::size_t bpp = in.bytesPerPixel(p);
        for (int y = 0; y < out.planeHeight(p); ++y) {
            std::uint8_t* dst = out.row(p, y);
            for (int x = 0; x < out.planeWidth(p); ++x) {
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

struct FFmpegFrameReader::Impl {
    FrameReaderOptions options;
    CancelCheck isCancelled;
    ffmpeg::InputPtr input;
    ffmpeg::CodecPtr decoder;
    AVStream* stream = nullptr;
    VideoTrackInfo info;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::PixelConverter converter;
    // The picture converted last; written over for the next one once whoever it went to has let
    // go of it, so that reading on does not take (and clear) fresh memory for every frame.
    PixelBuffer lastPicture;
    int outWidth = 0, outHeight = 0;     // after scaling, before turning
    bool turned = false;
    bool demuxEnded = false, decoderEnded = false;
    std::deque<Decoded> queue;            // decoded frames not yet handed out, in display order
    // The last frame handed out, kept decoded: callers own (and may draw on) the pictures they
    // get, so asking for the same frame again converts it afresh.
    std::optional<Decoded> lastGiven;
    MediaTime lastDuration;
    // Frames decoded lately (see kCacheBytes), in no order.
    std::vector<Cached> cache;
    std::size_t cacheBytes = 0;
    // Set while the last frame handed out came from the cache rather than the decoder: where that
    // frame ends, which is where nextFrame() goes on.
    std::optional<MediaTime> cursorEnd;
    // Packets read after a seek and not yet decoded, in file order; `aheadEnded` once the reading
    // ahead met the end of the file.
    std::deque<Pending> ahead;
    bool aheadEnded = false;
    // After a seek for one frame: that frame's time, to plan which packets may go undecoded, and
    // whether the frame is shown alone (see stopsAfter).
    std::optional<MediaTime> planFor;
    bool planStill = false;
    // A frame shown alone needs itself and the frame after it (which ends it), nothing later: the
    // decoder is given the packets up to that next frame, then drained, and frames timed after it
    // are dropped. Feeding it on instead would decode as many later pictures as it runs threads
    // before handing out the one asked for. Once `stopped`, going on seeks again.
    std::optional<MediaTime> stopsAfter;
    bool stopped = false;
    MediaTime stopFor = MediaTime::invalid();      // the time asked for when the stop was planned
    MediaTime lastDecoded = MediaTime::invalid();  // the latest frame the decoder gave since the seek
    // Set when frames before this time may have gone undecoded since the seek: the durations of
    // those decoded then are not known (their successors may be missing), so they are not kept.
    std::optional<MediaTime> decodedInFullFrom;
    // The first frame the track gives when decoded from its start, fixed when the file is opened:
    // the one frame handed out for times before it. A damaged file can give another first frame
    // after a seek than when read from the open; answers never depend on what was asked before.
    MediaTime firstFrameTime = MediaTime::invalid();
    MediaTime trackEnd = MediaTime::invalid();
    bool cutShort = false;  // the file stops before its media does

    void open(const std::string& path) {
        input = ffmpeg::openInput(path);
        const int index = ffmpeg::nthStream(input.get(), AVMEDIA_TYPE_VIDEO, options.videoTrack);
        if (index < 0) throw MediaError(MediaErrorKind::noVideoTrack, path);
        // The track is probed on the input just opened. Where that read the last packets for the
        // track ends, reading is put back at the first sample, or else the file is opened again:
        // the first frames are always those a fresh open gives.
        bool readPackets = false;
        info = ffmpeg::probeInput(input.get(), path, readPackets).videoTracks.at(static_cast<std::size_t>(options.videoTrack));
        if (readPackets && !ffmpeg::rewindToFirstSample(input.get(), input->streams[index])) input = ffmpeg::openInput(path);
        stream = input->streams[index];
        cutShort = ffmpeg::endsInsidePacket(input.get());
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
        decoder = ffmpeg::openDecoder(stream, true);
        if (info.width <= 0 || info.height <= 0) throw MediaError(MediaErrorKind::damaged, path + ": no picture size");
        // The header's size is checked before any picture is decoded.
        if (info.width > kMaxSide || info.height > kMaxSide || std::int64_t(info.width) * info.height > kMaxPixels)
            throw MediaError(MediaErrorKind::unsupportedFormat, path + ": picture too large");
        if (info.timeRange.isValid() && info.timeRange.duration.isNumeric()) trackEnd = info.timeRange.end();
        chooseOutputSize();
        if (Decoded* first = peek(0)) firstFrameTime = first->time;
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
        turned = options.appliesPreferredTrackTransform && !info.preferredTransform.isIdentity()
            && info.preferredTransform.isRightAngle();
    }

    // The next decoded frame in display order, or empty at the end of the track.
    std::optional<Decoded> decodeNext() {
        ffmpeg::FramePtr frame = ffmpeg::makeFrame();
        for (;;) {
            throwIfCancelled(isCancelled);
            const int rc = ffmpeg::receiveFrame(decoder.get(), frame.get());
            if (rc == 0) {
                const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                const MediaTime time = ffmpeg::toMediaTime(pts, stream->time_base);
                // A frame timed past the track's end is a damaged time: it is never shown.
                if (!time.isNumeric() || (trackEnd.isNumeric() && time >= trackEnd) || (stopsAfter && time > *stopsAfter)) {
                    av_frame_unref(frame.get());
                    continue;
                }
                lastDecoded = time;
                return Decoded{std::move(frame), time};
            }
            if (rc == AVERROR_EOF) {
                if (stopsAfter) stopped = true;
                else decoderEnded = true;
                return std::nullopt;
            }
            feedDecoder();
        }
    }

    void feedDecoder() {
        if (planFor) planSkips(*std::exchange(planFor, std::nullopt), std::exchange(planStill, false));
        if (!ahead.empty()) {
            Pending next = std::move(ahead.front());
            ahead.pop_front();
            decoder->skip_frame = next.skippable ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            ffmpeg::sendPacket(decoder.get(), next.packet.get());
            return;
        }
        if (stopsAfter) {
            decoder->skip_frame = AVDISCARD_DEFAULT;
            ffmpeg::sendPacket(decoder.get(), nullptr);
            return;
        }
        if (aheadEnded) demuxEnded = true;
        decoder->skip_frame = AVDISCARD_DEFAULT;
        ffmpeg::feedDecoder(input.get(), stream, decoder.get(), packet.get(), demuxEnded, /*flushAgain=*/true);
    }

    // Reads the packets from the seek position up to the first one decoded after `time` (every
    // later one is shown after it too). The frame shown at time and the few shown just before it
    // decode in full; earlier frames may go undecoded where no other frame refers to them, which
    // leaves every decoded picture as it would be otherwise. Without timestamps nothing is left out.
    // For a frame shown alone (`still`), reading goes on to the frame shown next and the packets
    // after it are left unread (see stopsAfter).
    void planSkips(const MediaTime& time, bool still) {
        const std::int64_t ts = ffmpeg::toTimestamp(time, stream->time_base);
        bool timed = true, passed = false;
        while (!passed && ahead.size() < kMaxPacketsAhead && readAhead()) {
            const AVPacket* p = ahead.back().packet.get();
            if (p->pts == AV_NOPTS_VALUE || p->dts == AV_NOPTS_VALUE) timed = false;
            passed = timed && p->dts > ts;
        }
        if (!timed || (!passed && !aheadEnded)) return;
        if (still) planStop(ts, time);
        // The frames that may be shown at or just before time: never past the track's end.
        std::vector<std::int64_t> shown;
        for (const Pending& p : ahead)
            if (p.packet->pts <= ts && !pastTrackEnd(p.packet->pts)) shown.push_back(p.packet->pts);
        if (shown.size() <= kFramesKeptBeforeTarget + 1) return;
        std::nth_element(shown.begin(), shown.begin() + kFramesKeptBeforeTarget, shown.end(), std::greater<>());
        const std::int64_t earliestKept = shown[kFramesKeptBeforeTarget];
        for (Pending& p : ahead) p.skippable = p.skippable || p.packet->pts < earliestKept;
        decodedInFullFrom = ffmpeg::toMediaTime(earliestKept, stream->time_base);
    }

    // Reads the next packet of the track into `ahead`; false at the end of the file.
    bool readAhead() {
        for (;;) {
            ffmpeg::PacketPtr p = ffmpeg::makePacket();
            const int rc = av_read_frame(input.get(), p.get());
            if (rc == AVERROR_EOF) {
                aheadEnded = true;
                return false;
            }
            if (rc < 0) throw MediaError(MediaErrorKind::damaged, ffmpeg::errorText(rc));
            if (p->stream_index != stream->index) continue;
            ahead.push_back(Pending{std::move(p), false});
            return true;
        }
    }

    bool pastTrackEnd(std::int64_t pts) const {
        return trackEnd.isNumeric() && ffmpeg::toMediaTime(pts, stream->time_base) >= trackEnd;
    }

    // Reads on to the frame shown first after ts (the earliest time after it among the packets, sure
    // once a packet is decoded after that time), keeps the packets up to there, and marks those
    // shown after it as skippable. Without such a frame inside the track nothing changes: the
    // decoder then meets the track's end as it would reading on.
    void planStop(std::int64_t ts, const MediaTime& time) {
        std::optional<std::int64_t> next;
        std::size_t firstUnneeded = 0;
        for (std::size_t i = 0;; ++i) {
            if (i == ahead.size() && (ahead.size() >= kMaxPacketsAhead || !readAhead())) return;
            const AVPacket* p = ahead[i].packet.get();
            if (p->pts == AV_NOPTS_VALUE || p->dts == AV_NOPTS_VALUE) return;
            if (next && p->dts > *next) {
                firstUnneeded = i;
                break;
            }
            if (p->pts > ts && (!next || p->pts < *next)) next = p->pts;
        }
        if (pastTrackEnd(*next)) return;
        ahead.erase(ahead.begin() + static_cast<std::ptrdiff_t>(firstUnneeded), ahead.end());
        for (Pending& p : ahead) p.skippable = p.packet->pts > *next;
        stopsAfter = ffmpeg::toMediaTime(*next, stream->time_base);
        stopFor = time;
    }

    // After a stop: seeks again to the last frame decoded and decodes on past it, behind the
    // frames still queued (or, should the decoder have given nothing, to the time asked for).
    void goOnAfterStop() {
        std::deque<Decoded> kept = std::move(queue);
        const MediaTime after = lastDecoded;
        std::optional<Decoded> given = std::move(lastGiven);
        const std::optional<MediaTime> end = cursorEnd;
        seekTo(after.isNumeric() ? after : stopFor, /*planned=*/true);
        lastGiven = std::move(given);
        cursorEnd = end;
        while (after.isNumeric() && peek(0) && queue.front().time <= after) queue.pop_front();
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) queue.push_front(std::move(*it));
    }

    // The i-th decoded frame ahead, decoding as needed; null past the end of the track.
    Decoded* peek(std::size_t i) {
        while (queue.size() <= i) {
            if (decoderEnded) return nullptr;
            if (stopped) {
                goOnAfterStop();
                continue;
            }
            std::optional<Decoded> d = decodeNext();
            // Meeting the stop goes on past it, as it does once the stop is known.
            if (!d && stopped) continue;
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

    // Positions the demuxer at a packet at or before ts; any packet before the track's first
    // will do when ts lies before it. A container without an index (MPEG-TS, PS) then goes back to
    // its first byte: its search by times can land anywhere in a file whose times jump.
    void seekStream(std::int64_t ts, bool beforeStart) {
        const bool noIndex = input->iformat->flags & AVFMT_TS_DISCONT;
        int rc = beforeStart && noIndex ? av_seek_frame(input.get(), -1, 0, AVSEEK_FLAG_BYTE) : -1;
        if (rc < 0) rc = av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) rc = av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        if (rc < 0 && beforeStart) rc = avformat_seek_file(input.get(), stream->index, INT64_MIN, ts, INT64_MAX, 0);
        if (rc < 0) throw MediaError(MediaErrorKind::damaged, ffmpeg::errorText(rc));
        avcodec_flush_buffers(decoder.get());
        queue.clear();
        ahead.clear();
        aheadEnded = false;
        planFor.reset();
        planStill = false;
        decodedInFullFrom.reset();
        stopsAfter.reset();
        demuxEnded = decoderEnded = stopped = false;
        lastDecoded = MediaTime::invalid();
    }

    // Seeks so that decoding gives a frame at or before time first. A container without an index
    // (MPEG-TS) lands on any packet, and the decoder shows nothing before the next keyframe (or
    // nothing at all in the last group of pictures), so the seek steps further back until a frame
    // at or before time comes out, at last from before the track's start.
    void seekTo(const MediaTime& time, bool planned = false, bool still = false) {
        constexpr int kMaxSteps = 24;
        lastGiven.reset();
        cursorEnd.reset();
        const MediaTime trackStart = info.timeRange.start.isNumeric() ? info.timeRange.start : MediaTime::zero();
        MediaTime target = time;
        MediaTime step(1, 1);
        for (int attempt = 0;; ++attempt) {
            throwIfCancelled(isCancelled);
            const bool beforeStart = target < trackStart;
            seekStream(ffmpeg::toTimestamp(target, stream->time_base), beforeStart);
            if (planned) planFor = time, planStill = still;
            Decoded* first = peek(0);
            if ((first && first->time <= time) || beforeStart || attempt >= kMaxSteps) return;
            target = target - step;
            step = step * 2;
        }
    }

    // Drops queued frames before the one shown at time.
    void skipTo(const MediaTime& time) {
        while (peek(0)) {
            Decoded* following = peek(1);
            if (!following || following->time > time) return;
            remember(queue.front(), following->time - queue.front().time);
            queue.pop_front();
        }
    }

    // Keeps a decoded frame, then lets go of the kept frames farthest in time from it until the
    // cache fits its bytes again.
    void remember(const Decoded& d, const MediaTime& duration) {
        if (!options.keepsRecentFrames) return;
        if (decodedInFullFrom && d.time < *decodedInFullFrom) return;
        if (std::any_of(cache.begin(), cache.end(), [&](const Cached& c) { return c.time == d.time; })) return;
        Cached c{sharedCopy(d.frame.get()), d.time, duration, frameBytes(d.frame.get())};
        cacheBytes += c.bytes;
        cache.push_back(std::move(c));
        while (cacheBytes > kCacheBytes && cache.size() > 1) {
            auto farthest = std::max_element(cache.begin(), cache.end(), [&](const Cached& a, const Cached& b) {
                return std::abs((a.time - d.time).seconds()) < std::abs((b.time - d.time).seconds());
            });
            cacheBytes -= farthest->bytes;
            cache.erase(farthest);
        }
    }

    // The kept frame shown at time, if any.
    const Cached* cachedAt(const MediaTime& time) const {
        for (const Cached& c : cache)
            if (c.time <= time && time < c.time + c.duration) return &c;
        return nullptr;
    }

    VideoFrame giveCached(const Cached& c) {
        lastGiven = Decoded{sharedCopy(c.frame.get()), c.time};
        lastDuration = c.duration;
        cursorEnd = c.time + c.duration;
        return convert(c.frame.get(), c.time, c.duration);
    }

    VideoFrame convert(const AVFrame* frame, const MediaTime& time, const MediaTime& duration) {
        PixelBuffer buffer = converter.fromFrame(frame, options.pixelFormat, outWidth, outHeight, std::move(lastPicture));
        lastPicture = buffer;
        if (turned) buffer = applyTransform(buffer, info.preferredTransform);
        return VideoFrame{time, duration, std::move(buffer)};
    }

    VideoFrame takeFront() {
        const MediaTime duration = frontDuration();
        Decoded current = std::move(queue.front());
        queue.pop_front();
        remember(current, duration);
        VideoFrame frame = convert(current.frame.get(), current.time, duration);
        lastGiven = std::move(current);
        lastDuration = duration;
        return frame;
    }

    std::optional<VideoFrame> next() {
        if (cursorEnd) {
            // Goes on after a kept frame: from the cache, or from the decoder placed there.
            const MediaTime end = *cursorEnd;
            for (const Cached& c : cache)
                if (c.time == end) return giveCached(c);
            cursorEnd.reset();
            if (!(peek(0) && queue.front().time == end)) {
                seekTo(end);
                while (peek(0) && queue.front().time < end) queue.pop_front();
            }
        }
        if (!peek(0)) return std::nullopt;
        return takeFront();
    }

    // Whether a frame shown alone at time lies past those the decoder stopped after (more than a
    // frame past the last), so that it is sought again on its own rather than decoded on to.
    bool stoppedShort(const MediaTime& time) const {
        return stopsAfter && !queue.empty() && info.frameDuration.isNumeric() && time - queue.back().time >= info.frameDuration;
    }

    bool canDecodeOnTo(const MediaTime& time) {
        Decoded* front = peek(0);
        return front && front->time <= time && time - front->time <= kForwardReach;
    }

    VideoFrame frameAt(const MediaTime& time, bool still) {
        if (!time.isNumeric()) throw MediaError(MediaErrorKind::invalidArgument, "frame time");
        if (lastGiven && lastGiven->time <= time && time < lastGiven->time + lastDuration)
            return convert(lastGiven->frame.get(), lastGiven->time, lastDuration);
        if (const Cached* c = cachedAt(time)) return giveCached(*c);
        cursorEnd.reset();
        if (!canDecodeOnTo(time) || (still && stoppedShort(time))) seekTo(time, /*planned=*/true, still);
        skipTo(time);
        // Never a later frame than asked for, but for a time before the track's first frame.
        const bool early = peek(0) && queue.front().time > time && queue.front().time != firstFrameTime;
        if (!peek(0) || early || time >= queue.front().time + frontDuration()) {
            const bool insideTrack = info.timeRange.isValid() && time < info.timeRange.end();
            throw MediaError(insideTrack || cutShort ? MediaErrorKind::damaged : MediaErrorKind::decodeFailed, "no frame at " + time.description());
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

FFmpegFrameReader::FFmpegFrameReader(const std::string& path, FrameReaderOptions options, CancelCheck isCancelled)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->isCancelled = std::move(isCancelled);
    impl_->open(path);
}

const VideoTrackInfo& FFmpegFrameReader::track() const { return impl_->info; }

int FFmpegFrameReader::outputWidth() const {
    const bool swap = impl_->turned && impl_->info.preferredTransform.swapsAxes();
    return swap ? impl_->outHeight : impl_->outWidth;
}

int FFmpegFrameReader::outputHeight() const {
    const bool swap = impl_->turned && impl_->info.preferredTransform.swapsAxes();
    return swap ? impl_->outWidth : impl_->outHeight;
}

VideoFrame FFmpegFrameReader::frameAt(const MediaTime& time) { return impl_->frameAt(time, false); }

VideoFrame FFmpegFrameReader::stillFrameAt(const MediaTime& time) { return impl_->frameAt(time, true); }

void FFmpegFrameReader::seek(const MediaTime& time) {
    if (!time.isNumeric()) throw MediaError(MediaErrorKind::invalidArgument, "frame time");
    impl_->seekTo(time, /*planned=*/true);
    impl_->skipTo(time);
}

std::optional<VideoFrame> FFmpegFrameReader::nextFrame() { return impl_->next(); }

std::vector<VideoFrame> FFmpegFrameReader::framesBefore(const MediaTime& time) { return impl_->framesBefore(time); }

std::unique_ptr<detail::FrameReaderEngine> detail::openFrameReader(const std::string& path, FrameReaderOptions options,
                                                                   CancelCheck isCancelled) {
    return std::make_unique<FFmpegFrameReader>(path, options, std::move(isCancelled));
}

}  // namespace kavri::av
