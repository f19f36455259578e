/*
 * Builds a composition from one movie file and the video composition that shows it unchanged. A
 * probe of the file supplies the track ranges, and each first track is placed relative to the
 * file's start. The second function needs only a composition: it finds the first video track with
 * media and probes that segment's source again for size, rate and colour.
 */
#include "Platform/AV/PlainMovieComposition.hpp"

#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/VideoCompositor.hpp"

namespace kavri::av {
namespace {

// The file's media is placed from its own start (a TS starts hours in, Opus sound in Matroska a
// little before zero), so its tracks keep their places against each other from time 0.
void addTrack(Composition& composition, const std::string& path, MediaType type, const MediaTimeRange& timeRange,
              const MediaTime& fileStart) {
    // Index 0 names the first track of its type, the same one whose range the caller took from the
    // probe.
    const SourceTrack source{path, type, 0, timeRange};
    // With a file start of 3600 s, video from 3600 s lands at 0 and sound from 3600.5 s at 0.5 s.
    // An empty range adds no track at all.
    if (!source.timeRange.isEmpty())
        composition.addMutableTrack(type)->insertTimeRange(source.timeRange, source, source.timeRange.start - fileStart);
}

const CompositionSegment* firstMediaSegment(const CompositionTrack& track) {
    for (const CompositionSegment& s : track.segments())
        if (!s.isEmpty()) return &s;
    return nullptr;
}

}  // namespace

std::shared_ptr<Composition> plainMovieComposition(const std::string& path) {
    const MediaInfo info = probeMedia(path);
    auto composition = std::make_shared<Composition>();
    if (!info.videoTracks.empty()) addTrack(*composition, path, MediaType::video, info.videoTracks[0].timeRange, info.startTime);
    if (!info.audioTracks.empty()) addTrack(*composition, path, MediaType::audio, info.audioTracks[0].timeRange, info.startTime);
    return composition;
}

std::optional<VideoComposition> plainMovieVideoComposition(const Composition& composition) {
    // Tracks holding only gaps are passed over; the first with media decides everything, and later
    // ones are not shown.
    for (const CompositionTrack* track : composition.tracks(MediaType::video)) {
        const CompositionSegment* media = firstMediaSegment(*track);
        if (!media) continue;
        const VideoTrackInfo info = probeMedia(media->source->path).videoTracks.at(static_cast<std::size_t>(media->source->index));
        // A 1920x1080 source turned by a quarter is rendered at 1080x1920.
        const bool swap = info.preferredTransform.swapsAxes();
        VideoComposition video;
        video.renderWidth = swap ? info.height : info.width;
        video.renderHeight = swap ? info.width : info.height;
        // Without a usable positive frame duration, the VideoComposition's own default stays.
        if (info.frameDuration.isNumeric() && info.frameDuration > MediaTime::zero()) video.frameDuration = info.frameDuration;
        video.colorProperties = info.colorTags;
        // One instruction spans the whole composition, including any stretch where sound outlasts
        // the picture.
        video.instructions.push_back(std::make_shared<TrackListInstruction>(
            MediaTimeRange::fromStartEnd(MediaTime::zero(), composition.duration()), std::vector<TrackID>{track->trackID()}));
        video.customVideoCompositorClass = PassthroughVideoCompositor::compositorClass();
        return video;
    }
    return std::nullopt;
}

}  // namespace kavri::av
