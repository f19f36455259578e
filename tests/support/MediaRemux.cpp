/*
 * Rewrites movies packet by packet with FFmpeg, and encodes the sine tone of the media fixtures
 * into sound files. remuxMovie copies the compressed packets without decoding them, changing
 * timestamps or payload on the way, and can append an Opus track made from the tone instead of the
 * source's sound. Both entry points share openToneEncoder and tonePackets, and both follow the
 * order the muxer needs: streams, header, packets, trailer. FFmpeg failures go through check and
 * become exceptions, while the unique_ptr closers free whatever was open.
 */
#include "support/MediaRemux.hpp"

#include "support/MediaFixtures.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kavri::testing {
namespace {

// FFmpeg reports errors as negative numbers; zero and positive results pass, as some calls return
// a positive value on success.
void check(int rc, const char* what) {
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

struct InputCloser { void operator()(AVFormatContext* c) const { avformat_close_input(&c); } };
// avformat_free_context does not close the file, so that comes first. pb is still null when a step
// before avio_open threw.
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecCloser { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct PacketCloser { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct FrameCloser { void operator()(AVFrame* f) const { av_frame_free(&f); } };

// The shift in ticks of `tb`, rounded to the nearest: a value of 1 at timescale 2 is 45000 ticks
// of 1/90000.
std::int64_t shiftIn(const av::MediaTime& shift, AVRational tb) {
    return av_rescale_q(shift.value, AVRational{1, shift.timescale}, tb);
}

// Garbage of the packet's size; a video packet's first NAL unit claims more bytes than there are,
// a sound packet starts with no sync word a muxer would take for a header of its own.
void damage(AVPacket* packet, bool video) {
    // The payload may be shared with other references to the same buffer; this gives the packet
    // its own copy before it is overwritten.
    if (av_packet_make_writable(packet) < 0) throw std::bad_alloc();
    // A fixed start value makes the same garbage on each run, and unsigned arithmetic may wrap
    // without harm.
    std::uint32_t state = 12345;
    for (int i = 0; i < packet->size; ++i) {
        state = state * 1103515245u + 12345u;
        packet->data[i] = i < 4 ? (video ? 0xFF : 0x12) : static_cast<std::uint8_t>(state >> 16);
    }
}

using PacketList = std::vector<std::unique_ptr<AVPacket, PacketCloser>>;

// Encodes the tone fixture into packets on the stream's time base.
PacketList tonePackets(AVStream* out, AVCodecContext* encoder, std::int64_t frames) {
    // Call this only after the header is written: avformat_write_header may replace the stream's
    // time base, to which the packets are rescaled here. The encoder is flushed at the end and
    // cannot take a second tone.
    PacketList packets;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    // Empties the encoder until it wants more input (EAGAIN) or has ended (EOF). With an encoder
    // base of 1/48000 and a stream base of 1/90000, a timestamp of 960 becomes 1800.
    auto drain = [&] {
        for (;;) {
            int rc = avcodec_receive_packet(encoder, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            check(rc, "opus packet");
            av_packet_rescale_ts(packet.get(), encoder->time_base, out->time_base);
            packet->stream_index = out->index;
            // The clone keeps its own reference to the data, so the one working packet can be
            // cleared and reused.
            packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    const int channels = encoder->ch_layout.nb_channels;
    // A frame size of 0 means the encoder takes any count, and then 4096 is used. 48000 frames
    // make eleven full blocks and a last one of 2944.
    const std::int64_t frameSize = encoder->frame_size > 0 ? encoder->frame_size : 4096;
    for (std::int64_t first = 0; first < frames; first += frameSize) {
        const std::int64_t count = std::min<std::int64_t>(frameSize, frames - first);
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        frame->nb_samples = static_cast<int>(count);
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        check(av_frame_get_buffer(frame.get(), 0), "opus frame");
        const std::vector<float> samples = tone(first, count, channels, encoder->sample_rate);
        // The samples are interleaved, so everything goes into data[0]; this relies on
        // openToneEncoder choosing a packed format. The tone's amplitude of 0.5 peaks near 16384
        // and cannot overflow 16 bits.
        for (std::int64_t i = 0; i < count * channels; ++i) {
            const float v = samples[static_cast<std::size_t>(i)];
            if (encoder->sample_fmt == AV_SAMPLE_FMT_FLT) reinterpret_cast<float*>(frame->data[0])[i] = v;
            else reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(std::lround(v * 32767));
        }
        // The encoder's time base is one sample, so the index of the first sample is the
        // timestamp.
        frame->pts = first;
        check(avcodec_send_frame(encoder, frame.get()), "opus send");
        drain();
    }
    // A null frame tells the encoder that the input is over; without it the packets it still holds
    // back would be lost.
    check(avcodec_send_frame(encoder, nullptr), "opus flush");
    drain();
    return packets;
}

std::unique_ptr<AVCodecContext, CodecCloser> openToneEncoder(const AVCodec* codec, const AVFormatContext* out, int rate,
                                                             int channels, std::int64_t bitRate) {
    std::unique_ptr<AVCodecContext, CodecCloser> c(avcodec_alloc_context3(codec));
    c->sample_rate = rate;
    c->sample_fmt = AV_SAMPLE_FMT_FLT;
    // Takes float where the encoder lists it, otherwise 16-bit. An S16 entry does not stop the
    // search, because float may follow. If neither is listed, float stays set and avcodec_open2
    // rejects it.
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_S16) {
            c->sample_fmt = *f;
            if (*f == AV_SAMPLE_FMT_FLT) break;
        }
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitRate;
    c->time_base = {1, rate};
    // Some containers keep the codec's setup data in the file header rather than in the stream.
    // The flag only works when set before the encoder is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c.get(), codec, nullptr), "sound encoder");
    return c;
}

}  // namespace

void writeToneFile(const std::string& path, const ToneFileOptions& options) {
    AVFormatContext* rawOut = nullptr;
    check(avformat_alloc_output_context2(&rawOut, nullptr, options.container.c_str(), path.c_str()), "muxer");
    std::unique_ptr<AVFormatContext, OutputCloser> out(rawOut);
    const AVCodec* codec = avcodec_find_encoder_by_name(options.encoder.c_str());
    if (!codec) throw std::runtime_error("no encoder " + options.encoder);
    auto encoder = openToneEncoder(codec, out.get(), options.sampleRate, options.channels, 128000);
    AVStream* stream = avformat_new_stream(out.get(), nullptr);
    check(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "parameters");
    // Only a wish: writing the header may put another time base here, which tonePackets then
    // reads.
    stream->time_base = encoder->time_base;
    for (const auto& [key, value] : options.metadata) av_dict_set(&out->metadata, key.c_str(), value.c_str(), 0);
    check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "create");
    check(avformat_write_header(out.get(), nullptr), "header");
    // The write call takes over the packet's data and leaves the packet blank; the list still
    // frees the packet itself. The trailer then flushes what the muxer has queued.
    for (auto& p : tonePackets(stream, encoder.get(), options.frames)) check(av_interleaved_write_frame(out.get(), p.get()), "write");
    check(av_write_trailer(out.get()), "trailer");
}

void writeToneFile(const std::string& path, const std::string& key, const std::string& value) {
    ToneFileOptions options;
    options.frames = 4800;
    options.metadata = {{key, value}};
    writeToneFile(path, options);
}

void remuxMovie(const std::string& from, const std::string& to, const RemuxOptions& options) {
    AVFormatContext* rawIn = nullptr;
    check(avformat_open_input(&rawIn, from.c_str(), nullptr, nullptr), "open");
    std::unique_ptr<AVFormatContext, InputCloser> in(rawIn);
    check(avformat_find_stream_info(in.get(), nullptr), "stream info");

    AVFormatContext* rawOut = nullptr;
    check(avformat_alloc_output_context2(&rawOut, nullptr, options.container.c_str(), to.c_str()), "muxer");
    std::unique_ptr<AVFormatContext, OutputCloser> out(rawOut);
    // As the command line muxes: a TS packet then gathers several sound frames. The times stay as
    // given (the command line would add the delay twice over).
    out->max_delay = 700000;
    if (options.container == "mpegts") av_opt_set_int(out->priv_data, "mpegts_copyts", 1, 0);

    // From input stream index to output stream index; -1 marks a stream whose packets are dropped.
    std::vector<int> map(in->nb_streams, -1);
    int audioIn = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* s = in->streams[i];
        const bool video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const bool audio = s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        // With several sound tracks the last one is remembered, and only the Opus path below uses
        // it.
        if (audio) audioIn = static_cast<int>(i);
        if (!video && !(audio && options.keepSound && !options.soundAsOpus)) continue;
        AVStream* o = avformat_new_stream(out.get(), nullptr);
        check(avcodec_parameters_copy(o->codecpar, s->codecpar), "parameters");
        // The tag belongs to the source container and may be unknown to the new one; 0 lets the
        // muxer choose its own.
        o->codecpar->codec_tag = 0;
        o->time_base = s->time_base;
        map[i] = o->index;
    }

    std::unique_ptr<AVCodecContext, CodecCloser> opus;
    AVStream* opusStream = nullptr;
    // The Opus track depends on the source having sound, not on keepSound. Its stream has to exist
    // before the header is written, although its packets come last.
    if (options.soundAsOpus && audioIn >= 0) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libopus");
        if (!codec) throw std::runtime_error("no Opus encoder");
        opus.reset(avcodec_alloc_context3(codec));
        opus = openToneEncoder(codec, out.get(), 48000, in->streams[audioIn]->codecpar->ch_layout.nb_channels, 128000);
        opusStream = avformat_new_stream(out.get(), nullptr);
        check(avcodec_parameters_from_context(opusStream->codecpar, opus.get()), "opus parameters");
        opusStream->time_base = opus->time_base;
    }

    check(avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE), "create");
    check(avformat_write_header(out.get(), nullptr), "header");

    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    int videoPackets = 0, audioPackets = 0;
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const int target = map[static_cast<std::size_t>(packet->stream_index)];
        if (target < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream* s = in->streams[packet->stream_index];
        AVStream* o = out->streams[target];
        const bool video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        // Counts from 0 and separately for picture and sound, so a damagedVideoPacket of 0 hits
        // the first video packet. Dropped streams are not counted.
        const int n = video ? videoPackets++ : audioPackets++;
        if ((video && options.damagedVideoPacket == n) || (!video && options.damagedAudioPacket == n)) damage(packet.get(), video);
        // This `map` is the time function and hides the stream table of the same name. An empty
        // function tests false and leaves the times alone.
        if (const auto& map = video ? options.retimeVideo : options.retimeSound) {
            const double tb = av_q2d(s->time_base);
            // Goes through seconds and back: at a base of 1/90000, 90000 ticks are 1 s, and a map
            // that adds half a second returns 135000. A missing timestamp stays missing.
            auto retime = [&](std::int64_t ts) {
                return ts == AV_NOPTS_VALUE ? ts : std::llround(map(static_cast<double>(ts) * tb) / tb);
            };
            // Durations follow the decode times, from which MP4 sums up the track's length.
            const std::int64_t from = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            // The new duration is the distance between the mapped ends. With a map that doubles
            // times, a packet at 3000 lasting 3000 runs from 6000 to 12000 and so lasts 6000.
            packet->duration = retime(from + packet->duration) - retime(from);
            packet->pts = retime(packet->pts);
            packet->dts = retime(packet->dts);
        }
        // Rescaling comes before the shift, which is given in the output's time base. A missing
        // timestamp is a reserved value and must not be shifted, or it would pass for a real time.
        av_packet_rescale_ts(packet.get(), s->time_base, o->time_base);
        const std::int64_t shift = shiftIn(options.shift, o->time_base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
        packet->stream_index = target;
        // The byte position was that of the input file; -1 marks it as unknown.
        packet->pos = -1;
        check(av_interleaved_write_frame(out.get(), packet.get()), "write");
    }
    if (opus) {
        const AVStream* s = in->streams[audioIn];
        // The tone gets the length of the source's sound track, not its content: 88200 ticks of
        // 1/44100 are 2 s, hence 96000 frames at 48 kHz.
        const std::int64_t frames = av_rescale_q(s->duration, s->time_base, AVRational{1, 48000});
        for (auto& p : tonePackets(opusStream, opus.get(), frames)) {
            const std::int64_t shift = shiftIn(options.shift, opusStream->time_base);
            if (p->pts != AV_NOPTS_VALUE) p->pts += shift;
            if (p->dts != AV_NOPTS_VALUE) p->dts += shift;
            check(av_interleaved_write_frame(out.get(), p.get()), "write opus");
        }
    }
    check(av_write_trailer(out.get()), "trailer");
}

}  // namespace kavri::testing
