// The effect list of the selected clip or photo layer, and effects dragged onto timeline clips.

#include <algorithm>
#include <cmath>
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
    // Timeline seconds are multiplied by the rate to get effect clock time. A 4-second clip at
    // rate 2 has a span of 8, and its 0.4-second entrance is stored as 0.8.
    zoom.clockSpan = clip.duration * rate;
    zoom.entranceDuration = 0.4 * rate;
    zoom.exitDuration = 0.4 * rate;
    // On a 0.5-second clip the entrance and exit together would outlast the clip, so the durations
    // are normalized once the span is set.
    zoom.normalizeDurations();
    return zoom;
}

// Effects go on adjustment layers and on picture clips whose file is in the project.
bool takesEffects(const TimelineClip& clip, const StudioProject& project) {
    // Tested first because an adjustment layer needs no file. An unset flag counts as false.
    if (clip.isAdjustmentLayer.value_or(false)) return true;
    return project.asset(clip.assetID) && project.mediaRole(clip) == TimelineMediaRole::video;
}

// Its position in the list, when the list holds the effect.
std::optional<std::size_t> positionOf(const std::vector<EditorEffect>& list, const Uuid& effectID) {
    // The index fits only the list that was searched. Callers may reuse it inside
    // updateTargetEffects because that starts from the same targetEffects list.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == effectID) return i;
    return std::nullopt;
}

// A copied zoom keeps its proportions on a clip of another length.
void refitZoomClock(ZoomTransitionSettings& zoom, const TimelineClip& clip, const StudioProject& project) {
    const double span = clip.duration * effectPlaybackRate(clip, project);
    // Must be computed before clockSpan is overwritten, and needs a span that is not zero;
    // pasteEffect checks isValid first. Going from a span of 4 to 6 turns an entrance of 1 into
    // 1.5.
    const double factor = span / zoom.clockSpan;
    zoom.entranceDuration *= factor;
    zoom.exitDuration *= factor;
    zoom.clockStart = effectClockStart(clip, project);
    zoom.clockSpan = span;
    zoom.normalizeDurations();
}

}  // namespace

// A photo workspace needs only a selected layer, while a timeline clip must also pass
// takesEffects.
bool StudioStore::canEditEffects() const {
    if (*isBusy) return false;
    if (!usesTimeline(project->workspace)) return selectedImageLayer() != nullptr;
    const TimelineClip* clip = selectedTimelineClip();
    return clip && takesEffects(*clip, *project);
}

std::optional<Uuid> StudioStore::effectTargetID() const {
    return usesTimeline(project->workspace) ? *selectedClip : *selectedLayer;
}

// Returns a copy, so callers can keep reading it after the project has been replaced.
std::vector<EditorEffect> StudioStore::targetEffects() const {
    if (usesTimeline(project->workspace)) {
        const TimelineClip* clip = selectedTimelineClip();
        if (!clip || !clip->effects) return {};
        return std::vector<EditorEffect>(clip->effects->begin(), clip->effects->end());
    }
    const ImageLayer* layer = selectedImageLayer();
    return layer && layer->effects ? *layer->effects : std::vector<EditorEffect>{};
}

// The effect changes in these methods all pass through here. The callback edits a copy, and the
// project is replaced only if the resulting list is valid and different.
bool StudioStore::updateTargetEffects(const std::function<void(std::vector<EditorEffect>&)>& edit) {
    const std::optional<Uuid> target = effectTargetID();
    if (!canEditEffects() || !target) return false;
    const std::vector<EditorEffect> current = targetEffects();
    std::vector<EditorEffect> edited = current;
    edit(edited);
    if (!EditorEffect::isValidList(edited)) return false;
    // True means the list is as requested, not that a document edit was made.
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
    // An open edit is closed first, so the addition does not become part of it.
    endEditing();
    EditorEffect effect(kind);
    // Only a clip supplies a clock to fit. On a photo layer the effect keeps what its constructor
    // set.
    if (kind == EffectKind::zoomTransition)
        if (const TimelineClip* clip = selectedTimelineClip()) effect.zoomTransition = zoomDefaults(*clip, *project);
    const Uuid id = effect.id;
    if (!updateTargetEffects([&](std::vector<EditorEffect>& list) { list.push_back(effect); })) return std::nullopt;
    // The selection, status and recent items change only once the list has been accepted.
    selectedEffectControlID = id;
    status = std::string(title(kind)) + " 효과 추가";
    recordRecentEffectLibraryItem(userDefaults(), libraryID(kind));
    return id;
}

