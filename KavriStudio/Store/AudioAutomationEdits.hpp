#pragma once

#include <functional>
#include <optional>

#include "Audio/ClipAudioAutomationEdits.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

class StudioStore;

// Edits of the volume automation of the store's audio target clip. Each takes the id of the clip
// it means and does nothing (silently) while the store is busy, outside the timeline workspaces or
// when that clip is no longer the audio target. A clip without automation is edited from the
// default (on, no points, no ducking); a result equal to what the clip has records nothing. A
// result that fails validation is refused through the store's `error`. Otherwise the change is one
// undo step, or part of the open editing gesture.
void editManualVolumePoints(StudioStore& store, const Uuid& clipID,
                            const std::function<void(ClipAudioAutomation&)>& change);
void setAudioAutomationEnabled(StudioStore& store, const Uuid& clipID, bool enabled);
void resetManualVolumeCurve(StudioStore& store, const Uuid& clipID);
// Checks only the manual points, so a ducking curve that no longer fits the clip can be removed.
void removeDuckingCurve(StudioStore& store, const Uuid& clipID);
// Adds a manual point at the clip time (clamped into the clip) with the gain the manual curve
// already has there, or returns the point lying within 1e-7 s of that time. None when the clip is
// not the audio target, the time is not finite or the edit was refused.
std::optional<Uuid> addManualVolumePoint(StudioStore& store, const Uuid& clipID, double time);

// Writes an edited copy of the store's project as one undo step (nothing when it is equal).
void commitAudioProjectEdit(StudioStore& store, StudioProject edited);

}  // namespace kavri
