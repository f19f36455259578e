/*
 * Checks selecting an area of a photo on the canvas, from the pointer press to what the selection
 * is turned into. Presses, moves and releases build a shape in the store's photoSelection state,
 * outside the document and its undo history, until it is converted to a mask or copied to a new
 * layer. The same polygon state also serves mask editing, where closing it adds a component to the
 * selected mask. Other tests cover what ends a selection or its tool: another pointer mode,
 * another layer, a workspace change or reopening the document. A small harness drives the store
 * through the calls a canvas would make.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "Model/ProjectDocument.hpp"
#include "Store/DetailRetouchControls.hpp"
#include "Store/LiquifyControls.hpp"
#include "Store/StudioStoreCommandContext.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Key = PhotoSelectionKeyPress::Key;

// The photo project with its first layer selected; the layer covers the 400 × 200 canvas, so
// canvas fractions are the layer's own points.
struct SelectionStore {
    StoreHarness h;
    // The ids of the project's two layers, kept because a test may add layers or change the
    // selection.
    Uuid first, second;
    StudioStore& s() { return *h.store; }

    // The frame is where the layer lies on the 400 by 200 canvas. A test passes a smaller one to
    // get canvas points that fall outside the layer.
    explicit SelectionStore(Rect frame = Rect{0, 0, 400, 200}) {
        h.open(makePhotoProject());
        first = h.store->project->layers[0].id;
        second = h.store->project->layers[1].id;
        h.editor->geometry = MaskCanvasGeometry{400, 200, frame};
        h.store->selectedLayer = first;
        h.settle();
    }
    // Runs a whole gesture in the order the store expects: tool, press, move, release. The tool
    // stays chosen afterwards, so a test can press again without selecting it.
    void drag(PhotoSelectionTool tool, NormalizedPoint from, NormalizedPoint to, bool cancelled = false) {
        s().selectPhotoSelectionTool(tool);
        s().beginPhotoSelectionDrag(from.x, from.y);
        s().updatePhotoSelectionDrag(to.x, to.y);
        s().endPhotoSelectionDrag(cancelled);
    }
    // Each press adds one point and no release is sent. The polygon stays open until
    // closePhotoPolygon or a key closes it.
    void polygon(const std::vector<NormalizedPoint>& points) {
        s().selectPhotoSelectionTool(PhotoSelectionTool::polygon);
        for (const NormalizedPoint& p : points) s().beginPhotoSelectionDrag(p.x, p.y);
    }
    // The result tells whether the store took the key; false means it passes on to others. The
    // flags stand in the order command, shift, option, repeat, and command is the key the messages
    // below call Ctrl.
    bool press(Key key, std::string name = {}, bool command = false, bool shift = false, bool option = false,
               bool repeat = false) {
        PhotoSelectionKeyPress k;
        k.key = key;
        k.name = std::move(name);
        k.command = command;
        k.shift = shift;
        k.option = option;
        k.isAutoRepeat = repeat;
        return s().handlePhotoSelectionKey(k);
    }
};

void expectPoint(const NormalizedPoint& p, double x, double y) {
    // The points come out of floating-point arithmetic, so they are compared with a tiny tolerance
    // instead of exactly.
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
}

TEST(StudioStorePhotoSelection, RectangleAndEllipseDragsHoldTheirShapeWithoutTouchingTheDocument) {
    // A selection is stored as a mask component, so each selection tool has a mask tool as its
    // counterpart; the ellipse becomes a radial shape.
    for (auto [tool, kind] : {std::pair{PhotoSelectionTool::rectangle, MaskTool::rectangle},
                              std::pair{PhotoSelectionTool::ellipse, MaskTool::radial}}) {
        SCOPED_TRACE(toString(tool));
        SelectionStore t;
        const StudioProject before = *t.s().project;
        t.s().selectPhotoSelectionTool(tool);
        t.s().beginPhotoSelectionDrag(0.2, 0.2);
        t.s().updatePhotoSelectionDrag(0.6, 0.8);
        EXPECT_FALSE(t.s().hasPhotoSelection()) << "a live drag is no held selection";
        t.s().endPhotoSelectionDrag(false);

        ASSERT_TRUE(t.s().hasPhotoSelection());
        const MaskComponent& c = *t.s().photoSelection->component;
        EXPECT_EQ(c.tool, kind);
        EXPECT_EQ(c.operation, MaskOperation::add);
        EXPECT_EQ(c.hardness, 1);
        EXPECT_EQ(c.opacity, 1);
        EXPECT_FALSE(c.inverted.has_value());
        // A box is stored as its centre and one corner. Dragging from (0.2, 0.2) to (0.6, 0.8)
        // gives the centre ((0.2 + 0.6) / 2, (0.2 + 0.8) / 2) = (0.4, 0.5). The layer fills the
        // canvas, so the numbers need no further conversion.
        ASSERT_EQ(c.points.size(), 2u);
        expectPoint(c.points[0], 0.4, 0.5);  // the box's centre
        expectPoint(c.points[1], 0.6, 0.8);  // the dragged corner
        EXPECT_EQ(*t.s().project, before);
        EXPECT_EQ(t.h.undoCount(Workspace::image), 0u);
    }
}

TEST(StudioStorePhotoSelection, DragEdgeCasesLeaveTheSelectionAsTheyShould) {
    struct Case {
        std::function<void(SelectionStore&)> act;
        // Whether hasPhotoSelection() must be true once act has run.
        bool held;
        const char* why;
    };
    const std::vector<Case> cases = {
        {[](SelectionStore& t) { t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.2 + 1e-7, 0.8}); }, false,
         "a box no wider than 1e-6 is no shape"},
        {[](SelectionStore& t) { t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8}, true); }, false,
         "a cancelled drag drops its live shape"},
        {[](SelectionStore& t) {
             t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
             t.s().invertPhotoSelection();
             // The rectangle tool is still active after the drag, so this press starts a new
             // gesture. The release follows without a move, so no new shape replaces the dropped
             // one.
             t.s().beginPhotoSelectionDrag(0.1, 0.1);
             EXPECT_FALSE(t.s().photoSelection->inverted) << "a new press drops the inversion";
             t.s().endPhotoSelectionDrag(false);
         },
         false, "a new press without a move drops the previous selection"},
        {[](SelectionStore& t) {
             t.s().selectPhotoSelectionTool(PhotoSelectionTool::rectangle);
             t.s().beginPhotoSelectionDrag(0.2, 0.2);
             t.s().updatePhotoSelectionDrag(0.6, 0.8);
             // Called with the drag still open. The next case makes the same call after the
             // release and keeps its shape, so the open drag is what decides.
             t.s().resetPhotoSelection();
         },
         false, "ending the tool during a drag drops the live shape"},
        {[](SelectionStore& t) {
             t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
             t.s().resetPhotoSelection();
             EXPECT_FALSE(t.s().isPhotoSelectionToolActive());
         },
         true, "ending the tool after the drag keeps the selection"},
        {[](SelectionStore& t) {
             t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
             t.s().selectPhotoSelectionTool(PhotoSelectionTool::ellipse);
         },
         true, "another tool on the same layer keeps the selection"},
        {[](SelectionStore& t) {
             t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
             t.s().selectPhotoLayerPointer();
             EXPECT_TRUE(t.s().photoSelectionPrefersLayerPointer());
             EXPECT_FALSE(t.s().isPhotoSelectionToolActive());
         },
         true, "the layer pointer keeps the selection"},
        {[](SelectionStore& t) {
             t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
             // Nothing clears the selection here. It is tied to the layer it was drawn on, and the
             // query reports false once another layer is selected.
             t.s().selectedLayer = t.second;
         },
         false, "a selection of another layer is stale"},
        {[](SelectionStore& t) {
             // Set before the drag, whose first step is choosing the tool. With that refused, the
             // press and move have no tool to work with.
             t.s().isBusy = true;
             t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
         },
         false, "no tool is chosen while busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh store for each case, so a tool or shape left by one cannot decide the next.
        SelectionStore t;
        c.act(t);
        EXPECT_EQ(t.s().hasPhotoSelection(), c.held);
    }
}

TEST(StudioStorePhotoSelection, ADragPastTheLayerPinsToItsEdgeAndAPressOutsideStartsNothing) {
    SelectionStore t(Rect{100, 0, 200, 200});  // the layer covers the canvas's middle half
    t.s().selectPhotoSelectionTool(PhotoSelectionTool::rectangle);
    // The layer spans 100 to 300 of the 400 canvas points, or fractions 0.25 to 0.75. A press at
    // 0.1 is point 40, left of it.
    t.s().beginPhotoSelectionDrag(0.1, 0.5);
    EXPECT_FALSE(t.s().photoSelection->dragStart) << "left of the layer";
    t.s().beginPhotoSelectionDrag(0.5, 0.5);
    // The end lies at point 0.95 × 400 = 380, which is (380 − 100) / 200 = 1.4 in the layer's own
    // fractions. Both coordinates are past 1 and are pinned to it.
    t.s().updatePhotoSelectionDrag(0.95, 1.4);
    t.s().endPhotoSelectionDrag(false);
    ASSERT_TRUE(t.s().hasPhotoSelection());
    expectPoint(t.s().photoSelection->component->points[1], 1, 1);
}

TEST(StudioStorePhotoSelection, APolygonClosesOnlyWithThreeToSixtyFourPointsAndAnArea) {
    SelectionStore t;
    t.polygon({{0.1, 0.1}, {0.5, 0.5}});
    t.s().beginPhotoSelectionDrag(0.5 + 1e-7, 0.5);  // within 1e-6 of the last point
    EXPECT_EQ(t.s().photoSelection->polygon.size(), 2u);
    EXPECT_FALSE(t.s().closePhotoPolygon()) << "two points";
    // The points (0.1, 0.1), (0.5, 0.5) and (0.9, 0.9) are enough in number, so this close can
    // fail on the area alone.
    t.s().beginPhotoSelectionDrag(0.9, 0.9);  // on the same line
    EXPECT_FALSE(t.s().closePhotoPolygon()) << "collinear points have no area";
    EXPECT_EQ(t.s().photoSelection->polygon.size(), 3u) << "a failed close keeps the points";
    // The fourth point leaves the diagonal and gives the outline an area of 0.5 × 0.8 × 0.8 =
    // 0.32, so it can close without starting again.
    t.s().beginPhotoSelectionDrag(0.9, 0.1);
    ASSERT_TRUE(t.s().closePhotoPolygon());
    EXPECT_TRUE(t.s().photoSelection->polygon.empty());
    ASSERT_TRUE(t.s().hasPhotoSelection());
    EXPECT_EQ(t.s().photoSelection->component->tool, MaskTool::polygon);
    EXPECT_EQ(t.s().photoSelection->component->points.size(), 4u);

    t.s().beginPhotoSelectionDrag(0.3, 0.3);
    EXPECT_FALSE(t.s().hasPhotoSelection()) << "the first point of a new polygon drops the selection";
    // Adds 69 presses to the first one. They lie on a circle of radius 0.4, which stays inside the
    // layer, and the last angle is 69 × 0.09 = 6.21, just short of a full turn. No point repeats
    // its neighbour, so the limit is what stops the list from growing to 70.
    for (int i = 1; i < 70; ++i) t.s().beginPhotoSelectionDrag(0.5 + 0.4 * std::cos(i * 0.09), 0.5 + 0.4 * std::sin(i * 0.09));
    EXPECT_EQ(t.s().photoSelection->polygon.size(), PhotoSelectionState::kMaxPolygonPoints);
}

TEST(StudioStorePhotoSelection, ChoosingAToolEndsTheOtherCanvasModesAndCrop) {
    SelectionStore t;
    // The other modes are all switched on together, so the single tool choice below has to end
    // every one of them.
    t.s().liquifyEnabled = true;
    t.s().maskEditingEnabled = true;
    t.s().canvasNavigationTool = CanvasNavigationTool::hand;
    t.s().inspectorTab = std::string("자르기");
    ASSERT_TRUE(t.s().isPhotoCropActive());
    // The crop drag is left open on purpose, because choosing a tool must finish it and not
    // discard it.
    t.s().beginPhotoCropGesture({0.0, 0.0});  // the corner handle
    t.s().updatePhotoCropGesture({0.5, 0.5});
    ASSERT_TRUE(t.s().photoCropGesture());
    // Counted with the crop drag still open, so the step that appears later comes from choosing
    // the tool.
    const std::size_t steps = t.h.undoCount(Workspace::image);
    t.s().compareOriginal = true;
    t.h.settle();
    t.s().selectPhotoSelectionTool(PhotoSelectionTool::polygon);
    EXPECT_FALSE(*t.s().liquifyEnabled);
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    EXPECT_FALSE(*t.s().compareOriginal);
    EXPECT_FALSE(t.s().isPhotoCropActive());
    EXPECT_EQ(*t.s().canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_FALSE(t.s().photoCropGesture());
    EXPECT_EQ(t.h.undoCount(Workspace::image), steps + 1) << "a crop drag in progress is committed";
    EXPECT_EQ(t.h.count("endTextEditing"), 1);
    EXPECT_TRUE(t.s().isPhotoSelectionToolActive());

    // In the raw workspace a selection tool is never live.
    t.s().project = [&] {
        // The project is copied, changed and assigned as a whole. This changes the workspace
        // without switchWorkspace, so nothing that goes with a switch can clear the selection
        // first.
        StudioProject p = *t.s().project;
        p.workspace = Workspace::raw;
        return p;
    }();
    EXPECT_FALSE(t.s().isPhotoSelectionToolActive());
    // Comparing the whole state shows that the refused choice leaves even the previously chosen
    // tool in place.
    const PhotoSelectionState inRaw = *t.s().photoSelection;
    t.s().selectPhotoSelectionTool(PhotoSelectionTool::rectangle);
    EXPECT_EQ(*t.s().photoSelection, inRaw) << "choosing a tool there changes nothing";
}

// Liquify, retouch, colour picking and crop take the pointer by the menus and panels as well as by
// the tool palette; each road ends an open gesture (a polygon being drawn) and the tool behind it.
TEST(StudioStorePhotoSelection, EveryRoadIntoAPointerModeEndsTheOpenGesture) {
    struct Case {
        // The way into the pointer mode. Some take two calls, because the command is followed by
        // the panel's own brush toggle.
        std::function<void(StudioStore&)> start;
        const char* why;
    };
    const std::vector<Case> cases = {
        {[](StudioStore& s) { performCommand(s, StudioCommand::crop); }, "the crop command of the menus and the search"},
        {[](StudioStore& s) {
             performCommand(s, StudioCommand::liquify);
             liquify_controls::setBrushEnabled(s, true);
         },
         "the liquify command, then the panel's brush toggle"},
        {[](StudioStore& s) {
             performCommand(s, StudioCommand::retouch);
             retouch_controls::setRetouchBrushEnabled(s, true);
         },
         "the retouch command, then the panel's brush toggle"},
        {[](StudioStore& s) { retouch_controls::startRetouchSourcePicking(s); }, "picking a retouch source"},
        {[](StudioStore& s) { s.beginPointColorSampling(ColorAdjustmentTarget::global()); },
         "a colour panel's point colour picker"},
        {[](StudioStore& s) { s.addColorRangeMask(MaskOperation::add, true); }, "a colour range mask waiting for its colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SelectionStore t;
        t.polygon({{0.1, 0.1}, {0.5, 0.5}});
        // Makes sure a gesture is open, as the checks after the call would prove nothing on an
        // empty state.
        ASSERT_EQ(t.s().photoSelection->polygon.size(), 2u);
        c.start(t.s());
        EXPECT_FALSE(t.s().photoSelection->tool) << "the selection tool ends";
        EXPECT_TRUE(t.s().photoSelection->polygon.empty()) << "the open polygon goes";
        // Back on a tab without a pointer mode nothing of the gesture returns.
        t.s().openInspectorTab("색상");
        EXPECT_FALSE(t.s().isPhotoSelectionToolActive());
    }
}

TEST(StudioStorePhotoSelection, AWorkspaceChangeOrANewSessionOfTheSameProjectClearsTheSelection) {
    struct Case {
        std::function<void(SelectionStore&, const std::filesystem::path&)> leave;
        const char* why;
    };
    const std::vector<Case> cases = {
        {[](SelectionStore& t, const std::filesystem::path&) {
             // The trip ends in the workspace where it began, so the selection has to be cleared
             // on the way; looking at the current workspace afterwards would not reveal the
             // change.
             t.s().switchWorkspace(Workspace::video);
             t.s().switchWorkspace(Workspace::image);
         },
         "to the video workspace and back"},
        {[](SelectionStore& t, const std::filesystem::path&) {
             t.s().switchWorkspace(Workspace::raw);
             t.s().switchWorkspace(Workspace::image);
         },
         "to the raw workspace and back"},
        {[](SelectionStore& t, const std::filesystem::path& document) { ASSERT_TRUE(t.s().openProject(document, false)); },
         "the same document opened again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SelectionStore t;
        t.h.editor->clearsPhotoSelection = true;  // as the application's editor service does
        const std::filesystem::path document = t.h.folder / "사진.kavri";
        // The document must be on disk before it can be opened, and the last case opens the same
        // file a second time.
        ProjectDocument::write(*t.s().project, document.string());
        ASSERT_TRUE(t.s().openProject(document, false));
        // With the same layer selected before and after reopening, the check for a selection of
        // another layer cannot be what clears it.
        t.s().selectedLayer = t.s().project->layers.back().id;  // the layer an opened document selects
        t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
        ASSERT_TRUE(t.s().hasPhotoSelection());
        c.leave(t, document);
        // The whole state must be back to its default, the chosen tool included, and not just the
        // shape.
        EXPECT_EQ(*t.s().photoSelection, PhotoSelectionState{});
        EXPECT_FALSE(t.s().hasPhotoSelection());
    }
}

TEST(StudioStorePhotoSelection, ASelectionBecomesAMaskOfTheLayerInOneUndoStep) {
    SelectionStore t;
    t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
    t.s().invertPhotoSelection();
    // Kept now because the conversion empties the selection, and the id is needed to show that the
    // mask's component got a new one.
    const Uuid shapeID = t.s().photoSelection->component->id;
    t.s().convertPhotoSelectionToMask();

    const ImageLayer& layer = *t.s().selectedImageLayer();
    ASSERT_TRUE(layer.masks);
    ASSERT_EQ(layer.masks->size(), 1u);
    const LayerMask& mask = (*layer.masks)[0];
    EXPECT_EQ(mask.name, "선택 마스크");
    // The mask corrects the area instead of hiding the rest, and its values start at their
    // defaults.
    EXPECT_EQ(mask.effect, MaskEffect::adjustments);
    EXPECT_TRUE(mask.inverted);
    EXPECT_EQ(mask.adjustments, MaskAdjustments{});
    ASSERT_EQ(mask.components.size(), 1u);
    EXPECT_NE(mask.components[0].id, shapeID);
    EXPECT_FALSE(mask.components[0].inverted.has_value()) << "the inversion belongs to the mask";
    EXPECT_EQ(*t.s().selectedMask, mask.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, mask.components[0].id);
    EXPECT_TRUE(*t.s().showMaskOverlay);
    EXPECT_EQ(*t.s().inspectorTab, "마스크");
    EXPECT_FALSE(t.s().hasPhotoSelection());
    EXPECT_FALSE(t.s().photoSelection->tool) << "the tool ends too";
    // Drawing and inverting the selection added no steps, so one undo takes back the mask alone.
    EXPECT_EQ(t.h.undoCount(Workspace::image), 1u);

    // A second selection gives a second mask with its own ids.
    t.drag(PhotoSelectionTool::ellipse, {0.1, 0.1}, {0.3, 0.3});
    t.s().convertPhotoSelectionToMask();
    // Read after the second conversion, so the list holds both masks: the first at index 0 and the
    // new one behind it.
    const CowList<LayerMask>& masks = *t.s().selectedImageLayer()->masks;
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_NE(masks[0].id, masks[1].id);
    EXPECT_NE(masks[0].components[0].id, masks[1].components[0].id);
}

TEST(StudioStorePhotoSelection, ASelectionCopiedToANewLayerSitsAfterItsSourceWithFreshIds) {
    SelectionStore t;
    LayerMask a, b;
    // The first mask has no components and the second has one, so the copy is checked for new ids
    // on masks and on the components inside them.
    b.components = {MaskComponent{}};
    t.s().project = [&] {
        StudioProject p = *t.s().project;
        p.layers.mutableAt(0).masks = CowList<LayerMask>{a, b};
        return p;
    }();
    t.h.settle();
    t.drag(PhotoSelectionTool::rectangle, {0.2, 0.2}, {0.6, 0.8});
    const std::size_t before = t.h.undoCount(Workspace::image);
    t.s().copyPhotoSelectionToNewLayer();

    const CowList<ImageLayer>& layers = t.s().project->layers;
    ASSERT_EQ(layers.size(), 3u);
    // The copy goes right behind its source, which pushes the project's former second layer to
    // index 2.
    const ImageLayer& copy = layers[1];
    EXPECT_EQ(layers[0].id, t.first);
    EXPECT_EQ(copy.name, "A 선택");
    EXPECT_EQ(copy.assetID, layers[0].assetID);
    ASSERT_TRUE(copy.masks);
    // The source's two masks come along and the selection is added as a third.
    ASSERT_EQ(copy.masks->size(), 3u);
    EXPECT_NE((*copy.masks)[0].id, a.id);
    EXPECT_NE((*copy.masks)[1].components[0].id, b.components[0].id);
    EXPECT_EQ((*copy.masks)[2].name, "선택 영역");
    // The selection limits what the new layer shows, whereas converting it to a mask limits where
    // adjustments apply.
    EXPECT_EQ((*copy.masks)[2].effect, MaskEffect::visibility);
    EXPECT_EQ(*t.s().selectedLayer, copy.id);
    EXPECT_EQ(*t.s().photoSelection, PhotoSelectionState{});
    EXPECT_EQ(t.h.undoCount(Workspace::image), before + 1);

    t.s().applyUndoRedo(false);
    EXPECT_EQ(t.s().project->layers.size(), 2u);
}

TEST(StudioStorePhotoSelection, TheCanvasKeysActOnlyWhenTheirConditionsHold) {
    SelectionStore t;
    // Without a polygon the polygon keys pass on; Ctrl+D deselects (and is taken) even with nothing held.
    EXPECT_FALSE(t.press(Key::escape));
    EXPECT_FALSE(t.press(Key::deleteBackward));
    EXPECT_FALSE(t.press(Key::returnKey));
    EXPECT_TRUE(t.press(Key::other, "d", true));
    EXPECT_FALSE(t.press(Key::other, "j", true)) << "nothing to copy";

    // Four points, so that two deletions leave two and one more press makes a triangle that Enter
    // could close.
    t.polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});
    EXPECT_TRUE(t.press(Key::deleteBackward));
    EXPECT_TRUE(t.press(Key::deleteBackward, {}, false, false, false, true)) << "held Delete removes one per repeat";
    EXPECT_EQ(t.s().photoSelection->polygon.size(), 2u);
    t.s().beginPhotoSelectionDrag(0.9, 0.9);
    // The triangle is complete here, so the auto-repeat is the one reason it stays open. The key
    // still counts as taken and does not pass on.
    EXPECT_TRUE(t.press(Key::keypadEnter, {}, false, false, false, true)) << "a repeat is taken";
    EXPECT_FALSE(t.s().hasPhotoSelection()) << "but closes nothing";
    EXPECT_TRUE(t.press(Key::returnKey));
    ASSERT_TRUE(t.s().hasPhotoSelection());

    // Inverting needs Ctrl and Shift without Alt. The two refused presses each break one part of
    // that.
    EXPECT_FALSE(t.press(Key::other, "i", true)) << "Ctrl+I alone";
    EXPECT_FALSE(t.press(Key::other, "i", true, true, true)) << "with Alt too";
    EXPECT_TRUE(t.press(Key::other, "i", true, true));
    EXPECT_TRUE(t.s().photoSelection->inverted);
    EXPECT_TRUE(t.press(Key::other, "j", true));
    // The two original layers and the copy made by Ctrl+J.
    EXPECT_EQ(t.s().project->layers.size(), 3u);

    // The copy reset the selection state and its tool; the helper chooses the polygon tool again
    // before it presses.
    t.polygon({{0.1, 0.1}, {0.2, 0.3}});
    t.s().isBusy = true;
    EXPECT_FALSE(t.press(Key::escape)) << "nothing while busy";
    t.s().isBusy = false;
    EXPECT_TRUE(t.press(Key::escape));
    EXPECT_TRUE(t.s().photoSelection->polygon.empty());
    EXPECT_EQ(t.s().photoSelection->tool, PhotoSelectionTool::polygon) << "the tool draws again at once";
}

TEST(StudioStorePhotoSelection, AMaskPolygonAppendsAComponentToTheSelectedMask) {
    SelectionStore t;
    LayerMask mask;
    // Assigned directly to the project, which adds no undo step, so the count at the end covers
    // the closed polygon alone.
    t.s().project = [&] {
        StudioProject p = *t.s().project;
        p.layers.mutableAt(0).masks = CowList<LayerMask>{mask};
        return p;
    }();
    // A mask polygon needs a selected mask, mask editing switched on and the polygon as the mask
    // tool, so all three are set before the first point.
    t.s().selectedMask = mask.id;
    t.s().maskEditingEnabled = true;
    t.s().maskTool = MaskTool::polygon;
    t.s().maskBrushHardness = 2.0;  // clamped into the component
    t.h.settle();

    t.s().addMaskPolygonPoint(MaskOperation::add, 0.1, 0.1);
    // A polygon has a single operation. The change from add to subtract drops the first point and
    // leaves this one as the start, so the two presses below complete a triangle.
    t.s().addMaskPolygonPoint(MaskOperation::subtract, 0.2, 0.1);
    EXPECT_EQ(t.s().photoSelection->polygon.size(), 1u) << "another operation starts a new polygon";
    t.s().addMaskPolygonPoint(MaskOperation::subtract, 0.9, 0.2);
    t.s().addMaskPolygonPoint(MaskOperation::subtract, 0.5, 0.9);

    t.s().maskEditingEnabled = false;
    EXPECT_FALSE(t.s().closePhotoPolygon()) << "mask editing was switched off";
    // The refused close kept the three points, so switching editing back on is enough to close the
    // same polygon.
    t.s().maskEditingEnabled = true;
    ASSERT_TRUE(t.s().closePhotoPolygon());
    const LayerMask& stored = (*t.s().selectedImageLayer()->masks)[0];
    ASSERT_EQ(stored.components.size(), 1u);
    EXPECT_EQ(stored.components[0].operation, MaskOperation::subtract);
    // The brush hardness of 2.0 is limited to 1 on its way into the component.
    EXPECT_EQ(stored.components[0].hardness, 1);
    EXPECT_EQ(*t.s().selectedMaskComponent, stored.components[0].id);
    EXPECT_TRUE(t.s().photoSelection->polygon.empty());
    EXPECT_EQ(t.h.undoCount(Workspace::image), 1u);
}

}  // namespace
}  // namespace kavri::test
