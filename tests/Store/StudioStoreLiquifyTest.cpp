/*
 * Drives the store's liquify brush one step at a time and checks which strokes end up on the first
 * layer. A step returns a segment while a following step may still extend the same stroke, and
 * nothing once that chain is over; the caller hands the segment back as the previous one. The
 * tests cover short push steps that merge, modes that append a stroke for each step, conditions
 * under which a step is refused, and how steps are grouped into undo entries. The fixture supplies
 * what a step needs: canvas geometry, a selected layer and liquify turned on.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Segment = StudioStore::LiquifyGestureSegment;
using Point = StudioStore::CanvasPoint;

// The first layer's picture (400 × 200) fills the canvas, so canvas points are image points and
// 0.000625 of the width is a quarter pixel.
struct LiquifyFixture {
    StoreHarness h;
    StudioProject p = makePhotoProject();

    explicit LiquifyFixture(Workspace workspace = Workspace::image) {
        p.workspace = workspace;
        // A step is refused without this geometry, as the "no layer geometry" case below shows.
        h.editor->geometry = MaskCanvasGeometry{400, 200, Rect{0, 0, 400, 200}};
        h.open(p);
        h.store->selectedLayer = p.layers[0].id;
        h.store->liquifyEnabled = true;
        h.settle();
    }
    StudioStore& store() { return *h.store; }
    // Looks the list up in the current project at each call, so a check made after a step sees
    // that step's result.
    const CowList<LiquifyStroke>& strokes() { return h.store->project->layers[0].strokes; }
    // Moves only sideways, with y fixed at 0.5, so the distance in pixels is the difference in x
    // times 400: from 0.5 to 0.5001 is 0.04 px.
    std::optional<Segment> step(const std::optional<Segment>& previous, double fromX, double toX) {
        return h.store->applyLiquifySegment(previous, Point{fromX, 0.5}, Point{toX, 0.5});
    }
};

TEST(StudioStoreLiquify, APushStepWithoutMovementReturnsThePreviousSegment) {
    LiquifyFixture f;
    auto first = f.step(std::nullopt, 0.5, 0.5001);
    // The segment must exist here. If it were empty, the comparison below would hold for two empty
    // values and show nothing.
    ASSERT_TRUE(first);
    auto mutations = f.store().documentMutationRevision;
    EXPECT_EQ(f.step(first, 0.6, 0.6), first);
    // An unchanged revision shows that the document was not even rewritten with equal content.
    EXPECT_EQ(f.store().documentMutationRevision, mutations);
}

TEST(StudioStoreLiquify, TinyPushStepsExtendOneStrokeUntilItReachesAQuarterPixel) {
    LiquifyFixture f;
    auto segment = f.step(std::nullopt, 0.5, 0.5001);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->index, 0u);
    ASSERT_EQ(f.strokes().size(), 1u);
    EXPECT_EQ(f.strokes()[0].radius, 0.1);
    EXPECT_EQ(f.strokes()[0].strength, 0.5);

    double x = 0.5001;
    // The last of these, 0.5006, is 0.24 px from the start and so just under the limit. The stroke
    // keeps its start at 0.5 while its end follows the pointer.
    for (double next : {0.5002, 0.5004, 0.5006}) {
        segment = f.step(segment, x, next);
        x = next;
        ASSERT_TRUE(segment) << next;
        ASSERT_EQ(f.strokes().size(), 1u);
        EXPECT_DOUBLE_EQ(f.strokes()[0].from.x, 0.5);
        EXPECT_DOUBLE_EQ(f.strokes()[0].to.x, next);
        // The segment must describe the stroke as it stands after this step and carry the current
        // document revision. One left over from the step before would describe a shorter stroke.
        EXPECT_EQ(segment->stroke, f.strokes()[0]);
        EXPECT_EQ(segment->revision, f.store().documentMutationRevision);
    }
    // What counts is the distance from the stroke's start, not the length of this step, which is
    // only 0.08 px.
    segment = f.step(segment, x, 0.5008);  // 0.32 px from the start
    EXPECT_FALSE(segment);
    EXPECT_EQ(f.strokes().size(), 1u);
    // The previous segment is empty now, so this step cannot extend the first stroke although it
    // starts where that one stopped.
    segment = f.step(segment, 0.5008, 0.5009);
    ASSERT_TRUE(segment);
    EXPECT_EQ(f.strokes().size(), 2u) << "a new chain starts a new stroke";
    EXPECT_EQ(segment->index, 1u);
}

TEST(StudioStoreLiquify, ReturningToTheStrokesStartRemovesIt) {
    LiquifyFixture f;
    auto segment = f.step(std::nullopt, 0.5, 0.5001);
    // The path ends where it began, so the stroke is taken out again instead of staying in the
    // document with no length.
    EXPECT_FALSE(f.step(segment, 0.5001, 0.5));
    EXPECT_TRUE(f.strokes().empty());
}

TEST(StudioStoreLiquify, AnyOtherChangeBetweenStepsEndsTheChain) {
    LiquifyFixture f;
    auto segment = f.step(std::nullopt, 0.5, 0.5001);
    StudioProject edited = *f.store().project;
    // The edit touches the other layer, not the one being liquified, and still ends the chain: the
    // next step adds a second stroke.
    edited.layers.mutableAt(1).opacity = 0.5;
    f.store().applyDocumentEdit(edited);
    f.step(segment, 0.5001, 0.5002);
    EXPECT_EQ(f.strokes().size(), 2u);
}

TEST(StudioStoreLiquify, ExpandAndPinchAlwaysAppend) {
    for (LiquifyMode mode : {LiquifyMode::expand, LiquifyMode::pinch}) {
        LiquifyFixture f;
        f.store().liquifyMode = mode;
        EXPECT_FALSE(f.step(std::nullopt, 0.5, 0.5001));
        // This step does not move at all. In push mode it would leave the strokes alone, but here
        // holding the brush still adds another one.
        EXPECT_FALSE(f.step(std::nullopt, 0.5001, 0.5001));
        EXPECT_EQ(f.strokes().size(), 2u);
        EXPECT_EQ(f.strokes()[1].mode, mode);
    }
}

TEST(StudioStoreLiquify, RefusedStepsChangeNothing) {
    struct Case {
        Workspace workspace;
        std::function<void(LiquifyFixture&)> setUp;
        // Whether the step should add its stroke; where it is false, the whole project must stay
        // as it was.
        bool applies;
        const char* why;
    };
    auto noop = [](LiquifyFixture&) {};
    auto hideLayer = [](LiquifyFixture& f) {
        StudioProject p = *f.store().project;
        p.layers.mutableAt(0).isVisible = false;
        f.store().project = p;
    };
    // The first case is the control: the same step applies when nothing stands in its way, so the
    // refusals come from each case's own change. A hidden layer appears twice because it is
    // refused in the image workspace and accepted in raw.
    for (const Case& c : {
             Case{Workspace::image, noop, true, "a visible layer"},
             Case{Workspace::image, [](LiquifyFixture& f) { f.store().compareOriginal.setQuietly(true); }, false,
                  "comparing the original"},
             Case{Workspace::video, noop, false, "a timeline workspace"},
             Case{Workspace::image, [](LiquifyFixture& f) { f.store().selectedLayer.setQuietly(std::nullopt); },
                  false, "no layer"},
             Case{Workspace::image, hideLayer, false, "a hidden layer"},
             Case{Workspace::raw, hideLayer, true, "a hidden layer in the raw workspace"},
             Case{Workspace::image,
                  [](LiquifyFixture& f) {
                      StudioProject p = *f.store().project;
                      p.assets.mutableAt(0).width = 0;
                      f.store().project = p;
                  },
                  false, "a zero-size picture"},
             Case{Workspace::image, [](LiquifyFixture& f) { f.store().brushStrength = 0; }, false, "no strength"},
             Case{Workspace::image, [](LiquifyFixture& f) { f.h.editor->geometry.reset(); }, false,
                  "no layer geometry"},
         }) {
        SCOPED_TRACE(c.why);
        LiquifyFixture f(c.workspace);
        c.setUp(f);
        auto before = *f.store().project;
        // An 80 px push (0.2 of 400), so a refusal cannot be put down to too small a movement.
        f.step(std::nullopt, 0.4, 0.6);
        EXPECT_EQ(f.strokes().size(), c.applies ? 1u : 0u);
        if (!c.applies) {
            EXPECT_EQ(*f.store().project, before);
        }
    }
}

TEST(StudioStoreLiquify, StepsAreUndoEntriesOutsideAGestureAndOneEntryInside) {
    LiquifyFixture f;
    // Both steps pass no previous segment, so each starts its own stroke and, outside a gesture,
    // its own undo entry.
    f.step(std::nullopt, 0.4, 0.6);
    f.step(std::nullopt, 0.6, 0.7);
    EXPECT_EQ(f.h.undoCount(Workspace::image), 2u);
    EXPECT_TRUE(*f.store().isDirty);

    f.store().beginEditing();
    // The pending entry holds the project as it was when the gesture began. If a step replaced it,
    // undo would lead back to the middle of the gesture.
    auto baseline = f.store().workspaceHistory.pending;
    f.step(std::nullopt, 0.7, 0.8);
    f.step(std::nullopt, 0.8, 0.9);
    EXPECT_EQ(f.store().workspaceHistory.pending->project, baseline->project);
    EXPECT_EQ(f.h.undoCount(Workspace::image), 2u);
    f.store().endEditing();
    // Two more strokes but only one more entry: four strokes in three undo steps.
    EXPECT_EQ(f.h.undoCount(Workspace::image), 3u);
    EXPECT_EQ(f.strokes().size(), 4u);
}

}  // namespace
}  // namespace kavri::test
