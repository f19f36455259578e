/*
 * Encodes pictures and interleaved sound through FFmpeg and muxes them into an MP4, MOV or M4A
 * file. The writer forwards to Impl, which opens the file, encoders and muxer at construction,
 * takes media until finish, then flushes the encoders and writes the trailer. Pictures are
 * converted on the caller's thread, queued and encoded on a second thread; sound is encoded on the
 * caller's thread, and the packets of both meet at the muxer under a lock. An error on the picture
 * thread is kept and rethrown at a later picture or at finish. A writer destroyed before finish
 * has succeeded removes the file it created.
 */
#include "Platform/AV/MediaModuleParts.hpp"

#include "Platform/AV/FFmpegSupport.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace kavri::av {

// The sound buffer, the picture count and the sound encoder are used without a lock, so the append
// calls and finish must not overlap one another.
class FFmpegMovieWriter final : public detail::MovieWriterEngine {
public:
    FFmpegMovieWriter(const std::string& path, const MovieWriterSettings& settings);
    void appendVideoFrame(const PixelBuffer& frame) override;
    void appendAudioSamples(const float* interleaved, std::int64_t frameCount) override;
    void finish() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
namespace {

// An FFmpeg encoder name and the pixel format it is opened with. openVideo and canEncode share the
// same pairs, so the probe tests what the writer will use.
struct EncoderChoice {
    const char* name;
    AVPixelFormat pixelFormat;
};

EncoderChoice encoderFor(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264: return {"libx264", AV_PIX_FMT_YUV420P};
    case VideoCodec::hevc: return {"libx265", AV_PIX_FMT_YUV420P};
    case VideoCodec::hevcMain10: return {"libx265", AV_PIX_FMT_YUV420P10LE};
    case VideoCodec::proRes422: return {"prores_ks", AV_PIX_FMT_YUV422P10LE};
    }
    return {"libx264", AV_PIX_FMT_YUV420P};
}

// Converted pictures waiting for the encoder; more would only hold memory, since the encoder
// takes them no faster.
constexpr std::size_t kFramesQueued = 3;
// Sent pictures kept for reuse once the encoder lets go of them: as many as a frame-threaded
// encoder holds at once, so that none is given up while still held and a new one made instead.
constexpr std::size_t kSpareFrames = 48;

bool isHEVC(VideoCodec c) { return c == VideoCodec::hevc || c == VideoCodec::hevcMain10; }

// libx264's AVX-512 routines read memory the encoder has not written, so on processors that have
// them its choices, and the file's bytes, follow whatever the heap held before: the same pictures
// could give another file. On such a processor the encoder keeps to the sets up to AVX2 (which it
// also has, with fast SSE2), where the same pictures always give the same file.
const char* h264InstructionSets() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vl"))
        return "asm=SSE2Fast,AVX2";
#endif
    // Null tells openVideo to leave the encoder's own choice alone.
    return nullptr;
}

std::string isoTime(const Date& date) {
    const double unix = date.unixSeconds();
    // Rounding down rather than toward zero keeps the fraction from going negative before 1970:
    // -0.25 gives second -1 and fraction 0.75, written as 23:59:59.750000.
    const std::time_t whole = static_cast<std::time_t>(std::floor(unix));
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(std::lround((unix - static_cast<double>(whole)) * 1e6)) % 1000000);
    return text;
}

// Runs before the file is created, so refused settings leave nothing on disk. A sound-only file
// needs audio settings and ignores the picture size, yet its frame duration must still be
// positive. ProRes is accepted only in a MOV file. An encoder thread count of zero is allowed and
// leaves the number to the codec library.
void checkSettings(const MovieWriterSettings& s) {
    const bool soundOnly = s.container == MovieContainer::m4a;
    const bool sizeOk = soundOnly || (s.width > 0 && s.height > 0 && s.width <= 8192 && s.height <= 8192
                                      && s.width % 2 == 0 && s.height % 2 == 0);
    const bool timingOk = s.frameDuration.isNumeric() && s.frameDuration > MediaTime::zero();
    const bool containerOk = soundOnly ? s.audio.has_value()
                                       : s.codec != VideoCodec::proRes422 || s.container == MovieContainer::mov;
    const bool audioOk = !s.audio || (s.audio->sampleRate >= 8000 && s.audio->sampleRate <= 96000
                                      && s.audio->channelCount >= 1 && s.audio->channelCount <= 8);
    const bool qualityOk = !s.quality || (*s.quality >= 0 && *s.quality <= 51);
    const bool threadsOk = s.encoderThreadCount >= 0 && s.encoderThreadCount <= 64;
    if (!sizeOk || !timingOk || !containerOk || !audioOk || !qualityOk || !threadsOk || s.maxKeyFrameIntervalSeconds <= 0)
        throw MediaError(MediaErrorKind::invalidArgument, "movie writer settings");
}

