/*
 * Turns one region of the selected photo layer into a raster mask component in three stages. The
 * calling thread checks the store and copies what the work depends on, a pool thread renders the
 * picture and runs the model, and a block on the main queue compares that copy with the store
 * before applying the result. The pool thread works on copies and does not read the store. The
 * other functions word the names, messages and tooltips, partly from what the loaded engine
 * reports about its models.
 */
#include "Store/StudioStoreOwnAIFaceMask.hpp"

#include <algorithm>
#include <memory>

#include "ImageEngine/AutomaticMaskInput.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/MaskRaster.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Store/MaskComponentEdits.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreSubjectMask.hpp"

namespace kavri {

namespace {

constexpr int kFaceMaskMaxDimension = 1536;

// What the mask was computed from; it is applied only while all of it still holds.
struct FaceMaskSnapshot {
    Uuid projectID;
    ImageLayer layer;
    MediaAsset asset;
    // The selection when the work started; it is compared only when adding to an existing mask.
    std::optional<Uuid> selectedMask;
    // The mask that takes the component, or none when a new mask is to be made.
    std::optional<Uuid> targetMask;
};

// Layer and asset are compared as whole values, so any edit to either during the work drops the
// result, even one that does not alter the picture.
bool stillHolds(const StudioStore& store, const FaceMaskSnapshot& s, bool asNewMask) {
    const ImageLayer* layer = store.selectedImageLayer();
    if (store.project->id != s.projectID || usesTimeline(store.project->workspace) || !layer || !(*layer == s.layer)) return false;
    if (*store.selectedLayer != std::optional<Uuid>(s.layer.id)) return false;
    const MediaAsset* asset = store.project->asset(s.layer.assetID);
    if (!asset || !(*asset == s.asset)) return false;
    // A new mask does not depend on which mask is selected, so the user may select another one
    // meanwhile.
    return asNewMask || *store.selectedMask == s.selectedMask;
}

// One pixel above 0 is enough. Data that cannot be decoded counts as selecting nothing, so it ends
// in the same message as an empty mask.
bool selectsAnything(const std::vector<std::uint8_t>& png) {
    auto pixels = imaging::decodeGreyscalePng(png.data(), png.size(), MaskRaster::kMaxSide);
    return pixels && std::any_of(pixels->pixels.begin(), pixels->pixels.end(), [](std::uint8_t v) { return v > 0; });
}

// The region is held in the raster; `png` is moved into it, so the caller's vector is used up.
MaskComponent componentOf(std::vector<std::uint8_t> png, OwnAIRegion region, MaskOperation operation) {
    MaskComponent c;
    c.tool = MaskTool::brush;
    c.operation = operation;
    c.radius = 0.05;
    c.hardness = 0.6;
    c.opacity = 1;
    c.raster = MaskRaster::fromPNG(Bytes(std::move(png)), SubjectMaskSelection::subject);
    c.label = Text(ownAIFaceMaskName(region));
    return c;
}

// The mask and component exist before the edit, so their ids are known afterwards for the
// selection. The edit comes first because the selection must name something already in the
// project.
void apply(StudioStore& store, const FaceMaskSnapshot& snapshot, const MaskComponent& component, OwnAIRegion region) {
    LayerMask mask;
    mask.name = Text(ownAIFaceMaskName(region));
    mask.components = {component};
    const Uuid layerID = snapshot.layer.id;
    store.applyProjectEdit([&](StudioProject& p) { addMaskComponent(p, layerID, snapshot.targetMask, component, mask); });
    // With a target the component joined that mask, so it stays selected; otherwise the new mask's
    // own id is used.
    store.selectedMask = snapshot.targetMask.value_or(mask.id);
    store.selectedMaskComponent = component.id;
    store.setMaskEditingEnabled(false);
    store.showMaskOverlay = true;
    store.refreshPreview();
}

}  // namespace

std::string ownAIFaceMaskName(OwnAIRegion region) { return std::string("AI ") + ownAIRegionName(region); }

std::string ownAIRegionNotFoundMessage(OwnAIRegion region) {
    // The object particle follows the name's last syllable: "피부를", the others "…을".
    const char* particle = region == OwnAIRegion::skin ? "를" : "을";
    return std::string(ownAIRegionName(region)) + particle + " 찾지 못했습니다. 브러시나 그라디언트로 영역을 직접 선택해 주세요.";
}

// There are two ways to fall short. An engine that loads without a face-parts model lists what it
// lacks, while a failed load gives no engine to ask, so a fixed list stands in. Only
// UserFacingError is handled; other exceptions reach the caller.
std::optional<std::string> ownFacePartsUnavailableReason() {
    std::vector<OwnAIEngine::ModelShortfall> lacking;
    try {
        const std::shared_ptr<OwnAIEngine> engine = OwnAIInput::shared().loadEngine();
        if (engine->hasFacePartsModel()) return std::nullopt;
        lacking = engine->facePartsShortfalls();
    } catch (const UserFacingError&) {
        // No model folder at all: the person models and the face mesh that the install provides.
        lacking = {{OwnAIEngine::kSegmentationModel, false}, {OwnAIEngine::kPeopleDetectionModel, false}, {OwnAIEngine::kPoseLandmarkModel, false}};
    }
    return ownAIModelShortfallMessage(lacking);
}

std::string ownFacePartsHelp() {
    // The starting value is also the answer when the engine cannot be loaded, so the tooltip has a
    // text in that case too.
    OwnAIEngine::FacePartsSource source = OwnAIEngine::FacePartsSource::landmarks;
    try {
        source = OwnAIInput::shared().loadEngine()->facePartsSource();
    } catch (const UserFacingError&) {
    }
    switch (source) {
        case OwnAIEngine::FacePartsSource::network: return "인물과 얼굴 부위를 카브리 AI 얼굴 부위 모델로 선택합니다.";
        case OwnAIEngine::FacePartsSource::faceMesh:
            return "인물은 인물 분할 모델로 찾고, 얼굴 부위는 학습된 부위 분할 모델이 아닌 468점 얼굴 메시의 윤곽으로 그립니다.";
        case OwnAIEngine::FacePartsSource::landmarks: break;
    }
    return "인물은 인물 분할 모델로 찾고, 얼굴 부위는 학습된 부위 분할 모델이 아닌 68개 얼굴 특징점의 윤곽으로 그립니다.";
}

// `done` is called directly when the request cannot start, and from the main queue once work was
// started. The caller has to keep the store alive until then or cancel the token first, because
// the work holds only a pointer to it.
void addOwnAIFaceMask(StudioStore& store, OwnAIRegion region, MaskOperation operation, bool asNewMask,
                      dispatch::CancellationToken cancellation, std::function<void(std::optional<std::string>)> done) {
    const ImageLayer* layer = store.selectedImageLayer();
    const MediaAsset* asset = layer ? store.project->asset(layer->assetID) : nullptr;
    if (usesTimeline(store.project->workspace) || !layer || !asset || asset->width < 1 || asset->height < 1) return done(std::nullopt);
    store.stopColorSampling();
    store.endMaskGesture();
    const std::optional<LayerMask> selected = store.selectedLayerMask();
    auto snapshot = std::make_shared<FaceMaskSnapshot>(FaceMaskSnapshot{
        store.project->id, *layer, *asset, *store.selectedMask,
        asNewMask || !selected ? std::nullopt : std::optional<Uuid>(selected->id)});
    // Adding to the selected mask needs one to be selected; without it the request stops silently.
    if (!asNewMask && !snapshot->targetMask) return done(std::nullopt);
    // The project to render is built here, before the work leaves this thread, so the pool thread
    // has no need of the store.
    auto render = std::make_shared<StudioProject>(automaticSelectionProject(*store.project, *layer, *asset));
    StudioStore* s = &store;
    dispatch::ThreadPool::shared().async([=] {
        // Both stay empty when the run is cancelled; otherwise exactly one is filled.
        std::optional<MaskComponent> component;
        std::optional<std::string> failure;
        try {
            const imaging::Bitmap picture = AutomaticMaskInput::shared().render(*render, cancellation);
            std::shared_ptr<OwnAIEngine> engine = OwnAIInput::shared().loadEngine();
            std::vector<std::uint8_t> png = engine->facePartMask(picture, region, kFaceMaskMaxDimension, cancellation);
            // Thrown inside the try block so that a region not found takes the same way to the
            // user as a failed render or model run.
            if (!selectsAnything(png)) throw StudioError(ownAIRegionNotFoundMessage(region));
            component = componentOf(std::move(png), region, operation);
        } catch (const dispatch::Cancelled&) {
        } catch (...) {
            failure = userFacingMessage(std::current_exception(), "face part mask");
        }
        dispatch::MainQueue::shared()->post([=]() mutable {
            // A cancelled run, or one whose panel went, must not touch the store.
            if (cancellation.isCancelled()) return done(std::nullopt);
            // A failure is reported even if the selection has changed since; stillHolds guards
            // only the edit.
            if (failure) return done(failure);
            if (component && stillHolds(*s, *snapshot, asNewMask)) apply(*s, *snapshot, *component, region);
            done(std::nullopt);
        });
    });
}

}  // namespace kavri
