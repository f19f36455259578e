/*
 * Drives the canvas gesture handler with synthetic pointer events and checks what reaches the
 * store, the undo history and the viewport. A fixture opens a photo project with the liquify brush
 * on; a derived fixture turns the brush off and selects a linear mask instead. A press picks a
 * route (brush, mask control, zoom or ignored) that the later moves of the same drag follow,
 * unless a change in the store ends it early. Finished brush strokes and mask edits add one undo
 * step, while clicks without movement, source picking and ignored drags add none. The last test
 * checks the press decision alone, without a store.
 */
#include <gtest/gtest.h>

#include "Store/CanvasImageGestures.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Phase = CanvasPointerEvent::Phase;

// The first layer (400 × 200) fills a 400 × 200 canvas, shown 400 × 200 image points large, so
// an image point (x, y) is the layer point (x ÷ 400, 1 − y ÷ 200).
struct GestureFixture {
    static constexpr double kWidth = 400, kHeight = 200;
    StoreHarness h;
    // Kept after opening, so that tests can name the layers by the ids the store's copy shares.
    StudioProject p = makePhotoProject();
    CanvasViewportController viewport;
    // Declared after the store and the viewport, which it works on by reference, so it is
    // destroyed before them.
    std::unique_ptr<CanvasImageGestures> gestures;
    CanvasViewPoint start;

    GestureFixture() {
        h.editor->geometry = MaskCanvasGeometry{400, 200, Rect{0, 0, 400, 200}};
        h.open(p);
        h.store->selectedLayer = p.layers[0].id;
        h.store->liquifyEnabled = true;
        h.settle();
        // The image sits inside an 18-point margin on each side, so the view is 436 × 236 points
        // at zoom 1. The zoom tests build on these sizes.
        viewport.setLayout(kWidth + 36, kHeight + 36, Rect{18, 18, kWidth, kHeight}, 1);
        gestures = std::make_unique<CanvasImageGestures>(*h.store, viewport);
    }
    void send(Phase phase, CanvasViewPoint at, bool option = false) {
        // The press point stays fixed until the next press, so each later event carries its whole
        // distance from the press and not the step since the last event.
        if (phase == Phase::began) start = at;
        CanvasPointerEvent e{phase, at, start, at.x - start.x, at.y - start.y, option};
        gestures->handlePointer(e, kWidth, kHeight);
    }
    // Needs at least one point. The last point is sent twice, as a move (if it isn't the press
    // itself) and as the release, so a release that painted again would show up as an extra
    // stroke.
    void drag(std::initializer_list<CanvasViewPoint> points) {
        auto it = points.begin();
        send(Phase::began, *it);
        for (++it; it != points.end(); ++it) send(Phase::changed, *it);
        send(Phase::ended, *(points.end() - 1));
    }
    // Reads the store's current project on each call, so the same expression shows the strokes
    // before and after an undo.
    const CowList<LiquifyStroke>& strokes() const { return h.store->project->layers[0].strokes; }
    std::size_t undoSteps() { return h.store->workspaceHistory.undo[Workspace::image].size(); }
};

TEST(CanvasImageGestures, ALiquifyDragBecomesOneUndoStepOfItsStrokes) {
    GestureFixture f;
    const std::size_t before = f.undoSteps();
    // Two moves make two strokes: (100, 100) to (140, 100), then on to (180, 80). The release
    // repeats (180, 80) and adds none.
    f.drag({{100, 100}, {140, 100}, {180, 80}});
    ASSERT_EQ(f.strokes().size(), 2u);
    // The numbers are 100 ÷ 400 = 0.25, 140 ÷ 400 = 0.35 and 180 ÷ 400 = 0.45; the height is 1 −
    // 80 ÷ 200 = 0.6.
    EXPECT_DOUBLE_EQ(f.strokes()[0].from.x, 0.25);
    EXPECT_DOUBLE_EQ(f.strokes()[0].to.x, 0.35);
    EXPECT_DOUBLE_EQ(f.strokes()[1].to.x, 0.45);
    EXPECT_DOUBLE_EQ(f.strokes()[1].to.y, 0.6);  // y grows upwards
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::idle);
    EXPECT_FALSE(f.h.store->editing);
    // The moves change the project while the drag runs, yet the history grows by one, because the
    // gesture is closed once, at the release.
    EXPECT_EQ(f.undoSteps(), before + 1);

    f.h.store->applyUndoRedo(false);
    EXPECT_TRUE(f.strokes().empty());
}