// A failure of the encoder or of the file; an operating-system cause (a full disk, a file too
// large for the volume) travels with it as its nested PosixError.
[[noreturn]] void failWith(MediaErrorKind kind, const std::string& detail, int systemError) {
    // Zero means that no operating-system cause is known, so nothing is nested.
    if (systemError == 0) throw MediaError(kind, detail);
    try {
        // The PosixError has to be in flight when throw_with_nested runs, since that call captures
        // the exception being handled.
        throw PosixError(systemError, detail);
    } catch (...) {
        std::throw_with_nested(MediaError(kind, detail));
    }
}

}  // namespace

// Holds everything one movie needs, used in the order open, appends, finish; discard cleans up
// from any of these stages. queueMutex guards toEncode, spare, videoError and closing while the
// picture's thread runs. Once that thread is joined, its encoder and framesEncoded belong to the
// caller.
struct FFmpegMovieWriter::Impl {
    std::string path;
    MovieWriterSettings settings;
    AVFormatContext* output = nullptr;
    ffmpeg::CodecPtr video;
    ffmpeg::CodecPtr audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();       // the sound's, and the picture's once its thread ends
    ffmpeg::PacketPtr videoPacket = ffmpeg::makePacket();  // on the picture's thread
    // A template that is never sent itself; frameToFill makes new pictures from it.
    ffmpeg::FramePtr videoFrame = ffmpeg::makeFrame();     // the encoder's format, size and tags
    ffmpeg::PixelConverter converter;
    // Interleaved samples that do not yet fill one encoder frame.
    std::vector<float> pendingAudio;
    // Counted per channel, and so also the time of the next sound frame in the encoder's time
    // base.
    std::int64_t audioSamplesSent = 0;
    // Pictures queued so far; the next picture takes this number as its time.
    std::int64_t frames = 0;
    // Set only after this object has created the file, so discard never deletes one that was there
    // before.
    bool fileCreated = false;
    bool headerWritten = false;
    // Set once the file is closed without error; until then discard removes it.
    bool done = false;

    // Pictures are converted on the caller's thread and encoded on a thread of their own, so that
    // the caller composes, converts and mixes sound while the encoder takes the previous picture.
    // The muxer takes packets from both threads, one at a time.
    std::mutex muxMutex;
    std::mutex queueMutex;
    // Serves both directions: the encoding thread waits here for pictures, the caller for room in
    // the queue.
    std::condition_variable queueChanged;
    std::deque<ffmpeg::FramePtr> toEncode;  // converted, in order
    std::deque<ffmpeg::FramePtr> spare;     // sent; reused once the encoder holds no reference
    std::exception_ptr videoError;
    std::int64_t framesEncoded = 0;  // on the picture's thread
    bool closing = false;
    std::thread videoThread;

    ~Impl() { discard(); }

    // Ends the picture's thread after the queued pictures are sent; rethrows its error.
    void endVideoThread() {
        // The thread starts with the first picture, so a sound-only file has none to join, and a
        // second call finds it already joined.
        if (videoThread.joinable()) {
            {
                std::lock_guard lock(queueMutex);
                // Set under the lock so that the thread cannot miss it between testing its
                // condition and going to sleep.
                closing = true;
            }
            queueChanged.notify_all();
            videoThread.join();
        }
        if (videoError) std::rethrow_exception(videoError);
    }

    // Can run more than once, as after finish and again in the destructor: the pointer and the
    // flag it acts on are cleared. The picture's thread has to end first because it writes through
    // output.
    void discard() {
        try {
            // Pictures still queued are encoded before the thread ends, even when the file is then
            // removed. The error is dropped since this also runs in the destructor, which must not
            // throw.
            endVideoThread();
        } catch (...) {
        }
        if (output) {
            // Freeing the format context does not close its file, so that comes first.
            if (output->pb) avio_closep(&output->pb);
            avformat_free_context(output);
            output = nullptr;
        }
        if (fileCreated && !done) ::unlink(path.c_str());
        fileCreated = false;
    }

