#include "Platform/AV/MediaProbe.hpp"

#include "Platform/AV/FFmpegSupport.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace kavri::av {
namespace {

std::string codecName(const AVCodecParameters* par) {
    const std::uint32_t tag = par->codec_tag;
    std::string fourcc;
    for (int i = 0; i < 4; ++i) fourcc.push_back(static_cast<char>((tag >> (8 * i)) & 0xff));
    const bool printable = tag != 0 && std::all_of(fourcc.begin(), fourcc.end(),
                                                   [](char c) { return c >= 0x20 && c <= 0x7e; });
    return printable ? fourcc : avcodec_get_name(par->codec_id);
}

MediaTimeRange trackRange(const AVStream* s, const AVFormatContext* input) {
    MediaTime start = s->start_time != AV_NOPTS_VALUE ? ffmpeg::toMediaTime(s->start_time, s->time_base) : MediaTime::zero();
    MediaTime duration = ffmpeg::toMediaTime(s->duration, s->time_base);
    if (!duration.isNumeric() && input->duration != AV_NOPTS_VALUE)
        duration = MediaTime(input->duration, AV_TIME_BASE) - start;
    return {start, duration};
}

// "2024-05-01T12:30:00.000000Z" as written by the MP4/MOV muxers.
std::optional<Date> parseCreationTime(const char* text) {
    if (!text) return std::nullopt;
    int year, month, day, hour, minute;
    double second = 0;
    if (std::sscanf(text, "%d-%d-%dT%d:%d:%lf", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    const std::time_t t = timegm(&tm);
    return Date::fromUnixSeconds(static_cast<double>(t) + second);
}

VideoTrackInfo videoTrack(const AVStream* s, const AVFormatContext* input) {
    const AVCodecParameters* par = s->codecpar;
    VideoTrackInfo v;
    v.codec = codecName(par);
    v.width = par->width;
    v.height = par->height;
    v.timeRange = trackRange(s, input);
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        v.frameDuration = MediaTime(rate.den, rate.num);
        v.nominalFrameRate = av_q2d(rate);
    }
    v.frameCount = s->nb_frames;
    v.preferredTransform = ffmpeg::transformOf(s);
    v.colorTags = ffmpeg::colorTagsOf(par->color_primaries, par->color_trc, par->color_space, par->color_range);
    if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format)))
        v.bitsPerComponent = d->comp[0].depth;
    else if (par->bits_per_raw_sample > 0)
        v.bitsPerComponent = par->bits_per_raw_sample;
    return v;
}

AudioTrackInfo audioTrack(const AVStream* s, const AVFormatContext* input) {
    const AVCodecParameters* par = s->codecpar;
    return AudioTrackInfo{codecName(par), par->sample_rate, par->ch_layout.nb_channels, trackRange(s, input)};
}

}  // namespace

MediaInfo probeMedia(const std::string& path) {
    ffmpeg::InputPtr input = ffmpeg::openInput(path);
    MediaInfo info;
    info.startTime = MediaTime::invalid();
    info.duration = MediaTime::zero();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        const AVMediaType type = s->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            info.videoTracks.push_back(videoTrack(s, input.get()));
        else if (type == AVMEDIA_TYPE_AUDIO)
            info.audioTracks.push_back(audioTrack(s, input.get()));
        else
            continue;
        const MediaTimeRange& r = type == AVMEDIA_TYPE_VIDEO ? info.videoTracks.back().timeRange : info.audioTracks.back().timeRange;
        if (r.isValid()) {
            info.duration = max(info.duration, r.end());
            info.startTime = info.startTime.isValid() ? min(info.startTime, r.start) : r.start;
        }
    }
    if (info.videoTracks.empty() && info.audioTracks.empty())
        throw MediaError(MediaErrorKind::unsupportedFormat, path + ": no audio or video track");
    if (!info.startTime.isValid()) info.startTime = MediaTime::zero();
    if (const AVDictionaryEntry* e = av_dict_get(input->metadata, "creation_time", nullptr, 0))
        info.creationDate = parseCreationTime(e->value);
    return info;
}

std::vector<MediaTime> readVideoFrameTimes(const std::string& path, int videoTrack) {
    std::vector<MediaTime> times;
    for (const SampleTiming& t : readVideoSampleTimings(path, std::nullopt, videoTrack)) times.push_back(t.presentationTime);
    std::sort(times.begin(), times.end());
    return times;
}

std::vector<SampleTiming> readVideoSampleTimings(const std::string& path, std::optional<MediaTimeRange> window,
                                                 int videoTrack, const std::function<bool()>& isCancelled) {
    ffmpeg::InputPtr input = ffmpeg::openInput(path);
    const int index = ffmpeg::nthStream(input.get(), AVMEDIA_TYPE_VIDEO, videoTrack);
    if (index < 0) throw MediaError(MediaErrorKind::noVideoTrack, path);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    const AVRational tb = input->streams[index]->time_base;
    if (window && window->isValid() && window->start > MediaTime::zero())
        av_seek_frame(input.get(), index, ffmpeg::toTimestamp(window->start, tb), AVSEEK_FLAG_BACKWARD);
    // Samples decode ahead of their display by at most a few frames; read this far past the window.
    const MediaTime readAhead(2, 1);
    std::vector<SampleTiming> timings;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    int rc;
    while ((rc = av_read_frame(input.get(), packet.get())) >= 0) {
        throwIfCancelled(isCancelled);
        const bool usable = packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_DISCARD) && packet->pts != AV_NOPTS_VALUE;
        if (usable) {
            SampleTiming t{ffmpeg::toMediaTime(packet->pts, tb),
                           packet->duration > 0 ? ffmpeg::toMediaTime(packet->duration, tb) : MediaTime::invalid(), 1};
            if (window && window->isValid() && t.presentationTime >= window->end() + readAhead) {
                av_packet_unref(packet.get());
                break;
            }
            const MediaTime end = t.duration.isNumeric() ? t.presentationTime + t.duration : t.presentationTime;
            if (!window || !window->isValid() || (t.presentationTime < window->end() && (end > window->start || t.presentationTime == window->start)))
                timings.push_back(t);
        }
        av_packet_unref(packet.get());
    }
    if (rc < 0 && rc != AVERROR_EOF) throw MediaError(MediaErrorKind::damaged, path + ": " + ffmpeg::errorText(rc));
    return timings;
}

}  // namespace kavri::av