TEST(CanvasImageGestures, ReleasingWhereTheStrokeIsAddsNothingAndAClickCommitsNoChange) {
    GestureFixture f;
    const std::size_t before = f.undoSteps();
    // The press already opens the editing gesture, before anything is painted. The release has to
    // close it even when there is nothing to commit, or the store would stay in editing.
    f.send(Phase::began, {100, 100});
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::brush);
    EXPECT_TRUE(f.h.store->editing);
    f.send(Phase::ended, {100, 100});
    EXPECT_TRUE(f.strokes().empty());
    EXPECT_FALSE(f.h.store->editing);
    EXPECT_EQ(f.undoSteps(), before);

    // Here the second move repeats (120, 100), as does the release; both have zero length, so only
    // the stroke from 100 to 120 remains.
    f.drag({{100, 100}, {120, 100}, {120, 100}});
    EXPECT_EQ(f.strokes().size(), 1u);
}

TEST(CanvasImageGestures, NothingIsPaintedWhileEditingIsBlockedOrAnotherToolLeads) {
    struct Case {
        std::function<void(StudioStore&)> set;
        DragRoute route;
        const char* why;
    };
    // The fixture has liquify on, so each case changes just one thing that keeps the brush from
    // painting. The zoom tool is the one that gets a route of its own; the others leave the drag
    // ignored.
    const Case cases[] = {
        {[](StudioStore& s) { s.compareOriginal = true; }, DragRoute::ignored, "comparing with the original"},
        {[](StudioStore& s) { s.isBusy = true; }, DragRoute::ignored, "busy"},
        {[](StudioStore& s) { s.canvasNavigationTool = CanvasNavigationTool::hand; }, DragRoute::ignored, "the hand tool"},
        {[](StudioStore& s) { s.liquifyEnabled = false; }, DragRoute::ignored, "no brush"},
        {[](StudioStore& s) { s.canvasNavigationTool = CanvasNavigationTool::zoom; }, DragRoute::zoom, "the zoom tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GestureFixture f;
        c.set(*f.h.store);
        f.send(Phase::began, {100, 100});
        EXPECT_EQ(f.gestures->dragRoute(), c.route);
        // The rest of the drag is sent too, since a route chosen at the press must not turn into
        // painting on a later move.
        f.send(Phase::changed, {200, 100});
        f.send(Phase::ended, {200, 100});
        EXPECT_TRUE(f.strokes().empty());
        EXPECT_FALSE(f.h.store->editing);
    }
}

TEST(CanvasImageGestures, APressOutsideThePhotoIsIgnoredUntilTheNextPress) {
    GestureFixture f;
    // The press at x = −5 lies left of the image. The following points are inside it, but the
    // route was settled at the press, so they paint nothing.
    f.drag({{-5, 100}, {100, 100}, {200, 100}});
    EXPECT_TRUE(f.strokes().empty());
    f.drag({{100, 100}, {200, 100}});
    EXPECT_EQ(f.strokes().size(), 1u);
}

TEST(CanvasImageGestures, ChangingTheToolMidStrokeCommitsWhatWasPaintedAndIgnoresTheRest) {
    GestureFixture f;
    const std::size_t before = f.undoSteps();
    f.send(Phase::began, {100, 100});
    f.send(Phase::changed, {150, 100});
    // No pointer event comes between this assignment and the checks below: the handler reacts to
    // the store's change itself and commits the stroke from 100 to 150 at once.
    f.h.store->canvasNavigationTool = CanvasNavigationTool::hand;
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::ignored);
    EXPECT_FALSE(f.h.store->editing);
    EXPECT_EQ(f.undoSteps(), before + 1);
    // The button is still down as far as the handler knows. These events belong to the ended
    // stroke, so they add nothing, and the release brings the route back to idle.
    f.send(Phase::changed, {250, 100});
    f.send(Phase::ended, {250, 100});
    EXPECT_EQ(f.strokes().size(), 1u);
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::idle);
}

