// The photo canvas's size and the selected layer's place on it.

#include "Photo/PhotoCanvasGeometry.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// In the RAW workspace the selected picture is itself the canvas, so the size follows its asset
// and crop. Without a selected layer or its asset, and in the other workspaces, the image canvas
// decides, and the project's canvas size stands in when there is none.
StudioStore::PhotoCanvasSize StudioStore::photoCanvasPixelSize() const {
    const StudioProject& p = *project;
    if (p.workspace == Workspace::raw) {
        const ImageLayer* layer = selectedImageLayer();
        if (const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr) {
            PhotoCanvasSize size{double(asset->width), double(asset->height)};
            // While the crop is being edited the whole picture counts, so the size does not shrink
            // with the frame being dragged. Otherwise a 6000 × 4000 picture cropped to its left
            // half gives a canvas of 3000 × 4000.
            if (layer->crop && !isPhotoCropActive()) {
                Rect r = layer->crop->pixelRect(size.width, size.height);
                // A crop that comes out without any area is ignored, which keeps the full size
                // instead of a zero-sized canvas.
                if (r.width > 0 && r.height > 0) size = {r.width, r.height};
            }
            return size;
        }
    }
    if (p.imageCanvas) return {double(p.imageCanvas->width), double(p.imageCanvas->height)};
    return {double(p.canvasWidth), double(p.canvasHeight)};
}

namespace {

// The selected photo layer with its picture's whole pixel size and the canvas, outside the
// timeline workspaces; a text layer's picture is drawn at the canvas's size.
struct SelectedPicture {
    const ImageLayer* layer;
    double width;
    double height;
    StudioStore::PhotoCanvasSize canvas;
};

// Shared first step of the two geometry queries below, so both refuse the same cases and use the
// same picture size.
std::optional<SelectedPicture> selectedPicture(const StudioStore& store) {
    const StudioProject& p = *store.project;
    if (usesTimeline(p.workspace)) return std::nullopt;
    const ImageLayer* layer = store.selectedImageLayer();
    const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr;
    if (!asset) return std::nullopt;
    const StudioStore::PhotoCanvasSize canvas = store.photoCanvasPixelSize();
    if (layer->textRecipe) return SelectedPicture{layer, canvas.width, canvas.height, canvas};
    return SelectedPicture{layer, double(asset->width), double(asset->height), canvas};
}

}  // namespace

// Places the picture on the canvas with its crop, or whole while crop mode is active. None also
// results when photoLayerFrame() finds no frame for these sizes.
std::optional<MaskCanvasGeometry> StudioStore::selectedLayerCanvasGeometry() const {
    const std::optional<SelectedPicture> picture = selectedPicture(*this);
    if (!picture) return std::nullopt;
    const PhotoCanvasSize& canvas = picture->canvas;
    std::optional<ImageCrop> crop = isPhotoCropActive() ? std::nullopt : picture->layer->crop;
    std::optional<Rect> frame = photoLayerFrame(canvas.width, canvas.height, picture->width, picture->height, crop);
    if (!frame) return std::nullopt;
    return MaskCanvasGeometry{canvas.width, canvas.height, *frame};
}

std::optional<CanvasPixelReference> StudioStore::canvasPixelReference() const {
    const std::optional<SelectedPicture> picture = selectedPicture(*this);
    if (!picture) return std::nullopt;
    const CanvasPixelReference::Size full{picture->width, picture->height};
    // The source starts as the full picture and is narrowed only by a crop in force, while the
    // full size stays in the reference beside it.
    CanvasPixelReference reference{full, {picture->canvas.width, picture->canvas.height}, full};
    if (picture->layer->crop && !isPhotoCropActive()) {
        const Rect r = picture->layer->crop->pixelRect(full.width, full.height);
        reference.source = {r.width, r.height};
    }
    return reference;
}

// None means that no separate preview is wanted: the composite mode, comparing with the original
// and crop mode all suppress it. The radius is read from the brush settings at each call, so a
// later request follows a changed setting.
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
    // frequencyPreviewRequest() gives nothing while the original is compared, so a mode other than
    // composite would have no effect unless comparing ended here.
    if (mode != FrequencyPreviewMode::composite) compareOriginal = false;
    frequencyPreviewMode = mode;
}

}  // namespace kavri
