/*
 * Turns an automatic subject or background selection into a mask component on the selected photo
 * layer. createSubjectMask copies the state it depends on, prepares a project holding just that
 * layer, and hands rendering and analysis to the thread pool. The outcome is posted back to the
 * main queue, where a cancelled run is dropped, a failure is passed on as a message, and a result
 * is applied only if the copied state still matches the store. The store is therefore read and
 * changed on the main thread only, while the worker uses its own copies. A separate query reports
 * which models keep the selection from running.
 */
#include "Store/StudioStoreSubjectMask.hpp"

#include <memory>

#include "ImageEngine/AutomaticMaskInput.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Store/MaskComponentEdits.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr int kSubjectMaskMaxDimension = 1536;

// What the selection was computed from; the result is applied only while all of it still holds.
struct SubjectMaskSnapshot {
    Uuid projectID;
    Workspace workspace;
    ImageLayer layer;
    MediaAsset asset;
    // None when a new mask is to be made; otherwise the mask that receives the component.
    std::optional<Uuid> targetMask;
    // The selection as it was at the start, kept for a new mask too, though stillHolds compares it
    // only when adding to an existing one.
    std::optional<Uuid> selectedMask;
};

bool stillHolds(const StudioStore& store, const SubjectMaskSnapshot& s, bool newMask) {
    const ImageLayer* layer = store.selectedImageLayer();
    // The layer is compared whole, not just by id, so any edit to it during the analysis makes the
    // result stale.
    if (store.project->id != s.projectID || store.project->workspace != s.workspace || !layer || !(*layer == s.layer)) return false;
    if (*store.selectedLayer != std::optional<Uuid>(s.layer.id)) return false;
    const MediaAsset* asset = store.project->asset(s.layer.assetID);
    if (!asset || !(*asset == s.asset)) return false;
    // A new mask does not depend on which mask is selected, so changing that selection meanwhile
    // does not discard the result.
    return newMask || *store.selectedMask == s.selectedMask;
}

void apply(StudioStore& store, const SubjectMaskSnapshot& snapshot, MaskComponent component, SubjectMaskSelection selection,
           MaskOperation operation) {
    component.operation = operation;
    // Built in every case, but its id is selected below only when there is no target mask.
    LayerMask mask;
    mask.name = Text(selection == SubjectMaskSelection::subject ? "피사체" : "배경");
    mask.components = {component};
    const Uuid layerID = snapshot.layer.id;
    store.applyProjectEdit([&](StudioProject& p) { addMaskComponent(p, layerID, snapshot.targetMask, component, mask); });
    // Selected after the edit, so the mask and component named here are already in the project.
    store.selectedMask = snapshot.targetMask.value_or(mask.id);
    store.selectedMaskComponent = component.id;
    store.setMaskEditingEnabled(false);
    store.showMaskOverlay = true;
    store.refreshPreview();
}

}  // namespace

StudioProject automaticSelectionProject(const StudioProject& project, const ImageLayer& layer, const MediaAsset& asset) {
    StudioProject render = project;
    ImageLayer alone = layer;
    // Existing masks must not hide part of the picture from the analysis. Visibility, opacity and
    // blending are reset for the same reason: a hidden layer at opacity 0.3 is still rendered in
    // full.
    alone.masks.reset();
    alone.isVisible = true;
    alone.opacity = 1;
    alone.blendMode = BlendMode::normal;
    render.layers = CowList<ImageLayer>{alone};
    // The canvas takes the asset's size: a 4000 by 3000 photo is rendered at 4000 by 3000 whatever
    // the project's canvas is.
    render.canvasWidth = asset.width;
    render.canvasHeight = asset.height;
    return render;
}

std::optional<std::string> subjectMaskUnavailableReason() {
    std::vector<OwnAIEngine::ModelShortfall> lacking;
    try {
        const std::shared_ptr<OwnAIEngine> engine = OwnAIInput::shared().loadEngine();
        if (engine->hasPersonModels()) return std::nullopt;
        // Read while the engine is at hand; the message is built after the try block, so both ways
        // of lacking models share it.
        lacking = engine->personModelShortfalls();
    } catch (const UserFacingError&) {
        // No model folder at all.
        lacking = {{OwnAIEngine::kSegmentationModel, false}, {OwnAIEngine::kPeopleDetectionModel, false}, {OwnAIEngine::kPoseLandmarkModel, false}};
    }
    return ownAIModelShortfallMessage(lacking);
}

void createSubjectMask(StudioStore& store, SubjectMaskSelection selection, MaskOperation operation, bool newMask,
                       dispatch::CancellationToken cancellation, std::function<void(std::optional<std::string>)> done) {
    const ImageLayer* layer = store.selectedImageLayer();
    const MediaAsset* asset = layer ? store.project->asset(layer->assetID) : nullptr;
    // Nothing to select from: done is called at once, before this function returns, and without a
    // message.
    if (usesTimeline(store.project->workspace) || !layer || !asset || asset->width < 1 || asset->height < 1) return done(std::nullopt);
    // Sampling and any open mask gesture are ended before the snapshot, so their own changes do
    // not make the result look stale later.
    store.stopColorSampling();
    store.endMaskGesture();
    const std::optional<LayerMask> selected = store.selectedLayerMask();
    auto snapshot = std::make_shared<SubjectMaskSnapshot>(SubjectMaskSnapshot{
        store.project->id, store.project->workspace, *layer, *asset,
        newMask || !selected ? std::nullopt : std::optional<Uuid>(selected->id), *store.selectedMask});
    // Adding to a mask needs a selected one; without it the request ends silently.
    if (!newMask && !snapshot->targetMask) return done(std::nullopt);
    auto render = std::make_shared<StudioProject>(automaticSelectionProject(*store.project, *layer, *asset));
    // The engine reads sRGB bytes: rendered in sRGB they are taken as they are, where a picture
    // rendered for the preview's profile would be decoded and drawn once more (and rounded twice).
    ProjectColorSettings colour = effectiveColorSettings(render->colorSettings);
    colour.imagePreviewProfile = ImagePreviewProfile::sRGB;
    render->colorSettings = colour;
    // A plain pointer that does not keep the store alive. It is followed only on the main queue
    // after the cancellation check, so the token has to be cancelled before the store goes away.
    StudioStore* s = &store;
    dispatch::ThreadPool::shared().async([=] {
        std::optional<MaskComponent> component;
        std::optional<std::string> failure;
        try {
            imaging::Bitmap picture = AutomaticMaskInput::shared().render(*render, cancellation);
            // Stops before the models are loaded when the run was cancelled during rendering.
            cancellation.throwIfCancelled();
            component = SubjectMaskEngine(OwnAIInput::shared().loadEngine())
                            .generate(std::move(picture), selection, kSubjectMaskMaxDimension, cancellation);
        } catch (const dispatch::Cancelled&) {
        } catch (...) {
            failure = userFacingMessage(VideoAutomaticMaskEngine::namingTheModel(std::current_exception()), "subject mask");
        }
        dispatch::MainQueue::shared()->post([=]() mutable {
            // A cancelled run, or one whose panel went, must not touch the store.
            if (cancellation.isCancelled()) return done(std::nullopt);
            if (failure) return done(failure);
            // A stale result is dropped without a message, so done receives the same empty value
            // as after a successful edit.
            if (component && stillHolds(*s, *snapshot, newMask)) apply(*s, *snapshot, std::move(*component), selection, operation);
            done(std::nullopt);
        });
    });
}

}  // namespace kavri
