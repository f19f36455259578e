/*
 * Translates between the numbers shown on the liquify controls and what the store and the selected
 * layer keep: pixels and percent outside, fractions inside. Brush settings are written straight
 * into the store, while a layer's amount and strokes are changed through editSelectedLayer, which
 * edits a copy of the project and commits it. The radius depends on the selected photo and on how
 * large its layer lies on the canvas, so the same stored radius reads as a different pixel count
 * on another layer.
 */
#include "Store/LiquifyControls.hpp"

#include <algorithm>
#include <cmath>

#include "Store/StudioStore.hpp"

namespace kavri::liquify_controls {
namespace {

// The selected layer's photo size, when both sides are positive.
std::optional<std::pair<double, double>> photoSize(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    const MediaAsset* asset = layer ? store.project->asset(layer->assetID) : nullptr;
    if (!asset || !(asset->width > 0) || !(asset->height > 0)) return std::nullopt;
    return std::make_pair(double(asset->width), double(asset->height));
}

// Canvas pixels per layer-frame pixel along the shorter sides; 0 without a geometry.
double frameFactor(const StudioStore& store) {
    // The stored radius is relative to the canvas and the shown one to the photo, and this ratio
    // links the two. A canvas 1080 on its shorter side with a layer frame 540 on its shorter side
    // gives 2.
    std::optional<MaskCanvasGeometry> g = store.services().editor->maskCanvasGeometry(store);
    if (!g) return 0;
    return std::min(g->canvasWidth, g->canvasHeight) / std::min(g->layerFrame.width, g->layerFrame.height);
}

// Clamps to 0…100 before dividing: 35 gives 0.35, 150 gives 1 and -5 gives 0. NaN would pass
// through, so callers test for finite values first.
double percentToUnit(double percent) { return percent < 0 ? 0 : std::min(percent, 100.0) / 100; }

// Changes the selected layer in a copy of the project and commits the copy as one document edit.
template <class Change>
bool editSelectedLayer(StudioStore& store, Change change) {
    // The store's project stays untouched until the changed copy is committed, so the whole change
    // arrives as one edit.
    StudioProject copy = *store.project;
    for (std::size_t i = 0; i < copy.layers.size(); ++i)
        if (copy.layers[i].id == *store.selectedLayer) {
            change(copy.layers.mutableAt(i));
            store.applyDocumentEdit(std::move(copy));
            return true;
        }
    // No layer has the selected id, or nothing is selected; nothing was committed.
    return false;
}

}  // namespace

double maximumRadius(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    const MediaAsset* asset = layer ? store.project->asset(layer->assetID) : nullptr;
    if (!asset) return 1;
    // The floor of 1 also keeps the clamps to 1…maximumRadius valid, since std::clamp needs its
    // lower bound not to exceed the upper one.
    return std::max(std::min(double(asset->width), double(asset->height)) * 0.5, 1.0);
}

double displayRadius(const StudioStore& store) {
    auto size = photoSize(store);
    if (!size) return 1;
    // A factor of 0, for a radius that is not finite or a missing geometry, ends in a result of 1
    // below: zero pixels are clamped up, and NaN fails the finite test.
    const double factor = std::isfinite(*store.brushRadius) ? frameFactor(store) : 0;
    const double pixels = *store.brushRadius * factor * std::min(size->first, size->second);
    return std::isfinite(pixels) ? std::clamp(pixels, 1.0, maximumRadius(store)) : 1;
}

void setDisplayRadius(StudioStore& store, double pixels) {
    auto size = photoSize(store);
    if (!std::isfinite(pixels) || !size) return;
    const double factor = frameFactor(store);
    // Without a usable factor the stored radius is left as it was, and the division below cannot
    // be by zero.
    if (!std::isfinite(factor) || !(factor > 0)) return;
    // The inverse of displayRadius. With a 4000 by 3000 photo and a factor of 2, 300 pixels are
    // stored as 300 / 3000 / 2 = 0.05, which reads back as 0.05 * 2 * 3000 = 300.
    store.brushRadius = std::clamp(pixels, 1.0, maximumRadius(store)) / std::min(size->first, size->second) / factor;
}

double strengthPercent(const StudioStore& store) { return *store.brushStrength * 100; }

void setStrengthPercent(StudioStore& store, double percent) {
    if (std::isfinite(percent)) store.brushStrength = percentToUnit(percent);
}

double amountPercent(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    return layer && layer->liquifyAmount ? *layer->liquifyAmount * 100 : 100;
}

void setAmountPercent(StudioStore& store, double percent) {
    if (!std::isfinite(percent) || usesTimeline(store.project->workspace)) return;
    editSelectedLayer(store, [&](ImageLayer& layer) { layer.liquifyAmount = percentToUnit(percent); });
}

void setBrushEnabled(StudioStore& store, bool enabled) {
    store.liquifyEnabled = enabled;
    if (!enabled) return;
    store.retouchEnabled = false;
    store.pickingRetouchSource = false;
    // Reading and writing back brings a radius kept from another photo into this photo's range, so
    // that the stored value agrees with the one shown.
    setDisplayRadius(store, displayRadius(store));
}

bool hasStrokes(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    return layer && !layer->strokes.empty();
}

void removeLastStroke(StudioStore& store) {
    // The stroke test keeps pop_back off an empty list, and also avoids a commit and a status
    // message when there is nothing to remove.
    if (usesTimeline(store.project->workspace) || !hasStrokes(store)) return;
    editSelectedLayer(store, [](ImageLayer& layer) { layer.strokes.pop_back(); });
    store.status = std::string(kRemovedLastStrokeStatus);
}

void clearStrokes(StudioStore& store) {
    if (usesTimeline(store.project->workspace) || !hasStrokes(store)) return;
    editSelectedLayer(store, [](ImageLayer& layer) { layer.strokes.clear(); });
    store.status = std::string(kClearedStrokesStatus);
}

std::string_view modeTitle(LiquifyMode mode) {
    switch (mode) {
        case LiquifyMode::push: return "밀기";
        case LiquifyMode::expand: return "볼록";
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration.
        case LiquifyMode::pinch: break;
    }
    return "오목";
}

LiquifyMode modeForTitle(std::string_view title) {
    if (title == "밀기") return LiquifyMode::push;
    if (title == "볼록") return LiquifyMode::expand;
    return LiquifyMode::pinch;
}

}  // namespace kavri::liquify_controls
