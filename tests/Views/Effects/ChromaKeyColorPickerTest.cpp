/*
 * Drives the popover that picks a chroma key colour out of a picture, feeding it a tiny hand-made
 * frame in place of a real photo. Pointer positions and cursor moves go in through the popover,
 * and the tests read the key's colour and the undo count back from the store. A pick counts only
 * while the project is still as it was when the request was captured, so the tests change the
 * project between steps to see later picks refused.
 */
#include <QApplication>
#include <QLabel>

#include <cmath>

#include "Views/Effects/ChromaKeyColorPickerView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// A photo layer carrying a chroma key, with the popover for that key.
struct PopoverHarness : PanelHarness {
    Uuid keyID;
    PopoverHarness() {
        StudioProject p = photoProject(Workspace::image);
        EditorEffect key(EffectKind::chromaKey);
        keyID = key.id;
        p.layers.mutableAt(0).effects = std::vector<EditorEffect>{key};
        // A local copy lets the lambda hold the id by value instead of reaching through the
        // harness.
        const Uuid id = keyID;
        open(p, "효과", [id](std::shared_ptr<StudioStore> s) { return new ChromaKeyInputPopover(s, id); });
        store->selectedLayer = store->project->layers[0].id;
    }
    ChromaKeyInputPopover& popover() const { return *static_cast<ChromaKeyInputPopover*>(panel.get()); }
    // A key without settings reads as the default settings' colour; a missing key reads as a
    // default RGBColor, so the comparison in the test decides.
    RGBColor keyColour() const {
        for (const EditorEffect& e : store->targetEffects())
            if (e.id == keyID) return e.chromaKey.value_or(ChromaKeySettings{}).color;
        return {};
    }
};

// Left column transparent, right column opaque red, in the working space.
ChromaKeyInputFrame twoColumns() {
    // One row of two pixels: across a view 200 wide, x below 100 falls on the clear pixel and x
    // above it on the red one.
    imaging::WorkingPixels px(imaging::PixelRect{0, 0, 2, 1});
    px.row(0)[0] = {};
    px.row(0)[1] = {0.82f, 0.03f, 0.02f, 1};
    return ChromaKeyInputFrame::make(imaging::Image::fromPixels(std::move(px)), imaging::ImageContext());
}

TEST(ChromaKeyInputPopover, PicksTheColourUnderThePointerAndRefusesClearPixels) {
    PopoverHarness h;
    h.popover().start();
    ASSERT_TRUE(h.popover().request());
    // The layer's file does not exist: the load ends with a message of its own.
    while (!h.popover().error() && !h.popover().frame()) {
        // Waiting and running alternate until the load has given an error or a frame; the
        // assertion leaves the test if no work turns up, so the loop cannot spin forever.
        ASSERT_TRUE(h.queue->waitForWork()) << "the frame load never ended";
        h.queue->runUntilIdle();
    }
    EXPECT_TRUE(h.popover().error());
    EXPECT_FALSE(h.popover().frame());

    h.popover().showFrame(twoColumns());
    EXPECT_EQ(h.popover().cursor(), (NormalizedPoint{0.5, 0.5}));
    // x of -40 in 200 is held at 0, and y of 500 in 100 is held at 1.
    h.popover().handlePointer(ChromaKeyInputPopover::PointerPhase::changed, -40, 500, 200, 100);
    EXPECT_EQ(h.popover().cursor(), (NormalizedPoint{0, 1})) << "held on the picture's edge";
    // 20 of 200 is 0.1, over the clear pixel. Only the ended phase picks; the changed phase above
    // just moved the cursor.
    h.popover().handlePointer(ChromaKeyInputPopover::PointerPhase::ended, 20, 50, 200, 100);
    EXPECT_EQ(h.popover().error(), std::optional<std::string>(ChromaKeyInputPopover::kTransparentMessage));
    EXPECT_EQ(h.keyColour(), (RGBColor{0, 1, 0})) << "the key colour is kept";

    const std::size_t steps = h.undoCount();
    // 150 of 200 is 0.75, over the red pixel.
    h.popover().handlePointer(ChromaKeyInputPopover::PointerPhase::ended, 150, 50, 200, 100);
    const RGBColor picked = h.keyColour();
    EXPECT_GT(picked.red, 0.8);
    EXPECT_LT(picked.green, 0.3);
    EXPECT_EQ(h.undoCount(), steps + 1);
    EXPECT_FALSE(h.popover().isVisible()) << "a successful pick closes the popup";
}

TEST(ChromaKeyInputPopover, AChangedProjectMakesThePickStale) {
    PopoverHarness h;
    h.popover().start();
    h.popover().showFrame(twoColumns());
    h.store->updateChromaKey(h.keyID, RGBColor{0, 0, 1}, std::nullopt);
    EXPECT_EQ(h.popover().error(), std::optional<std::string>(ChromaKeyInputPopover::kStaleMessage));
    EXPECT_FALSE(h.popover().frame());
    // 0.9 lies over the red column, so a pick that went through would replace the blue set above.
    h.popover().setCursor({0.9, 0.5});
    h.popover().pickAtCursor();
    EXPECT_EQ(h.keyColour(), (RGBColor{0, 0, 1})) << "nothing is picked from a stale request";

    PopoverHarness moved;
    moved.popover().start();
    moved.store->playheadTime = 4;
    EXPECT_TRUE(moved.popover().request()->isCurrent(*moved.store)) << "photos ignore the playhead";
}

TEST(ChromaKeyInputPopover, CommitsOnlyColoursInRangeForACurrentRequest) {
    PopoverHarness h;
    const ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, h.keyID);
    // Colour parts must lie in 0 to 1, and one bad part refuses the whole colour. A refusal leaves
    // the project alone, so the same request is still current for the valid commit below.
    EXPECT_FALSE(commitPickedColor(request, 1.2, 0, 0, *h.store));
    EXPECT_FALSE(commitPickedColor(request, NAN, 0, 0, *h.store));
    EXPECT_TRUE(commitPickedColor(request, 0.2, 0.3, 0.4, *h.store));
    EXPECT_EQ(h.keyColour(), (RGBColor{0.2, 0.3, 0.4}));
    EXPECT_FALSE(commitPickedColor(request, 0.5, 0.5, 0.5, *h.store)) << "the first commit changed the project";
}

}  // namespace
}  // namespace kavri::test