TEST(CanvasImageGestures, SelectingAnotherLayerDropsTheStrokeWithoutASecondCommit) {
    GestureFixture f;
    f.send(Phase::began, {100, 100});
    f.send(Phase::changed, {150, 100});
    // Counted after painting but before the gesture closes, so the painted stroke isn't in the
    // number yet. Changing the selection adds it as one step; a second commit by the handler would
    // make it two.
    const std::size_t before = f.undoSteps();
    f.h.store->selectedLayer = f.p.layers[1].id;  // the store closes the gesture itself
    EXPECT_EQ(f.undoSteps(), before + 1);
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::ignored);
    // The last brush point has to be forgotten with the stroke, because it belongs to the layer
    // that is no longer selected.
    EXPECT_FALSE(f.gestures->brushInput().previous);
    f.send(Phase::changed, {250, 100});
    f.send(Phase::ended, {250, 100});
    // The remaining events neither record another step nor paint on the newly selected layer.
    EXPECT_EQ(f.undoSteps(), before + 1);
    EXPECT_TRUE(f.h.store->project->layers[1].strokes.empty());
}

TEST(CanvasImageGestures, PickingTheRetouchSourceTakesOnePressAndRecordsNothing) {
    GestureFixture f;
    // With liquify off, the press is free to pick the source instead of starting a brush stroke.
    f.h.store->liquifyEnabled = false;
    f.h.store->pickingRetouchSource = true;
    const std::size_t before = f.undoSteps();
    // The press alone sets the source: 100 ÷ 400 = 0.25 and 1 − 50 ÷ 200 = 0.75. The move to x =
    // 120 would give 0.3, so the expected 0.25 also shows that it is ignored.
    f.drag({{100, 50}, {120, 50}});
    ASSERT_TRUE(f.h.store->retouchSource->has_value());
    EXPECT_DOUBLE_EQ((*f.h.store->retouchSource)->x, 0.25);
    EXPECT_DOUBLE_EQ((*f.h.store->retouchSource)->y, 0.75);
    // Picking turns itself off after one press, so the next press goes to whichever tool is
    // active.
    EXPECT_FALSE(*f.h.store->pickingRetouchSource);
    EXPECT_EQ(*f.h.store->status, kRetouchSourcePickedStatus);
    EXPECT_EQ(f.undoSteps(), before);
}

TEST(CanvasImageGestures, TheZoomToolZoomsToAMarqueeOrByTwoAroundAClick) {
    GestureFixture f;
    f.h.store->canvasNavigationTool = CanvasNavigationTool::zoom;
    f.send(Phase::began, {100, 50});
    f.send(Phase::changed, {300, 150});
    ASSERT_TRUE(f.gestures->zoomRect());
    // The marquee is kept in view points as origin and size: from (100, 50) to (300, 150) is 200
    // wide and 100 high.
    EXPECT_EQ(*f.gestures->zoomRect(), (Rect{100, 50, 200, 100}));
    f.send(Phase::ended, {300, 150});
    // Width decides because it allows less: 436 ÷ 200 = 2.18, against 236 ÷ 100 = 2.36 for the
    // height.
    EXPECT_DOUBLE_EQ(*f.viewport.zoom, 436.0 / 200);  // the marquee's width fills the view
    EXPECT_FALSE(f.gestures->zoomRect());

    // Back to zoom 1, so that the clicks below can be followed as 1 → 2 → 4 and, with option held,
    // back to 2.
    f.viewport.fitToView();
    // The drag is 40 points high, but a marquee needs enough size in both directions, so the
    // narrow width makes it a click.
    f.drag({{100, 50}, {105, 90}});  // 5 points wide: a click
    EXPECT_DOUBLE_EQ(*f.viewport.zoom, 2);
    f.drag({{100, 50}, {100, 50}});
    EXPECT_DOUBLE_EQ(*f.viewport.zoom, 4);
    f.send(Phase::began, {100, 50}, true);
    f.send(Phase::ended, {100, 50}, true);
    EXPECT_DOUBLE_EQ(*f.viewport.zoom, 2);
}

TEST(CanvasImageGestures, TheLiquifyCursorHasTheBrushRadiusWhileTheBrushIsLive) {
    GestureFixture f;
    f.h.store->brushRadius = 0.1;
    // The radius is a share of the shorter side: 0.1 × 200 = 20 points.
    EXPECT_EQ(f.gestures->liquifyCursorRadius(400, 200), 20.0);
    // While the brush is live a hover point isn't kept. Once comparing with the original switches
    // the brush off, the same call stores it.
    f.gestures->setHover(CanvasViewPoint{10, 10}, 400, 200);
    EXPECT_FALSE(f.gestures->hover());  // the pointer is the cursor
    f.h.store->compareOriginal = true;
    EXPECT_FALSE(f.gestures->liquifyCursorRadius(400, 200));
    f.gestures->setHover(CanvasViewPoint{10, 10}, 400, 200);
    EXPECT_TRUE(f.gestures->hover());
    f.h.store->compareOriginal = false;
    // Comparing is turned off first, so that the zoom tool alone is what removes the cursor here.
    f.h.store->canvasNavigationTool = CanvasNavigationTool::zoom;
    EXPECT_FALSE(f.gestures->liquifyCursorRadius(400, 200));
}

