/*
 * Turns the moves of a retouch brush drag into strokes stored on the selected photo layer. A
 * context gathers the editing state from the store, and it exists only while painting is possible.
 * Each step builds a fresh context, compares it with the one the caller passes, and then paints
 * with the fresh one. Positions arrive as canvas fractions, are converted to picture fractions,
 * and are filled with evenly spaced dabs. The result is written to a copy of the project, which
 * replaces the store's project before the change is committed.
 */
#include "Store/PhotoRetouchGestures.hpp"

#include <algorithm>
#include <cmath>

#include "Store/StudioStore.hpp"

namespace kavri {

// The label opens the status line that applyPhotoRetouchStep writes after each step; a mode
// without a case gives an empty label.
std::string_view retouchStatusLabel(RetouchBrushMode mode) {
    switch (mode) {
    case RetouchBrushMode::heal: return "복구";
    case RetouchBrushMode::clone: return "복제";
    case RetouchBrushMode::reflection: return "반사 제거";
    case RetouchBrushMode::dodge: return "밝게";
    case RetouchBrushMode::burn: return "어둡게";
    case RetouchBrushMode::frequencyTone: return "톤 정리";
    case RetouchBrushMode::frequencyTexture: return "질감 복제";
    }
    return "";
}

std::optional<RetouchSelectionCoverage> photoRetouchSelectionCoverage(const StudioStore& store) {
    if (!store.hasPhotoSelection()) return std::nullopt;
    const PhotoSelectionState& selection = *store.photoSelection;
    // A selection can be held without a component, and then there is no shape to build a coverage
    // from.
    if (!selection.component) return std::nullopt;
    PhotoSelectionTool shape;
    switch (selection.component->tool) {
    case MaskTool::radial: shape = PhotoSelectionTool::ellipse; break;
    case MaskTool::rectangle: shape = PhotoSelectionTool::rectangle; break;
    case MaskTool::polygon: shape = PhotoSelectionTool::polygon; break;
    // Any other mask tool has no matching stroke shape, which makes makePhotoRetouchGestureContext
    // refuse to paint.
    default: return std::nullopt;
    }
    RetouchSelectionCoverage coverage{shape, selection.component->points, selection.inverted};
    if (!coverage.isValid()) return std::nullopt;
    return coverage;
}

std::optional<PhotoRetouchGestureContext> makePhotoRetouchGestureContext(const StudioStore& store) {
    if (usesTimeline(store.project->workspace) || *store.isBusy || *store.compareOriginal || store.isPhotoCropActive() ||
        store.isFrequencyPreviewActive())
        return std::nullopt;
    std::optional<PhotoSelectionOwner> owner = store.currentPhotoSelectionOwner();
    if (!owner) return std::nullopt;
    std::optional<MaskCanvasGeometry> geometry = store.maskCanvasGeometry();
    if (!geometry) return std::nullopt;
    std::optional<RetouchSelectionCoverage> selection;
    // No selection and an unusable selection are kept apart: the first leaves the coverage empty
    // and strokes unlimited, the second gives no context, so that paint never spreads past a
    // selection the user can see.
    if (store.hasPhotoSelection()) {
        selection = photoRetouchSelectionCoverage(store);
        if (!selection) return std::nullopt;
    }
    PhotoRetouchGestureContext c;
    c.owner = *owner;
    c.workspace = std::string(toString(store.project->workspace));
    c.selectionState = *store.photoSelection;
    c.selection = selection;
    c.mode = *store.retouchMode;
    c.source = *store.retouchSource;
    c.automaticSource = *store.autoRetouchSource;
    c.enabled = *store.retouchEnabled;
    c.pickingSource = *store.pickingRetouchSource;
    c.liquifyEnabled = *store.liquifyEnabled;
    c.radius = *store.brushRadius;
    c.strength = *store.brushStrength;
    c.brush = *store.retouchBrushSettings;
    c.canvasWidth = geometry->canvasWidth;
    c.canvasHeight = geometry->canvasHeight;
    c.layerFrame = geometry->layerFrame;
    // Part of the equality test, so raising the revision in the store makes every context captured
    // earlier stop matching.
    c.cancellationRevision = *store.editingCancellationRevision;
    return c;
}

void applyPhotoRetouchStep(StudioStore& store, const std::optional<PhotoRetouchGestureContext>& given, double previousX,
                           double previousY, double currentX, double currentY, double originX, double originY) {
    const std::optional<PhotoRetouchGestureContext> now = makePhotoRetouchGestureContext(store);
    if (!now) return;
    // Without a given context there is nothing to compare, and the step runs on the current state
    // alone.
    if (given && !(*given == *now)) return;
    const PhotoRetouchGestureContext& c = *now;
    if (!store.selectedLayer->has_value()) return;
    StudioProject edited = *store.project;
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < edited.layers.size(); ++i)
        if (edited.layers[i].id == **store.selectedLayer) {
            index = i;
            break;
        }
    if (!index) return;
    const ImageLayer& layer = edited.layers[*index];
    const MediaAsset* asset = edited.asset(layer.assetID);
    if (!asset) return;
    const std::optional<NormalizedPoint> p0 = store.normalizedImagePoint(previousX, previousY);
    const std::optional<NormalizedPoint> p1 = store.normalizedImagePoint(currentX, currentY);
    const std::optional<NormalizedPoint> o = store.normalizedImagePoint(originX, originY);
    if (!p0 || !p1 || !o) return;
    double W = double(asset->width), H = double(asset->height);
    // A text layer is measured by the canvas, not by its asset, because its picture may have been
    // rendered smaller than the canvas.
    if (layer.textRecipe) {
        if (edited.imageCanvas) W = double(edited.imageCanvas->width), H = double(edited.imageCanvas->height);
        else W = edited.canvasWidth, H = edited.canvasHeight;
    }
    if (!(W > 0) || !(H > 0)) return;
    const bool automatic = c.mode == RetouchBrushMode::heal && c.automaticSource;
    // Healing with an automatic source needs no picked area. For the other source modes the step
    // ends with a message and leaves the project untouched.
    if (usesSourceArea(c.mode) && !automatic && !c.source) {
        store.status = std::string(kRetouchSourceMissingStatus);
        return;
    }
    double r = 0;
    // Converts the radius from a fraction of the canvas's shorter side to one of the layer frame's
    // shorter side. With a canvas of 1600 × 1000, a frame of 800 × 500 and a radius of 0.05, r is
    // 0.05 × 1000 ÷ 500 = 0.1.
    if (std::optional<MaskCanvasGeometry> g = store.maskCanvasGeometry(); g && std::isfinite(c.radius))
        r = c.radius * std::min(g->canvasWidth, g->canvasHeight) / std::min(g->layerFrame.width, g->layerFrame.height);
    // Also catches a missing geometry or a non-finite radius, both of which leave r at 0, before r
    // is used as a divisor through the spacing.
    if (!(r > 0) || !std::isfinite(r)) return;
    const double dx = p1->x - p0->x, dy = p1->y - p0->y;
    const double distance = std::hypot(dx * W, dy * H);
    // Measured in pixels, so dabs are equally dense in both directions. An r of 0.1 on a shorter
    // side of 500 gives 25 pixels; the floor of 0.25 bounds the number of dabs for tiny brushes.
    const double spacing = std::max(r * std::min(W, H) * 0.5, 0.25);
    // A hair of tolerance, so that a move of exactly k spacings (up to rounding) gives k dabs.
    const int n = std::max(1, int(std::ceil(distance / spacing - 1e-9)));
    CowList<RetouchStroke> strokes = layer.retouchStrokes.value_or(CowList<RetouchStroke>{});
    // Starts at 1 because the previous position is the start of the move and gets no dab of its
    // own. A distance of 100 with spacing 25 paints at 0.25, 0.5, 0.75 and 1 of the way; no
    // movement still gives one dab.
    for (int k = 1; k <= n; ++k) {
        const double t = double(k) / n;
        RetouchStroke dab;
        dab.center = {p0->x + dx * t, p0->y + dy * t};
        // The offset from drag origin to picked source stays constant: with the source at x 0.7
        // and the origin at 0.5, a dab at 0.55 copies from 0.75.
        if (!automatic && c.source) dab.source = NormalizedPoint{dab.center.x + c.source->x - o->x, dab.center.y + c.source->y - o->y};
        dab.radius = r;
        dab.strength = c.strength;
        dab.mode = c.mode;
        if (automatic) dab.autoSource = true;
        dab.hardness = c.brush.hardness;
        if (isFrequencySeparation(c.mode)) dab.separationRadius = c.brush.separationRadius;
        dab.selection = c.selection;
        strokes.push_back(dab);
    }
    // Read before the list is moved into the layer on the next line, since the status text needs
    // the count afterwards.
    const std::size_t total = strokes.size();
    edited.layers.mutableAt(*index).retouchStrokes = std::move(strokes);
    // The project has to be in place before commitDocumentChange, which is given only flags and no
    // project.
    store.project = std::move(edited);
    store.status = std::string(retouchStatusLabel(c.mode)) + " · 누적 " + std::to_string(total) + "개 보정";
    store.commitDocumentChange({.touchModified = true, .requestPreview = true});
}

}  // namespace kavri
