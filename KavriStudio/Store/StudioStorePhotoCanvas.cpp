// The photo canvas's size and the selected layer's place on it.

#include "Photo/PhotoCanvasGeometry.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

StudioStore::PhotoCanvasSize StudioStore::photoCanvasPixelSize() const {
    const StudioProject& p = *project;
    if (p.workspace == Workspace::raw) {
        const ImageLayer* layer = selectedImageLayer();
        if (const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr) {
            PhotoCanvasSize size{double(asset->width), double(asset->height)};
            if (layer->crop && !isPhotoCropActive()) {
                Rect r = layer->crop->pixelRect(size.width, size.height);
                if (r.width > 0 && r.height > 0) size = {r.width, r.height};
            }
            return size;
        }
    }
    if (p.imageCanvas) return {double(p.imageCanvas->width), double(p.imageCanvas->height)};
    return {double(p.canvasWidth), double(p.canvasHeight)};
}

std::optional<MaskCanvasGeometry> StudioStore::selectedLayerCanvasGeometry() const {
    const StudioProject& p = *project;
    if (usesTimeline(p.workspace)) return std::nullopt;
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr;
    if (!asset) return std::nullopt;
    const PhotoCanvasSize canvas = photoCanvasPixelSize();
    // A text layer's picture is drawn at the canvas's size.
    const double width = layer->textRecipe ? canvas.width : double(asset->width);
    const double height = layer->textRecipe ? canvas.height : double(asset->height);
    std::optional<ImageCrop> crop = isPhotoCropActive() ? std::nullopt : layer->crop;
    std::optional<Rect> frame = photoLayerFrame(canvas.width, canvas.height, width, height, crop);
    if (!frame) return std::nullopt;
    return MaskCanvasGeometry{canvas.width, canvas.height, *frame};
}

std::optional<CanvasPixelReference> StudioStore::canvasPixelReference() const {
    const StudioProject& p = *project;
    if (usesTimeline(p.workspace)) return std::nullopt;
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr;
    if (!asset) return std::nullopt;
    const PhotoCanvasSize canvas = photoCanvasPixelSize();
    // A text layer's picture is drawn at the canvas's size.
    const CanvasPixelReference::Size full = layer->textRecipe ? CanvasPixelReference::Size{canvas.width, canvas.height}
                                                              : CanvasPixelReference::Size{double(asset->width), double(asset->height)};
    CanvasPixelReference reference{full, {canvas.width, canvas.height}, full};
    if (layer->crop && !isPhotoCropActive()) {
        const Rect r = layer->crop->pixelRect(full.width, full.height);
        reference.source = {r.width, r.height};
    }
    return reference;
}

std::optional<FrequencyPreviewRequest> StudioStore::frequencyPreviewRequest() const {
    if (project->workspace != Workspace::image || *compareOriginal || isPhotoCropActive() ||
        *frequencyPreviewMode == FrequencyPreviewMode::composite)
        return std::nullopt;
    const ImageLayer* layer = selectedImageLayer();
    if (!layer) return std::nullopt;
    return FrequencyPreviewRequest{layer->id, *frequencyPreviewMode, retouchBrushSettings->separationRadius};
}

void StudioStore::selectFrequencyPreviewMode(FrequencyPreviewMode mode) {
    endEditing();
    services_.editor->endColorSampling(*this);
    pointRangePreview = std::nullopt;
    refreshPreview();
    if (mode != FrequencyPreviewMode::composite) compareOriginal = false;
    frequencyPreviewMode = mode;
}

}  // namespace kavri