TEST(CanvasImageGestures, TheRetouchCursorFollowsTheHoverWhileRetouchingOrPickingTheSource) {
    struct Case {
        std::function<void(StudioStore&)> set;
        std::optional<double> diameter;
        const char* why;
    };
    // The expected diameter is twice the radius on the shorter side: 2 × 0.1 × 200 = 40.
    // Retouching and source picking each suffice, but comparing or the hand tool overrules an
    // enabled retouch tool.
    const Case cases[] = {
        {[](StudioStore& s) { s.retouchEnabled = true; }, 40.0, "retouching"},
        {[](StudioStore& s) { s.pickingRetouchSource = true; }, 40.0, "picking the source"},
        {[](StudioStore&) {}, std::nullopt, "no retouch tool"},
        {[](StudioStore& s) {
             s.retouchEnabled = true;
             s.compareOriginal = true;
         },
         std::nullopt, "comparing"},
        {[](StudioStore& s) {
             s.retouchEnabled = true;
             s.canvasNavigationTool = CanvasNavigationTool::hand;
         },
         std::nullopt, "the hand tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GestureFixture f;
        f.h.store->liquifyEnabled = false;
        f.h.store->brushRadius = 0.1;
        c.set(*f.h.store);
        EXPECT_FALSE(f.gestures->retouchCursorDiameter(400, 200));  // no hover point yet
        f.gestures->setHover(CanvasViewPoint{50, 50}, 400, 200);
        // Compares optionals, so the cases without a cursor must give no value and not a diameter
        // of zero.
        EXPECT_EQ(f.gestures->retouchCursorDiameter(400, 200), c.diameter);
    }
}

// The mask tools own the canvas: liquify off, the masks panel shown, one linear mask across A's
// middle (image points (100, 100) to (300, 100)) selected.
struct MaskGestureFixture : GestureFixture {
    // Kept as members for their ids: the copies in the project share them, so tests can select the
    // component again later.
    MaskComponent linear;
    LayerMask mask;
    MaskGestureFixture() {
        // The base fixture has just turned liquify on; left on, the brush would compete with the
        // mask tools for the press.
        h.store->liquifyEnabled = false;
        h.store->showCreativePanel(CreativePanelKind::masks);
        linear.tool = MaskTool::linear;
        linear.points = {{0.25, 0.5}, {0.75, 0.5}};
        mask.components = {linear};
        // Goes through the store's edit path before any test starts, so a test that counts undo
        // steps must take its first count after the fixture is built.
        h.store->applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = std::vector<LayerMask>{mask}; });
        h.store->selectedMask = mask.id;
        h.store->selectedMaskComponent = linear.id;
        h.settle();
    }
    // Returns a copy of the first component of the first mask, which stays the linear one even
    // after a test draws another.
    MaskComponent component() const { return h.store->project->layers[0].masks->at(0).components.at(0); }
};

TEST(CanvasImageGestures, DraggingAMaskHandleReshapesTheComponentInOneUndoStep) {
    MaskGestureFixture f;
    const std::size_t before = f.undoSteps();
    // The press is 3 points right of and 2 above the end handle at (300, 100), so a handle is also
    // hit from close by.
    ASSERT_EQ(f.gestures->interaction({303, 98}), CanvasInteraction::control);
    EXPECT_EQ(f.gestures->interaction({200, 40}), CanvasInteraction::pan) << "off the handles, with no tool chosen";
    f.send(Phase::began, {303, 98});
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::maskControl);
    f.send(Phase::changed, {340, 60});
    // Past the picture's right edge the end follows the pointer: shapes may hang off the picture.
    f.send(Phase::changed, {500, 50});
    // Only the last position counts, and the small offset of the press isn't kept: 500 ÷ 400 =
    // 1.25 and 1 − 50 ÷ 200 = 0.75. The other end must stay exactly where it was.
    f.send(Phase::ended, {500, 50});
    EXPECT_EQ(f.component().points[0], (NormalizedPoint{0.25, 0.5}));
    EXPECT_NEAR(f.component().points[1].x, 1.25, 1e-12);
    EXPECT_NEAR(f.component().points[1].y, 0.75, 1e-12);
    EXPECT_EQ(f.undoSteps(), before + 1);
    EXPECT_FALSE(f.h.store->editing);
    EXPECT_EQ(f.gestures->dragRoute(), DragRoute::idle);
}

