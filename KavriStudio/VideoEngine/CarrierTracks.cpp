/*
 * Adds blank tracks that give a composition the length the timeline needs. Both public functions
 * insert an empty range starting at 0 and return the new track's id, with kInvalidTrackID meaning
 * that none was added. They differ when the composition refuses a track: the still carrier reports
 * it through that id, while the silence pad throws.
 */
#include "VideoEngine/CarrierTracks.hpp"

#include <algorithm>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::videoengine {
namespace {

av::TrackID addBlankTrack(av::Composition& composition, av::MediaType type, double end) {
    const av::MediaTimeRange range = av::MediaTimeRange::fromStartEnd(av::MediaTime::zero(), av::MediaTime::fromSeconds(end));
    // The negated test also turns NaN away, and a tiny positive end can still round to an empty
    // range.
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

av::TrackID addSilencePad(av::Composition& composition, double timelineEnd, const CompositionTrackMaker& makeTrack) {
    const auto soundTracks = composition.tracks(av::MediaType::audio);
    if (soundTracks.empty()) return av::kInvalidTrackID;
    av::MediaTime soundEnd = av::MediaTime::zero();
    for (const av::CompositionTrack* track : soundTracks) soundEnd = std::max(soundEnd, track->duration());
    // Processed sound ends on a 48 kHz sample: less than one step short of the end needs no pad.
    const av::MediaTime step(1, av::MediaTime::kPreferredTimescale);
    // With a 10 s timeline the end is step 600000: sound ending at step 599999 gets no pad, sound
    // ending at 599998 does.
    if (!(soundEnd < av::MediaTime::fromSeconds(timelineEnd) - step)) return av::kInvalidTrackID;
    const av::MediaTimeRange range =
        av::MediaTimeRange::fromStartEnd(av::MediaTime::zero(), av::MediaTime::fromSeconds(timelineEnd));
    av::CompositionTrack* pad = makeTrack ? makeTrack(composition, av::MediaType::audio)
                                          : composition.addMutableTrack(av::MediaType::audio);
    if (!pad) throw StudioError(kSilencePadMessage);
    pad->insertEmptyTimeRange(range);
    return pad->trackID();
}

}  // namespace kavri::videoengine
