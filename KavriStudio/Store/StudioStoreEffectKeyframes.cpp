/*
 * Adds, changes, deletes and seeks to keyframes on the selected video clip of the motion
 * workspace. A caller takes a context from effectKeyframeContext and hands it back with each
 * operation, which does nothing if the store is busy or the context no longer matches the current
 * state. Adding, deleting and setting values compute a changed clip inside runCommand and store it
 * through applyEffectKeyframeClip. Curves go through setMotionCurve instead, and seeking only
 * moves the transport.
 */
#include <algorithm>
#include <cmath>

#include "Motion/MotionValue.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/MotionEditing.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/EffectKeyframeEdits.hpp"

namespace kavri {

std::optional<EffectKeyframeContext> StudioStore::effectKeyframeContext() const {
    if (project->workspace != Workspace::motion) return std::nullopt;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip || project->mediaRole(*clip) != TimelineMediaRole::video) return std::nullopt;
    // The cancellation revision makes older contexts fail once it changes, even if the same clip
    // is still selected.
    return EffectKeyframeContext{project->id, session, clip->id, *editingCancellationRevision};
}

// Rebuilds the context from the present selection and compares the two, so a caller's pending
// action cannot land on a clip selected later.
bool StudioStore::isEffectKeyframeContextCurrent(const EffectKeyframeContext& context) const {
    if (*isBusy) return false;
    const std::optional<EffectKeyframeContext> current = effectKeyframeContext();
    return current && *current == context;
}

// Replaces the whole clip, so changed must be derived from its current state. The clip is found by
// the context's id; if it is gone, the document stays as it is.
void StudioStore::applyEffectKeyframeClip(const EffectKeyframeContext& context, const TimelineClip& changed) {
    StudioProject edited = *project;
    const std::optional<std::size_t> index = indexOfID(edited.clips, context.clipID);
    if (!index) return;
    edited.clips.mutableAt(*index) = changed;
    applyDocumentEdit(std::move(edited));
}

std::optional<Uuid> StudioStore::addEffectKeyframe(const EffectKeyframeContext& context, std::optional<double> time) {
    if (!isEffectKeyframeContextCurrent(context)) return std::nullopt;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return std::nullopt;
    // A given time already counts from the clip's start. Otherwise the playhead is converted: 12
    // on a clip starting at 10 gives 2.
    const double t = time ? *time : editorTransport().currentTime() - clip->start;
    std::optional<InsertedEffectKeyframe> inserted;
    // Both a failed command and an insertion without a result return here, before an open edit is
    // ended or playback paused.
    if (!runCommand([&] { inserted = insertingEffectKeyframe(*clip, t); }) || !inserted) return std::nullopt;
    endEditing();
    editorTransport().pause();
    applyEffectKeyframeClip(context, inserted->clip);
    return inserted->keyframeID;
}

bool StudioStore::setEffectKeyframeValue(const EffectKeyframeContext& context, const Uuid& keyframeID,
                                         EffectKeyframeProperty property, double value) {
    if (!isEffectKeyframeContextCurrent(context)) return false;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return false;
    std::optional<TimelineClip> changed;
    const double frameRate = static_cast<double>(project->frameRate);
    // Unlike adding and deleting, this does not end an open edit, so the successive values of one
    // drag can stay within it.
    if (!runCommand([&] { changed = settingEffectKeyframe(*clip, keyframeID, property, value, frameRate); }) || !changed)
        return false;
    applyEffectKeyframeClip(context, *changed);
    return true;
}

void StudioStore::setEffectKeyframeCurve(const EffectKeyframeContext& context, const Uuid& keyframeID, double x1,
                                         double y1, double x2, double y2) {
    if (!isEffectKeyframeContextCurrent(context) || !MotionTimingCurve::isValid(x1, y1, x2, y2)) return;
    const TimelineClip* clip = selectedTimelineClip();
    // The empty list has to be ruled out before back() is called on the ordered keys.
    if (!clip || clip->keyframes.empty()) return;
    // The latest key has no segment after it.
    if (keyframesOrderedByTime(clip->keyframes).back().id == keyframeID) return;
    setMotionCurve(*this, MotionTimingCurve{x1, y1, x2, y2}, keyframeID, context.clipID);
}

bool StudioStore::deleteEffectKeyframe(const EffectKeyframeContext& context, const Uuid& keyframeID) {
    if (!isEffectKeyframeContextCurrent(context)) return false;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return false;
    std::optional<TimelineClip> changed;
    if (!runCommand([&] { changed = removingEffectKeyframe(*clip, keyframeID); }) || !changed) return false;
    endEditing();
    applyEffectKeyframeClip(context, *changed);
    return true;
}

void StudioStore::seekToEffectKeyframe(const EffectKeyframeContext& context, const Uuid& keyframeID) {
    if (!isEffectKeyframeContextCurrent(context)) return;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return;
    const auto found = std::ranges::find(clip->keyframes, keyframeID, &MotionKeyframe::id);
    if (found == clip->keyframes.end()) return;
    // A key at the clip's end shows the clip's last frame, not the first frame after it.
    double last = clip->duration - 1.0 / static_cast<double>(project->frameRate);
    // A clip shorter than one frame would give a negative time, so its first moment is used.
    if (!(last >= 0)) last = 0;
    // On a clip from 10 lasting 2 seconds at 25 frames per second, last is 1.96, so a key at 2
    // seeks to 11.96.
    editorTransport().seek(clip->start + std::min(found->time, last), true);
}

}  // namespace kavri