TEST(CanvasImageGestures, APressOffTheHandlesDrawsWithTheChosenToolAndAHandleDoesNot) {
    MaskGestureFixture f;
    f.h.store->maskTool = MaskTool::radial;
    // The chosen tool draws only with mask editing enabled as well; with no tool chosen, the same
    // point pans in the test above.
    f.h.store->maskEditingEnabled = true;
    EXPECT_EQ(f.gestures->interaction({200, 40}), CanvasInteraction::edit);
    f.drag({{200, 40}, {240, 20}});
    ASSERT_EQ(f.h.store->project->layers[0].masks->at(0).components.size(), 2u) << "a new radial component";
    // The middle handle moves the linear as a whole, and draws nothing.
    f.h.store->selectedMaskComponent = f.linear.id;
    // The line's middle is at (200, 100). Moving it 40 points up adds 40 ÷ 200 = 0.2 to both ends,
    // from 0.5 to 0.7. The radial tool is still chosen, so this also shows that a handle goes
    // before drawing.
    f.drag({{200, 100}, {200, 60}});
    ASSERT_EQ(f.h.store->project->layers[0].masks->at(0).components.size(), 2u);
    EXPECT_NEAR(f.component().points[0].y, 0.7, 1e-12);
    EXPECT_NEAR(f.component().points[1].y, 0.7, 1e-12);
}

// The cursor needs four things together: the brush as mask tool, mask editing on, the edit
// navigation tool and a visible masks panel. The test takes them away one at a time and restores
// each before the next.
TEST(CanvasImageGestures, TheMaskBrushCursorHasTheStrokeRadiusWhileTheBrushDraws) {
    MaskGestureFixture f;
    f.h.store->maskTool = MaskTool::brush;
    f.h.store->maskBrushRadius = 0.1;
    EXPECT_FALSE(f.gestures->maskBrushCursorRadius(400, 200)) << "mask editing is off";
    f.h.store->maskEditingEnabled = true;
    EXPECT_DOUBLE_EQ(*f.gestures->maskBrushCursorRadius(400, 200), 20.0) << "a tenth of the shorter side";
    f.gestures->setHover(CanvasViewPoint{10, 10}, 400, 200);
    EXPECT_FALSE(f.gestures->hover()) << "the pointer is the cursor";
    f.h.store->maskTool = MaskTool::radial;
    EXPECT_FALSE(f.gestures->maskBrushCursorRadius(400, 200)) << "shapes keep the arrow";
    f.h.store->maskTool = MaskTool::brush;
    f.h.store->canvasNavigationTool = CanvasNavigationTool::hand;
    EXPECT_FALSE(f.gestures->maskBrushCursorRadius(400, 200));
    f.h.store->canvasNavigationTool = CanvasNavigationTool::edit;
    f.h.store->hideCreativePanel(CreativePanelKind::masks);
    EXPECT_FALSE(f.gestures->maskBrushCursorRadius(400, 200)) << "the masks panel is hidden";
}

TEST(CanvasInputContext, DecidesWhetherAPressPansOrEdits) {
    struct Case {
        CanvasNavigationTool navigation;
        bool canEdit, brushActive;
        CanvasInteraction expected;
    };
    // The hand pans even with an active brush, and zoom needs neither an editable canvas nor a
    // brush. The edit tool edits only when both flags are set, and otherwise falls back to
    // panning.
    const Case cases[] = {
        {CanvasNavigationTool::hand, true, true, CanvasInteraction::pan},
        {CanvasNavigationTool::zoom, false, false, CanvasInteraction::zoom},
        {CanvasNavigationTool::edit, false, true, CanvasInteraction::pan},
        {CanvasNavigationTool::edit, true, true, CanvasInteraction::edit},
        {CanvasNavigationTool::edit, true, false, CanvasInteraction::pan},
    };
    for (const Case& c : cases) {
        CanvasInputContext context;
        context.navigation = c.navigation;
        context.canEdit = c.canEdit;
        context.brushActive = c.brushActive;
        EXPECT_EQ(context.interaction(false, false), c.expected);
    }
}

}  // namespace
}  // namespace kavri::test
