#include "Platform/AV/MediaModuleParts.hpp"

#include "Platform/AV/MediaProbeInput.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>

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

MediaTimeRange trackRange(const AVStream* s, const AVFormatContext* input, const MediaTime& exactEnd) {
    MediaTime start = s->start_time != AV_NOPTS_VALUE ? ffmpeg::toMediaTime(s->start_time, s->time_base) : MediaTime::zero();
    if (exactEnd.isNumeric() && exactEnd > start) return MediaTimeRange::fromStartEnd(start, exactEnd);
    MediaTime duration = ffmpeg::toMediaTime(s->duration, s->time_base);
    if (!duration.isNumeric() && input->duration != AV_NOPTS_VALUE) {
        // The file's duration counts from the file's start, not from zero.
        const MediaTime fileStart = input->start_time != AV_NOPTS_VALUE ? MediaTime(input->start_time, AV_TIME_BASE) : MediaTime::zero();
        duration = fileStart + MediaTime(input->duration, AV_TIME_BASE) - start;
    }
    return {start, duration};
}

// MPEG-TS and PS hold no durations, nor do Matroska's tracks: FFmpeg estimates them, from the
// last packets as it reads them, one codec frame per packet (a TS packet can carry several, so
// its sound loses its last 20-60 ms), or from the file's duration (which Matroska counts from
// zero even where its sound starts earlier). The ends are taken here from the parsed packets
// near the file's end instead, reading further back until every track has shown one. Packet
// times more than a minute from FFmpeg's estimate are damaged ones and left out, as FFmpeg does.
std::vector<MediaTime> trackEndsFromLastPackets(AVFormatContext* input, bool& readPackets) {
    std::vector<MediaTime> ends(input->nb_streams, MediaTime::invalid());
    auto isTrack = [](const AVStream* s) {
        const AVMediaType type = s->codecpar->codec_type;
        return (type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) || type == AVMEDIA_TYPE_AUDIO;
    };
    bool estimated = input->duration_estimation_method == AVFMT_DURATION_FROM_PTS;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (isTrack(input->streams[i]) && input->streams[i]->duration == AV_NOPTS_VALUE) estimated = true;
    if (!estimated || input->duration == AV_NOPTS_VALUE || input->duration <= 0) return ends;
    const std::int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    const std::int64_t end = start + input->duration;
    std::vector<MediaTime> estimates(input->nb_streams);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        estimates[i] = s->start_time != AV_NOPTS_VALUE && s->duration != AV_NOPTS_VALUE
            ? ffmpeg::toMediaTime(s->start_time, s->time_base) + ffmpeg::toMediaTime(s->duration, s->time_base)
            : MediaTime(end, AV_TIME_BASE);
    }
    const MediaTime kPlausible(60, 1);
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    readPackets = true;
    // Two seconds back cover the last packets of every track in files as muxers write them;
    // further back only for odd interleaving, and never the whole of a long file.
    for (std::int64_t window = 2 * AV_TIME_BASE; window <= 128LL * AV_TIME_BASE; window *= 4) {
        const std::int64_t from = end - window;
        if (avformat_seek_file(input, -1, INT64_MIN, from, from, 0) < 0) return ends;
        while (av_read_frame(input, packet.get()) >= 0) {
            const std::size_t i = static_cast<std::size_t>(packet->stream_index);
            // A TS can announce further streams midway; they are not among the tracks probed.
            if (i >= ends.size()) {
                av_packet_unref(packet.get());
                continue;
            }
            const AVStream* s = input->streams[i];
            std::int64_t duration = packet->duration;
            if (duration <= 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->codecpar->frame_size > 0 && s->codecpar->sample_rate > 0)
                duration = av_rescale_q(s->codecpar->frame_size, AVRational{1, s->codecpar->sample_rate}, s->time_base);
            if (packet->pts != AV_NOPTS_VALUE && duration >= 0 && packet->pts <= INT64_MAX - duration) {
                const MediaTime packetEnd = ffmpeg::toMediaTime(packet->pts + duration, s->time_base);
                const bool plausible = packetEnd.isNumeric() && estimates[i].isNumeric() && packetEnd < estimates[i] + kPlausible
                    && estimates[i] < packetEnd + kPlausible;
                if (plausible && (!ends[i].isNumeric() || packetEnd > ends[i])) ends[i] = packetEnd;
            }
            av_packet_unref(packet.get());
        }
        bool all = true;
        for (std::size_t i = 0; i < ends.size(); ++i)
            if (isTrack(input->streams[i]) && !ends[i].isNumeric()) all = false;
        if (all || from <= start) return ends;
    }
    return ends;
}