std::optional<Uuid> StudioStore::addEffect(const EditorEffect& effect) {
    if (!canEditEffects() || !effect.isValid() || !isAvailable(effect.kind, project->workspace)) return std::nullopt;
    endEditing();
    EditorEffect copy = effect;
    // The given effect may already be in the list, so the copy gets an id of its own.
    copy.id = Uuid::random();
    // A time range is kept only in workspaces that edit video.
    if (!editsVideo(project->workspace)) copy.timeRange.reset();
    if (!updateTargetEffects([&](std::vector<EditorEffect>& list) { list.push_back(copy); })) return std::nullopt;
    selectedEffectControlID = copy.id;
    return copy.id;
}

// Recorded among the recent items under the recipe, not under the effect kind it is built from.
// The overload used here sets no status, so it is set afterwards.
std::optional<Uuid> StudioStore::applyEffectRecipe(EffectRecipe recipe) {
    std::optional<Uuid> added = addEffect(presetEffect(recipe));
    if (!added) return std::nullopt;
    recordRecentEffectLibraryItem(userDefaults(), libraryID(recipe));
    status = std::string(title(recipe)) + " 적용";
    return added;
}

// Changes nothing, so it can be asked repeatedly during a drag. It judges the clip under the
// pointer, not the selected one.
bool StudioStore::canDropEffect(const EffectDragPayload& payload, const Uuid& clipID) const {
    const StudioProject& open = *project;
    if (*isBusy || !payload.isValid() || !isAvailable(payload.kind, open.workspace)) return false;
    if (!editsVideo(open.workspace)) return false;
    // Refuses a drag begun in another project, or in another session of the same project.
    if (payload.projectID != open.id || payload.documentSessionID != session) return false;
    const TimelineClip* clip = findByID(open.clips, clipID);
    return clip && takesEffects(*clip, open);
}

bool StudioStore::dropEffect(const EffectDragPayload& payload, const Uuid& clipID) {
    if (!canDropEffect(payload, clipID)) return false;
    endEditing();
    // The clip has to be selected before the effect is added, because updateTargetEffects works on
    // the selection.
    selectedClip = clipID;
    const TimelineClip* clip = selectedTimelineClip();
    selectedAsset = clip ? std::optional<Uuid>(clip->assetID) : std::nullopt;
    const std::optional<EffectRecipe> recipe =
        payload.recipeID ? fromString<EffectRecipe>(*payload.recipeID) : std::nullopt;
    // A recipe id that is absent or not recognized falls back to a plain effect of the payload's
    // kind.
    const std::optional<Uuid> added = recipe ? applyEffectRecipe(*recipe) : addEffect(payload.kind);
    // A refused addition leaves the dropped-on clip selected.
    if (!added) return false;
    selectNavigationCategory(EditorNavigationCategory::effects);
    return true;
}

std::optional<std::string> StudioStore::effectTargetName() const {
    if (usesTimeline(project->workspace)) {
        const TimelineClip* clip = selectedTimelineClip();
        return clip ? std::optional<std::string>(std::string(clip->name)) : std::nullopt;
    }
    const ImageLayer* layer = selectedImageLayer();
    return layer ? std::optional<std::string>(std::string(layer->name)) : std::nullopt;
}

void StudioStore::removeEffect(const Uuid& effectID) {
    // Checked first so that an unknown id does not end an open edit.
    if (!positionOf(targetEffects(), effectID)) return;
    endEditing();
    updateTargetEffects([&](std::vector<EditorEffect>& list) {
        std::erase_if(list, [&](const EditorEffect& e) { return e.id == effectID; });
    });
}

