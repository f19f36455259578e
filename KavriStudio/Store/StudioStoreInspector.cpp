// The inspector's edits: the project edit commit, the colour target's adjustments, renames,
// layer tracking, clip masks and geometry.

#include <algorithm>
#include <cmath>

#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "InspectorRows/InspectorEdits.hpp"
#include "Motion/MotionValue.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri {

// The edit runs on a copy, which is then committed as a whole. The project is replaced by this, so
// pointers to clips or layers taken before the call must not be used after it.
void StudioStore::applyProjectEdit(const std::function<void(StudioProject&)>& edit) {
    StudioProject edited = *project;
    edit(edited);
    applyDocumentEdit(std::move(edited));
}

// Finds what the colour controls act on: the selected correction node of a graded clip, the clip
// itself, or the selected photo layer. Returns false, with nothing committed, if there is no such
// target.
bool StudioStore::editColorTarget(const std::function<void(Adjustments&)>& change) {
    StudioProject edited = *project;
    if (usesTimeline(edited.workspace)) {
        const TimelineClip* clip = selectedTimelineClip();
        if (!clip) return false;
        // The index is dereferenced without a test: the clip was found in the project, and the
        // copy holds the same clips.
        TimelineClip& target = edited.clips.mutableAt(*indexOfID(edited.clips, clip->id));
        if (target.colorGraph) {
            // A graded clip keeps its own adjustments: the edit goes to the selected correction node.
            const VideoColorNode* node = selectedVideoColorNode();
            if (!node || node->kind != VideoColorNodeKind::correction) return false;
            // Copied because the commit can replace the project that the node pointer leads into.
            const Uuid nodeID = node->id;
            // This commits the graph by itself, so the copy made at the top is dropped and the
            // method returns before the shared commit below.
            commitSelectedClipColorGraph(*this, [&](VideoColorGraph& graph) {
                updateNode(graph, nodeID, [&](VideoColorNode& n) { change(n.adjustments); });
            });
            return true;
        } else {
            change(target.adjustments);
        }
    } else {
        const ImageLayer* layer = selectedImageLayer();
        if (!layer) return false;
        change(edited.layers.mutableAt(*indexOfID(edited.layers, layer->id)).adjustments);
    }
    applyDocumentEdit(std::move(edited));
    return true;
}

void StudioStore::setActiveAdjustment(AdjustmentField field, double value) {
    // NaN and infinities stop here, before they can be stored in the document.
    if (!std::isfinite(value)) return;
    editColorTarget([&](Adjustments& a) { setAdjustmentValue(a, field, value); });
}

// The pointer to member picks which value of the clip is read, so one method serves several
// properties. Without a selected clip the answer is 0.
double StudioStore::currentMotionValue(double TimelineClip::*property) const {
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return 0;
    return motionValueAtPlayhead(*clip, services_.timeline->currentTime(*this), property);
}

void StudioStore::applyFilmLook(const std::string& look) {
    editColorTarget([&](Adjustments& a) { a.look = Text(look); });
}

void StudioStore::removeLUT() {
    editColorTarget([](Adjustments& a) { a.lutPath.reset(); });
}

void StudioStore::applyPhotoPreset(const Adjustments& preset) {
    // A preset that fails validation ends the method before any target is touched.
    if (!runCommand([&] { validateAdjustmentsPreset(preset); })) return;
    // The target's present adjustments go in along with the preset, so the result can depend on
    // both and is not a plain overwrite.
    editColorTarget([&](Adjustments& a) { a = adjustmentsFromPreset(preset, a); });
}

void StudioStore::setOwnColorStrength(double strength) {
    if (!std::isfinite(strength)) return;
    editColorTarget([&](Adjustments& a) {
        // A target without its own colour is left as it is, since there is no strength to set.
        // Values outside the range are pulled in, so 1.4 is stored as 1.0.
        if (a.ownColor) a.ownColor->strength = std::clamp(strength, 0.0, 1.0);
    });
}

void StudioStore::removeOwnColorRecipe() {
    editColorTarget([](Adjustments& a) { a.ownColor.reset(); });
}

void StudioStore::resetColorAndPortrait() {
    editColorTarget([](Adjustments& a) { resetAdjustmentsToNeutral(a); });
}

