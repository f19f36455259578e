// The workspace switch, the project as renderers see it, and the canvas and tab observers.

#include <algorithm>
#include <cmath>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// These labels also serve as the tab identifiers, because they are compared with and assigned to
// inspectorTab.
constexpr const char* kCropTab = "자르기";
constexpr const char* kDefaultTab = "색상";

// Whether the audio workspace shows the clip: by its role, else by the kind of its media.
bool isAudioClip(const StudioProject& p, const TimelineClip& clip) {
    // An explicit role wins over the media: a clip with an audio asset but the video role is left
    // out.
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::audio;
    const MediaAsset* asset = p.asset(clip.assetID);
    return asset && asset->kind == MediaKind::audio;
}

}  // namespace

// Runs in full even when the target is already the current workspace, which is how the home screen
// is left. Only the source monitor, the multicam view and a running import are spared then.
void StudioStore::switchWorkspace(Workspace target) {
    bool changes = project->workspace != target;
    if (changes) {
        services_.timeline->cancelTimelineImportOperation(*this);
        services_.timeline->closeSourceMonitor();
        closeSourceMonitor(false);  // the marked ranges stay
        services_.timeline->closeMulticam();
    }
    endEditing();
    // Must come before the project changes workspace: the selection is filed under the workspace
    // being left, and project->workspace still names it here.
    workspaceHistory.record(*project, historySelection());
    workspaceHistory.selections[project->workspace] = historySelection();
    services_.editor->endColorSampling(*this);
    pointRangePreview = std::nullopt;
    // Reads showingHome before it is cleared below; after that, a return from the home screen
    // could no longer be told apart.
    if (*showingHome || changes) scopesVisible = false;
    services_.timeline->pause(*this);
    editing = false;

    showingHome = false;
    closeCanvasTools();

    // A direct assignment: the switch is not an edit, so nothing is stamped, dirtied or recorded.
    StudioProject moved = *project;
    moved.workspace = target;
    project = std::move(moved);

    // The target may not offer the current tab or category. One that it does offer is kept across
    // the switch.
    auto tabs = inspectorTabs(target);
    if (std::find(tabs.begin(), tabs.end(), *inspectorTab) == tabs.end()) inspectorTab = std::string(kDefaultTab);
    auto categories = navigationCategories(target);
    if (std::find(categories.begin(), categories.end(), *navigationCategory) == categories.end())
        navigationCategory = EditorNavigationCategory::media;

    // A workspace visited before gets its own selection back. On a first visit the current
    // selection is carried over and reconciled with the project.
    auto saved = workspaceHistory.selections.find(target);
    if (saved != workspaceHistory.selections.end()) {
        applyHistorySelection(WorkspaceHistorySelection(saved->second));
    } else {
        reconcileSelection();
    }
    refreshPreview();

    // The audio workspace hides other clips, so a selection without the audio role is replaced by
    // the first visible clip, or by none. visibleTimelineClips() filters here because the project
    // already carries the audio workspace.
    if (target == Workspace::audio) {
        const TimelineClip* clip = selectedTimelineClip();
        if (!clip || project->mediaRole(*clip) != TimelineMediaRole::audio) {
            auto visible = visibleTimelineClips();
            selectedClip = visible.empty() ? std::optional<Uuid>() : visible.front().id;
        }
    }
    runScopesSteps();
}

// Keeps the project's clip order. Outside the audio workspace no clip is filtered out.
std::vector<TimelineClip> StudioStore::visibleTimelineClips() const {
    const StudioProject& p = *project;
    std::vector<TimelineClip> clips;
    for (const TimelineClip& clip : p.clips)
        if (p.workspace != Workspace::audio || isAudioClip(p, clip)) clips.push_back(clip);
    return clips;
}

bool StudioStore::isPhotoCropActive() const {
    return !usesTimeline(project->workspace) && *inspectorTab == kCropTab && selectedImageLayer() != nullptr &&
           !*compareOriginal;
}

