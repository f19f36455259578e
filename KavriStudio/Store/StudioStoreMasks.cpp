/*
 * Keeps the mask selection of the selected image layer consistent and turns canvas strokes, brush
 * settings and visibility toggles into project edits. Selection is held as ids, which
 * selectedLayerMask resolves against the project on each call, so a stale id falls back to the
 * layer's first mask. Changes go through applyProjectEdit, where the target is looked up again by
 * id, because the masks handed out by selectedLayerMask are copies. A stroke starts in
 * beginMaskStroke, which stores the ids of its layer, mask and component in maskGesture_;
 * continueMaskStroke does nothing without that session.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

bool isRangeComponent(const MaskComponent& c) { return c.hasRangeMask(); }

std::optional<Uuid> firstRangeComponent(const LayerMask& mask) {
    for (const MaskComponent& c : mask.components)
        if (isRangeComponent(c)) return c.id;
    return std::nullopt;
}

// A unit value of the tool settings: 0…1, and 0 for a value that is not a number.
double unitOrZero(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Returns a pointer into p itself, so writing through it changes the project being edited; use it
// at once, inside the edit. The result is null when the layer, its mask list or the mask is
// absent, and callers have to test for that.
LayerMask* maskIn(StudioProject& p, const Uuid& layerID, const Uuid& maskID) {
    const auto layer = indexOfID(p.layers, layerID);
    if (!layer) return nullptr;
    ImageLayer& l = p.layers.mutableAt(*layer);
    if (!l.masks) return nullptr;
    const auto mask = indexOfID(*l.masks, maskID);
    return mask ? &l.masks->mutableAt(*mask) : nullptr;
}

}  // namespace

// Repairs the selection in two steps whose order matters. The mask id is settled first, because
// selectedLayerMask reads it to find the mask whose components are then checked. A valid id is
// left alone; a stale or empty one becomes the first mask or first component, or nothing when
// there is none.
void StudioStore::normalizeMaskSelection() {
    const ImageLayer* layer = selectedImageLayer();
    const bool held = layer && layer->masks &&
                      std::ranges::any_of(*layer->masks, [&](const LayerMask& m) { return *selectedMask == m.id; });
    if (!held) {
        std::optional<Uuid> first;
        if (layer && layer->masks && !layer->masks->empty()) first = layer->masks->front().id;
        selectedMask = first;
    }
    const std::optional<LayerMask> mask = selectedLayerMask();
    const bool componentHeld =
        mask && std::ranges::any_of(mask->components, [&](const MaskComponent& c) { return *selectedMaskComponent == c.id; });
    if (!componentHeld)
        selectedMaskComponent = mask && !mask->components.empty() ? std::optional<Uuid>(mask->components.front().id) : std::nullopt;
}

// Returns a copy, so changing it does not touch the project. With masks A and B and a selected id
// matching neither, the result is A, while selectedMask keeps its old value; callers needing the
// real target must use the id of the returned mask.
std::optional<LayerMask> StudioStore::selectedLayerMask() const {
    const ImageLayer* layer = selectedImageLayer();
    if (!layer || !layer->masks || layer->masks->empty()) return std::nullopt;
    for (const LayerMask& m : *layer->masks)
        if (*selectedMask == m.id) return m;
    return layer->masks->front();
}

// Unlike the mask lookup there is no fallback to the first component: an empty or outdated
// component id gives nothing. The double dereference first reads the stored property, then the
// optional inside it.
std::optional<MaskComponent> StudioStore::currentMaskComponent() const {
    const std::optional<LayerMask> mask = selectedLayerMask();
    if (!mask || !selectedMaskComponent->has_value()) return std::nullopt;
    for (const MaskComponent& c : mask->components)
        if (c.id == **selectedMaskComponent) return c;
    return std::nullopt;
}

// An id not found in the selected layer is ignored before any state changes. Sampling and a
// running gesture are ended while the old mask is still selected. The new mask starts with its
// first range component selected, or none, and with canvas editing off.
void StudioStore::selectMask(const Uuid& maskID) {
    const ImageLayer* layer = selectedImageLayer();
    if (!layer || !layer->masks || !findByID(*layer->masks, maskID)) return;
    resetPhotoSelection();
    stopColorSampling();
    endMaskGesture();
    selectedMask = maskID;
    const std::optional<LayerMask> mask = selectedLayerMask();
    selectedMaskComponent = mask ? firstRangeComponent(*mask) : std::nullopt;
    maskEditingEnabled = false;
}

// Besides selecting the component, this loads its tool and operation into the tool settings, so
// the next stroke continues in the same way. Canvas editing is switched on only for components
// that are neither raster nor range based.
void StudioStore::selectMaskComponent(const Uuid& componentID) {
    const std::optional<LayerMask> mask = selectedLayerMask();
    if (!mask) return;
    const auto found = std::ranges::find(mask->components, componentID, &MaskComponent::id);
    if (found == mask->components.end()) return;
    const MaskComponent component = *found;
    stopColorSampling();
    endMaskGesture();
    selectedMaskComponent = component.id;
    maskTool = component.tool;
    maskOperation = component.operation;
    setMaskEditingEnabled(!component.raster && !isRangeComponent(component));
}

// Turning editing on shuts down the other canvas modes, so that liquify, retouch and source
// picking do not compete for the same input. Turning it off returns early and does not bring those
// modes back.
void StudioStore::setMaskEditingEnabled(bool on) {
    maskEditingEnabled = on;
    if (!on) return;
    resetPhotoSelection();
    stopColorSampling();
    canvasNavigationTool = CanvasNavigationTool::edit;
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
}

void StudioStore::activateMaskTool(MaskTool tool, MaskOperation operation, bool newMask) {
    stopColorSampling();
    endMaskGesture();
    if (newMask || !selectedLayerMask()) createMask();
    // createMask gives up when no layer is selected, so the mask has to be looked up again before
    // the tool state is changed.
    if (!selectedLayerMask()) return;
    maskTool = tool;
    maskOperation = operation;
    selectedMaskComponent = std::nullopt;
    showMaskOverlay = true;
    refreshPreview();
    setMaskEditingEnabled(true);
}

void StudioStore::createMask() {
    const ImageLayer* layer = selectedImageLayer();
    // The number is the current mask count plus one: a layer with two masks gets number 3. After a
    // deletion a number can repeat, which is harmless to lookups because they go by id.
    const std::size_t n = (layer && layer->masks ? layer->masks->size() : 0) + 1;
    LayerMask mask;
    mask.name = Text("마스크 " + std::to_string(n));
    if (!selectedLayer->has_value()) return;
    const Uuid layerID = **selectedLayer;
    applyProjectEdit([&](StudioProject& p) {
        const auto index = indexOfID(p.layers, layerID);
        if (!index) return;
        ImageLayer& target = p.layers.mutableAt(*index);
        // A layer may have no mask list at all, which differs from an empty one; the list has to
        // exist before push_back.
        if (!target.masks) target.masks = CowList<LayerMask>{};
        target.masks->push_back(mask);
    });
    selectedMask = mask.id;
    selectedMaskComponent = std::nullopt;
    showMaskOverlay = true;
    refreshPreview();
    setMaskEditingEnabled(true);
}

// Converts a radius measured against the canvas's shorter side into one measured against the
// layer's shorter side. For a 1000×800 canvas and a layer frame of 400×600 the factor is 800 / 400
// = 2. A layer side of zero gives infinity or NaN, and the final test turns both into no value.
std::optional<double> StudioStore::maskRadiusScale() const {
    const std::optional<MaskCanvasGeometry> g = maskCanvasGeometry();
    if (!g) return std::nullopt;
    const double layerSide = std::min(g->layerFrame.width, g->layerFrame.height);
    const double k = std::min(g->canvasWidth, g->canvasHeight) / layerSide;
    if (!std::isfinite(k) || !(k > 0)) return std::nullopt;
    return k;
}

void StudioStore::beginMaskStroke(std::optional<MaskOperation> operationOverride, double x, double y) {
    if (!*maskEditingEnabled || *compareOriginal) return;
    if (usesTimeline(project->workspace) || !selectedLayer->has_value()) return;
    const std::optional<NormalizedPoint> p = normalizedImagePoint(x, y);
    if (!p) return;
    if (!selectedLayerMask()) createMask();
    const std::optional<LayerMask> mask = selectedLayerMask();
    if (!mask) return;
    // The mask may have come from the first-mask fallback, so its id is stored to make the
    // selection match what is being drawn on.
    selectedMask = mask->id;
    const MaskOperation operation = operationOverride.value_or(*maskOperation);
    // Polygons are built point by point elsewhere, so this path opens no gesture session and adds
    // no component here.
    if (*maskTool == MaskTool::polygon) {
        addMaskPolygonPoint(operation, x, y);
        return;
    }
    MaskComponent component;
    component.tool = *maskTool;
    component.operation = operation;
    // A brush starts with one point and grows. Other tools start with two equal points; the first
    // stays as the anchor and continueMaskStroke moves the second.
    component.points = component.tool == MaskTool::brush ? std::vector<NormalizedPoint>{*p} : std::vector<NormalizedPoint>{*p, *p};
    const std::optional<double> k = maskRadiusScale();
    const double radius = *maskBrushRadius;
    // With a brush radius of 0.05 and a scale of 2 the component stores 0.1. The lower bound keeps
    // the radius above zero, and is also the value used when the scale or the setting is unusable.
    component.radius = k && std::isfinite(radius) ? std::clamp(radius * *k, 0.000001, 2.0) : 0.000001;
    component.hardness = unitOrZero(*maskBrushHardness);
    component.opacity = unitOrZero(*maskBrushOpacity);
    if (component.tool == MaskTool::brush) component.flow = unitOrZero(*maskBrushFlow);
    beginEditing();
    // The session holds the id that the component already has before it is added, so later moves
    // can find it in the project.
    maskGesture_ = MaskGestureSession{**selectedLayer, mask->id, component.id};
    updateSelectedLayerMask([&](LayerMask& m) { m.components.push_back(component); });
    selectedMaskComponent = component.id;
}

void StudioStore::continueMaskStroke(double x, double y) {
    if (!maskGesture_ || !selectedLayer->has_value() || maskGesture_->layerID != **selectedLayer) return;
    const std::optional<NormalizedPoint> p = normalizedImagePoint(x, y);
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = layer ? project->asset(layer->assetID) : nullptr;
    if (!p || !asset) return;
    const MaskGestureSession gesture = *maskGesture_;
    const double width = asset->width, height = asset->height;
    updateSelectedLayerMask([&](LayerMask& m) {
        // The update goes to the mask selected now. If the selection moved during the stroke, the
        // point is dropped instead of landing in another mask.
        if (m.id != gesture.maskID) return;
        const auto found = std::ranges::find(m.components, gesture.componentID, &MaskComponent::id);
        if (found == m.components.end()) return;
        MaskComponent& c = *found;
        if (c.tool != MaskTool::brush) {
            if (c.points.size() == 2) c.points[1] = *p;
            return;
        }
        if (!c.points.empty()) {
            const NormalizedPoint& q = c.points.back();
            // Distance is measured in image pixels from the last stored point. On a 4000 pixel
            // wide image a horizontal step of 0.0001 is 0.4 pixels and is skipped, while 0.0002 is
            // 0.8 and is kept. Skipped points do not move the reference, so slow movement still
            // adds up to a new point.
            if (std::hypot((q.x - p->x) * width, (q.y - p->y) * height) < 0.5) return;
        }
        c.points.push_back(*p);
    });
}

void StudioStore::updateSelectedLayerMask(const std::function<void(LayerMask&)>& change) {
    const std::optional<LayerMask> mask = selectedLayerMask();
    if (!mask || !selectedLayer->has_value()) return;
    const Uuid layerID = **selectedLayer, maskID = mask->id;
    applyProjectEdit([&](StudioProject& p) {
        if (LayerMask* target = maskIn(p, layerID, maskID)) change(*target);
    });
}

// Passes the whole project and the ids, not the mask, so the callback must do its own lookup and
// cope with a null result.
void StudioStore::updateSelectedMaskInProject(const std::function<void(StudioProject&, const Uuid&, const Uuid&)>& change) {
    const std::optional<LayerMask> mask = selectedLayerMask();
    if (!mask || !selectedLayer->has_value()) return;
    const Uuid layerID = **selectedLayer, maskID = mask->id;
    applyProjectEdit([&](StudioProject& p) { change(p, layerID, maskID); });
}

void StudioStore::resetSelectedMaskAdjustments() {
    updateSelectedMaskInProject([](StudioProject& p, const Uuid& layerID, const Uuid& maskID) {
        if (LayerMask* m = maskIn(p, layerID, maskID)) m->adjustments = MaskAdjustments{};
    });
}

// The mask itself, with its name and adjustments, stays in the layer; only its components go. A
// component id still selected afterwards makes currentMaskComponent return nothing.
void StudioStore::clearSelectedMaskComponents() {
    updateSelectedMaskInProject([](StudioProject& p, const Uuid& layerID, const Uuid& maskID) {
        if (LayerMask* m = maskIn(p, layerID, maskID)) m->components.clear();
    });
}

// The upper limit is twice the shorter image side, matching the radius limit of 2.0 in
// beginMaskStroke. Keeping it at 1 or more also matters because std::clamp requires its low bound
// not to exceed the high one.
std::pair<double, double> StudioStore::maskBrushPixelRadiusRange() const {
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = layer ? project->asset(layer->assetID) : nullptr;
    if (!asset) return {1, 1};
    return {1, std::max(2.0 * std::min(asset->width, asset->height), 1.0)};
}

// Example: setting 0.05, scale 2 and a 4000×3000 image give 0.1 × 3000 = 300 pixels. Without a
// usable scale the radius counts as 0 and is raised to 1.
double StudioStore::maskBrushPixelRadius() const {
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = layer ? project->asset(layer->assetID) : nullptr;
    if (!asset || !(asset->width > 0) || !(asset->height > 0)) return 1;
    const std::optional<double> k = maskRadiusScale();
    const double radius = *maskBrushRadius;
    const double r = k && std::isfinite(radius) ? radius * *k : 0;
    const double pixels = r * std::min(asset->width, asset->height);
    if (!std::isfinite(pixels)) return 1;
    return std::min(std::max(pixels, 1.0), maskBrushPixelRadiusRange().second);
}

void StudioStore::setMaskBrushPixelRadius(double pixels) {
    if (!std::isfinite(pixels)) return;
    const ImageLayer* layer = selectedImageLayer();
    const MediaAsset* asset = layer ? project->asset(layer->assetID) : nullptr;
    if (!asset || !(asset->width > 0) || !(asset->height > 0)) return;
    const std::optional<double> k = maskRadiusScale();
    if (!k) return;
    const double x = std::clamp(pixels, 1.0, maskBrushPixelRadiusRange().second);
    // Inverse of maskBrushPixelRadius: 300 pixels on a 3000 pixel side with scale 2 gives 300 /
    // 3000 / 2 = 0.05.
    maskBrushRadius = x / std::min(asset->width, asset->height) / *k;
}

// If at least one mask is on, the states are remembered and all are switched off; otherwise the
// remembered states come back. With A on and B off, the first call stores that pair and hides A,
// and the second shows A again but leaves B off.
void StudioStore::toggleAllMaskEffects() {
    const ImageLayer* layer = selectedImageLayer();
    if (!layer || !layer->masks || layer->masks->empty()) return;
    const Uuid layerID = layer->id;
    std::vector<LayerMask> masks = layer->masks->toVector();
    if (std::ranges::any_of(masks, &LayerMask::isEnabled)) {
        MaskVisibilitySnapshot snapshot{project->id, {}};
        for (LayerMask& m : masks) {
            snapshot.states[m.id] = m.isEnabled;
            m.isEnabled = false;
        }
        maskVisibilitySnapshots[layerID] = std::move(snapshot);
    } else {
        const auto saved = maskVisibilitySnapshots.find(layerID);
        const bool usable = saved != maskVisibilitySnapshots.end() && saved->second.projectID == project->id;
        for (LayerMask& m : masks) {
            // Without a usable snapshot there is no entry to search, so a blank iterator fills the
            // other branch; the usable test on the next line keeps it from being compared. A mask
            // missing from the snapshot, such as one added later, is switched on.
            const auto state = usable ? saved->second.states.find(m.id) : decltype(saved->second.states.end()){};
            m.isEnabled = usable && state != saved->second.states.end() ? state->second : true;
        }
        // Restoring can leave nothing visible, for example when the one mask that was on has since
        // been deleted. Switching all on then keeps the toggle from appearing to do nothing.
        if (std::ranges::none_of(masks, &LayerMask::isEnabled))
            for (LayerMask& m : masks) m.isEnabled = true;
    }
    if (masks == layer->masks->toVector()) return;
    applyProjectEdit([&](StudioProject& p) {
        const auto index = indexOfID(p.layers, layerID);
        if (index) p.layers.mutableAt(*index).masks = masks;
    });
}

}  // namespace kavri