void StudioStore::renameLayerOrClip(const Uuid& id, const std::string& name, bool clips) {
    std::optional<std::string> accepted = acceptedItemName(name);
    if (!accepted) return;
    // The identifier has to be in the list named by `clips`; a layer's identifier passed with
    // `clips` set ends here.
    if (clips ? !indexOfID(project->clips, id) : !indexOfID(project->layers, id)) return;
    // A trial run on a copy: if the accepted name changes nothing, the method leaves without
    // ending the current edit or committing.
    StudioProject renamed = *project;
    renameItem(renamed, id, *accepted, clips);
    if (renamed == *project) return;
    if (!clips) endEditing();
    // The rename is done afresh on the current project rather than by committing the trial copy,
    // which was made before endEditing and would undo whatever that call had changed.
    applyProjectEdit([&](StudioProject& p) { renameItem(p, id, *accepted, clips); });
}

void StudioStore::applyAdjustmentsToAllPhotoLayers() {
    // Read before the edit begins, so that all layers receive the same values, including the one
    // they came from.
    Adjustments active = activeAdjustments();
    applyProjectEdit([&](StudioProject& p) { setAdjustmentsOfAllLayers(p, active); });
}

void StudioStore::finishSliderEditing() {
    editing = false;
    carouselEditSession.reset();
    // Comes after the editing flag is lowered. It asks for a new preview but does not touch the
    // modified mark.
    commitDocumentChange({.touchModified = false, .requestPreview = true});
    updateLiquifyPreparation();
}

void StudioStore::setLayerTrackingEnabled(bool enabled) {
    const TimelineClip* clip = selectedTimelineClip();
    // Leaves if the switch already has the wanted state, so repeating the command adds no edit.
    if (!clip || !clip->layerTracking || clip->layerTracking->isEnabled == enabled || *isBusy) return;
    endEditing();
    // Fetched again instead of using `clip`, because endEditing may have changed the project since
    // that pointer was taken.
    TimelineClip edited = *selectedTimelineClip();
    edited.layerTracking->isEnabled = enabled;
    commitSelectedClip(edited);
}

void StudioStore::removeLayerTracking() {
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip || !clip->layerTracking || *isBusy) return;
    endEditing();
    TimelineClip edited = *selectedTimelineClip();
    edited.layerTracking.reset();
    commitSelectedClip(edited);
}

// The clip is put back by identifier, not by position. If the project no longer holds it, nothing
// is replaced.
void StudioStore::commitSelectedClip(const TimelineClip& edited) {
    applyProjectEdit([&](StudioProject& p) {
        if (auto index = indexOfID(p.clips, edited.id)) p.clips.mutableAt(*index) = edited;
    });
}

void StudioStore::updateSelectedClipMask(const Uuid& maskID, const std::optional<Uuid>& nodeID, bool remove,
                                         std::optional<bool> isEnabled) {
    const TimelineClip* selected = selectedTimelineClip();
    // The selection may be null, and the copy below relies on this check having turned that case
    // down.
    if (!isClipGeometryAvailable(*project, selected)) return;
    TimelineClip edited = *selected;
    updateClipMask(edited, maskID, nodeID, remove, isEnabled);
    if (edited == *selected) return;
    endEditing();
    // Noted before the commit, while the selection still names the mask that is about to go.
    bool removedSelected = remove && *selectedMask == maskID;
    commitSelectedClip(edited);
    if (!removedSelected) return;
    // Mask, component and overlay are cleared together, so none of them keeps referring to the
    // removed mask.
    selectedMask = std::nullopt;
    selectedMaskComponent = std::nullopt;
    showMaskOverlay = false;
    refreshPreview();
}

void StudioStore::resetSelectedClipGeometry(const Uuid& clipID) {
    const TimelineClip* selected = selectedTimelineClip();
    // The command names its clip, so a request that arrives after the selection has moved on does
    // not reset a different one.
    if (!isClipGeometryAvailable(*project, selected) || selected->id != clipID) return;
    TimelineClip edited = *selected;
    resetClipGeometry(edited);
    if (edited == *selected) return;
    endEditing();
    commitSelectedClip(edited);
}

namespace {

std::optional<Uuid> firstComponent(const LayerMask& mask) {
    if (mask.components.empty()) return std::nullopt;
    return mask.components.front().id;
}

}  // namespace

