// Selection snapshot, repair after project changes, and the selection observers.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Assigns only when the value differs, so observers run for real changes only.
template <class P, class T>
void setWhenDifferent(P& property, const T& value) {
    if (*property != value) property = value;
}

}  // namespace

// The selected timeline gap is not part of the snapshot; it is tied to one revision of the
// document and could not be restored by undo.
WorkspaceHistorySelection StudioStore::historySelection() const {
    return WorkspaceHistorySelection{*selectedAsset,     *selectedLayer,         *selectedClip, *selectedColorNode,
                                     *selectedMask,      *selectedMaskComponent, *videoMaskNodeID};
}

// The layer and clip go first: their observers clear the node and mask selections, which the
// snapshot's values then set again.
void StudioStore::applyHistorySelection(const WorkspaceHistorySelection& selection) {
    selectedLayer = selection.layer;
    selectedClip = selection.clip;
    selectedColorNode = selection.node;
    videoMaskNodeID = selection.maskNode;
    selectedMask = selection.mask;
    selectedMaskComponent = selection.component;
    selectedAsset = selection.asset;
    // The snapshot may name things the project no longer holds, so its ids are checked last.
    reconcileSelection();
}

// Goes from the outside in: gap, layer and clip, then node, mask, component and asset. Each later
// step reads the result of an earlier one, and changing a clip or layer clears the inner
// selections, so the order matters.
void StudioStore::reconcileSelection() {
    const StudioProject& p = *project;

    // Remembered as it was on entry. Even when the gap is dropped as outdated, no clip or asset is
    // picked in its place.
    bool gapSelected = selectedTimelineGap->has_value();
    if (gapSelected && !isGapSelectionCurrent(**selectedTimelineGap))
        selectedTimelineGap = std::nullopt;

    // Layers fall back to the last one, clips to the first.
    if (!findByID(p.layers, *selectedLayer))
        setWhenDifferent(selectedLayer, p.layers.empty() ? std::optional<Uuid>() : p.layers.back().id);

    if (gapSelected) {
        // Clearing the clip does not end the gap selection, because the clip's observer drops the
        // gap only when a clip is set.
        selectedClip = std::nullopt;
    } else if (!findByID(p.clips, *selectedClip)) {
        setWhenDifferent(selectedClip, p.clips.empty() ? std::optional<Uuid>() : p.clips.front().id);
    }

    // The mask node must be a correction node in the graph of the selected clip. There is no
    // fallback; frame editing ends together with it.
    if (videoMaskNodeID->has_value()) {
        const VideoColorGraph* graph = selectedClipColorGraph();
        const VideoColorNode* node = graph ? findByID(graph->nodes, *videoMaskNodeID) : nullptr;
        if (!node || node->kind != VideoColorNodeKind::correction) {
            videoMaskNodeID = std::nullopt;
            videoMaskFrameEditing = false;
        }
    }

    // The masks of the current mask target (copies share the masks).
    CowList<LayerMask> targetMasks;
    // On a timeline the masks come from videoMasks, so the node check above has to be done first.
    // A photo uses those of the selected layer, and with no layer the list stays empty.
    if (usesTimeline(p.workspace)) targetMasks = videoMasks();
    else if (const ImageLayer* layer = selectedImageLayer(); layer && layer->masks) targetMasks = *layer->masks;
    const CowList<LayerMask>* masks = &targetMasks;
    if (!findByID(*masks, *selectedMask))
        setWhenDifferent(selectedMask, masks->empty() ? std::optional<Uuid>() : masks->front().id);

    // Unlike a mask, a component is not replaced by the first one; it is simply deselected.
    if (selectedMaskComponent->has_value()) {
        const LayerMask* mask = findByID(*masks, *selectedMask);
        if (!mask || !findByID(mask->components, *selectedMaskComponent)) selectedMaskComponent = std::nullopt;
    }

    // The asset follows the selected clip or layer, whatever was selected before. Without one, the
    // first asset of the project is taken, and with a gap selected none at all.
    std::optional<Uuid> asset;
    if (!gapSelected) {
        if (usesTimeline(p.workspace)) {
            if (const TimelineClip* clip = selectedTimelineClip()) asset = clip->assetID;
        } else if (const ImageLayer* layer = selectedImageLayer()) {
            asset = layer->assetID;
        }
        if (!asset && !p.assets.empty()) asset = p.assets.front().id;
    }
    setWhenDifferent(selectedAsset, asset);
}

