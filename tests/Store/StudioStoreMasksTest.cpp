/*
 * Exercises the store's mask commands on one image layer, from selection and creation through
 * drawing to hiding. Each test builds a MaskStore, calls the store with canvas fractions, then
 * reads the layer back out of the project. A gesture runs begin, continue, end, and undo counts
 * show which calls make a step. Selection, tool and brush settings are observable values on the
 * store, apart from the masks held in the project.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// The photo project (layer A is 400 × 200 pixels) with A selected; A covers the left half of an
// 800 × 200 canvas, so canvas x fractions 0…0.5 are A's picture and its radii scale by k = 1.
struct MaskStore {
    StoreHarness h;
    // Remembered so a test can still name this layer after the selection has moved elsewhere.
    Uuid layer;
    StudioStore& s() { return *h.store; }

    MaskStore() {
        h.open(makePhotoProject());
        layer = h.store->project->layers[0].id;
        // Canvas x 0.25 is pixel 200, which is 0.5 of the 400-pixel rect. The rect is as high as
        // the canvas, so y fractions pass through unchanged.
        h.editor->geometry = MaskCanvasGeometry{800, 200, Rect{0, 0, 400, 200}};
        h.store->selectedLayer = layer;
        h.settle();
    }
    const ImageLayer& image() const { return h.store->project->layers[0]; }
    // Returns a copy, so a component taken from it keeps its values while later edits change the
    // project. A layer without a mask list reads as an empty vector.
    std::vector<LayerMask> masks() const { return image().masks ? image().masks->toVector() : std::vector<LayerMask>{}; }
    void setMasks(std::vector<LayerMask> masks) {
        // Replaces the whole list of the first layer, whichever layer is selected.
        s().applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = masks; });
    }
};

LayerMask maskWith(std::vector<MaskComponent> components, bool enabled = true) {
    LayerMask m;
    m.components = std::move(components);
    m.isEnabled = enabled;
    return m;
}

// Holding a colorRange is what makes a component a range; without one it counts as a shape.
MaskComponent rangeComponent() {
    MaskComponent c;
    c.colorRange = ColorRangeMask{};
    return c;
}

TEST(StudioStoreMasks, TheSelectedMaskFallsBackToTheFirstAndSelectionFollowsTheKindOfComponent) {
    MaskStore t;
    EXPECT_FALSE(t.s().selectedLayerMask()) << "no masks";
    MaskComponent linear;
    linear.tool = MaskTool::linear;
    linear.operation = MaskOperation::subtract;
    // In b the range comes second, so picking simply the first component would give a different
    // id.
    const LayerMask a = maskWith({MaskComponent{}, linear}), b = maskWith({MaskComponent{}, rangeComponent()});
    t.setMasks({a, b});
    EXPECT_EQ(t.s().selectedLayerMask()->id, a.id);
    t.s().selectedMask = Uuid::random();
    EXPECT_EQ(t.s().selectedLayerMask()->id, a.id) << "an id the layer does not hold";

    // Switched on first, so the false read below must come from selectMask.
    t.s().maskEditingEnabled = true;
    t.s().selectMask(b.id);
    EXPECT_EQ(*t.s().selectedMask, b.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, b.components[1].id) << "its first range component";
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    t.s().selectMask(Uuid::random());
    EXPECT_EQ(*t.s().selectedMask, b.id) << "an unknown mask changes nothing";

    t.s().selectMask(a.id);
    // The arrow reaches the optional inside the observable: mask a is selected while no component
    // is.
    EXPECT_FALSE(t.s().selectedMaskComponent->has_value()) << "only shapes: none";
    t.s().liquifyEnabled = true;
    // Selecting a shape loads its tool and operation into the drawing settings, turns mask editing
    // on and liquify off.
    t.s().selectMaskComponent(linear.id);
    EXPECT_EQ(*t.s().maskTool, MaskTool::linear);
    EXPECT_EQ(*t.s().maskOperation, MaskOperation::subtract);
    EXPECT_TRUE(*t.s().maskEditingEnabled) << "a shape can be drawn on";
    EXPECT_FALSE(*t.s().liquifyEnabled);
    t.s().selectMask(b.id);
    t.s().selectMaskComponent(b.components[1].id);
    EXPECT_FALSE(*t.s().maskEditingEnabled) << "a range cannot";
}

TEST(StudioStoreMasks, NewMasksAreNumberedAndSelected) {
    MaskStore t;
    t.s().createMask();
    t.s().createMask();
    ASSERT_EQ(t.masks().size(), 2u);
    EXPECT_EQ(t.masks()[0].name.str(), "마스크 1");
    EXPECT_EQ(t.masks()[1].name.str(), "마스크 2");
    EXPECT_EQ(*t.s().selectedMask, t.masks()[1].id);
    EXPECT_TRUE(*t.s().showMaskOverlay);
    EXPECT_TRUE(*t.s().maskEditingEnabled);
    // Each createMask is a step of its own.
    EXPECT_EQ(t.h.undoCount(Workspace::image), 2u);

    // With true as the last argument a new mask is made although one is already selected, so the
    // count goes from 2 to 3.
    t.s().activateMaskTool(MaskTool::radial, MaskOperation::subtract, true);
    EXPECT_EQ(t.masks().size(), 3u);
    EXPECT_EQ(*t.s().maskTool, MaskTool::radial);
    EXPECT_FALSE(t.s().selectedMaskComponent->has_value());
}

TEST(StudioStoreMasks, ABrushStrokeIsOneComponentAndOneUndoStep) {
    MaskStore t;
    t.s().maskEditingEnabled = true;
    t.s().maskBrushRadius = 0.1;
    // Above the upper limit of 1, to show the clamp in the component; flow 0.5 passes through as
    // it is.
    t.s().maskBrushHardness = 1.5;
    t.s().maskBrushFlow = 0.5;
    // x 0.75 is canvas pixel 600, to the right of the picture's edge at 400.
    t.s().beginMaskStroke(std::nullopt, 0.75, 0.5);
    EXPECT_TRUE(t.masks().empty()) << "off the layer's picture nothing happens";

    t.s().beginMaskStroke(std::nullopt, 0.25, 0.5);
    ASSERT_EQ(t.masks().size(), 1u) << "the press made a mask to draw into";
    // Counted after the press, so the step that made the mask is already included and the stroke
    // alone must add one.
    const std::size_t before = t.h.undoCount(Workspace::image);
    ASSERT_TRUE(t.s().maskGesture());
    const MaskComponent c = t.masks()[0].components.at(0);
    EXPECT_EQ(c.points, (std::vector<NormalizedPoint>{{0.5, 0.5}}));
    EXPECT_DOUBLE_EQ(c.radius, 0.1 * 200 / 200);
    EXPECT_EQ(c.hardness, 1) << "clamped";
    EXPECT_EQ(c.flow, 0.5);
    EXPECT_EQ(*t.s().selectedMaskComponent, c.id);

    // The asset is 400 pixels wide: 0.3 pixels is 0.00075 of it, 0.6 pixels 0.0015.
    t.s().continueMaskStroke((0.5 + 0.00075) / 2, 0.5);
    EXPECT_EQ(t.masks()[0].components[0].points.size(), 1u) << "closer than half a pixel";
    // Halving turns a picture fraction into a canvas fraction. Distance is measured from the last
    // kept point: 0.6 pixels from 0.5 is enough, whereas from the rejected sample it would be only
    // 0.3.
    t.s().continueMaskStroke((0.5 + 0.0015) / 2, 0.5);
    EXPECT_EQ(t.masks()[0].components[0].points.size(), 2u);
    t.s().endMaskGesture();
    EXPECT_FALSE(t.s().maskGesture());
    EXPECT_EQ(t.h.undoCount(Workspace::image), before + 1) << "the stroke is one step";

    // False means undo. The mask made by the press stays, since its creation is an earlier step.
    t.s().applyUndoRedo(false);
    EXPECT_TRUE(t.masks()[0].components.empty()) << "undo removes the whole stroke";
}

TEST(StudioStoreMasks, ShapeDragsMoveTheSecondPointAndIgnoreAnotherLayer) {
    MaskStore t;
    t.s().activateMaskTool(MaskTool::rectangle, MaskOperation::add, false);
    // The operation passed with the press wins over the add chosen with the tool.
    t.s().beginMaskStroke(MaskOperation::subtract, 0.1, 0.2);
    t.s().continueMaskStroke(0.3, 0.6);
    // A further move overwrites the second point instead of adding a third. The press at 0.1 is
    // pixel 80 of 400, so 0.2; this move at 0.4 is pixel 320, so 0.8.
    t.s().continueMaskStroke(0.4, 0.8);
    const MaskComponent c = t.masks()[0].components.at(0);
    EXPECT_EQ(c.operation, MaskOperation::subtract);
    EXPECT_FALSE(c.flow) << "only brushes carry flow";
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_NEAR(c.points[0].x, 0.2, 1e-12);
    EXPECT_NEAR(c.points[1].x, 0.8, 1e-12);
    EXPECT_NEAR(c.points[1].y, 0.8, 1e-12);

    // The gesture is still open here and stays tied to the layer it began on.
    t.s().selectedLayer = t.s().project->layers[1].id;
    t.s().continueMaskStroke(0.2, 0.2);
    EXPECT_EQ(t.masks()[0].components[0].points[1].x, c.points[1].x) << "the selected layer changed";
}

TEST(StudioStoreMasks, BrushPixelRadiusReadsBackAndIsLimitedToThePicture) {
    MaskStore t;
    EXPECT_EQ(t.s().maskBrushPixelRadiusRange(), (std::pair<double, double>{1, 400}));
    t.s().setMaskBrushPixelRadius(30);
    EXPECT_DOUBLE_EQ(t.s().maskBrushPixelRadius(), 30);
    // The setting is stored as a fraction of the canvas height: 30 / 200 = 0.15.
    EXPECT_DOUBLE_EQ(*t.s().maskBrushRadius, 30.0 / 200);
    t.s().setMaskBrushPixelRadius(0.2);
    EXPECT_DOUBLE_EQ(t.s().maskBrushPixelRadius(), 1);
    t.s().setMaskBrushPixelRadius(10000);
    EXPECT_DOUBLE_EQ(t.s().maskBrushPixelRadius(), 400);
    // The last accepted radius was 400 pixels, stored as 400 / 200 = 2.0, and that value must
    // survive the next call.
    t.h.editor->geometry = std::nullopt;
    t.s().setMaskBrushPixelRadius(50);
    EXPECT_DOUBLE_EQ(*t.s().maskBrushRadius, 2.0) << "without canvas geometry nothing changes";
}

TEST(StudioStoreMasks, ResetAndClearChangeOnlyWhatDiffers) {
    MaskStore t;
    LayerMask m = maskWith({});
    t.setMasks({m});
    // Read after setMasks, so only the two commands below can change the count.
    const std::size_t before = t.h.undoCount(Workspace::image);
    t.s().clearSelectedMaskComponents();
    t.s().resetSelectedMaskAdjustments();
    EXPECT_EQ(t.h.undoCount(Workspace::image), before) << "nothing changed, no step";
    m.components = {MaskComponent{}};
    m.adjustments.exposure = 1;
    t.setMasks({m});
    t.s().resetSelectedMaskAdjustments();
    EXPECT_EQ(t.masks()[0].adjustments, MaskAdjustments{});
    t.s().clearSelectedMaskComponents();
    EXPECT_TRUE(t.masks()[0].components.empty());
}

TEST(StudioStoreMasks, HidingAndShowingAllMasksRestoresTheirStates) {
    MaskStore t;
    // One shown and one hidden, so restoring saved states differs from showing everything.
    const LayerMask a = maskWith({}, true), b = maskWith({}, false);
    t.setMasks({a, b});
    const auto states = [&] {
        std::vector<bool> out;
        for (const LayerMask& m : t.masks()) out.push_back(m.isEnabled);
        return out;
    };
    // The first toggle saves each mask's state and hides them all; the next one puts the states
    // back.
    t.s().toggleAllMaskEffects();
    EXPECT_EQ(states(), (std::vector<bool>{false, false}));
    t.s().toggleAllMaskEffects();
    EXPECT_EQ(states(), (std::vector<bool>{true, false}));

    // A mask added after the hide has no saved state and is shown; the others keep theirs.
    t.s().toggleAllMaskEffects();
    const LayerMask c = maskWith({}, false);
    // The first two are passed on as they now stand, hidden, with their ids, which lets the saved
    // states find them again.
    t.setMasks({t.masks()[0], t.masks()[1], c});
    t.s().toggleAllMaskEffects();
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true}));
    // When only masks saved as hidden remain, every one shows.
    t.setMasks({a, b});
    t.s().toggleAllMaskEffects();
    // Only b is left, saved as hidden. Restoring it would show nothing, so the toggle shows it
    // instead.
    t.setMasks({t.masks()[1]});
    t.s().toggleAllMaskEffects();
    EXPECT_EQ(states(), (std::vector<bool>{true}));

    // A snapshot from another project is not used.
    t.s().toggleAllMaskEffects();
    // Snapshots are kept by layer id. The toggle above has just written this one, and only its
    // project is altered.
    t.s().maskVisibilitySnapshots[t.layer].projectID = Uuid::random();
    t.setMasks({maskWith({}, false), maskWith({}, false)});
    t.s().toggleAllMaskEffects();
    EXPECT_EQ(states(), (std::vector<bool>{true, true}));

    MaskStore empty;
    empty.s().toggleAllMaskEffects();
    EXPECT_TRUE(empty.masks().empty());
}

}  // namespace
}  // namespace kavri::test
