// Automatic tone of the selected photo layer.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kAnalysingStatus = "사진 밝기 분포를 분석하는 중…";
constexpr const char* kAppliedStatus = "자동 보정 적용 · 실행 취소로 되돌릴 수 있습니다";
constexpr const char* kChangedStatus = "사진 또는 설정이 바뀌어 자동 보정을 취소했습니다";

}  // namespace

// What the measurement was taken of; the result applies only while all of it still holds.
struct StudioStore::AutoToneRequest {
    StudioProject project;
    ImageLayer layer;
    MediaAsset asset;
};

void StudioStore::applyAutoTone() {
    if (*isBusy || usesTimeline(project->workspace)) return;
    const ImageLayer* selected = selectedImageLayer();
    if (!selected) return;
    const MediaAsset* selectedAsset = project->asset(selected->assetID);
    if (!selectedAsset) return;
    const MediaAsset asset = *selectedAsset;
    // A value still being typed is committed first, then any open gesture.
    services_.interface->endTextEditing();
    endEditing();
    const ImageLayer* layer = selectedImageLayer();
    if (!layer) return;
    isBusy = true;
    status = std::string(kAnalysingStatus);
    auto request = std::make_shared<const AutoToneRequest>(AutoToneRequest{*project, *layer, asset});
    std::shared_ptr<StoreImageEngine> engine = services_.imageEngine;
    // Measurements of every window run one after another on the service's queue. Only a newer
    // request (possible once something else cleared the busy flag) replaces this handle.
    autoToneTask_ = dispatch::Task<PhotoAutoToneResult>::run(
        PhotoAutoToneService::queue(),
        [engine, request](const dispatch::CancellationToken& token) {
            return engine->autoTone(request->project, request->layer.id, token);
        },
        [this, request](dispatch::Outcome<PhotoAutoToneResult> outcome) { finishAutoTone(*request, std::move(outcome)); });
}

void StudioStore::finishAutoTone(const AutoToneRequest& request, dispatch::Outcome<PhotoAutoToneResult> outcome) {
    if (outcome.isCancelled()) {
        isBusy = false;
        return;
    }
    if (outcome.hasError()) {
        showFailure(outcome.error());
        isBusy = false;
        return;
    }
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = project->asset(request.layer.assetID);
    const bool unchanged = project->id == request.project.id && project->workspace == request.project.workspace &&
                           *selectedLayer == std::optional<Uuid>(request.layer.id) && layer && *layer == request.layer &&
                           asset && *asset == request.asset;
    if (!unchanged) {
        status = std::string(kChangedStatus);
        isBusy = false;
        return;
    }
    const PhotoAutoToneResult& tone = outcome.value();
    StudioProject edited = *project;
    Adjustments& adjustments = edited.layers.mutableAt(*indexOfID(edited.layers, request.layer.id)).adjustments;
    adjustments.exposure = tone.exposure;
    adjustments.contrast = tone.contrast;
    adjustments.highlights = tone.highlights;
    adjustments.shadows = tone.shadows;
    applyDocumentEdit(std::move(edited));
    status = std::string(kAppliedStatus);
    isBusy = false;
}

}  // namespace kavri
