/*
 * Edits and previews a clip's motion. The functions that take a store first pass through
 * editableMotionClip, which turns the clip id into an index, and edits are then made on a copy of
 * the project that goes to applyDocumentEdit. The index fits only the project it was looked up in,
 * so each call looks it up afresh. Playing a phase uses the editor transport and changes no
 * project data.
 */
#include "Store/MotionEditing.hpp"

#include <algorithm>

#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The clip motion editing may change: a video clip of a video-editing workspace, while not busy.
std::optional<std::size_t> editableMotionClip(const StudioStore& store, const Uuid& clipID) {
    if (*store.isBusy || !editsVideo(store.project->workspace)) return std::nullopt;
    const std::optional<std::size_t> index = indexOfID(store.project->clips, clipID);
    if (!index || store.project->mediaRole(store.project->clips[*index]) != TimelineMediaRole::video)
        return std::nullopt;
    return index;
}

}  // namespace

// Checks neither the workspace, the clip's role nor the curve; the overload taking a store does
// that before calling it.
bool setMotionCurve(StudioProject& project, const MotionTimingCurve& curve, const Uuid& keyframeID,
                    std::size_t clipIndex) {
    if (clipIndex >= project.clips.size()) return false;
    const auto& keys = project.clips[clipIndex].keyframes;
    const auto found = std::ranges::find(keys, keyframeID, &MotionKeyframe::id);
    if (found == keys.end()) return false;
    const auto at = static_cast<std::size_t>(found - keys.begin());
    // Mutable access is asked for only once the keyframe is found, so a miss leaves the clip list
    // alone.
    project.clips.mutableAt(clipIndex).keyframes[at].outgoingCurve = curve;
    return true;
}

void setMotionCurve(StudioStore& store, const MotionTimingCurve& curve, const Uuid& keyframeID, const Uuid& clipID) {
    if (!curve.isValid()) return;
    const std::optional<std::size_t> index = editableMotionClip(store, clipID);
    if (!index) return;
    StudioProject edited = *store.project;
    if (!setMotionCurve(edited, curve, keyframeID, *index)) return;
    store.applyDocumentEdit(std::move(edited));
}

void applyQuickMotion(StudioStore& store, const std::optional<QuickMotionEffect>& effect, MotionPresetPhase phase,
                      const Uuid& clipID) {
    const std::optional<std::size_t> index = editableMotionClip(store, clipID);
    if (!index) return;
    if (effect && !effect->isValid()) return;
    const TimelineClip& clip = store.project->clips[*index];
    ClipQuickMotion changed;
    try {
        // Worked out before anything is changed, because it can throw; the project and the
        // comparison then stay as they were.
        changed = clip.quickMotion.value_or(ClipQuickMotion{}).setting(effect, phase, clip.duration);
    } catch (const StudioError& error) {
        store.error = std::optional<std::string>(error.what());
        return;
    }
    store.quickMotionComparisonClipID = std::nullopt;
    StudioProject edited = *store.project;
    TimelineClip& target = edited.clips.mutableAt(*index);
    target.quickMotion = changed.isEmpty() ? std::nullopt : std::optional<ClipQuickMotion>(changed);
    store.applyDocumentEdit(std::move(edited));
    store.error = std::nullopt;
}

void playQuickMotion(StudioStore& store, MotionPresetPhase phase, const Uuid& clipID) {
    const std::optional<std::size_t> index = editableMotionClip(store, clipID);
    if (!index) return;
    const TimelineClip& clip = store.project->clips[*index];
    if (!clip.quickMotion) return;
    const std::optional<ClipQuickMotion::Range> range = clip.quickMotion->activeRange(phase, clip.duration);
    if (!range) return;
    // For a clip at 10 s, a phase starting 2 s in plays from 11.85 s, and one starting at 0 plays
    // from 10 s.
    const double from = clip.start + std::max(range->lower - 0.15, 0.0);
    EditorTransport& transport = store.editorTransport();
    // The toggle below flips the playback state, so pausing first makes it start playback even
    // when it was already running.
    transport.pause();
    transport.seek(from, true);
    transport.togglePlayback();
}

}  // namespace kavri
