/*
 * Checks how masks are selected, dragged and hit on the photo canvas, driving the store directly
 * and without a view. A press resolves the ids in a handle to a mask and a component, selects both
 * and returns a drag; updates then rewrite the shape from that drag, and the end call closes the
 * undo step. The results are read back from the project, the selection, the status text and the
 * undo count. Points passed to the press and the updates are normalised, while hit testing works
 * in view points.
 */
#include <gtest/gtest.h>

#include "Store/StudioStoreMaskCanvas.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Case = MaskCanvasControl::Kind::Case;
using Kind = MaskCanvasControl::Kind;

// Layer A (400 × 200) fills a 400 × 200 canvas: canvas unit points are A's normalised points.
struct CanvasStore {
    StoreHarness h;
    Uuid layer;
    StudioStore& s() { return *h.store; }

    // The project has to be open before layers[0] can be read. The geometry takes the place of a
    // laid-out view: with the layer's frame equal to the whole canvas, (0.5, 0.25) is the view
    // point (200, 50).
    CanvasStore() {
        h.open(makePhotoProject());
        layer = h.store->project->layers[0].id;
        h.editor->geometry = MaskCanvasGeometry{400, 200, Rect{0, 0, 400, 200}};
        h.store->selectedLayer = layer;
        h.store->showCreativePanel(CreativePanelKind::masks);
        h.settle();
    }
    // Returns a copy, so a list read earlier does not follow later edits. A layer without a mask
    // list reads as an empty vector.
    std::vector<LayerMask> masks() const {
        const ImageLayer& l = h.store->project->layers[0];
        return l.masks ? l.masks->toVector() : std::vector<LayerMask>{};
    }
    // Replaces the whole list through a project edit. A test that counts undo steps reads the
    // count after this call, so that the setup is not included.
    void setMasks(std::vector<LayerMask> masks) {
        s().applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = masks; });
        h.settle();
    }
    // Only the two ids and the kind are filled in. A press looks the handle up by them and gets
    // its point as separate arguments, so no position is needed here.
    MaskCanvasControl control(const LayerMask& m, const MaskComponent& c, Kind kind) {
        MaskCanvasControl control;
        control.maskID = m.id;
        control.componentID = c.id;
        control.kind = kind;
        return control;
    }
};

MaskComponent shape(MaskTool tool, std::vector<NormalizedPoint> points) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    return c;
}

LayerMask maskOf(std::string name, std::vector<MaskComponent> components) {
    LayerMask m;
    m.name = Text(std::move(name));
    m.components = std::move(components);
    return m;
}

TEST(StudioStoreMaskCanvas, TheMaskPanelShowsThroughItsPanelOrThePhotoInspectorTab) {
    struct Row {
        const char* why;
        Workspace workspace;
        bool masksPanel;
        const char* tab;
        bool showing;
    };
    const Row rows[] = {
        {"video, masks panel", Workspace::video, true, "색상", true},
        {"video, only the mask tab", Workspace::video, false, "마스크", false},
        {"image, mask tab in the adjustments panel", Workspace::image, false, "마스크", true},
        {"image, another tab", Workspace::image, false, "색상", false},
        {"raw, masks panel", Workspace::raw, true, "색상", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StoreHarness h;
        h.open(r.workspace == Workspace::video ? makeVideoProject() : makePhotoProject());
        // Replaces the project by a copy that differs only in its workspace, so the raw row can
        // reuse the photo project.
        h.store->project = [&] {
            StudioProject p = *h.store->project;
            p.workspace = r.workspace;
            return p;
        }();
        // The adjustments panel is shown in every row. So the second row is false because of the
        // workspace, not because the panel with the tab is missing.
        h.store->showCreativePanel(CreativePanelKind::adjustments);
        if (r.masksPanel) h.store->showCreativePanel(CreativePanelKind::masks);
        else h.store->hideCreativePanel(CreativePanelKind::masks);
        h.store->inspectorTab = r.tab;
        h.settle();
        ASSERT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::adjustments) || r.masksPanel);
        EXPECT_EQ(isMaskPanelShowing(*h.store), r.showing);
    }
}

