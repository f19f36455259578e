// Range components of the selected photo layer's masks, and the colour a colour range picks on
// the photo.

#include <algorithm>
#include <cmath>

#include "Store/MaskComponentEdits.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kPickColourStatus = "사진에서 선택할 색상을 클릭하세요.";
constexpr const char* kColourPickedStatus = "색상 범위 선택됨 · 범위 폭과 부드러움을 조절하세요.";

// Range components carry the brush tool, and the caller then sets colorRange or luminanceRange.
// Code that needs to recognise a range must test those fields, as beginMaskColorSampling does, and
// not the tool.
MaskComponent rangeComponent(MaskOperation operation, const char* label) {
    MaskComponent c;
    c.tool = MaskTool::brush;
    c.operation = operation;
    c.radius = 0.05;
    c.hardness = 0.6;
    c.opacity = 1;
    c.label = Text(label);
    return c;
}

// Accepts 0 and 1 themselves; infinities and values that are not numbers fail.
bool isUnitChannel(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

}  // namespace

void StudioStore::addColorRangeMask(MaskOperation operation, bool asNewMask) {
    MaskComponent c = rangeComponent(operation, "색상 범위");
    c.colorRange = ColorRangeMask{};
    addRangeMaskComponent(c, asNewMask);
    // Must follow the insertion, because sampling aims at the selected component and the insertion
    // is what selects the new one.
    beginMaskColorSampling();
}

void StudioStore::addLuminanceRangeMask(MaskOperation operation, bool asNewMask) {
    MaskComponent c = rangeComponent(operation, "밝기 범위");
    c.luminanceRange = LuminanceRangeMask{0.25, 0.75, 0.15};
    addRangeMaskComponent(c, asNewMask);
}

void StudioStore::addRangeMaskComponent(const MaskComponent& component, bool asNewMask) {
    // A selected id alone is not enough, as it may not resolve to an image layer; in that case
    // nothing is added and the selection stays.
    if (usesTimeline(project->workspace) || !selectedLayer->has_value() || !selectedImageLayer() || *isBusy) return;
    stopColorSampling();
    endMaskGesture();
    maskEditingEnabled = false;
    const std::optional<LayerMask> selected = selectedLayerMask();
    // An empty maskID stands for a new mask, either because one was asked for or because no mask
    // is selected to add to.
    const std::optional<Uuid> maskID = asNewMask || !selected ? std::nullopt : std::optional<Uuid>(selected->id);
    LayerMask newMask;
    newMask.name = Text(component.displayName());
    newMask.components = {component};
    const Uuid layerID = **selectedLayer;
    applyProjectEdit([&](StudioProject& p) { addMaskComponent(p, layerID, maskID, component, newMask); });
    // Selected after the edit, so the ids refer to what was just inserted: the existing mask if
    // there was one, otherwise newMask.
    selectedMask = maskID.value_or(newMask.id);
    selectedMaskComponent = component.id;
    canvasNavigationTool = CanvasNavigationTool::edit;
    // maskCanvasInputActive is false while any of these three modes is on, so they are switched
    // off to free the canvas for the mask.
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
    showMaskOverlay = true;
    refreshPreview();
}

void StudioStore::beginMaskColorSampling() {
    if (usesTimeline(project->workspace) || *isBusy || !selectedLayer->has_value()) return;
    const std::optional<LayerMask> mask = selectedLayerMask();
    const std::optional<MaskComponent> component = currentMaskComponent();
    if (!mask || !component || !component->colorRange) return;
    stopColorSampling();
    endMaskGesture();
    maskEditingEnabled = false;
    canvasNavigationTool = CanvasNavigationTool::edit;
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
    // The target is kept as ids, which lets applyMaskColorSample check that the click still
    // belongs to the component that asked for it.
    maskColorSampleTarget = MaskColorSampleTarget{project->id, **selectedLayer, mask->id, component->id};
    colorSamplingInput.reset();
    refreshPreview();
    status = std::string(kPickColourStatus);
}

void StudioStore::applyMaskColorSample(double red, double green, double blue) {
    // An unusable colour is ignored without ending the sampling, so the next click can still pick.
    if (!isUnitChannel(red) || !isUnitChannel(green) || !isUnitChannel(blue)) return;
    const std::optional<MaskColorSampleTarget> target = *maskColorSampleTarget;
    if (!target) return;
    const std::optional<LayerMask> mask = selectedLayerMask();
    const std::optional<MaskComponent> component = currentMaskComponent();
    const bool current = !usesTimeline(project->workspace) && project->id == target->projectID &&
                         *selectedLayer == target->layerID && mask && mask->id == target->maskID &&
                         *selectedMaskComponent == target->componentID && component && component->colorRange;
    // A click after the selection has moved on ends the sampling instead of recolouring another
    // component.
    if (!current) {
        clearMaskColorSampling();
        return;
    }
    ColorRangeMask range = *component->colorRange;
    // A range that already has a sample keeps its saturation limits and hue width; only the colour
    // is replaced.
    if (!range.sample) {
        // The first pick also chooses how saturated the selected colours are; a near-neutral pick
        // selects neutral pixels of every hue.
        const double high = std::max({red, green, blue});
        // Black has no saturation to measure, and this branch also keeps the division below from
        // dividing by zero.
        if (high <= 0) {
            range.saturationMin = 0;
            range.saturationMax = 0.15;
            range.hueWidth = 180;
        } else {
            // For the colour 0.8, 0.4, 0.2 the saturation is (0.8 − 0.2) / 0.8 = 0.75, so the
            // limits become 0.5 and 1. For 0.5, 0.49, 0.49 it is 0.02, and the near-neutral case
            // below replaces the upper limit of 0.27 with 0.15.
            const double s = (high - std::min({red, green, blue})) / high;
            range.saturationMin = std::max(s - 0.25, 0.0);
            range.saturationMax = std::min(s + 0.25, 1.0);
            if (s < 0.05) {
                range.hueWidth = 180;
                range.saturationMax = 0.15;
            }
        }
    }
    range.sample = RGBColor{red, green, blue};
    setCurrentColorRange(range);
    clearMaskColorSampling();
    showMaskOverlay = true;
    refreshPreview();
    status = std::string(kColourPickedStatus);
}

void StudioStore::setCurrentColorRange(const ColorRangeMask& range) {
    const std::optional<MaskComponent> component = currentMaskComponent();
    // An invalid or unchanged range returns before the mask is touched.
    if (!component || !component->colorRange || !range.isValid() || *component->colorRange == range) return;
    // `component` is a copy, so the callback uses its id to find the stored one.
    const Uuid componentID = component->id;
    updateSelectedLayerMask([&](LayerMask& m) {
        const auto found = std::ranges::find(m.components, componentID, &MaskComponent::id);
        if (found != m.components.end()) found->colorRange = range;
    });
}

void StudioStore::clearMaskColorSampling() {
    // Without a target there is nothing to clear, so repeated calls do not refresh the preview
    // again.
    if (!maskColorSampleTarget->has_value()) return;
    maskColorSampleTarget = std::nullopt;
    colorSamplingInput.reset();
    refreshPreview();
}

}  // namespace kavri
