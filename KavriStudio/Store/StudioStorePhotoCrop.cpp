// The crop of the selected photo layer: writing it, its ratio and numeric fields, the crop drag
// on the canvas, leaving crop mode and fitting the image canvas to the cropped photo.

#include <algorithm>
#include <cmath>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kMinSide = 0.001;

// The asset of a layer when its pixel size is usable for crop arithmetic.
const MediaAsset* sizedAsset(const StudioProject& p, const ImageLayer* layer) {
    const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr;
    if (!asset || asset->width < 1 || asset->height < 1) return nullptr;
    return asset;
}

}  // namespace

void StudioStore::setPhotoCrop(const std::optional<ImageCrop>& crop) {
    if (crop && !crop->isValid()) return;
    if (!selectedLayer->has_value()) return;
    StudioProject copy = *project;
    if (auto index = indexOfID(copy.layers, **selectedLayer)) copy.layers.mutableAt(*index).crop = crop;
    // Outside a gesture one undo step; during a crop drag the drag's end records it.
    applyDocumentEdit(std::move(copy));
}

void StudioStore::setPhotoCropAspectRatio(std::optional<double> ratio) {
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = sizedAsset(*project, layer);
    if (!asset) return;
    ImageCrop c = layer->crop.value_or(ImageCrop{});
    if (!ratio) {
        c.aspectRatio.reset();
        setPhotoCrop(c);
        return;
    }
    if (!std::isfinite(*ratio) || !(*ratio > 0)) return;
    // The ratio in normalised units; the result is the largest frame of that ratio inside the
    // crop, centred on it.
    const double k = *ratio * double(asset->height) / double(asset->width);
    const double width = std::min(k * c.height, c.width);
    const double height = width / k;
    setPhotoCrop(ImageCrop{c.x + (c.width - width) * 0.5, c.y + (c.height - height) * 0.5, width, height, ratio});
}

void StudioStore::setPhotoCropField(int index, double percent) {
    if (!std::isfinite(percent)) return;
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = sizedAsset(*project, layer);
    if (!asset) return;
    const double v = percent / 100;
    const ImageCrop c = layer->crop.value_or(ImageCrop{});
    Rect rect{c.x, c.y, c.width, c.height};
    switch (index) {
    case 0: rect.x = v; break;
    case 1: rect.y = v; break;
    case 2:
    case 3:
        if (!c.aspectRatio) {
            (index == 2 ? rect.width : rect.height) = v;
            break;
        }
        {
            // A locked ratio resizes both sides from the left and top edges.
            const double k = *c.aspectRatio * double(asset->height) / double(asset->width);
            const double lo = std::max(k * kMinSide, kMinSide);
            const double hi = std::min(k, 1.0);
            if (lo > hi) return;
            const double width = std::clamp(index == 2 ? v : v * k, lo, hi);
            rect.width = width;
            rect.height = width / k;
        }
        break;
    default: return;
    }
    setPhotoCrop(ImageCrop::clamped(rect, c.aspectRatio));
}

bool StudioStore::exitPhotoCropMode() {
    if (!isPhotoCropActive()) return false;
    commitPhotoCropGesture();
    inspectorTab = std::string("색상");
    canvasNavigationTool = CanvasNavigationTool::edit;
    return true;
}

std::optional<ImageCanvas> StudioStore::croppedPhotoPixelSize() const {
    const StudioProject& p = *project;
    if (p.workspace != Workspace::image || *isBusy) return std::nullopt;
    const ImageLayer* layer = selectedImageLayer();
    if (!layer || layer->textRecipe) return std::nullopt;
    const MediaAsset* asset = p.asset(layer->assetID);
    if (!asset || (asset->kind != MediaKind::image && asset->kind != MediaKind::raw)) return std::nullopt;
    auto withinLimit = [](double side) { return side >= 1 && side <= kMaxCanvasSide; };
    if (!withinLimit(asset->width) || !withinLimit(asset->height)) return std::nullopt;
    double width = asset->width, height = asset->height;
    if (layer->crop) {
        if (!layer->crop->isValid()) return std::nullopt;
        const Rect r = layer->crop->pixelRect(width, height);
        width = r.width;
        height = r.height;
    }
    if (!withinLimit(width) || !withinLimit(height)) return std::nullopt;
    return ImageCanvas{std::int64_t(width), std::int64_t(height)};
}

void StudioStore::fitCanvasToCroppedPhoto() {
    const std::optional<ImageCanvas> size = croppedPhotoPixelSize();
    if (!size) return;
    const ImageCanvas current = project->imageCanvas.value_or(ImageCanvas{project->canvasWidth, project->canvasHeight});
    if (current == *size) return;
    exitPhotoCropMode();
    resetCanvasTools();
    StudioProject copy = *project;
    copy.imageCanvas = *size;
    applyDocumentEdit(std::move(copy));
    status = "이미지 캔버스 · " + std::to_string(size->width) + " × " + std::to_string(size->height);
}

// The crop drag.

void StudioStore::beginPhotoCropGesture(NormalizedPoint at) {
    if (!isPhotoCropActive() || *isBusy) return;
    const ImageLayer* layer = selectedImageLayer();
    const std::optional<MaskCanvasGeometry> geometry = maskCanvasGeometry();
    if (!layer || !geometry) return;
    const CropPoint q = layerPointOnCanvas(*geometry, at.x, at.y);
    // A press beside the picture starts no crop drag.
    if (!(q.x >= 0 && q.x <= 1 && q.y >= 0 && q.y <= 1)) return;
    const CropPoint start{q.x, 1 - q.y};
    const ImageCrop original = layer->crop.value_or(ImageCrop{});
    photoCropGesture_ = PhotoCropGesture{layer->id, start, original, photoCropHandle(original, start), *geometry, false};
}

void StudioStore::updatePhotoCropGesture(NormalizedPoint at) {
    if (!photoCropGesture_ || *selectedLayer != photoCropGesture_->layerID || !isPhotoCropActive()) return;
    const ImageLayer* layer = selectedImageLayer();
    if (!layer) return;
    const CropPoint q = layerPointOnCanvas(photoCropGesture_->geometry, at.x, at.y);
    auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    const ImageCrop next = photoCropGesture_->crop({unit(q.x), unit(1 - q.y)});
    if (next == layer->crop.value_or(ImageCrop{})) return;
    // The first change takes the undo snapshot; the drag's end records the one step.
    if (!photoCropGesture_->didEdit) {
        beginEditing();
        photoCropGesture_->didEdit = true;
    }
    setPhotoCrop(next);
}

void StudioStore::commitPhotoCropGesture() {
    if (!photoCropGesture_) return;
    const bool edited = photoCropGesture_->didEdit;
    photoCropGesture_.reset();
    if (edited) finishSliderEditing();
}

}  // namespace kavri