// An MP4 or MOV movie's video track ends where its edit list ends, after its last frame is shown.
// FFmpeg counts the track's duration in decode times, so a track whose frames are reordered
// (B-frames) and unevenly timed loses its last frame or more from the end. The end is taken here
// from the presentation ends of the last packets, never past the movie's edit-listed duration.
std::vector<MediaTime> videoEndsFromEditList(AVFormatContext* input, bool& readPackets) {
    std::vector<MediaTime> ends(input->nb_streams, MediaTime::invalid());
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0 || (input->iformat->flags & AVFMT_TS_DISCONT)) return ends;
    const MediaTime fileStart = input->start_time != AV_NOPTS_VALUE ? MediaTime(input->start_time, AV_TIME_BASE) : MediaTime::zero();
    const MediaTime movieEnd = fileStart + MediaTime(input->duration, AV_TIME_BASE);
    std::vector<MediaTime> stored(input->nb_streams, MediaTime::invalid());
    MediaTime earliest = movieEnd;  // the earliest stored end short of the movie's
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (s->disposition & AV_DISPOSITION_ATTACHED_PIC) || s->duration == AV_NOPTS_VALUE)
            continue;
        const MediaTime start = s->start_time != AV_NOPTS_VALUE ? ffmpeg::toMediaTime(s->start_time, s->time_base) : MediaTime::zero();
        stored[i] = start + ffmpeg::toMediaTime(s->duration, s->time_base);
        if (stored[i].isNumeric() && stored[i] < earliest) earliest = stored[i];
    }
    if (earliest == movieEnd) return ends;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    readPackets = true;
    // Reordering reaches a few frames back; reading from two seconds before the stored end covers it.
    const MediaTime back = earliest - MediaTime(2, 1);
    const std::int64_t target = back > fileStart ? back.convertScale(AV_TIME_BASE, MediaTimeRounding::down).value : INT64_MIN;
    if (target != INT64_MIN && avformat_seek_file(input, -1, INT64_MIN, target, target, 0) < 0) return ends;
    while (av_read_frame(input, packet.get()) >= 0) {
        const std::size_t i = static_cast<std::size_t>(packet->stream_index);
        const AVStream* s = i < ends.size() ? input->streams[i] : nullptr;
        // A reordered track's packets often come without a duration (their frames are unevenly
        // timed): such a frame lasts one frame at the track's average rate, so that a last frame
        // starting past the stored end is still inside the track.
        std::int64_t duration = packet->duration;
        if (s && duration <= 0 && s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0)
            duration = av_rescale_q(1, av_inv_q(s->avg_frame_rate), s->time_base);
        if (s && stored[i].isNumeric() && packet->pts != AV_NOPTS_VALUE && duration > 0 && packet->pts <= INT64_MAX - duration
            && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            const MediaTime packetEnd = min(movieEnd, ffmpeg::toMediaTime(packet->pts + duration, s->time_base));
            if (packetEnd.isNumeric() && packetEnd > stored[i] && (!ends[i].isNumeric() || packetEnd > ends[i])) ends[i] = packetEnd;
        }
        av_packet_unref(packet.get());
    }
    return ends;
}

// "2024-05-01T12:30:00.000000Z" as written by the MP4/MOV muxers. Every field is checked in
// integers before the date is made: the text comes from the file.
std::optional<Date> parseCreationTime(const char* text) {
    if (!text) return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(std::max(month, 0))},
                                           std::chrono::day{static_cast<unsigned>(std::max(day, 0))}};
    if (year < 1 || !date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::int64_t micros = 0;
    const char* fraction = text + used;
    if (*fraction == '.')
        for (int digit = 0, scale = 100000; digit < 6 && std::isdigit(static_cast<unsigned char>(fraction[digit + 1])); ++digit, scale /= 10)
            micros += (fraction[digit + 1] - '0') * scale;
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    const std::int64_t unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return Date::fromUnixSeconds(static_cast<double>(unixSeconds) + static_cast<double>(micros) / 1e6);
}

VideoTrackInfo videoTrack(const AVStream* s, const AVFormatContext* input, const MediaTime& exactEnd) {
    const AVCodecParameters* par = s->codecpar;
    VideoTrackInfo v;
    v.codec = codecName(par);
    v.width = par->width;
    v.height = par->height;
    v.timeRange = trackRange(s, input, exactEnd);
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        v.frameDuration = MediaTime(rate.den, rate.num);
        v.nominalFrameRate = av_q2d(rate);
    }
    v.frameCount = s->nb_frames;
    v.preferredTransform = ffmpeg::transformOf(s);
    v.colorTags = ffmpeg::colorTagsOf(ffmpeg::storedNumber(par->color_primaries), ffmpeg::storedNumber(par->color_trc),
                                      ffmpeg::storedNumber(par->color_space), ffmpeg::storedNumber(par->color_range));
    if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format))) {
        v.bitsPerComponent = d->comp[0].depth;
        v.hasAlpha = (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    } else if (par->bits_per_raw_sample > 0)
        v.bitsPerComponent = par->bits_per_raw_sample;
    return v;
}

