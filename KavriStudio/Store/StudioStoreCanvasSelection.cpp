// Selecting a layer by clicking it on the photo canvas.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// selectLayerOnCanvas asks this twice, before the hit test and again when the result arrives,
// because a tool can be switched on while the test runs. Anything else that uses clicks or drags
// on the photo must be off, so one click never does two things.
bool StudioStore::canSelectLayerOnCanvas() const {
    return project->workspace == Workspace::image && *canvasNavigationTool == CanvasNavigationTool::edit && !*isBusy &&
           !*compareOriginal && !isPhotoCropActive() &&
           !pointRangePreview->has_value() && !pointColorSampleTarget->has_value() && !*maskEditingEnabled &&
           !*liquifyEnabled && !*retouchEnabled && !*pickingRetouchSource && !isPhotoSelectionToolActive() &&
           !services_.editor->takesCanvasClicks(*this);
}

void StudioStore::selectLayerOnCanvas(double x, double y) {
    if (!canSelectLayerOnCanvas()) return;
    struct Snapshot {
        StudioProject project;
        Uuid session;
        std::optional<Uuid> selectedLayer;
    };
    // The hit test reads this copy while the user goes on editing, and the completion compares the
    // live project with it. Both closures share ownership of it.
    auto snapshot = std::make_shared<const Snapshot>(Snapshot{*project, session, *selectedLayer});
    const int dimension = *previewMaxDimension;
    std::shared_ptr<StoreImageEngine> engine = services_.imageEngine;
    // Replacing the handle cancels the click before; its completion never runs. The handle is the
    // store's, so the completion never outlives it.
    canvasHitTask_ = dispatch::Task<std::optional<Uuid>>::run(
        [engine, snapshot, dimension, x, y](const dispatch::CancellationToken& token) {
            return engine->hitLayerOnCanvas(snapshot->project, dimension, x, y, token);
        },
        [this, snapshot](dispatch::Outcome<std::optional<Uuid>> outcome) {
            if (outcome.isCancelled()) return;
            if (outcome.hasError()) {
                showFailure(outcome.error());
                return;
            }
            const std::optional<Uuid>& hit = outcome.value();
            if (!hit || !canSelectLayerOnCanvas()) return;
            // The hit answers a question about the snapshot. After an edit, a change of session or
            // another selection it is dropped without a message.
            if (!(*project == snapshot->project) || session != snapshot->session || *selectedLayer != snapshot->selectedLayer) return;
            if (*hit == *selectedLayer) return;
            selectImageLayer(*hit);
        });
}

void StudioStore::selectImageLayer(const Uuid& layerID) {
    if (usesTimeline(project->workspace)) return;
    const ImageLayer* layer = findByID(project->layers, std::optional<Uuid>(layerID));
    if (!layer) return;
    finishInteractiveEditing();
    // The pointer found before finishInteractiveEditing is not used after it. The layer is looked
    // up again and may be gone.
    layer = findByID(project->layers, std::optional<Uuid>(layerID));
    if (!layer) return;
    // Copied out first, so that layer is not read once the selection is being assigned.
    const Uuid assetID = layer->assetID;
    selectedLayer = layerID;
    selectedAsset = assetID;
    if (project->workspace == Workspace::raw) refreshPreview();
}

}  // namespace kavri
