#include "VideoEngine/CarrierTracks.hpp"

#include <algorithm>

namespace kavri::videoengine {
namespace {

av::TrackID addBlankTrack(av::Composition& composition, av::MediaType type, double end) {
    const av::MediaTimeRange range = av::MediaTimeRange::fromStartEnd(av::MediaTime::zero(), av::MediaTime::fromSeconds(end));
    if (!(end > 0) || range.isEmpty()) return av::kInvalidTrackID;
    av::CompositionTrack* track = composition.addMutableTrack(type);
    if (!track) return av::kInvalidTrackID;
    track->insertEmptyTimeRange(range);
    return track->trackID();
}

}  // namespace

av::TrackID addStillCarrierTrack(av::Composition& composition, double end) {
    return addBlankTrack(composition, av::MediaType::video, end);
}

av::TrackID addSilencePad(av::Composition& composition, double timelineEnd) {
    const auto soundTracks = composition.tracks(av::MediaType::audio);
    if (soundTracks.empty()) return av::kInvalidTrackID;
    av::MediaTime soundEnd = av::MediaTime::zero();
    for (const av::CompositionTrack* track : soundTracks) soundEnd = std::max(soundEnd, track->duration());
    if (!(soundEnd < av::MediaTime::fromSeconds(timelineEnd))) return av::kInvalidTrackID;
    return addBlankTrack(composition, av::MediaType::audio, timelineEnd);
}

}  // namespace kavri::videoengine
