#include "Platform/AV/FFmpegSupport.hpp"

#include "Platform/AV/DecoderFrameBlocks.hpp"
#include "Platform/AV/DecoderThreads.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

extern "C" {
#include <libavutil/cpu.h>
}

namespace kavri::av::ffmpeg {
namespace {

// Demuxers of real media containers only. hls, concat, image2, sdp, rtp, rtsp, tty, ffmetadata
// and every other demuxer that reads further files or the network are left out.
constexpr const char* kDemuxerWhitelist =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,wav,w64,caf,aiff,mp3,flac,ogg,aac,mpegts,mpeg,mxf";

struct DictionaryDeleter { void operator()(AVDictionary* d) const { av_dict_free(&d); } };

// What a decoder reports for a packet it cannot decode. Decoders differ in the code they give;
// as ffmpeg does, any failure but a lack of memory is taken for the packet's and skipped.
bool isDamagedPacket(int rc) { return rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR(ENOMEM); }

// True when the file's first bytes are those of a container we read. A demuxer that refuses such
// a file met a damaged one (an MP4 cut before its index), not an unknown format. The name is not
// given to the probe, so an extension alone never makes a text file a movie.
bool startsLikeKnownContainer(const std::string& path) {
    constexpr std::size_t kProbeBytes = 1 << 20;
    std::vector<unsigned char> bytes(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const std::size_t read = std::fread(bytes.data(), 1, kProbeBytes, file);
    std::fclose(file);
    if (read == 0) return false;
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = bytes.data();
    probe.buf_size = static_cast<int>(read);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    if (!format || score <= AVPROBE_SCORE_RETRY) return false;
    const std::string allowed = std::string(",") + kDemuxerWhitelist + ",";
    const std::string names = format->name;
    for (std::size_t from = 0; from <= names.size();) {
        const std::size_t comma = std::min(names.find(',', from), names.size());
        std::string quoted = ",";
        quoted.append(names, from, comma - from).push_back(',');
        if (allowed.find(quoted) != std::string::npos) return true;
        from = comma + 1;
    }
    return false;
}

}  // namespace

FramePtr makeFrame() {
    FramePtr f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    return f;
}

PacketPtr makePacket() {
    PacketPtr p(av_packet_alloc());
    if (!p) throw std::bad_alloc();
    return p;
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int systemErrorOf(int code) {
    // FFmpeg's own codes are negated four-character tags, far outside the errno range.
    return code < 0 && code > -4096 ? -code : 0;
}

void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

InputPtr openInput(const std::string& path) {
    quietLogs();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        throw MediaError(MediaErrorKind::cannotOpen, path);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxerWhitelist, 0);
    std::unique_ptr<AVDictionary, DictionaryDeleter> hold(nullptr);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    // Absolute "file:" URLs so that a name holding a colon is never read as another protocol.
    const std::string url = "file:" + path;
    int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    hold.reset(options);
    if (rc < 0) {
        const bool unknown = rc == AVERROR_INVALIDDATA || rc == AVERROR(EINVAL);
        const MediaErrorKind kind = !unknown ? MediaErrorKind::cannotOpen
            : startsLikeKnownContainer(path) ? MediaErrorKind::damaged : MediaErrorKind::unsupportedFormat;
        throw MediaError(kind, path + ": " + errorText(rc));
    }
    InputPtr input(raw);
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) throw MediaError(MediaErrorKind::damaged, path + ": " + errorText(rc));
    return input;
}

bool endsInsidePacket(AVFormatContext* input) {
    if (!input->iformat || std::strcmp(input->iformat->name, "mpegts") != 0 || !input->pb) return false;
    const std::int64_t size = avio_size(input->pb);
    // Plain, timecoded (M2TS) and error-corrected transport packets.
    return size > 0 && size % 188 != 0 && size % 192 != 0 && size % 204 != 0;
}

bool indexRunsPastEnd(AVFormatContext* input) {
    if (!input->pb) return false;
    const std::int64_t size = avio_size(input->pb);
    if (size <= 0) return false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* s = input->streams[i];
        const AVMediaType type = s->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        const int count = avformat_index_get_entries_count(s);
        for (int n = 0; n < count; ++n) {
            const AVIndexEntry* entry = avformat_index_get_entry(s, n);
            if (entry && entry->pos >= 0 && entry->size > 0 && entry->pos + entry->size > size) return true;
        }
    }
    return false;
}

bool rewindToFirstSample(AVFormatContext* input, AVStream* stream) {
    if (!input->iformat || std::strncmp(input->iformat->name, "mov,", 4) != 0) return false;
    const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
    if (!first || first->timestamp == INT64_MIN) return false;
    // A time before the first sample places the track on that sample: a seek to the first
    // sample's own time would take the last of several samples sharing it.
    return av_seek_frame(input, stream->index, first->timestamp - 1, AVSEEK_FLAG_BACKWARD) >= 0;
}