AudioTrackInfo audioTrack(const AVStream* s, const AVFormatContext* input, const MediaTime& exactEnd) {
    const AVCodecParameters* par = s->codecpar;
    return AudioTrackInfo{codecName(par), par->sample_rate, par->ch_layout.nb_channels, trackRange(s, input, exactEnd)};
}

}  // namespace

namespace ffmpeg {

MediaInfo probeInput(AVFormatContext* input, const std::string& path, bool& readPackets) {
    readPackets = false;
    // Taken whole, a movie cut short would play frozen past its last byte: it is refused.
    if (ffmpeg::indexRunsPastEnd(input)) throw MediaError(MediaErrorKind::damaged, path + ": samples past the end of the file");
    std::vector<MediaTime> exactEnds = trackEndsFromLastPackets(input, readPackets);
    const std::vector<MediaTime> editListEnds = videoEndsFromEditList(input, readPackets);
    for (std::size_t i = 0; i < exactEnds.size(); ++i)
        if (!exactEnds[i].isNumeric() && editListEnds[i].isNumeric()) exactEnds[i] = editListEnds[i];
    MediaInfo info;
    info.startTime = MediaTime::invalid();
    MediaTime end = MediaTime::invalid();
    for (std::size_t i = 0; i < exactEnds.size(); ++i) {
        const AVStream* s = input->streams[i];
        const AVMediaType type = s->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            info.videoTracks.push_back(videoTrack(s, input, exactEnds[i]));
        else if (type == AVMEDIA_TYPE_AUDIO)
            info.audioTracks.push_back(audioTrack(s, input, exactEnds[i]));
        else
            continue;
        const MediaTimeRange& r = type == AVMEDIA_TYPE_VIDEO ? info.videoTracks.back().timeRange : info.audioTracks.back().timeRange;
        if (r.isValid() && r.start.isNumeric() && r.duration.isNumeric()) {
            end = end.isValid() ? max(end, r.end()) : r.end();
            info.startTime = info.startTime.isValid() ? min(info.startTime, r.start) : r.start;
        }
    }
    if (info.videoTracks.empty() && info.audioTracks.empty())
        throw MediaError(MediaErrorKind::unsupportedFormat, path + ": no audio or video track");
    if (!info.startTime.isValid()) info.startTime = MediaTime::zero();
    info.duration = end.isValid() ? end - info.startTime : MediaTime::zero();
    if (const AVDictionaryEntry* e = av_dict_get(input->metadata, "creation_time", nullptr, 0))
        info.creationDate = parseCreationTime(e->value);
    return info;
}

}  // namespace ffmpeg

MediaInfo detail::probeMedia(const std::string& path) {
    ffmpeg::InputPtr input = ffmpeg::openInput(path);
    bool readPackets = false;
    return ffmpeg::probeInput(input.get(), path, readPackets);
}

std::vector<SampleTiming> detail::readVideoSampleTimings(const std::string& path, std::optional<MediaTimeRange> window,
                                                         int videoTrack, const std::function<bool()>& isCancelled) {
    ffmpeg::InputPtr input = ffmpeg::openInput(path);
    const int index = ffmpeg::nthStream(input.get(), AVMEDIA_TYPE_VIDEO, videoTrack);
    if (index < 0) throw MediaError(MediaErrorKind::noVideoTrack, path);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    const AVStream* stream = input->streams[index];
    const AVRational tb = stream->time_base;
    // Samples decode ahead of their display by at most a few frames; read this far past the window.
    const MediaTime readAhead(2, 1);
    if (window && window->isValid()) {
        // A container without an index (MPEG-TS) lands near the time only, past samples whose
        // decode time comes before it: its seek starts as far back again. Before the track's start
        // it reads from the top.
        const bool noIndex = input->iformat->flags & AVFMT_TS_DISCONT;
        const MediaTime target = noIndex ? window->start - readAhead : window->start;
        const MediaTime trackStart = stream->start_time != AV_NOPTS_VALUE ? ffmpeg::toMediaTime(stream->start_time, tb) : MediaTime::zero();
        if (target > trackStart) av_seek_frame(input.get(), index, ffmpeg::toTimestamp(target, tb), AVSEEK_FLAG_BACKWARD);
    }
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
