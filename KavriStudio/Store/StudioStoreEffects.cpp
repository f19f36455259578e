// The effect list of the selected clip or photo layer, and effects dragged onto timeline clips.

#include <string>

#include "Effects/EffectLibraryPreferences.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ClipAttributesClipboard.hpp"

namespace kavri {

namespace {

// A zoom entrance and exit spanning the whole clip on its effect clock.
ZoomTransitionSettings zoomDefaults(const TimelineClip& clip, const StudioProject& project) {
    const double rate = effectPlaybackRate(clip, project);
    ZoomTransitionSettings zoom;
    zoom.clockStart = effectClockStart(clip, project);
    zoom.clockSpan = clip.duration * rate;
    zoom.entranceDuration = 0.4 * rate;
    zoom.exitDuration = 0.4 * rate;
    return zoom;
}

// Effects go on adjustment layers and on picture clips whose file is in the project.
bool takesEffects(const TimelineClip& clip, const StudioProject& project) {
    if (clip.isAdjustmentLayer.value_or(false)) return true;
    return project.asset(clip.assetID) && project.mediaRole(clip) == TimelineMediaRole::video;
}

}  // namespace

bool StudioStore::canEditEffects() const {
    if (*isBusy) return false;
    if (!usesTimeline(project->workspace)) return selectedImageLayer() != nullptr;
    const TimelineClip* clip = selectedTimelineClip();
    return clip && takesEffects(*clip, *project);
}

std::optional<Uuid> StudioStore::effectTargetID() const {
    return usesTimeline(project->workspace) ? *selectedClip : *selectedLayer;
}

std::vector<EditorEffect> StudioStore::targetEffects() const {
    if (usesTimeline(project->workspace)) {
        const TimelineClip* clip = selectedTimelineClip();
        if (!clip || !clip->effects) return {};
        return std::vector<EditorEffect>(clip->effects->begin(), clip->effects->end());
    }
    const ImageLayer* layer = selectedImageLayer();
    return layer && layer->effects ? *layer->effects : std::vector<EditorEffect>{};
}

bool StudioStore::updateTargetEffects(const std::function<void(std::vector<EditorEffect>&)>& edit) {
    const std::optional<Uuid> target = effectTargetID();
    if (!canEditEffects() || !target) return false;
    const std::vector<EditorEffect> current = targetEffects();
    std::vector<EditorEffect> edited = current;
    edit(edited);
    if (!EditorEffect::isValidList(edited)) return false;
    if (edited == current) return true;
    StudioProject changed = *project;
    // An emptied list is kept as an empty list.
    if (usesTimeline(changed.workspace)) {
        if (std::optional<std::size_t> index = indexOfID(changed.clips, *target))
            changed.clips.mutableAt(*index).effects = CowList<EditorEffect>(edited);
    } else if (std::optional<std::size_t> index = indexOfID(changed.layers, *target)) {
        changed.layers.mutableAt(*index).effects = edited;
    }
    applyDocumentEdit(std::move(changed));
    return true;
}

std::optional<Uuid> StudioStore::addEffect(EffectKind kind) {
    if (!canEditEffects() || !isAvailable(kind, project->workspace)) return std::nullopt;
    endEditing();
    EditorEffect effect(kind);
    if (kind == EffectKind::zoomTransition)
        if (const TimelineClip* clip = selectedTimelineClip()) effect.zoomTransition = zoomDefaults(*clip, *project);
    const Uuid id = effect.id;
    if (!updateTargetEffects([&](std::vector<EditorEffect>& list) { list.push_back(effect); })) return std::nullopt;
    selectedEffectControlID = id;
    status = std::string(title(kind)) + " 효과 추가";
    recordRecentEffectLibraryItem(userDefaults(), libraryID(kind));
    return id;
}

std::optional<Uuid> StudioStore::addEffect(const EditorEffect& effect) {
    if (!canEditEffects() || !effect.isValid() || !isAvailable(effect.kind, project->workspace)) return std::nullopt;
    endEditing();
    EditorEffect copy = effect;
    copy.id = Uuid::random();
    if (!editsVideo(project->workspace)) copy.timeRange.reset();
    if (!updateTargetEffects([&](std::vector<EditorEffect>& list) { list.push_back(copy); })) return std::nullopt;
    selectedEffectControlID = copy.id;
    return copy.id;
}

std::optional<Uuid> StudioStore::applyEffectRecipe(EffectRecipe recipe) {
    std::optional<Uuid> added = addEffect(presetEffect(recipe));
    if (!added) return std::nullopt;
    recordRecentEffectLibraryItem(userDefaults(), libraryID(recipe));
    status = std::string(title(recipe)) + " 적용";
    return added;
}

bool StudioStore::canDropEffect(const EffectDragPayload& payload, const Uuid& clipID) const {
    const StudioProject& open = *project;
    if (*isBusy || !payload.isValid() || !isAvailable(payload.kind, open.workspace)) return false;
    if (!editsVideo(open.workspace)) return false;
    if (payload.projectID != open.id || payload.documentSessionID != session) return false;
    const TimelineClip* clip = findByID(open.clips, clipID);
    return clip && takesEffects(*clip, open);
}

bool StudioStore::dropEffect(const EffectDragPayload& payload, const Uuid& clipID) {
    if (!canDropEffect(payload, clipID)) return false;
    endEditing();
    selectedClip = clipID;
    const TimelineClip* clip = selectedTimelineClip();
    selectedAsset = clip ? std::optional<Uuid>(clip->assetID) : std::nullopt;
    const std::optional<EffectRecipe> recipe =
        payload.recipeID ? fromString<EffectRecipe>(*payload.recipeID) : std::nullopt;
    const std::optional<Uuid> added = recipe ? applyEffectRecipe(*recipe) : addEffect(payload.kind);
    // A refused addition leaves the dropped-on clip selected.
    if (!added) return false;
    selectNavigationCategory(EditorNavigationCategory::effects);
    return true;
}

}  // namespace kavri
