/*
 * Queues steps that put two masks on the selected photo layer, picture first the radial and then
 * the linear one, and finally take the masks off again. The steps share the store by reference and
 * a list of four ids, which the first step fills and the second reads to switch the selection.
 * Their order therefore matters.
 */
#include <memory>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

namespace {

MaskComponent shape(MaskTool tool, std::vector<NormalizedPoint> points, double hardness) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    c.hardness = hardness;
    return c;
}

}  // namespace

// Runs after the photo selection scenes: the image engine scenes' photo is the selected layer.
void addMaskCanvasScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // Held by a shared pointer because the steps outlive this function's locals; it stays empty
    // until the first step runs.
    auto ids = std::make_shared<std::vector<Uuid>>();  // radial mask, radial, linear mask, linear
    steps.push_back([&store, ids] {
        // Falls back to the first layer only when none is selected; in a project without layers
        // the step stops at the check further down.
        if (!store.selectedLayer->has_value() && !store.project->layers.empty())
            store.selectedLayer = store.project->layers[0].id;
        LayerMask sun;
        sun.name = Text("마스크 1");
        MaskComponent radial = shape(MaskTool::radial, {{0.7, 0.7}, {0.86, 0.84}}, 0.5);
        sun.components = {radial};
        LayerMask ground;
        ground.name = Text("마스크 2");
        MaskComponent linear = shape(MaskTool::linear, {{0.3, 0.2}, {0.34, 0.48}}, 0.6);
        // shape() leaves the operation at its default, so subtract is set separately, before the
        // component is copied into the mask.
        MaskComponent cut = shape(MaskTool::rectangle, {{0.22, 0.72}, {0.3, 0.8}}, 1);
        cut.operation = MaskOperation::subtract;
        ground.components = {linear, cut};
        *ids = {sun.id, radial.id, ground.id, linear.id};
        const std::optional<Uuid> layer = *store.selectedLayer;
        if (!layer) return;
        store.applyProjectEdit([&](StudioProject& p) {
            for (std::size_t i = 0; i < p.layers.size(); ++i)
                if (p.layers[i].id == *layer) p.layers.mutableAt(i).masks = std::vector<LayerMask>{sun, ground};
        });
        store.showInspectorTab("마스크");
        store.selectMask(sun.id);
        store.selectMaskComponent(radial.id);
        store.maskEditingEnabled = false;
    });
    steps.push_back(shot("mask-canvas-radial.png"));
    steps.push_back([&store, ids] {
        if (ids->size() < 4) return;
        store.selectMask((*ids)[2]);
        store.selectMaskComponent((*ids)[3]);
        store.maskEditingEnabled = false;
    });
    steps.push_back(shot("mask-canvas-linear.png"));
    steps.push_back([&store] {
        store.setMaskEditingEnabled(false);
        store.showInspectorTab("색상");
        // Read again here, so the same layer must still be selected. The reset removes the layer's
        // whole mask list, which the first step had replaced rather than extended.
        const std::optional<Uuid> layer = *store.selectedLayer;
        if (!layer) return;
        store.applyProjectEdit([&](StudioProject& p) {
            for (std::size_t i = 0; i < p.layers.size(); ++i)
                if (p.layers[i].id == *layer) p.layers.mutableAt(i).masks.reset();
        });
    });
}

}  // namespace kavri::screenshots