// Builds a changed copy for rendering and leaves the stored project alone. With forPreview false,
// the comparison overrides and the crop removal are skipped, so the result keeps the stored crop
// and quick motion.
StudioProject StudioStore::renderableProject(bool forPreview) const {
    StudioProject copy = *project;
    if (copy.workspace == Workspace::image && copy.imageCanvas) {
        copy.canvasWidth = copy.imageCanvas->width;
        copy.canvasHeight = copy.imageCanvas->height;
    }
    bool cropping = forPreview && isPhotoCropActive();
    if (forPreview) {
        services_.editor->applyColorNodeComparison(*this, copy);
        // While quick motion is being compared, that one clip is shown without it.
        if (editsVideo(copy.workspace) && quickMotionComparisonClipID->has_value()) {
            if (auto index = indexOfID(copy.clips, **quickMotionComparisonClipID))
                copy.clips.mutableAt(*index).quickMotion.reset();
        }
    }
    if (copy.workspace == Workspace::raw) {
        // The raw workspace renders the selected layer alone, even if it is hidden, on a canvas
        // the size of its asset.
        const ImageLayer* selected = selectedImageLayer();
        if (const MediaAsset* asset = selected ? copy.asset(selected->assetID) : nullptr) {
            ImageLayer shown = *selected;
            shown.isVisible = true;
            copy.layers = CowList<ImageLayer>{shown};
            copy.canvasWidth = asset->width;
            copy.canvasHeight = asset->height;
        }
        // Also covers the case without a selected layer, where the first layer sets the canvas.
        if (!copy.layers.empty()) {
            const ImageLayer& first = copy.layers.front();
            if (const MediaAsset* asset = copy.asset(first.assetID)) {
                // The crop is still on the layer at this point and is removed only near the end,
                // so cropping has to be tested as well to get the full canvas.
                if (!first.crop || cropping) {
                    copy.canvasWidth = asset->width;
                    copy.canvasHeight = asset->height;
                } else {
                    // The canvas needs whole pixels: a crop of 2999.6 by 2000.2 gives 3000 by
                    // 2000.
                    Rect r = first.crop->pixelRect(asset->width, asset->height);
                    copy.canvasWidth = static_cast<int>(std::lround(r.width));
                    copy.canvasHeight = static_cast<int>(std::lround(r.height));
                }
            }
        }
    }
    if (copy.workspace == Workspace::audio) {
        // Taken from the stored project, so the preview overrides above do not apply here.
        CowList<TimelineClip> audio;
        for (const TimelineClip& clip : project->clips)
            if (isAudioClip(*project, clip)) audio.push_back(clip);
        copy.clips = std::move(audio);
    }
    // While the crop is being edited the layer is drawn whole, so that the parts outside the frame
    // can be seen.
    if (cropping && selectedLayer->has_value()) {
        if (auto index = indexOfID(copy.layers, **selectedLayer)) copy.layers.mutableAt(*index).crop.reset();
    }
    return copy;
}

// Home screen, scopes and inspector tab.

void StudioStore::showingHomeDidChange() {
    // Entering the home screen ends the work that belongs to the canvas. The scopes are switched
    // off before runScopesSteps(), which then only clears and stops them.
    if (*showingHome) {
        frequencyPreviewMode = FrequencyPreviewMode::composite;
        photoActualPixels = false;
        services_.imageEngine->cancelLiquifyPreparation();
        services_.editor->endColorSampling(*this);
        pointRangePreview = std::nullopt;
        scopesVisible = false;
        maskEditingEnabled = false;
        showMaskOverlay = false;
        services_.photoPreviewRenderer->cancel();
        isRendering = false;
    }
    runScopesSteps();
}

// Clears and stops first, then starts again for the current workspace, so it can be called after
// any change that affects the scopes. Timeline workspaces use scope playback, photo workspaces a
// new preview render.
void StudioStore::runScopesSteps() {
    clearScopeResults();
    services_.editor->stopScopePlayback();
    if (*scopesVisible && !*showingHome) {
        if (!usesTimeline(project->workspace)) {
            refreshPreview();  // the photo render delivers the scope picture
            return;
        }
        scopeSnapshot = nullptr;
        services_.editor->startScopePlayback(*this);
        return;
    }
    scopeSnapshot = nullptr;
}

void StudioStore::clearScopeResults() {
    // The count rises with each clear, so a result begun under an earlier number can be told from
    // a current one.
    ++scopeGeneration_;
    hasPendingScope_ = false;
    pendingScopeFrame.reset();
    scopeSnapshot = nullptr;
    scopeError = std::nullopt;
}

void StudioStore::inspectorTabDidChange(const std::string& old) {
    const std::string& current = *inspectorTab;
    if (current != old) {
        inspectorOverview = false;
        services_.editor->focusAdjustmentsPanel(*this);
    }
    // Entering and leaving the crop tab both need a new picture, since renderableProject() shows
    // the layer uncropped only while the tab is active. The open gesture is committed first so
    // that the picture includes it.
    if (old == kCropTab || current == kCropTab) {
        commitPhotoCropGesture();
        refreshPreview();
    }
    // Crop takes the canvas pointer, from the menus as from the tool palette.
    if (current == kCropTab && old != kCropTab && isPhotoCropActive()) resetPhotoSelection();
}

// Liquify preparation and focused panels.

void StudioStore::updateLiquifyPreparation() {
    // The conditions are read afresh on each call, and as soon as one fails the preparation is
    // cancelled. The selected layer is part of them, which is what allows it to be dereferenced
    // below.
    bool wanted = *liquifyEnabled && !editing && !*showingHome && !*compareOriginal &&
                  !usesTimeline(project->workspace) && selectedLayer->has_value();
    if (!wanted) {
        services_.imageEngine->cancelLiquifyPreparation();
        return;
    }
    // A movement of one hundredth of the width ending at the centre, made with the current brush.
    LiquifyStroke probe{{0.49, 0.5}, {0.5, 0.5}, *brushRadius, *brushStrength, *liquifyMode};
    services_.imageEngine->prepareLiquifyPreview(*project, **selectedLayer, *previewMaxDimension, probe);
}

void StudioStore::setFocusedPanels(bool value) {
    // Stored from the published value, so the saved setting and the shown one agree.
    focusedPanels = value;
    defaults_->set(kFocusedPanelsKey, *focusedPanels);
}

}  // namespace kavri
