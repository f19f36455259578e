/*
 * Drives the liquify controls against a real store and checks the brush settings, the selected
 * layer's strokes, the undo steps and the status they leave behind. LiquifyStore opens a one-photo
 * project, selects its layer and sets the canvas geometry by hand, since the radius controls
 * convert between source pixels and a stored fraction of the photo's shorter side. Amount and
 * stroke edits go into the image workspace's undo history, which the tests count before and after.
 */
#include <gtest/gtest.h>

#include "Store/LiquifyControls.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

namespace lc = liquify_controls;

// A 6000 × 4000 photo whose frame fills the canvas's shorter side (factor 1), with a few strokes.
struct LiquifyStore {
    StoreHarness h;
    LiquifyStore(int width = 6000, int height = 4000, int strokes = 3) {
        StudioProject p = makePhotoProject();
        MediaAsset big = makeAsset(MediaKind::image, width, height, "big.jpg");
        p.assets = {big};
        ImageLayer layer = makeLayer(big, "big");
        for (int i = 0; i < strokes; ++i) layer.strokes.push_back(LiquifyStroke{});
        p.layers = {layer};
        h.open(p);
        h.store->selectedLayer = layer.id;
        // Set after the project is open. The frame has the photo's own size, so one canvas unit is
        // one source pixel.
        h.editor->geometry = MaskCanvasGeometry{double(width), double(height), Rect{0, 0, double(width), double(height)}};
        h.settle();
    }
    StudioStore& s() { return *h.store; }
    // Looks the layer up on every call, so a test sees the state after an edit or undo. A layer
    // has to be selected.
    const ImageLayer& layer() { return *s().selectedImageLayer(); }
};

TEST(LiquifyControls, TheRadiusIsShownAndTypedInSourcePixels) {
    LiquifyStore c;
    EXPECT_EQ(lc::maximumRadius(c.s()), 2000);
    EXPECT_DOUBLE_EQ(lc::displayRadius(c.s()), 400) << "0.1 of the shorter side";
    lc::setDisplayRadius(c.s(), 800);
    // 800 of the shorter side's 4000 pixels are stored as 0.2.
    EXPECT_DOUBLE_EQ(*c.s().brushRadius, 0.2);
    lc::setDisplayRadius(c.s(), 5000);
    EXPECT_DOUBLE_EQ(lc::displayRadius(c.s()), 2000) << "clamped to half the shorter side";
    // NaN is ignored, and the radius stays at the 2000 set before.
    lc::setDisplayRadius(c.s(), std::nan(""));
    EXPECT_DOUBLE_EQ(lc::displayRadius(c.s()), 2000);

    c.h.editor->geometry = std::nullopt;
    EXPECT_EQ(lc::displayRadius(c.s()), 1) << "without a frame on the canvas nothing can be measured";
    lc::setDisplayRadius(c.s(), 100);
    EXPECT_DOUBLE_EQ(*c.s().brushRadius, 0.5) << "and nothing is stored";

    // Half of a 1 pixel side would be 0.5, but the maximum doesn't fall below 1.
    LiquifyStore thin(1, 300);
    EXPECT_EQ(lc::maximumRadius(thin.s()), 1);
}

TEST(LiquifyControls, StrengthAndModeTakeWhatTheUserTypesOrPicks) {
    LiquifyStore c;
    struct Case {
        double typed, stored;
    };
    // Percentages are stored as fractions held between 0 and 1, so 150 becomes 1 and -5 becomes 0.
    for (const Case& k : {Case{150, 1.0}, Case{-5, 0}, Case{35, 0.35}}) {
        SCOPED_TRACE(k.typed);
        lc::setStrengthPercent(c.s(), k.typed);
        EXPECT_DOUBLE_EQ(*c.s().brushStrength, k.stored);
    }
    // The last title belongs to no mode and falls back to pinch.
    for (auto [title, mode] : {std::pair{"밀기", LiquifyMode::push}, std::pair{"볼록", LiquifyMode::expand},
                               std::pair{"오목", LiquifyMode::pinch}, std::pair{"그밖", LiquifyMode::pinch}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(lc::modeForTitle(title), mode);
    }
    EXPECT_EQ(lc::modeTitle(LiquifyMode::expand), "볼록");
}

TEST(LiquifyControls, TheAmountDragIsOneUndoStepAndKeepsTheStrokes) {
    LiquifyStore c;
    const std::size_t steps = c.h.undoCount(Workspace::image);
    EXPECT_EQ(lc::amountPercent(c.s()), 100);
    // The three amounts between beginEditing and endEditing count as one undo step, as in a slider
    // drag.
    c.s().beginEditing();
    for (double v : {80.0, 50.0, 0.0}) lc::setAmountPercent(c.s(), v);
    c.s().endEditing();
    EXPECT_EQ(c.layer().liquifyAmount, std::optional<double>(0));
    EXPECT_EQ(c.layer().strokes.size(), 3u);
    EXPECT_TRUE(lc::hasStrokes(c.s())) << "removing stays possible at 0 %";
    EXPECT_EQ(c.h.undoCount(Workspace::image), steps + 1);
    c.s().applyUndoRedo(false);
    // Undo brings back the unset amount, which is shown as 100 %, rather than a stored 1.
    EXPECT_EQ(c.layer().liquifyAmount, std::nullopt);
}

TEST(LiquifyControls, RemovingAndClearingStrokesEachMakeOneUndoStepWithAStatus) {
    LiquifyStore c;
    lc::removeLastStroke(c.s());
    EXPECT_EQ(c.layer().strokes.size(), 2u);
    EXPECT_EQ(*c.s().status, lc::kRemovedLastStrokeStatus);
    lc::clearStrokes(c.s());
    EXPECT_TRUE(c.layer().strokes.empty());
    EXPECT_EQ(*c.s().status, lc::kClearedStrokesStatus);
    // Undoes only the clearing, so the two strokes left by the earlier removal return, not three.
    c.s().applyUndoRedo(false);
    EXPECT_EQ(c.layer().strokes.size(), 2u) << "one undo brings every cleared stroke back";

    // With no strokes to take away, neither call may add an undo step.
    LiquifyStore empty(600, 400, 0);
    const std::size_t steps = empty.h.undoCount(Workspace::image);
    lc::clearStrokes(empty.s());
    lc::removeLastStroke(empty.s());
    EXPECT_EQ(empty.h.undoCount(Workspace::image), steps);
    EXPECT_NE(*empty.s().status, lc::kClearedStrokesStatus);
}

TEST(LiquifyControls, TurningTheBrushOnStopsRetouchingAndReappliesTheRadius) {
    LiquifyStore c;
    c.s().retouchEnabled = true;
    // Written straight to the store, past the clamp in setDisplayRadius. Turning the brush on has
    // to bring it down to 0.5, half the shorter side.
    c.s().brushRadius = 0.9;  // more than the photo allows
    lc::setBrushEnabled(c.s(), true);
    EXPECT_TRUE(*c.s().liquifyEnabled);
    EXPECT_FALSE(*c.s().retouchEnabled);
    EXPECT_FALSE(*c.s().pickingRetouchSource);
    EXPECT_DOUBLE_EQ(*c.s().brushRadius, 0.5);
}

}  // namespace
}  // namespace kavri::test
