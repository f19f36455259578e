/*
 * Selects first and then tests the store's selection, so one check covers both a given clip and
 * the current one.
 */
#include "Store/MotionEditorOpening.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

void openMotionEditor(StudioStore& store, const std::optional<Uuid>& clipID, bool keyframes) {
    // This selection stays even when the check below turns the clip down.
    if (clipID) store.selectClip(*clipID);
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!editsVideo(store.project->workspace) || !clip || store.project->mediaRole(*clip) != TimelineMediaRole::video)
        return;
    store.motionEditorPage = std::string(keyframes ? "키프레임" : "프리셋");
    store.openEffects("모션");
    store.effectsPage = std::string("모션");
}

}  // namespace kavri