std::optional<Uuid> StudioStore::duplicateEffect(const Uuid& effectID) {
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!canEditEffects() || !at) return std::nullopt;
    endEditing();
    EditorEffect copy = list[*at];
    copy.id = Uuid::random();
    const bool accepted = updateTargetEffects([&](std::vector<EditorEffect>& edited) {
        // The copy goes directly after its source: duplicating B in A, B, C gives A, B, copy, C.
        edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(*at) + 1, copy);
    });
    return accepted ? std::optional<Uuid>(copy.id) : std::nullopt;
}

void StudioStore::moveEffect(const Uuid& effectID, int by) {
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!at) return;
    const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(*at) + by;
    // A target beyond either end is ignored, not clamped to the last place.
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(list.size())) return;
    endEditing();
    // The two effects trade places and those between stay put: moving A by 2 in A, B, C, D gives
    // C, B, A, D.
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { std::swap(edited[*at], edited[static_cast<std::size_t>(to)]); });
}

void StudioStore::setEffectEnabled(const Uuid& effectID, bool isEnabled) {
    const std::vector<EditorEffect> list = targetEffects();
    // An unknown id passes this test, matches nothing in the loop below and ends as an unchanged
    // list.
    if (std::optional<std::size_t> at = positionOf(list, effectID); at && list[*at].isEnabled == isEnabled) return;
    endEditing();
    updateTargetEffects([&](std::vector<EditorEffect>& edited) {
        for (EditorEffect& e : edited)
            if (e.id == effectID) e.isEnabled = isEnabled;
    });
}

void StudioStore::resetEffect(const Uuid& effectID) {
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!at) return;
    const EditorEffect& current = list[*at];
    // Only the id and the enabled state are carried over from the current effect, so references to
    // the id still hold. Everything else starts from the constructor.
    EditorEffect fresh(current.kind);
    fresh.id = current.id;
    fresh.isEnabled = current.isEnabled;
    // The zoom's clock is fitted to the clip as it is now, the same way addEffect does it.
    if (fresh.kind == EffectKind::zoomTransition)
        if (const TimelineClip* clip = selectedTimelineClip()) fresh.zoomTransition = zoomDefaults(*clip, *project);
    if (fresh == current) return;
    endEditing();
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { edited[*at] = fresh; });
}

void StudioStore::copyEffect(const Uuid& effectID) {
    endEditing();
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    // An unknown or invalid effect leaves the previous copy on the clipboard.
    if (at && list[*at].isValid()) effectClipboard = list[*at];
}

std::optional<Uuid> StudioStore::pasteEffect() {
    const std::optional<EditorEffect>& copied = *effectClipboard;
    if (!canEditEffects() || !copied || !copied->isValid() || !isAvailable(copied->kind, project->workspace))
        return std::nullopt;
    endEditing();
    EditorEffect copy = *copied;
    copy.id = Uuid::random();
    // Looked up after endEditing, so the pointer leads into the project as it stands then.
    const TimelineClip* clip = selectedTimelineClip();
    // Validity is tested before refitting because refitZoomClock divides by the stored span.
    if (copy.kind == EffectKind::zoomTransition && clip && copy.zoomTransition && copy.zoomTransition->isValid())
        refitZoomClock(*copy.zoomTransition, *clip, *project);
    // The range and the time offset were set for the clip the effect was copied from, so the
    // pasted effect starts without them.
    copy.timeRange.reset();
    copy.proceduralTimeOffset.reset();
    const bool accepted = updateTargetEffects([&](std::vector<EditorEffect>& list) { list.push_back(copy); });
    return accepted ? std::optional<Uuid>(copy.id) : std::nullopt;
}