TEST(StudioStoreMaskCanvas, AnyOtherCanvasToolTakesThePointerFromTheMasks) {
    struct Row {
        const char* why;
        std::function<void(StudioStore&)> change;
    };
    const Row rows[] = {
        {"comparing", [](StudioStore& s) { s.compareOriginal = true; }},
        {"liquify", [](StudioStore& s) { s.liquifyEnabled = true; }},
        {"retouch", [](StudioStore& s) { s.retouchEnabled = true; }},
        {"picking a retouch source", [](StudioStore& s) { s.pickingRetouchSource = true; }},
        {"the crop tool", [](StudioStore& s) { s.inspectorTab = "자르기"; }},
        {"a selection tool", [](StudioStore& s) { s.selectPhotoSelectionTool(PhotoSelectionTool::rectangle); }},
        {"the masks panel hidden", [](StudioStore& s) { s.hideCreativePanel(CreativePanelKind::masks); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        CanvasStore t;
        // Input is active before the change, so the false below can only come from the row's own
        // change.
        ASSERT_TRUE(maskCanvasInputActive(t.s()));
        r.change(t.s());
        EXPECT_FALSE(maskCanvasInputActive(t.s()));
    }
}

TEST(StudioStoreMaskCanvas, PressingAHandleSelectsItsComponentAndStartsTheRightDrag) {
    CanvasStore t;
    MaskComponent brush = shape(MaskTool::brush, {{0.2, 0.2}});
    MaskComponent radial = shape(MaskTool::radial, {{0.5, 0.5}, {0.6, 0.7}});
    MaskComponent labelled = shape(MaskTool::linear, {{0.1, 0.1}, {0.9, 0.9}});
    labelled.label = Text("하늘");
    const LayerMask first = maskOf("마스크 1", {brush}), second = maskOf("마스크 2", {radial, labelled});
    t.setMasks({first, second});
    // With the first mask selected, the later press on the second one shows that a press also
    // switches masks.
    t.s().selectedMask = first.id;

    // A brush pin selects and names it, but a brush has nothing to drag.
    EXPECT_FALSE(selectMaskComponentAtCanvasPoint(t.s(), t.control(first, brush, Kind::of(Case::pin)), 0.2, 0.8));
    EXPECT_EQ(*t.s().selectedMaskComponent, brush.id);
    EXPECT_EQ(*t.s().status, "마스크 1 · 브러시 선택됨");

    // A pin of any other shape moves the whole shape; the other mask becomes the selected one.
    std::optional<MaskCanvasDrag> drag =
        selectMaskComponentAtCanvasPoint(t.s(), t.control(second, radial, Kind::of(Case::pin)), 0.5, 0.25);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->kind, Kind::of(Case::move));
    EXPECT_EQ(drag->layerID, t.layer);
    EXPECT_EQ(drag->maskID, second.id);
    EXPECT_EQ(drag->component, radial);
    // The origin is the point of the press, not the centre of the shape, which is at (0.5, 0.5).
    EXPECT_EQ(drag->origin, (NormalizedPoint{0.5, 0.25}));
    EXPECT_FALSE(drag->didEdit);
    EXPECT_EQ(*t.s().selectedMask, second.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, radial.id);
    EXPECT_EQ(*t.s().status, "마스크 2 · 방사형 선택됨");

    drag = selectMaskComponentAtCanvasPoint(t.s(), t.control(second, labelled, Kind::of(Case::linearEnd)), 0.9, 0.9);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->kind, Kind::of(Case::linearEnd));
    EXPECT_EQ(*t.s().status, "마스크 2 · 하늘 선택됨") << "a label names the component";

    const std::string status = *t.s().status;
    // A handle goes stale in three ways here: a component id the mask lacks, a mask id the layer
    // lacks, and no canvas geometry. Each returns no drag and leaves even the status text alone.
    EXPECT_FALSE(selectMaskComponentAtCanvasPoint(t.s(), t.control(second, MaskComponent{}, Kind::of(Case::pin)), 0, 0));
    EXPECT_FALSE(selectMaskComponentAtCanvasPoint(t.s(), t.control(LayerMask{}, radial, Kind::of(Case::pin)), 0, 0));
    t.h.editor->geometry.reset();
    EXPECT_FALSE(selectMaskComponentAtCanvasPoint(t.s(), t.control(second, radial, Kind::of(Case::pin)), 0, 0));
    EXPECT_EQ(*t.s().status, status) << "handles that no longer resolve change nothing";
}