void StudioStore::normalizeVideoMaskSelection() {
    endEditing();
    // Clearing the node sends mask selection back to the clip's own masks, which is where
    // selectVideoMask then looks.
    videoMaskNodeID = std::nullopt;
    const TimelineClip* clip = selectedTimelineClip();
    // Null when there is no clip, no mask list or an empty one. Both selections are then cleared,
    // but the masks panel still opens with editing on, ready for a first mask.
    const LayerMask* first = clip && clip->masks && !clip->masks->empty() ? &clip->masks->front() : nullptr;
    selectedMask = first ? std::optional<Uuid>(first->id) : std::nullopt;
    selectedMaskComponent = first ? firstComponent(*first) : std::nullopt;
    showCreativePanel(CreativePanelKind::masks);
    maskEditingEnabled = true;
}

void StudioStore::selectVideoMask(const Uuid& maskID, const std::optional<Uuid>& componentID) {
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return;
    const LayerMask* found = nullptr;
    // A set node identifier limits the search to that node's mask; otherwise the clip's own masks
    // are searched.
    if (videoMaskNodeID->has_value()) {
        if (clip->colorGraph)
            for (const VideoColorNode& node : clip->colorGraph->nodes)
                if (node.id == **videoMaskNodeID && node.mask && node.mask->id == maskID) found = &*node.mask;
    } else if (clip->masks) {
        for (const LayerMask& mask : *clip->masks)
            if (mask.id == maskID && !found) found = &mask;
    }
    if (!found) return;
    // Copied before endEditing, which may change the project that `found` points into; the first
    // component is still needed afterwards.
    const LayerMask mask = *found;
    endEditing();
    services_.timeline->pause(*this);
    selectedMask = maskID;
    // A component given by the caller is taken as it is; without one the mask's first is used, or
    // none if the mask is empty.
    selectedMaskComponent = componentID ? componentID : firstComponent(mask);
    maskEditingEnabled = true;
}

void StudioStore::startVideoColorGraph() {
    if (!usesTimeline(project->workspace)) return;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip || project->mediaRole(*clip) == TimelineMediaRole::audio || *isBusy) return;
    endEditing();
    // A clip that already has a graph keeps it along with the selected node, and the command only
    // arranges the panels.
    if (!clip->colorGraph) {
        const Uuid clipID = clip->id;
        const MediaAsset* asset = project->asset(clip->assetID);
        // Tells the new graph whether the clip's source is a RAW file; a clip whose asset cannot
        // be found counts as not RAW.
        const bool developsRAW = asset && asset->kind == MediaKind::raw;
        const VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(clip->adjustments, developsRAW);
        applyProjectEdit([&](StudioProject& p) { p.clips.mutableAt(*indexOfID(p.clips, clipID)).colorGraph = graph; });
        // Selects the graph's first correction node, because editColorTarget accepts only that
        // kind and would otherwise turn down the sliders.
        std::optional<Uuid> correction;
        for (const VideoColorNode& node : graph.nodes)
            if (node.kind == VideoColorNodeKind::correction && !correction) correction = node.id;
        selectedColorNode = correction;
    }
    placeCreativePanel(CreativePanelKind::colorNodes, TimelinePlacement::floating);
    placeCreativePanel(CreativePanelKind::adjustments, TimelinePlacement::right);
    showInspectorTab("색상");
}

// True only in a timeline workspace with the home screen closed, and then only if the panel is
// both visible and floating.
bool StudioStore::isColorNodesPanelFloating() const {
    if (!usesTimeline(project->workspace) || *showingHome) return false;
    CreativePanelState state = creativePanelLayout->state(CreativePanelKind::colorNodes);
    return state.visible && state.placement == TimelinePlacement::floating;
}

void StudioStore::editColorNodeMask(const Uuid& nodeID) {
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip || !clip->colorGraph) return;
    const VideoColorNode* node = nullptr;
    for (const VideoColorNode& n : clip->colorGraph->nodes)
        if (n.id == nodeID && !node) node = &n;
    if (!node || node->kind != VideoColorNodeKind::correction) return;
    // A copy, so that the selection below does not depend on a pointer into the project after
    // endEditing.
    const std::optional<LayerMask> mask = node->mask;
    endEditing();
    services_.timeline->pause(*this);
    // From here on selectVideoMask looks for masks in this node and not in the clip's list.
    videoMaskNodeID = nodeID;
    selectedColorNode = nodeID;
    // A node without a mask clears the selection, and the panel opens with nothing chosen.
    selectedMask = mask ? std::optional<Uuid>(mask->id) : std::nullopt;
    selectedMaskComponent = mask ? firstComponent(*mask) : std::nullopt;
    showCreativePanel(CreativePanelKind::masks);
    maskEditingEnabled = true;
}

}  // namespace kavri
