#pragma once

#include <cstddef>
#include <optional>

#include "Motion/ClipQuickMotion.hpp"
#include "Motion/MotionTimingCurve.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;
struct StudioProject;

// Writes the curve as the outgoing curve of the keyframe `keyframeID` of the clip at `clipIndex`;
// false (and nothing changed) when the index or the keyframe does not exist.
bool setMotionCurve(StudioProject& project, const MotionTimingCurve& curve, const Uuid& keyframeID,
                    std::size_t clipIndex);

// Sets one keyframe's outgoing curve as one undoable edit (or as a step of an open editing
// gesture). Does nothing for an invalid curve, while busy, outside the video-editing workspaces,
// for a missing clip or keyframe, or for a clip whose role is audio; never pauses playback,
// closes a gesture or changes a page, so a curve drag can call it on every step.
void setMotionCurve(StudioStore& store, const MotionTimingCurve& curve, const Uuid& keyframeID, const Uuid& clipID);

// Gives the clip's phase the effect (none removes that phase; a motion left with neither phase
// is removed from the clip) as one undoable edit. Refusals are silent; a failure of the motion
// model is shown as the store's error, which a successful call clears. Ends the "모션 전"
// comparison.
void applyQuickMotion(StudioStore& store, const std::optional<QuickMotionEffect>& effect, MotionPresetPhase phase,
                      const Uuid& clipID);

// Plays the phase of the clip's quick motion from 0.15 s before it starts (never before the clip).
void playQuickMotion(StudioStore& store, MotionPresetPhase phase, const Uuid& clipID);

}  // namespace kavri