    void open() {
        checkSettings(settings);
        // O_EXCL makes the existence check and the creation one step, so an existing file is never
        // overwritten. The descriptor only claims the name and is closed at once; FFmpeg opens the
        // file again by path below.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) throw MediaError(MediaErrorKind::destinationExists, path);
            failWith(MediaErrorKind::writeFailed, path, errno);
        }
        ::close(fd);
        fileCreated = true;
        const char* format = settings.container == MovieContainer::mov ? "mov"
                           : settings.container == MovieContainer::m4a ? "ipod" : "mp4";
        if (avformat_alloc_output_context2(&output, nullptr, format, nullptr) < 0 || !output)
            throw MediaError(MediaErrorKind::writeFailed, "muxer");
        // The encoders come after the muxer, whose flags they read, and before the header, which
        // needs every stream in place. The picture, when there is one, becomes stream 0.
        if (settings.container != MovieContainer::m4a) openVideo();
        if (settings.audio) openAudio();
        if (settings.creationDate)
            av_dict_set(&output->metadata, "creation_time", isoTime(*settings.creationDate).c_str(), 0);
        // The muxer reopens the file by name to move the movie header to the front.
        output->url = av_strdup(("file:" + path).c_str());
        output->protocol_whitelist = av_strdup("file");
        if (!output->url || !output->protocol_whitelist) throw std::bad_alloc();
        AVDictionary* io = nullptr;
        av_dict_set(&io, "protocol_whitelist", "file", 0);
        // The "file:" prefix keeps a path with a colon in it from being read as another protocol.
        int rc = avio_open2(&output->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE, nullptr, &io);
        av_dict_free(&io);
        if (rc < 0) throw MediaError(MediaErrorKind::writeFailed, ffmpeg::errorText(rc));
        AVDictionary* muxing = nullptr;
        if (settings.optimizeForNetworkUse) av_dict_set(&muxing, "movflags", "+faststart", 0);
        rc = avformat_write_header(output, &muxing);
        av_dict_free(&muxing);
        if (rc < 0) throw MediaError(MediaErrorKind::encoderUnavailable, ffmpeg::errorText(rc));
        headerWritten = true;
    }

    void openVideo() {
        const EncoderChoice choice = encoderFor(settings.codec);
        const AVCodec* codec = avcodec_find_encoder_by_name(choice.name);
        if (!codec) throw MediaError(MediaErrorKind::encoderUnavailable, choice.name);
        video.reset(avcodec_alloc_context3(codec));
        AVCodecContext* c = video.get();
        AVRational tb{};
        // The time base is the length of one frame, so picture times are plain frame numbers. A
        // duration of 2500/60000 reduces to 1/24 and gives a rate of 24/1; with 1001/30000,
        // picture 30 falls at exactly 1.001 seconds.
        av_reduce(&tb.num, &tb.den, settings.frameDuration.value, settings.frameDuration.timescale, INT32_MAX);
        c->time_base = tb;
        c->framerate = av_inv_q(tb);
        c->width = settings.width;
        c->height = settings.height;
        c->pix_fmt = choice.pixelFormat;
        c->sample_aspect_ratio = {1, 1};
        // The codec library's default is one thread; frame and slice threads as the encoder prefers.
        c->thread_count = settings.encoderThreadCount;
        c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        const double perFrame = settings.frameDuration.seconds();
        // The small addition keeps a quotient that lands just below a whole number from losing a
        // frame: 2 seconds at 1/25 gives 50. An interval shorter than one frame still gives 1,
        // which makes every picture a key frame.
        c->gop_size = std::max(1, static_cast<int>(std::floor(settings.maxKeyFrameIntervalSeconds / perFrame + 1e-9)));
        c->color_primaries = ffmpeg::toAV(settings.colorTags.primaries);
        c->color_trc = ffmpeg::toAV(settings.colorTags.transfer);
        c->colorspace = ffmpeg::toAV(settings.colorTags.matrix);
        c->color_range = ffmpeg::toAV(settings.colorTags.range);
        // Containers with this flag keep the codec's parameter sets in the track header; the
        // encoder must then put them in its extradata instead of in the stream. This has to be set
        // before the encoder is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Bit rate and quality apply to H.264 and HEVC only; for ProRes they are ignored and the
        // profile decides.
        if (settings.codec != VideoCodec::proRes422) {
            if (settings.bitRate) c->bit_rate = *settings.bitRate;
            if (settings.quality) av_opt_set_double(c->priv_data, "crf", *settings.quality, 0);
        } else {
            av_opt_set(c->priv_data, "profile", "standard", 0);
        }
        if (settings.codec == VideoCodec::h264) {
            av_opt_set(c->priv_data, "profile", "high", 0);
            if (const char* sets = h264InstructionSets()) av_opt_set(c->priv_data, "x264-params", sets, 0);
        }
        if (isHEVC(settings.codec)) av_opt_set(c->priv_data, "x265-params", "log-level=error", 0);
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) throw MediaError(MediaErrorKind::encoderUnavailable, ffmpeg::errorText(rc));
        videoStream = avformat_new_stream(output, nullptr);
        if (!videoStream) throw std::bad_alloc();
        // Copied after avcodec_open2, because the extradata only exists once the encoder is open.
        avcodec_parameters_from_context(videoStream->codecpar, c);
        // Tag hvc1 states that the parameter sets are in the track header; the muxer would
        // otherwise write hev1.
        if (isHEVC(settings.codec)) videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        videoStream->time_base = tb;
        videoStream->avg_frame_rate = c->framerate;
        ffmpeg::setTransform(videoStream, settings.transform);
        // The format and size must be set before av_frame_get_buffer, which works out the planes
        // from them.
        videoFrame->format = c->pix_fmt;
        videoFrame->width = c->width;
        videoFrame->height = c->height;
        videoFrame->color_primaries = c->color_primaries;
        videoFrame->color_trc = c->color_trc;
        videoFrame->colorspace = c->colorspace;
        videoFrame->color_range = c->color_range;
        if (av_frame_get_buffer(videoFrame.get(), 0) < 0) throw std::bad_alloc();
    }

    void openAudio() {
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) throw MediaError(MediaErrorKind::encoderUnavailable, "aac");
        audio.reset(avcodec_alloc_context3(codec));
        AVCodecContext* c = audio.get();
        // FFmpeg's AAC encoder takes planar float, one plane per channel, so sendAudioFrame has to
        // separate the interleaved input.
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = settings.audio->sampleRate;
        av_channel_layout_default(&c->ch_layout, settings.audio->channelCount);
        c->bit_rate = settings.audio->bitRate;
        // One tick is one sample, so sound times are sample counts.
        c->time_base = {1, c->sample_rate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) throw MediaError(MediaErrorKind::encoderUnavailable, ffmpeg::errorText(rc));
        audioStream = avformat_new_stream(output, nullptr);
        if (!audioStream) throw std::bad_alloc();
        avcodec_parameters_from_context(audioStream->codecpar, c);
        audioStream->time_base = c->time_base;
    }

    // Moves every packet the encoder has ready to the muxer. One frame may yield none, because
    // encoders look ahead, or several; EAGAIN means that it wants more input, and end of file that
    // a flush is complete.
    void drain(AVCodecContext* codec, AVStream* stream, AVPacket* out) {
        for (;;) {
            int rc = avcodec_receive_packet(codec, out);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) failWith(MediaErrorKind::encodeFailed, ffmpeg::errorText(rc), ffmpeg::systemErrorOf(rc));
            // libx265 leaves the decode time unset when fewer frames than its B-frame delay were
            // encoded; such short runs are not reordered, so the decode time is the display time.
            if (stream == videoStream && isHEVC(settings.codec) && framesEncoded < 3) out->dts = out->pts;
            if (out->pts == AV_NOPTS_VALUE) throw MediaError(MediaErrorKind::encodeFailed, "packet without time");
            // The muxer may replace a stream's time base when it writes the header, so the
            // encoder's ticks are converted here.
            av_packet_rescale_ts(out, codec->time_base, stream->time_base);
            out->stream_index = stream->index;
            // The lock covers only the write, so both encoders can work at the same time.
            std::lock_guard lock(muxMutex);
            // Takes over the packet's data and leaves the packet blank, ready for the next round.
            // Packets may be held back so that both streams reach the file in decode-time order.
            rc = av_interleaved_write_frame(output, out);
            if (rc < 0) failWith(MediaErrorKind::writeFailed, "packet: " + ffmpeg::errorText(rc), ffmpeg::systemErrorOf(rc));
        }
    }

    // A null frame starts the flush, after which the encoder accepts no more input. Since each
    // send is followed by a full drain, the next one does not find the encoder blocked by unread
    // packets.
    void send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* out) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0) failWith(MediaErrorKind::encodeFailed, ffmpeg::errorText(rc), ffmpeg::systemErrorOf(rc));
        drain(codec, stream, out);
    }

    void encodeQueuedVideo() {
        for (;;) {
            ffmpeg::FramePtr frame;
            {
                std::unique_lock lock(queueMutex);
                queueChanged.wait(lock, [&] { return !toEncode.empty() || closing; });
                // Closing alone does not end the loop: an empty queue is also needed, so pictures
                // queued before finish are still encoded.
                if (toEncode.empty()) return;
                frame = std::move(toEncode.front());
                toEncode.pop_front();
            }
            // Announced before encoding, so that a caller waiting for room can convert its next
            // picture meanwhile.
            queueChanged.notify_all();
            try {
                send(video.get(), videoStream, frame.get(), videoPacket.get());
                ++framesEncoded;
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is stored
                // for the caller. The notification wakes a caller waiting in frameToFill, which
                // would otherwise wait for a thread that has gone.
                std::lock_guard lock(queueMutex);
                videoError = std::current_exception();
                toEncode.clear();
                queueChanged.notify_all();
                return;
            }
            std::lock_guard lock(queueMutex);
            // The encoder may still hold a reference to this picture; frameToFill tests for that
            // before reusing it.
            spare.push_back(std::move(frame));
            // Dropping the oldest releases only this reference, so the encoder keeps its data as
            // long as it needs.
            if (spare.size() > kSpareFrames) spare.pop_front();
        }
    }

    // A picture of the encoder's format to convert into: one the encoder has let go of, else a
    // new one. Waits while enough pictures are queued.
    ffmpeg::FramePtr frameToFill() {
        ffmpeg::FramePtr frame;
        {
            std::unique_lock lock(queueMutex);
            queueChanged.wait(lock, [&] { return toEncode.size() < kFramesQueued || videoError; });
            if (videoError) std::rethrow_exception(videoError);
            // The search begins with the picture sent longest ago. A frame counts as writable only
            // when nothing else refers to its buffers, so a picture the encoder still reads is
            // never overwritten.
            for (auto it = spare.begin(); it != spare.end(); ++it)
                if (av_frame_is_writable(it->get())) {
                    frame = std::move(*it);
                    spare.erase(it);
                    break;
                }
        }
        if (frame) return frame;
        frame = ffmpeg::makeFrame();
        // Referencing the template copies its format, size and colour tags. Its buffers are then
        // shared, so making the frame writable gives it buffers of its own.
        if (av_frame_ref(frame.get(), videoFrame.get()) < 0 || av_frame_make_writable(frame.get()) < 0) throw std::bad_alloc();
        return frame;
    }

    void appendVideo(const PixelBuffer& buffer) {
        if (!video) throw MediaError(MediaErrorKind::invalidArgument, "sound-only file");
        // May block until the encoder catches up, and rethrows an error kept by the picture's
        // thread.
        ffmpeg::FramePtr frame = frameToFill();
        converter.toFrame(buffer, frame.get(), settings.colorTags);
        frame->pts = frames;
        // Started on first use, so a failure in open leaves no thread behind. After an encoding
        // error the thread stays joinable and is not started again.
        if (!videoThread.joinable()) videoThread = std::thread([this] { encodeQueuedVideo(); });
        {
            std::lock_guard lock(queueMutex);
            toEncode.push_back(std::move(frame));
        }
        queueChanged.notify_all();
        ++frames;
    }

    // Sends count samples per channel from the front of pendingAudio, which must hold at least
    // that many.
    void sendAudioFrame(std::int64_t count) {
        const int channels = settings.audio->channelCount;
        ffmpeg::FramePtr f = ffmpeg::makeFrame();
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = audio->sample_rate;
        f->nb_samples = static_cast<int>(count);
        av_channel_layout_copy(&f->ch_layout, &audio->ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0) throw std::bad_alloc();
        for (int ch = 0; ch < channels; ++ch) {
            // Sample i of channel ch sits at i * channels + ch: in stereo, sample 3 of channel 1
            // is at index 7.
            auto* dst = reinterpret_cast<float*>(f->extended_data[ch]);
            for (std::int64_t i = 0; i < count; ++i) dst[i] = pendingAudio[static_cast<std::size_t>(i * channels + ch)];
        }
        pendingAudio.erase(pendingAudio.begin(), pendingAudio.begin() + count * channels);
        f->pts = audioSamplesSent;
        audioSamplesSent += count;
        send(audio.get(), audioStream, f.get(), packet.get());
    }

    void appendAudio(const float* samples, std::int64_t count) {
        if (!audio) throw MediaError(MediaErrorKind::invalidArgument, "movie has no sound track");
        const int channels = settings.audio->channelCount;
        // The caller's buffer must hold count * channels floats; they are copied, so it is free
        // again on return.
        pendingAudio.insert(pendingAudio.end(), samples, samples + count * channels);
        // Only whole encoder frames are sent here. With AAC's 1024 samples, 3000 new ones in an
        // empty buffer give two frames and leave 952 for the next call or for finish.
        const std::int64_t frameSize = audio->frame_size;
        while (static_cast<std::int64_t>(pendingAudio.size()) >= frameSize * channels) sendAudioFrame(frameSize);
    }

    void finish() {
        // Joining first gives this thread sole use of the picture encoder, and brings up an
        // encoding error before a trailer is written.
        endVideoThread();
        if (audio) {
            const std::int64_t left = static_cast<std::int64_t>(pendingAudio.size()) / settings.audio->channelCount;
            // The encoder accepts a frame shorter than its frame size only as the last one, so the
            // remainder goes out just before the flush.
            if (left > 0) sendAudioFrame(left);
            send(audio.get(), audioStream, nullptr, packet.get());
        }
        if (video) send(video.get(), videoStream, nullptr, packet.get());
        // Both encoders have to be empty by now, since no packet can follow the trailer.
        int rc = av_write_trailer(output);
        if (rc < 0) failWith(MediaErrorKind::writeFailed, "trailer: " + ffmpeg::errorText(rc), ffmpeg::systemErrorOf(rc));
        // Buffered data may reach the disk only here, so a failed close counts as a failed movie.
        // Any throw before done is set leaves the file to be removed by discard.
        rc = avio_closep(&output->pb);
        if (rc < 0) failWith(MediaErrorKind::writeFailed, ffmpeg::errorText(rc), ffmpeg::systemErrorOf(rc));
        done = true;
        discard();
    }
};

