#pragma once

#include <functional>

#include "Platform/AV/Composition.hpp"

namespace kavri::videoengine {

// Photos, titles and adjustment layers have no moving picture, yet the compositor needs a track
// with a clock where they play. The composition expresses that with an empty (blank, silent)
// stretch: no carrier file is written, so nothing is left in the temporary folder.

// Adds a video track that is blank from 0 to `end` seconds; its frames are never read, the renderer
// draws the layer's own picture at its times. Returns the track's id, or kInvalidTrackID when the
// composition refuses another track or `end` is not after 0.
av::TrackID addStillCarrierTrack(av::Composition& composition, double end);

inline constexpr const char* kSilencePadMessage = "오디오의 무음 구간을 준비할 수 없습니다.";

// Makes a new track of a type in a composition, or null when the composition refuses one.
using CompositionTrackMaker = std::function<av::CompositionTrack*(av::Composition&, av::MediaType)>;

// When the composition has sound that ends more than one 1/60000 s step before `timelineEnd`,
// adds a silent audio track reaching it, so the mix runs to the timeline's end. Returns the
// track's id, or kInvalidTrackID when no pad is needed (no sound at all, or sound long enough).
// Throws StudioError when a pad is needed and the composition refuses its track (`makeTrack`
// adds it; the composition's own track creation when empty).
av::TrackID addSilencePad(av::Composition& composition, double timelineEnd, const CompositionTrackMaker& makeTrack = {});

}  // namespace kavri::videoengine
