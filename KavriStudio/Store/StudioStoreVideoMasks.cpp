// Video masks of the selected clip: the edit target, its selection, and adding shape masks.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"

namespace kavri {

// Gate for the mask edits. A chosen node must exist and be a correction node, and the clip itself
// must still pass the tests after it. Adjustment layers pass without media; other clips need the
// video role and an asset of at least 1 by 1.
bool StudioStore::hasVideoMaskTarget() const {
    if (!usesTimeline(project->workspace) || *isBusy) return false;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return false;
    if (videoMaskNodeID->has_value()) {
        const VideoColorGraph* graph = selectedClipColorGraph();
        const VideoColorNode* node = graph ? findByID(graph->nodes, *videoMaskNodeID) : nullptr;
        if (!node || node->kind != VideoColorNodeKind::correction) return false;
    }
    if (clip->isAdjustmentLayer.value_or(false)) return true;
    const MediaAsset* asset = project->asset(clip->assetID);
    return asset && project->mediaRole(*clip) == TimelineMediaRole::video && asset->width >= 1 && asset->height >= 1;
}

// Gives both kinds of target the same form: the clip's own list, or a list of at most one mask for
// a node. The list is returned by value, so changing it does not change the project; edits go
// through commitVideoMask().
CowList<LayerMask> StudioStore::videoMasks() const {
    const TimelineClip* clip = selectedTimelineClip();
    if (!videoMaskNodeID->has_value()) return clip && clip->masks ? *clip->masks : CowList<LayerMask>{};
    CowList<LayerMask> nodeMask;
    const VideoColorGraph* graph = selectedClipColorGraph();
    const VideoColorNode* node = graph ? findByID(graph->nodes, *videoMaskNodeID) : nullptr;
    if (node && node->mask) nodeMask.push_back(*node->mask);
    return nodeMask;
}

// A selected id that is empty or no longer in the list falls back to the first mask. Edits without
// an explicit mask id therefore reach that first mask.
std::optional<LayerMask> StudioStore::videoMaskSelectionMask() const {
    const CowList<LayerMask> masks = videoMasks();
    // The pointer leads into the local list, so the mask is copied out before the list goes away.
    if (const LayerMask* selected = findByID(masks, *selectedMask)) return *selected;
    if (masks.empty()) return std::nullopt;
    return masks.front();
}

// Falls back in the same way within the mask: an unknown component id gives the first component,
// and a mask without components gives nothing.
std::optional<MaskComponent> StudioStore::videoMaskSelectionComponent() const {
    const std::optional<LayerMask> mask = videoMaskSelectionMask();
    if (!mask) return std::nullopt;
    if (const MaskComponent* selected = findByID(mask->components, *selectedMaskComponent)) return *selected;
    if (mask->components.empty()) return std::nullopt;
    return mask->components.front();
}

// Works on a copy of the project and hands it over whole, so an early return leaves the stored
// project as it was. The appending flag counts only for clip masks; on a node the mask takes the
// place of the one before.
void StudioStore::commitVideoMask(const LayerMask& mask, bool appending) {
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return;
    StudioProject changed = *project;
    TimelineClip& target = changed.clips.mutableAt(*indexOfID(changed.clips, clip->id));
    if (!videoMaskNodeID->has_value()) {
        if (appending) {
            if (!target.masks) target.masks.emplace();
            target.masks->push_back(mask);
        } else if (target.masks) {
            if (std::optional<std::size_t> index = indexOfID(*target.masks, mask.id))
                target.masks->mutableAt(*index) = mask;
        }
        applyDocumentEdit(std::move(changed));
        return;
    }
    // A node keeps one mask; the changed graph must still be a valid graph.
    if (*isBusy || !target.colorGraph) return;
    for (VideoColorNode& node : target.colorGraph->nodes)
        if (node.id == **videoMaskNodeID) {
            node.mask = mask;
            break;
        }
    // Equal graphs mean that no node matched or that its mask was already the same, so there is no
    // edit to apply.
    if (target.colorGraph == clip->colorGraph) return;
    if (!runCommand([&] { target.colorGraph->validated(); })) return;
    applyDocumentEdit(std::move(changed));
}

// Runs the transform on a copy and commits only a valid mask that differs from the old one.
// Otherwise it returns without a message, so callers can pass a transform that may change nothing.
void StudioStore::updateVideoMask(const std::optional<Uuid>& maskID,
                                  const std::function<void(LayerMask&)>& transform) {
    if (!hasVideoMaskTarget() || !selectedTimelineClip()) return;
    std::optional<Uuid> id = maskID;
    if (!id) {
        std::optional<LayerMask> selected = videoMaskSelectionMask();
        if (!selected) return;
        id = selected->id;
    }
    // Kept in a local because old points into it and is still read after the transform.
    const CowList<LayerMask> masks = videoMasks();
    const LayerMask* old = findByID(masks, id);
    if (!old) return;
    LayerMask changed = *old;
    transform(changed);
    if (!changed.isValid() || changed == *old) return;
    commitVideoMask(changed, false);
}

void StudioStore::appendVideoMaskComponent(const MaskComponent& component, const std::optional<Uuid>& maskID) {
    updateVideoMask(maskID, [&](LayerMask& mask) { appendComponent(mask, component); });
}

std::optional<Uuid> StudioStore::addVideoMaskComponent(MaskTool tool, MaskOperation operation) {
    if (!hasVideoMaskTarget() || !videoMaskSelectionMask() || tool == MaskTool::brush) return std::nullopt;
    endEditing();
    MaskComponent component = MaskComponent::defaultVideoShape(tool);
    component.operation = operation;
    appendVideoMaskComponent(component, std::nullopt);
    // Selected after the append, since a selection that is not in the mask would resolve to its
    // first component.
    selectedMaskComponent = component.id;
    maskEditingEnabled = true;
    return component.id;
}

std::optional<Uuid> StudioStore::addVideoShapeMask(MaskTool tool, MaskEffect effect) {
    if (!hasVideoMaskTarget() || !selectedTimelineClip() || tool == MaskTool::brush) return std::nullopt;
    endEditing();
    services_.timeline->pause(*this);
    // A node that already has a mask gets the shape as a further component. The returned id is
    // then that of the existing mask, which keeps its own effect.
    if (videoMaskNodeID->has_value()) {
        if (std::optional<LayerMask> existing = videoMaskSelectionMask()) {
            addVideoMaskComponent(tool, MaskOperation::add);
            return existing->id;
        }
    }
    const MaskComponent shape = MaskComponent::defaultVideoShape(tool);
    LayerMask mask;
    // Names count the masks already there; after a deletion a number may come again.
    mask.name = Text(shape.displayName() + " 마스크 " + std::to_string(videoMasks().size() + 1));
    mask.isEnabled = true;
    mask.effect = effect;
    mask.components = {shape};
    // Stored before it is selected, so that both ids can be found through videoMasks().
    commitVideoMask(mask, true);
    selectVideoMask(mask.id, shape.id);

    // The monitor takes mask input only while the playhead lies inside the clip.
    if (const TimelineClip* clip = selectedTimelineClip()) {
        const double time = *playheadTime;
        // The end is exclusive: for a clip at 4 with duration 2, time 4 is inside, while time 6
        // moves the playhead back to 4.
        if (time < clip->start || time >= clip->start + clip->duration) {
            // Copied out so that the clip pointer is not read after the timeline calls.
            const double start = clip->start;
            services_.timeline->pause(*this);
            services_.timeline->seek(*this, start);
        }
    }
    showMaskOverlay = true;
    refreshPreview();
    return mask.id;
}

}  // namespace kavri