void StudioStore::setEffectParameter(EffectParameterID parameter, const Uuid& effectID, double value) {
    if (!std::isfinite(value)) return;
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!at) return;
    // The table for this kind defines which parameters exist and their limits; a parameter not
    // listed there is ignored.
    const std::vector<EffectParameter>& table = parameters(list[*at].kind);
    auto row = std::find_if(table.begin(), table.end(), [&](const EffectParameter& p) { return p.id == parameter; });
    if (row == table.end()) return;
    // With a range of 0 to 1, a value of 1.4 becomes 1. If the effect already holds 1, no edit
    // follows, so dragging past the limit adds nothing.
    const double clamped = std::clamp(value, row->range.lowerBound, row->range.upperBound);
    if (clamped == list[*at].value(parameter)) return;
    // No endEditing here, so a slider's successive values can stay within one open edit.
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { edited[*at].setValue(clamped, parameter); });
}

// An argument left empty keeps that setting as it is, so colour and matte can be changed
// separately.
void StudioStore::updateChromaKey(const Uuid& effectID, std::optional<RGBColor> color, std::optional<bool> showsMatte) {
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!at || list[*at].kind != EffectKind::chromaKey) return;
    ChromaKeySettings settings = list[*at].chromaKey.value_or(ChromaKeySettings{});
    if (color) settings.color = *color;
    if (showsMatte) settings.showsMatte = *showsMatte;
    // An effect without stored settings compares unequal even to the defaults, so the first valid
    // call stores them.
    if (!settings.isValid() || list[*at].chromaKey == settings) return;
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { edited[*at].chromaKey = settings; });
}

void StudioStore::setCornerPin(const Uuid& effectID, const CornerPinSettings& corners) {
    if (!corners.isValid()) return;
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    // The position is tested first because the later conditions read the effect through it.
    // Corners are accepted only by a corner pin effect.
    if (!at || list[*at].kind != EffectKind::cornerPin || list[*at].cornerPin == corners) return;
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { edited[*at].cornerPin = corners; });
}

void StudioStore::setZoomTransition(const Uuid& effectID, const ZoomTransitionSettings& settings) {
    if (!settings.isValid()) return;
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!at || list[*at].kind != EffectKind::zoomTransition || list[*at].zoomTransition == settings) return;
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { edited[*at].zoomTransition = settings; });
}

// Moves the zoom's clock to the clip's present start and length. Unlike refitZoomClock it does not
// scale the entrance and exit: going from a span of 4 to 6, an entrance of 1 is still 1 before
// normalizing.
void StudioStore::resyncZoomTransitionClock(const Uuid& effectID) {
    const TimelineClip* clip = selectedTimelineClip();
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!clip || !at || !list[*at].zoomTransition) return;
    ZoomTransitionSettings zoom = *list[*at].zoomTransition;
    zoom.clockStart = effectClockStart(*clip, *project);
    zoom.clockSpan = clip->duration * effectPlaybackRate(*clip, *project);
    zoom.normalizeDurations();
    endEditing();
    // setZoomTransition checks validity and kind, and skips the edit if the clock already matched.
    setZoomTransition(effectID, zoom);
}

// An empty range is accepted and removes the stored one.
void StudioStore::setEffectTimeRange(const Uuid& effectID, const std::optional<EffectTimeRange>& range) {
    if (!editsVideo(project->workspace) || !canEditEffects() || !selectedTimelineClip()) return;
    if (range && !range->isValid()) return;
    const std::vector<EditorEffect> list = targetEffects();
    const std::optional<std::size_t> at = positionOf(list, effectID);
    if (!at || list[*at].timeRange == range) return;
    endEditing();
    updateTargetEffects([&](std::vector<EditorEffect>& edited) { edited[*at].timeRange = range; });
}

void StudioStore::selectEffectsPage(const std::string& page) {
    // Entering the motion page always starts it on its preset page.
    if (page == "모션") motionEditorPage = std::string("프리셋");
    effectsPage = page;
    // Outside video editing the page is only remembered; no panel is opened.
    if (!editsVideo(project->workspace)) return;
    // Only the effects and motion pages belong to the library opened below; any other page shows
    // the creative panel.
    if (page != "효과" && page != "모션") {
        showCreativePanel(CreativePanelKind::effects);
        return;
    }
    openEffects(page);
    effectsPage = page;  // opening the library shows its controls page
}

}  // namespace kavri
