// The photo layer commands: delete, duplicate, move, drag above and show or hide.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kDeletedSuffix = " 레이어 삭제";
constexpr const char* kCopySuffix = " 복사";

// A copy of `layer` that shares no identifier with it: the layer, its masks, their components and
// its effects get new ones.
ImageLayer duplicateOf(const ImageLayer& layer) {
    // Starts as a full copy, so the settings carry over and only the name and the identifiers are
    // replaced. Shared identifiers would make searches by identifier find the original instead of
    // the copy.
    ImageLayer copy = layer;
    copy.id = Uuid::random();
    copy.name = Text(copy.name + kCopySuffix);
    if (copy.masks) {
        for (std::size_t i = 0; i < copy.masks->size(); ++i) {
            LayerMask& mask = copy.masks->mutableAt(i);
            mask.id = Uuid::random();
            for (MaskComponent& component : mask.components) component.id = Uuid::random();
        }
    }
    if (copy.effects)
        for (EditorEffect& effect : *copy.effects) effect.id = Uuid::random();
    return copy;
}

}  // namespace

void StudioStore::deleteImageLayer(const Uuid& layerID) {
    if (usesTimeline(project->workspace)) return;
    const ImageLayer* found = findByID(project->layers, std::optional<Uuid>(layerID));
    if (!found) return;
    // Copied because the name is needed for the status line after the layer has been erased.
    const ImageLayer deleted = *found;
    finishInteractiveEditing();
    // Read before the edit, since the selection may move once the layer is gone.
    const bool wasSelected = *selectedLayer == layerID;
    applyProjectEdit([&](StudioProject& p) {
        // erase returns the iterator after the removed layer, so the loop advances by hand only
        // when it keeps one.
        for (auto it = p.layers.begin(); it != p.layers.end();) it = it->id == layerID ? p.layers.erase(it) : it + 1;
    });
    if (wasSelected) {
        const ImageLayer* now = selectedImageLayer();
        // The selected asset follows whichever layer is selected after the deletion, or is cleared
        // if there is none.
        selectedAsset = now ? std::optional<Uuid>(now->assetID) : std::nullopt;
    }
    status = deleted.name + kDeletedSuffix;
}

void StudioStore::duplicateImageLayer(const Uuid& layerID) {
    std::optional<std::size_t> index = indexOfID(project->layers, layerID);
    if (!index) return;
    finishInteractiveEditing();
    // Looked up a second time because finishing an interactive edit may change the layer list,
    // which would leave the first index pointing at another layer or past the end.
    index = indexOfID(project->layers, layerID);
    if (!index) return;
    const ImageLayer copy = duplicateOf(project->layers[*index]);
    // Goes in right after the original, which is directly above it as the list runs from bottom to
    // top: a layer at index 1 gets its copy at index 2.
    applyProjectEdit([&](StudioProject& p) { p.layers.insert(p.layers.begin() + *index + 1, copy); });
    selectedLayer = copy.id;
    if (project->workspace == Workspace::raw) refreshPreview();
}

// A positive step moves the layer up and a negative one down. A step that would leave the list
// does nothing.
void StudioStore::moveImageLayer(const Uuid& layerID, int step) {
    if (usesTimeline(project->workspace)) return;
    const std::optional<std::size_t> index = indexOfID(project->layers, layerID);
    if (!index) return;
    // Signed arithmetic keeps a move below the bottom visible: index 0 with step -1 gives -1 and
    // is refused, where an unsigned index would wrap to a huge number.
    const long long target = static_cast<long long>(*index) + step;
    if (target < 0 || target >= static_cast<long long>(project->layers.size())) return;
    finishInteractiveEditing();
    applyProjectEdit([&](StudioProject& p) {
        const std::optional<std::size_t> from = indexOfID(p.layers, layerID);
        // Position and bounds are tested again on the copy being edited, as the list may have
        // changed when the interactive edit was finished.
        if (!from || target >= static_cast<long long>(p.layers.size())) return;
        ImageLayer moved = p.layers[*from];
        // Removing first makes `target` the final position. In A, B, C, moving A by 1 leaves B, C
        // and then inserts at 1, giving B, A, C.
        p.layers.erase(p.layers.begin() + *from);
        p.layers.insert(p.layers.begin() + target, std::move(moved));
    });
}

// Dragging A onto C in A, B, C (bottom to top) gives B, C, A; dragging C onto A gives A, C, B.
void StudioStore::moveImageLayerAbove(const Uuid& draggedID, const Uuid& targetID) {
    if (draggedID == targetID) return;
    if (!indexOfID(project->layers, draggedID) || !indexOfID(project->layers, targetID)) return;
    finishInteractiveEditing();
    applyProjectEdit([&](StudioProject& p) {
        const std::optional<std::size_t> from = indexOfID(p.layers, draggedID);
        if (!from) return;
        ImageLayer moved = p.layers[*from];
        p.layers.erase(p.layers.begin() + *from);
        // Searched after the removal, so the index already allows for the gap: with A taken out of
        // A, B, C, the target C is at 1 and A goes in at 2.
        const std::optional<std::size_t> target = indexOfID(p.layers, targetID);
        // If the target has disappeared, the layer returns to the place it was taken from, so it
        // is not lost.
        p.layers.insert(p.layers.begin() + (target ? *target + 1 : *from), std::move(moved));
    });
}

void StudioStore::toggleImageLayerVisibility(const Uuid& layerID) {
    if (usesTimeline(project->workspace)) return;
    if (!indexOfID(project->layers, layerID)) return;
    finishInteractiveEditing();
    applyProjectEdit([&](StudioProject& p) {
        // The flag is flipped from its value in the copy being edited, so it builds on whatever
        // the finished interactive edit left there.
        if (const std::optional<std::size_t> index = indexOfID(p.layers, layerID))
            p.layers.mutableAt(*index).isVisible = !p.layers[*index].isVisible;
    });
}

}  // namespace kavri
