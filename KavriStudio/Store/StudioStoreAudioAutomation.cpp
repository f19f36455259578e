// Volume automation edits of the audio target clip.

#include <cmath>

#include "Store/AudioAutomationEdits.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Edits the volume automation of one clip, and only while that clip is the audio target of a
// timeline workspace and the store is not busy. The edits share editAutomation, which applies a
// change to a copy, validates it and commits it only if it differs. addManualVolumePoint chooses
// time and gain beforehand, then reads the project back to learn whether its point was accepted.
bool isEditableTarget(const StudioStore& store, const Uuid& clipID) {
    if (*store.isBusy || !usesTimeline(store.project->workspace)) return false;
    const std::optional<TimelineClip> target = store.audioTargetClip();
    return target && target->id == clipID;
}

// With checkManualOnly set, only the manual points are checked, against the clip's duration and
// kManualMaxGain; otherwise the whole automation is validated.
void editAutomation(StudioStore& store, const Uuid& clipID, const std::function<void(ClipAudioAutomation&)>& change,
                    bool checkManualOnly) {
    if (!isEditableTarget(store, clipID)) return;
    const auto index = indexOfID(store.project->clips, clipID);
    if (!index) return;
    const TimelineClip& clip = store.project->clips[*index];
    // A clip without automation starts from a default value, so a change that leaves the default
    // as it was compares equal below and stores nothing.
    const ClipAudioAutomation current = clip.audioAutomation.value_or(ClipAudioAutomation{});
    ClipAudioAutomation next = current;
    change(next);
    const double duration = clip.duration;
    const bool valid = store.runCommand([&] {
        if (checkManualOnly) AudioGainPoint::validatePoints(next.manual, duration, kManualMaxGain);
        else next.validate(duration);
    });
    if (!valid || next == current) return;
    StudioProject edited = *store.project;
    edited.clips.mutableAt(*index).audioAutomation = next;
    commitAudioProjectEdit(store, std::move(edited));
}

}  // namespace

void commitAudioProjectEdit(StudioStore& store, StudioProject edited) { store.applyDocumentEdit(std::move(edited)); }

void editManualVolumePoints(StudioStore& store, const Uuid& clipID,
                            const std::function<void(ClipAudioAutomation&)>& change) {
    editAutomation(store, clipID, change, false);
}

void setAudioAutomationEnabled(StudioStore& store, const Uuid& clipID, bool enabled) {
    editAutomation(store, clipID, [enabled](ClipAudioAutomation& a) { a.isEnabled = enabled; }, false);
}

// Clears the manual points only; the ducking curve and the enabled flag stay.
void resetManualVolumeCurve(StudioStore& store, const Uuid& clipID) {
    editAutomation(store, clipID, [](ClipAudioAutomation& a) { a.manual.clear(); }, false);
}

void removeDuckingCurve(StudioStore& store, const Uuid& clipID) {
    editAutomation(store, clipID, [](ClipAudioAutomation& a) { a.ducking.reset(); }, true);
}

// Returns the id of the point now at that time, whether found or new, and nothing if the edit was
// refused.
std::optional<Uuid> addManualVolumePoint(StudioStore& store, const Uuid& clipID, double time) {
    const std::optional<TimelineClip> target = store.audioTargetClip();
    if (!target || target->id != clipID || !std::isfinite(time)) return std::nullopt;
    // Times outside the clip move to its nearest end: in an 8 second clip, 9.5 becomes 8 and -1
    // becomes 0.
    const double t = std::min(std::max(time, 0.0), target->duration);
    const std::vector<AudioGainPoint> manual =
        target->audioAutomation ? target->audioAutomation->manual : std::vector<AudioGainPoint>{};
    // A point closer than 1e-7 is reused without an edit, so a request at 2.00000005 returns the
    // point at 2.0.
    for (const AudioGainPoint& p : manual)
        if (std::fabs(p.time - t) < 1e-7) return p.id;
    // The gain is taken from the existing curve at t, so the new point starts out on it.
    const AudioGainPoint point{Uuid::random(), t, AudioGainPoint::interpolatedGain(manual, t)};
    editManualVolumePoints(store, clipID, [&](ClipAudioAutomation& a) { insertManualPoint(a, point); });
    // The edit reports no result, so the committed clip is searched for the new id.
    const auto index = indexOfID(store.project->clips, clipID);
    if (!index) return std::nullopt;
    const auto& automation = store.project->clips[*index].audioAutomation;
    if (!automation) return std::nullopt;
    for (const AudioGainPoint& p : automation->manual)
        if (p.id == point.id) return point.id;
    return std::nullopt;
}

}  // namespace kavri