// A gap has no id of its own, so it is valid only for the very project, session, workspace and
// document revision it was selected in.
bool StudioStore::isGapSelectionCurrent(const TimelineGapSelection& selection) const {
    const StudioProject& p = *project;
    if (selection.projectID != p.id || selection.documentSessionID != session || selection.workspace != p.workspace ||
        !usesTimeline(p.workspace) || selection.revision != documentMutationRevision)
        return false;
    const TimelineGap& gap = selection.gap;
    // Looks at the middle, away from the edges shared with the neighbouring clips: a gap from 4 to
    // 10 is looked up at 7. The gap found must also be equal to the stored one.
    auto found = services_.timeline->gapAt(p, gap.lane, gap.start + (gap.end - gap.start) * 0.5);
    return found && *found == gap;
}

// Observers.

void StudioStore::selectedClipWillChange(const std::optional<Uuid>& newValue) {
    // Done before the change, while the clip whose node is being named is still the selected one.
    if (newValue != *selectedClip) services_.editor->endColorNodeNameEditing(*this);
}

void StudioStore::selectedClipDidChange(const std::optional<Uuid>& old) {
    // Stands before the comparison on purpose: selecting the same clip again also drops the gap.
    if (selectedClip->has_value()) selectedTimelineGap = std::nullopt;
    if (*selectedClip == old) return;
    selectedEffectControlID = std::nullopt;
    quickMotionComparisonClipID = std::nullopt;
    colorNodeComparison = std::nullopt;
    // Node and mask ids belong to the old clip and would find nothing in the new one.
    // applyHistorySelection relies on setting its own values after this has run.
    selectedColorNode = std::nullopt;
    videoMaskNodeID = std::nullopt;
    videoMaskFrameEditing = false;
    selectedMask = std::nullopt;
    selectedMaskComponent = std::nullopt;
}

void StudioStore::selectedLayerDidChange(const std::optional<Uuid>& old) {
    // Assigning the same layer again must not end a gesture or clear the masks.
    if (*selectedLayer == old) return;
    selectedEffectControlID = std::nullopt;
    services_.editor->clearPhotoSelection(*this);
    frequencyPreviewMode = FrequencyPreviewMode::composite;
    services_.imageEngine->cancelLiquifyPreparation();
    endEditing();  // a gesture on the old layer becomes its own undo entry
    services_.editor->endColorSampling(*this);
    pointRangePreview = std::nullopt;
    refreshPreview();
    // In the raw workspace the old layer's picture goes at once; elsewhere it stays until the next
    // result replaces it.
    if (project->workspace == Workspace::raw) photoPreviewImage = nullptr;
    retouchSource = std::nullopt;
    pickingRetouchSource = false;
    selectedMask = std::nullopt;
    selectedMaskComponent = std::nullopt;
}

// Lookups.

const TimelineClip* StudioStore::selectedTimelineClip() const { return findByID(project->clips, *selectedClip); }

// Points into the current project, so it must not be kept across a project change. Null when no
// layer has the selected id.
const ImageLayer* StudioStore::selectedImageLayer() const { return findByID(project->layers, *selectedLayer); }

const VideoColorGraph* StudioStore::selectedClipColorGraph() const {
    // In a photo workspace there is no graph to edit, even if the project still holds clips that
    // have one.
    if (!usesTimeline(project->workspace)) return nullptr;
    const TimelineClip* clip = selectedTimelineClip();
    return clip && clip->colorGraph ? &*clip->colorGraph : nullptr;
}

// The node colour edits act on: the selected node, else the graph's first correction node.
const VideoColorNode* StudioStore::selectedVideoColorNode() const {
    const VideoColorGraph* graph = selectedClipColorGraph();
    if (!graph) return nullptr;
    // A selected node is returned whatever its kind; only the fallback below insists on a
    // correction node.
    if (const VideoColorNode* selected = findByID(graph->nodes, *selectedColorNode)) return selected;
    for (const VideoColorNode& node : graph->nodes)
        if (node.kind == VideoColorNodeKind::correction) return &node;
    return nullptr;
}

}  // namespace kavri