TEST(StudioStoreMaskCanvas, AHandleDragIsOneUndoStepAndAnIdleDragCommitsNothing) {
    CanvasStore t;
    // The first point is the centre and the second sets the half-extents, here 0.1 across and 0.2
    // down, so the right handle is at (0.6, 0.5).
    const MaskComponent radial = shape(MaskTool::radial, {{0.5, 0.5}, {0.6, 0.7}});
    const LayerMask mask = maskOf("마스크 1", {radial});
    t.setMasks({mask});
    const std::size_t before = t.h.undoCount(Workspace::image);

    std::optional<MaskCanvasDrag> idle =
        selectMaskComponentAtCanvasPoint(t.s(), t.control(mask, radial, Kind::of(Case::radialRight)), 0.6, 0.5);
    ASSERT_TRUE(idle);
    updateMaskCanvasDrag(t.s(), *idle, 0.6, 0.5);  // the half-extent it already has
    EXPECT_FALSE(idle->didEdit);
    endMaskCanvasDrag(t.s(), *idle);
    EXPECT_EQ(t.h.undoCount(Workspace::image), before);

    std::optional<MaskCanvasDrag> drag =
        selectMaskComponentAtCanvasPoint(t.s(), t.control(mask, radial, Kind::of(Case::radialRight)), 0.6, 0.5);
    // The edge ends at 0.8, where the second update puts the pointer, and the first update leaves
    // no trace. If the offsets of 0.1 and 0.2 were added up, it would end at 0.9.
    updateMaskCanvasDrag(t.s(), *drag, 0.7, 0.5);
    updateMaskCanvasDrag(t.s(), *drag, 0.8, 0.5);
    EXPECT_TRUE(drag->didEdit);
    // The edit stays open from the first real change until the end call, which is what makes both
    // updates one undo step.
    EXPECT_TRUE(t.s().editing);
    EXPECT_NEAR(t.masks()[0].components[0].points[1].x, 0.8, 1e-12) << "each update starts from the press";
    endMaskCanvasDrag(t.s(), *drag);
    EXPECT_FALSE(t.s().editing);
    EXPECT_EQ(t.h.undoCount(Workspace::image), before + 1);
    t.s().applyUndoRedo(false);
    EXPECT_EQ(t.masks()[0].components[0], radial);
}

TEST(StudioStoreMaskCanvas, ADragStopsWhenTheSelectionOrTheCanvasToolChanges) {
    struct Row {
        const char* why;
        std::function<void(StudioStore&)> change;
    };
    const Row rows[] = {
        {"another component selected", [](StudioStore& s) { s.selectedMaskComponent = Uuid::random(); }},
        {"liquify took the canvas", [](StudioStore& s) { s.liquifyEnabled = true; }},
        {"busy", [](StudioStore& s) { s.isBusy = true; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        CanvasStore t;
        const MaskComponent linear = shape(MaskTool::linear, {{0.1, 0.1}, {0.9, 0.9}});
        const LayerMask mask = maskOf("마스크 1", {linear});
        t.setMasks({mask});
        std::optional<MaskCanvasDrag> drag =
            selectMaskComponentAtCanvasPoint(t.s(), t.control(mask, linear, Kind::of(Case::linearStart)), 0.1, 0.1);
        ASSERT_TRUE(drag);
        // The change comes after a valid press, so the update has to check the store again and not
        // rely on the drag it was given.
        r.change(t.s());
        updateMaskCanvasDrag(t.s(), *drag, 0.3, 0.3);
        EXPECT_FALSE(drag->didEdit);
        EXPECT_EQ(t.masks()[0].components[0], linear);
    }
}

TEST(StudioStoreMaskCanvas, HitTestingTakesTheBestHandleWithinTheRadius) {
    CanvasStore t;
    const MaskComponent linear = shape(MaskTool::linear, {{0.25, 0.5}, {0.75, 0.5}});
    const MaskComponent other = shape(MaskTool::radial, {{0.25, 0.5}, {0.3, 0.6}});
    const LayerMask mask = maskOf("마스크 1", {other, linear});
    t.setMasks({mask});
    t.s().selectedMask = mask.id;
    t.s().selectedMaskComponent = linear.id;
    // In a 400 × 200 view the linear's start, middle and end are at (100, 100), (200, 100) and
    // (300, 100).
    const std::vector<MaskCanvasControl> controls = photoMaskCanvasControls(t.s(), 400, 200);
    ASSERT_EQ(controls.size(), 4u) << "the other shape's pin and the linear's three handles";
    // At (100, 100) lie the other shape's pin and the linear start: the selected handle wins.
    const std::optional<MaskCanvasControl> hit = hitMaskCanvasControl(controls, Point{101, 100}, 10, 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, Kind::of(Case::linearStart));
    // (150, 100) is 50 points from both the start and the middle, well over the radius of 10.
    // (195, 100) is 5 from the middle, so it takes the move handle.
    EXPECT_FALSE(hitMaskCanvasControl(controls, Point{150, 100}, 10, 1)) << "too far from every handle";
    EXPECT_EQ(hitMaskCanvasControl(controls, Point{195, 100}, 10, 1)->kind, Kind::of(Case::move));
}

}  // namespace
}  // namespace kavri::test
