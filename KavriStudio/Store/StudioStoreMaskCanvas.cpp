/*
 * Turns presses and drags on the photo canvas into edits of the selected layer's mask components.
 * The controls are built from the store, a press is matched to one of them, and selecting that
 * control yields a MaskCanvasDrag that the caller keeps and passes to each move and to the
 * release. The drag carries the ids it was started for, and a move is dropped once the store's
 * selection no longer matches them. Its didEdit flag pairs beginEditing with endEditing, so the
 * release has to receive the same drag that the moves changed.
 */
#include "Store/StudioStoreMaskCanvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kavri {

namespace {

// Compared with the store's inspectorTab, so it must match that tab's value exactly.
constexpr const char* kMaskInspectorTab = "마스크";

const char* toolName(MaskTool tool) {
    switch (tool) {
    case MaskTool::brush: return "브러시";
    case MaskTool::linear: return "선형";
    case MaskTool::radial: return "방사형";
    case MaskTool::rectangle: return "사각형";
    case MaskTool::polygon: return "다각형";
    }
    // Reached only for a value outside the listed tools; such a value is named as a brush.
    return "브러시";
}

}  // namespace

std::optional<MaskCanvasMapping> photoMaskCanvasMapping(const StudioStore& store) {
    const std::optional<MaskCanvasGeometry> g = store.maskCanvasGeometry();
    if (!g) return std::nullopt;
    return MaskCanvasMapping::make(g->canvasWidth, g->canvasHeight, g->layerFrame);
}

bool isMaskPanelShowing(const StudioStore& store) {
    if (store.isCreativePanelVisible(CreativePanelKind::masks)) return true;
    // In timeline workspaces only the masks panel counts, so the inspector tab is not consulted
    // there.
    if (usesTimeline(store.project->workspace)) return false;
    return *store.inspectorTab == kMaskInspectorTab && store.isCreativePanelVisible(CreativePanelKind::adjustments);
}

bool maskCanvasInputActive(const StudioStore& store) {
    return isMaskPanelShowing(store) && !usesTimeline(store.project->workspace) && !*store.compareOriginal &&
           !*store.liquifyEnabled && !*store.retouchEnabled && !*store.pickingRetouchSource && !store.isPhotoCropActive() &&
           !store.isPhotoSelectionToolActive() && !store.photoSelectionPrefersLayerPointer();
}

std::optional<MaskCanvasDrag> selectMaskComponentAtCanvasPoint(StudioStore& store, const MaskCanvasControl& control,
                                                               double unitX, double unitY) {
    if (!store.selectedLayer->has_value()) return std::nullopt;
    // Every lookup comes before the first change to the store, so a control whose mask or
    // component has gone leaves the selection and status untouched.
    const std::optional<MaskCanvasMapping> geometry = photoMaskCanvasMapping(store);
    const ImageLayer* layer = store.selectedImageLayer();
    if (!geometry || !layer || !layer->masks) return std::nullopt;
    const auto mask = std::ranges::find(*layer->masks, control.maskID, &LayerMask::id);
    if (mask == layer->masks->end()) return std::nullopt;
    const auto found = std::ranges::find(mask->components, control.componentID, &MaskComponent::id);
    if (found == mask->components.end()) return std::nullopt;
    // Copies: selecting may change the project the iterators point into.
    const LayerMask selected = *mask;
    const MaskComponent component = *found;
    const Uuid layerID = **store.selectedLayer;

    if (*store.selectedMask != selected.id) store.selectMask(selected.id);
    store.selectMaskComponent(component.id);
    // A component without a label goes by its tool: an unlabelled radial component in mask "A"
    // gives "A · 방사형 선택됨".
    const std::string what = component.label ? std::string(*component.label) : std::string(toolName(component.tool));
    store.status = std::string(selected.name) + " · " + what + " 선택됨";

    MaskCanvasControl::Kind kind = control.kind;
    // Dragging a pin moves the whole component. For brush and raster components no drag starts,
    // but the selection and status have already changed, so an empty result does not mean that
    // nothing happened.
    if (kind.value == MaskCanvasControl::Kind::Case::pin) {
        if (component.raster || component.tool == MaskTool::brush) return std::nullopt;
        kind = MaskCanvasControl::Kind::of(MaskCanvasControl::Kind::Case::move);
    }
    return MaskCanvasDrag{layerID, selected.id, component, kind, geometry->normalizedPoint(unitX, unitY), *geometry, false};
}

void updateMaskCanvasDrag(StudioStore& store, MaskCanvasDrag& drag, double unitX, double unitY) {
    if (!maskCanvasInputActive(store) || *store.isBusy) return;
    if (*store.selectedLayer != drag.layerID || *store.selectedMask != drag.maskID ||
        *store.selectedMaskComponent != drag.component.id)
        return;
    const std::optional<MaskComponent> current = store.currentMaskComponent();
    if (!current) return;
    const MaskComponent candidate = drag.applied(unitX, unitY);
    // The candidate is compared with the store's current component, not with the shape at the
    // press. If a point went from 0.4 to 0.6 and is dragged back to 0.4, it differs from the
    // stored 0.6 and is written. A press without movement returns here, before a gesture is
    // opened.
    if (!candidate.isValid() || candidate == *current) return;
    if (!drag.didEdit) {
        store.beginEditing();
        drag.didEdit = true;
    }
    const Uuid maskID = drag.maskID;
    // The component is found again by id inside the callback, and nothing is written if the mask
    // is another one or the component is gone.
    store.updateSelectedLayerMask([&](LayerMask& m) {
        if (m.id != maskID) return;
        const auto target = std::ranges::find(m.components, candidate.id, &MaskComponent::id);
        if (target != m.components.end()) *target = candidate;
    });
}

void endMaskCanvasDrag(StudioStore& store, const MaskCanvasDrag& drag) {
    if (drag.didEdit) store.endEditing();
}

std::vector<MaskCanvasControl> photoMaskCanvasControls(const StudioStore& store, double viewWidth, double viewHeight) {
    const std::optional<MaskCanvasMapping> geometry = photoMaskCanvasMapping(store);
    const ImageLayer* layer = store.selectedImageLayer();
    if (!geometry || !layer) return {};
    const std::vector<LayerMask> masks = layer->masks ? layer->masks->toVector() : std::vector<LayerMask>{};
    return MaskCanvasControl::controls(masks, *store.selectedMask, *store.selectedMaskComponent, viewWidth, viewHeight,
                                       *geometry);
}

std::optional<MaskCanvasControl> hitMaskCanvasControl(const std::vector<MaskCanvasControl>& controls, Point point,
                                                      double radius, double zoomScale) {
    std::optional<MaskCanvasControl> best;
    double bestDistance = 0;
    for (const MaskCanvasControl& c : controls) {
        const double d = std::hypot(c.position.x - point.x, c.position.y - point.y);
        // Written as a negation so that a distance that is not a number is rejected too.
        if (!(d <= radius)) continue;
        // The first control in range is taken without a comparison, so bestDistance is read only
        // once it is set. With radius 10 and distances 12, 4 and 6, the first is skipped, the
        // second becomes best, and hitOrder decides between the third and it.
        if (!best || MaskCanvasControl::hitOrder(c, d, *best, bestDistance, zoomScale)) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace kavri