int nthStream(const AVFormatContext* input, AVMediaType type, int n) {
    int seen = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->codecpar->codec_type != type || (s->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        if (seen++ == n) return static_cast<int>(i);
    }
    return -1;
}

void freeCodecContext(AVCodecContext* c) {
    if (!c) return;
    auto* const getBuffer = c->get_buffer2;
    void* const opaque = c->opaque;
    avcodec_free_context(&c);
    freeDecoderFrameBlocks(getBuffer, opaque);
}

CodecPtr openDecoder(const AVStream* stream, bool threaded) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw MediaError(MediaErrorKind::decodeFailed, "no decoder");
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
    ctx->pkt_timebase = stream->time_base;
    // The processors this process may run on (as the decoder counts them), not all the machine has.
    const unsigned cores = static_cast<unsigned>(std::max(av_cpu_count(), 1));
    ctx->thread_count = threaded ? decoderThreadCount(stream->codecpar->width, stream->codecpar->height, cores) : 1;
    if (threaded) ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // On one thread only (as auto gives on one processor). On frame threads the blocks measured
    // faster still, but the peak memory of a 4K timeline grew by a tenth.
    if (ctx->thread_count == 1 || (ctx->thread_count == 0 && cores == 1)) decodeIntoHugePageBlocks(ctx.get());
    rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
    return ctx;
}

MediaTime toMediaTime(std::int64_t timestamp, AVRational tb) {
    if (timestamp == AV_NOPTS_VALUE || tb.den <= 0) return MediaTime::invalid();
    __int128 value = static_cast<__int128>(timestamp) * tb.num;
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min())
        return MediaTime::invalid();
    return MediaTime(static_cast<std::int64_t>(value), tb.den);
}

std::int64_t toTimestamp(const MediaTime& time, AVRational tb) {
    if (!time.isNumeric()) return AV_NOPTS_VALUE;
    MediaTime scaled = MediaTime(time.value, time.timescale).convertScale(tb.den, MediaTimeRounding::down);
    return tb.num == 1 ? scaled.value : scaled.value / tb.num;
}

ColorTags colorTagsOf(int p, int t, int m, int r) {
    ColorTags tags;
    switch (p) {
    case AVCOL_PRI_BT709: tags.primaries = ColorPrimaries::bt709; break;
    case AVCOL_PRI_BT2020: tags.primaries = ColorPrimaries::bt2020; break;
    case AVCOL_PRI_SMPTE432: tags.primaries = ColorPrimaries::displayP3; break;
    case AVCOL_PRI_SMPTE170M: tags.primaries = ColorPrimaries::smpte170m; break;
    case AVCOL_PRI_BT470BG: tags.primaries = ColorPrimaries::bt470bg; break;
    default: break;
    }
    switch (t) {
    case AVCOL_TRC_BT709: tags.transfer = TransferFunction::bt709; break;
    case AVCOL_TRC_ARIB_STD_B67: tags.transfer = TransferFunction::hlg; break;
    case AVCOL_TRC_SMPTE2084: tags.transfer = TransferFunction::pq; break;
    case AVCOL_TRC_IEC61966_2_1: tags.transfer = TransferFunction::srgb; break;
    case AVCOL_TRC_LINEAR: tags.transfer = TransferFunction::linear; break;
    case AVCOL_TRC_SMPTE170M: tags.transfer = TransferFunction::smpte170m; break;
    default: break;
    }
    switch (m) {
    case AVCOL_SPC_BT709: tags.matrix = YCbCrMatrix::bt709; break;
    case AVCOL_SPC_BT2020_NCL: tags.matrix = YCbCrMatrix::bt2020; break;
    case AVCOL_SPC_SMPTE170M: tags.matrix = YCbCrMatrix::smpte170m; break;
    case AVCOL_SPC_BT470BG: tags.matrix = YCbCrMatrix::bt470bg; break;
    default: break;
    }
    switch (r) {
    case AVCOL_RANGE_MPEG: tags.range = ColorRange::video; break;
    case AVCOL_RANGE_JPEG: tags.range = ColorRange::full; break;
    default: break;
    }
    return tags;
}

int knownMatrix(int matrix) { return matrix >= 0 && matrix < AVCOL_SPC_NB ? matrix : AVCOL_SPC_UNSPECIFIED; }

