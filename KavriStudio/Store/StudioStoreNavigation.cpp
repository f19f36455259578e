// The editor's navigation: the rail's categories, which creative panels and library column show,
// inspector tabs, and switching the canvas tools off. Nothing here records an undo step.

#include <algorithm>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/InspectorGroup.hpp"

namespace kavri {

namespace {

using K = CreativePanelKind;
using C = EditorNavigationCategory;

// The page names openEffects accepts; any other name falls back to "효과".
constexpr const char* kEffectPages[] = {"효과", "모션", "색상", "자막"};

bool offers(Workspace workspace, C category) {
    std::vector<C> offered = navigationCategories(workspace);
    return std::find(offered.begin(), offered.end(), category) != offered.end();
}

}  // namespace

// A category the workspace does not offer is ignored before anything is touched. Otherwise the
// canvas tools are switched off first, and the category is set before its panels are shown. Cases
// whose panel calls may change the category set it again afterwards.
void StudioStore::selectNavigationCategory(EditorNavigationCategory category) {
    Workspace workspace = project->workspace;
    if (!offers(workspace, category)) return;
    resetCanvasTools();
    navigationCategory = category;
    switch (category) {
        case C::media:
            libraryVisible = true;
            if (editsVideo(workspace)) {
                CreativePanelLayout layout = *creativePanelLayout;
                // showsMediaLibrary gives the left column to a visible effect library, so making
                // the library visible is not enough: the effect library has to be hidden too.
                layout.hide(K::effectLibrary);
                creativePanelLayout = std::move(layout);
            }
            break;
        case C::adjustments:
        case C::tools: {
            InspectorGroup group = category == C::adjustments ? InspectorGroup::adjustments : InspectorGroup::editing;
            std::vector<std::string> tabs = inspectorGroupTabs(group, workspace);
            // A tab that already belongs to the group is kept, so choosing the category again does
            // not lose the user's place. Otherwise the group's first tab is taken, and "색상" only
            // when the group has no tabs.
            if (std::find(tabs.begin(), tabs.end(), *inspectorTab) == tabs.end())
                inspectorTab = tabs.empty() ? std::string("색상") : tabs.front();
            showCreativePanel(K::adjustments);
            navigationCategory = category;  // showing the panel focuses it and may pick another category
            inspectorOverview = workspace != Workspace::audio;
            break;
        }
        case C::effects:
            if (editsVideo(workspace)) openEffects("효과");
            else showCreativePanel(K::effects);
            break;
        case C::layers: showCreativePanel(K::layers); break;
        case C::masks:
            showCreativePanel(K::masks);
            navigationCategory = C::masks;
            if (hasVideoMaskTarget()) {
                normalizeVideoMaskSelection();
                navigationCategory = C::masks;
            }
            break;
        case C::controls: showCreativePanel(K::effects); break;
        case C::motion: break;  // offered nowhere
    }
}

// The layout says what is placed and visible, isCreativePanelEnabled what may be shown now. A
// disabled panel is filtered out of the result while its layout entry stays unchanged.
std::vector<CreativePanelKind> StudioStore::visibleCreativePanels(TimelinePlacement placement) const {
    std::vector<CreativePanelKind> kinds = creativePanelLayout->visibleKinds(placement, project->workspace);
    std::erase_if(kinds, [this](CreativePanelKind kind) { return !isCreativePanelEnabled(kind); });
    return kinds;
}

bool StudioStore::showsRightAdjustmentsPanel() const {
    CreativePanelState state = creativePanelLayout->state(K::adjustments);
    return state.visible && state.placement == TimelinePlacement::right && isCreativePanelEnabled(K::adjustments);
}

// Each early return is one reason to hide or show the column, so their order matters. With focused
// panels it shows only in the media category. In a video workspace it shares its place with the
// effect library: one visible on the left hides it, one visible elsewhere does not.
bool StudioStore::showsMediaLibrary() const {
    Workspace workspace = project->workspace;
    if (workspace == Workspace::motion) return false;
    if (!*libraryVisible) return false;
    if (*focusedPanels && *navigationCategory != C::media) return false;
    if (!editsVideo(workspace)) return true;
    CreativePanelState library = creativePanelLayout->state(K::effectLibrary);
    return !library.visible || library.placement != TimelinePlacement::left;
}

// Outside the video workspaces this only shows the effects panel, and `page` is not used. In them
// it hides the adjustments panel, then shows the effect library and the effects panel together.
void StudioStore::openEffects(const std::string& page) {
    if (!editsVideo(project->workspace)) {
        showCreativePanel(K::effects);
        return;
    }
    bool known = std::find(std::begin(kEffectPages), std::end(kEffectPages), page) != std::end(kEffectPages);
    effectLibraryPage = known ? page : std::string("효과");
    CreativePanelLayout layout = *creativePanelLayout;
    // A layout without an entry for the effect library gets one on the left, still hidden;
    // showCreativePanel below makes it visible.
    if (!layout.panels.contains(K::effectLibrary))
        layout.panels[K::effectLibrary] = CreativePanelState{TimelinePlacement::left, false, std::nullopt};
    layout.hide(K::adjustments);
    creativePanelLayout = std::move(layout);
    showCreativePanel(K::effectLibrary);
    // The layout is read again because showCreativePanel may have changed it; the earlier copy was
    // moved from and must not be reused.
    CreativePanelLayout shown = *creativePanelLayout;
    shown.show(K::effects);
    creativePanelLayout = std::move(shown);
    effectsPage = std::string("컨트롤");
}

// Opens a tab directly, with the inspector overview off. The mask tab first settles which mask is
// selected, by the photo or the video rule. In a video workspace the "효과" tab ends in openEffects,
// which hides the adjustments panel shown a few lines earlier.
void StudioStore::showInspectorTab(const std::string& tab) {
    endEditing();
    inspectorTab = tab;
    showCreativePanel(K::adjustments);
    inspectorOverview = false;
    Workspace workspace = project->workspace;
    if (tab == "마스크") {
        if (!usesTimeline(workspace)) normalizeMaskSelection();
        else if (editsVideo(workspace)) normalizeVideoMaskSelection();
    }
    if (tab == "효과" && editsVideo(workspace)) openEffects("효과");
}

// Keeps the selection when it is already a caption; otherwise it looks for a caption under the
// playhead, leaving titles out. The caption tab opens even when none is found.
void StudioStore::focusCaptionUnderPlayhead() {
    const Workspace workspace = project->workspace;
    if (workspace != Workspace::video && workspace != Workspace::motion) return;
    resetCanvasTools();
    const TimelineClip* selected = selectedTimelineClip();
    if (!selected || !selected->caption) {
        const double t = services_.timeline->currentTime(*this);
        const TimelineClip* under = nullptr;
        for (const TimelineClip& clip : project->clips) {
            if (!clip.caption || clip.isTitle.value_or(false)) continue;
            // The end is exclusive, so captions that touch do not both match: one at 2 lasting 3
            // covers 2 up to but not including 5, and at 5 the next one is found.
            if (!(clip.start <= t && t < clip.start + clip.duration)) continue;
            // The highest track wins, and on the same track the later start. On a full tie the
            // clip that comes first in the list stays.
            if (!under || clip.track > under->track || (clip.track == under->track && clip.start > under->start))
                under = &clip;
        }
        if (under) {
            // Both ids are copied before the selection changes, so `under`, a pointer into the
            // clip list, is not read after observers may have run.
            const Uuid clipID = under->id;
            const Uuid assetID = under->assetID;
            selectedClip = clipID;
            selectedAsset = assetID;
        }
    }
    showInspectorTab("자막");
    // Set last, because showing the inspector panel may pick another category.
    navigationCategory = C::adjustments;
}

// Open edits and gestures are closed before the tool flags are cleared, so a half-made change is
// settled while its tool is still on.
void StudioStore::resetCanvasTools() {
    endEditing();
    stopColorSampling();
    endMaskGesture();
    maskEditingEnabled = false;
    showMaskOverlay = false;  // its observer refreshes the preview
    commitPhotoCropGesture();
    services_.editor->endColorSampling(*this);
    pointRangePreview = std::nullopt;  // its observer refreshes the preview
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
    canvasNavigationTool = CanvasNavigationTool::edit;
}

// Switches the tools off much as resetCanvasTools does, then shows the tab. Unlike
// showInspectorTab it leaves `inspectorOverview` alone and does not normalise a mask selection.
// Only the crop tab turns `compareOriginal` off.
void StudioStore::openInspectorTab(const std::string& tab) {
    endEditing();
    stopColorSampling();
    endMaskGesture();
    maskEditingEnabled = false;
    showMaskOverlay = false;
    commitPhotoCropGesture();
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
    canvasNavigationTool = CanvasNavigationTool::edit;
    if (tab == "자르기") compareOriginal = false;
    inspectorTab = tab;
    showCreativePanel(K::adjustments);
}

void StudioStore::stopColorSampling() {
    clearMaskColorSampling();
    // Set quietly because its observer would refresh the preview, and the call below does that
    // once in any case.
    if (pointRangePreview->has_value()) pointRangePreview.setQuietly(std::nullopt);
    refreshPreview();
}

// Does nothing without an open gesture, so callers need not check first. The gesture is dropped
// before endEditing runs.
void StudioStore::endMaskGesture() {
    if (!maskGesture_) return;
    maskGesture_.reset();
    endEditing();
    refreshPreview();
}

void StudioStore::openMulticamWindow() {
    if (!editsVideo(project->workspace) || *showingHome || *isBusy) return;
    services_.timeline->openMulticam(*this);
}

}  // namespace kavri