FFmpegMovieWriter::FFmpegMovieWriter(const std::string& path, const MovieWriterSettings& settings)
    : impl_(std::make_unique<Impl>()) {
    ffmpeg::quietLogs();
    impl_->path = path;
    impl_->settings = settings;
    // If this throws, the impl_ member is still destroyed, and its destructor removes a file that
    // was already created.
    impl_->open();
}

void FFmpegMovieWriter::appendVideoFrame(const PixelBuffer& frame) {
    if (impl_->done || !impl_->output) throw MediaError(MediaErrorKind::invalidArgument, "writer closed");
    impl_->appendVideo(frame);
}

void FFmpegMovieWriter::appendAudioSamples(const float* interleaved, std::int64_t frameCount) {
    if (impl_->done || !impl_->output) throw MediaError(MediaErrorKind::invalidArgument, "writer closed");
    // A count of zero or less is ignored.
    if (frameCount > 0) impl_->appendAudio(interleaved, frameCount);
}

void FFmpegMovieWriter::finish() {
    if (impl_->done || !impl_->output) throw MediaError(MediaErrorKind::invalidArgument, "writer closed");
    impl_->finish();
}

// Tries each codec once per process and remembers the answers; concurrent first callers wait for
// the one that is probing.
bool detail::canEncode(VideoCodec codec) {
    static std::once_flag once;
    // Indexed by the numeric value of VideoCodec, so a new codec needs a larger array and a place
    // in the list below.
    static bool available[4] = {};
    std::call_once(once, [] {
        ffmpeg::quietLogs();
        for (VideoCodec c : {VideoCodec::h264, VideoCodec::hevc, VideoCodec::hevcMain10, VideoCodec::proRes422}) {
            const EncoderChoice choice = encoderFor(c);
            const AVCodec* encoder = avcodec_find_encoder_by_name(choice.name);
            if (!encoder) continue;
            ffmpeg::CodecPtr ctx(avcodec_alloc_context3(encoder));
            ctx->width = 64;
            ctx->height = 64;
            ctx->time_base = {1, 25};
            ctx->pix_fmt = choice.pixelFormat;
            if (isHEVC(c)) av_opt_set(ctx->priv_data, "x265-params", "log-level=none", 0);
            // An encoder being present is not enough: a libx265 built without 10-bit support is
            // found by name but fails to open with that pixel format. A small picture size is
            // enough to learn this.
            available[static_cast<int>(c)] = avcodec_open2(ctx.get(), encoder, nullptr) >= 0;
        }
    });
    return available[static_cast<int>(codec)];
}

std::unique_ptr<detail::MovieWriterEngine> detail::openMovieWriter(const std::string& path, const MovieWriterSettings& settings) {
    return std::make_unique<FFmpegMovieWriter>(path, settings);
}

}  // namespace kavri::av