AVColorPrimaries toAV(ColorPrimaries p) {
    switch (p) {
    case ColorPrimaries::bt709: return AVCOL_PRI_BT709;
    case ColorPrimaries::bt2020: return AVCOL_PRI_BT2020;
    case ColorPrimaries::displayP3: return AVCOL_PRI_SMPTE432;
    case ColorPrimaries::smpte170m: return AVCOL_PRI_SMPTE170M;
    case ColorPrimaries::bt470bg: return AVCOL_PRI_BT470BG;
    case ColorPrimaries::unspecified: break;
    }
    return AVCOL_PRI_UNSPECIFIED;
}

AVColorTransferCharacteristic toAV(TransferFunction t) {
    switch (t) {
    case TransferFunction::bt709: return AVCOL_TRC_BT709;
    case TransferFunction::hlg: return AVCOL_TRC_ARIB_STD_B67;
    case TransferFunction::pq: return AVCOL_TRC_SMPTE2084;
    case TransferFunction::srgb: return AVCOL_TRC_IEC61966_2_1;
    case TransferFunction::linear: return AVCOL_TRC_LINEAR;
    case TransferFunction::smpte170m: return AVCOL_TRC_SMPTE170M;
    case TransferFunction::unspecified: break;
    }
    return AVCOL_TRC_UNSPECIFIED;
}

AVColorSpace toAV(YCbCrMatrix m) {
    switch (m) {
    case YCbCrMatrix::bt709: return AVCOL_SPC_BT709;
    case YCbCrMatrix::bt2020: return AVCOL_SPC_BT2020_NCL;
    case YCbCrMatrix::smpte170m: return AVCOL_SPC_SMPTE170M;
    case YCbCrMatrix::bt470bg: return AVCOL_SPC_BT470BG;
    case YCbCrMatrix::unspecified: break;
    }
    return AVCOL_SPC_UNSPECIFIED;
}

AVColorRange toAV(ColorRange r) {
    switch (r) {
    case ColorRange::video: return AVCOL_RANGE_MPEG;
    case ColorRange::full: return AVCOL_RANGE_JPEG;
    case ColorRange::unspecified: break;
    }
    return AVCOL_RANGE_UNSPECIFIED;
}

// The display matrix holds a, b, u, c, d, v, tx, ty, w; all but u, v, w in 16.16 fixed point.
AffineTransform transformOf(const AVStream* stream) {
    size_t size = 0;
    const auto* m = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!m || size < 9 * sizeof(std::int32_t)) return AffineTransform::identity();
    auto fixed = [](std::int32_t v) { return v / 65536.0; };
    const AffineTransform t{fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7])};
    return t.isRightAngle() ? t : AffineTransform::identity();
}

void setTransform(AVStream* stream, const AffineTransform& t) {
    if (t.isIdentity()) return;
    auto* m = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    if (!m) throw std::bad_alloc();
    auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
    const std::int32_t values[9] = {fixed(t.a), fixed(t.b), 0, fixed(t.c), fixed(t.d), 0, fixed(t.tx), fixed(t.ty), 1 << 30};
    std::memcpy(m, values, sizeof values);
}

void feedDecoder(AVFormatContext* input, const AVStream* stream, AVCodecContext* decoder, AVPacket* packet,
                 bool& demuxEnded, bool flushAgain) {
    if (demuxEnded) {
        if (flushAgain) avcodec_send_packet(decoder, nullptr);
        return;
    }
    for (;;) {
        int rc = av_read_frame(input, packet);
        if (rc == AVERROR_EOF) {
            demuxEnded = true;
            avcodec_send_packet(decoder, nullptr);
            return;
        }
        if (rc < 0) throw MediaError(MediaErrorKind::damaged, errorText(rc));
        if (packet->stream_index != stream->index) {
            av_packet_unref(packet);
            continue;
        }
        rc = avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        if (rc < 0 && !isDamagedPacket(rc)) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
        return;
    }
}

void sendPacket(AVCodecContext* decoder, const AVPacket* packet) {
    const int rc = avcodec_send_packet(decoder, packet);
    if (rc < 0 && !isDamagedPacket(rc)) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
}

int receiveFrame(AVCodecContext* decoder, AVFrame* frame) {
    // A file of nothing but damaged packets ends with EOF; this bound only guards a decoder that
    // keeps reporting one failure.
    constexpr int kMaxDamagedInARow = 4096;
    for (int damaged = 0;; ++damaged) {
        const int rc = avcodec_receive_frame(decoder, frame);
        if (rc >= 0 || rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return rc;
        if (!isDamagedPacket(rc)) throw MediaError(MediaErrorKind::decodeFailed, errorText(rc));
        if (damaged >= kMaxDamagedInARow) throw MediaError(MediaErrorKind::damaged, errorText(rc));
    }
}

}  // namespace kavri::av::ffmpeg
