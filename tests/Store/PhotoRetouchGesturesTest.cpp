/*
 * Drags the retouch brush over a photo layer and checks the strokes that the store then holds. A
 * gesture has two parts: a context taken from the store's editing state, and steps that paint from
 * the previous position to the current one under that context. BrushStore sets up the state both
 * parts read, so a test picks the mode first and moves afterwards. The expected dab counts follow
 * from the canvas size and brush radius set there.
 */
#include <gtest/gtest.h>

#include "Store/PhotoRetouchGestures.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A 4000 × 3000 photo layer filling a canvas of the same size, the retouch brush on.
struct BrushStore {
    StoreHarness h;
    BrushStore() {
        StudioProject p = makePhotoProject();
        MediaAsset photo = makeAsset(MediaKind::image, 4000, 3000, "photo.jpg");
        p.assets = {photo};
        p.layers = {makeLayer(photo, "photo")};
        h.open(p);
        h.store->selectedLayer = p.layers[0].id;
        // The canvas shows the picture one to one, so a normalized x step of 1 / 4000 is one
        // pixel.
        h.editor->geometry = MaskCanvasGeometry{4000, 3000, Rect{0, 0, 4000, 3000}};
        h.settle();
        s().retouchEnabled = true;
        s().brushRadius = 0.05;
        s().brushStrength = 0.6;
    }
    StudioStore& s() { return *h.store; }
    std::vector<RetouchStroke> strokes() {
        const ImageLayer& layer = *s().selectedImageLayer();
        return layer.retouchStrokes ? layer.retouchStrokes->toVector() : std::vector<RetouchStroke>{};
    }
    // Takes a new context for each step, so changes made between two moves are accepted. The
    // origin is where the gesture began, from which a moving source is measured. The same y serves
    // start, end and origin, so each move is horizontal.
    void move(double x0, double x1, double y = 0.5, double origin = 0.25) {
        applyPhotoRetouchStep(s(), makePhotoRetouchGestureContext(s()), x0, y, x1, y, origin, y);
    }
};

TEST(PhotoRetouchGestures, DabsAreSpacedByHalfTheBrushRadius) {
    BrushStore b;
    b.s().selectRetouchMode(RetouchBrushMode::dodge);
    // Half the radius is 0.025 of the shorter side, 3000 pixels, which gives 75. 300 / 75 makes 4
    // dabs, at 75, 150, 225 and 300 pixels from the start.
    b.move(0.25, 0.25 + 300 / 4000.0);
    std::vector<RetouchStroke> dabs = b.strokes();
    ASSERT_EQ(dabs.size(), 4u) << "75-pixel spacing over 300 pixels";
    EXPECT_NEAR(dabs.back().center.x, 0.325, 1e-12);
    EXPECT_NEAR(dabs.front().center.x, 0.25 + 75 / 4000.0, 1e-12) << "the previous position gets no dab";
    EXPECT_NEAR(dabs[0].radius, 0.05, 1e-12);
    EXPECT_EQ(dabs[0].strength, 0.6);
    EXPECT_EQ(dabs[0].hardness, std::optional<double>(0.52));
    EXPECT_FALSE(dabs[0].separationRadius);
    EXPECT_FALSE(dabs[0].source);
    EXPECT_FALSE(dabs[0].autoSource);
    EXPECT_EQ(*b.s().status, "밝게 · 누적 4개 보정");
    // 301 / 75 is just over 4 and rounds up to 5 dabs, which join the 4 already stored.
    b.move(0.5, 0.5 + 301 / 4000.0);
    EXPECT_EQ(b.strokes().size(), 9u);
    b.move(0.6, 0.6);
    EXPECT_EQ(b.strokes().size(), 10u) << "a move of zero length adds one dab";
}

TEST(PhotoRetouchGestures, SourcesMoveWithTheBrushOrAreFoundAutomatically) {
    BrushStore b;
    b.s().selectRetouchMode(RetouchBrushMode::clone);
    // Clone without a picked source paints nothing and says so in the status.
    b.move(0.3, 0.31);
    EXPECT_TRUE(b.strokes().empty());
    EXPECT_EQ(*b.s().status, kRetouchSourceMissingStatus);
    // The source keeps its offset from the origin: 0.1 - 0.25 = -0.15 across and 0.4 - 0.5 = -0.1
    // down. The dab at (0.31, 0.5) therefore copies from (0.16, 0.4).
    b.s().retouchSource = NormalizedPoint{0.1, 0.4};
    b.move(0.3, 0.31, 0.5, 0.25);
    ASSERT_FALSE(b.strokes().empty());
    const RetouchStroke dab = b.strokes().back();
    ASSERT_TRUE(dab.source);
    EXPECT_NEAR(dab.source->x, 0.31 + 0.1 - 0.25, 1e-12);
    EXPECT_NEAR(dab.source->y, 0.5 + 0.4 - 0.5, 1e-12);

    b.s().selectRetouchMode(RetouchBrushMode::heal);
    b.s().autoRetouchSource = true;
    b.move(0.4, 0.4);
    EXPECT_EQ(b.strokes().back().autoSource, std::optional<bool>(true));
    EXPECT_FALSE(b.strokes().back().source);
    b.s().selectRetouchMode(RetouchBrushMode::frequencyTone);
    b.move(0.4, 0.4);
    EXPECT_EQ(b.strokes().back().separationRadius, std::optional<double>(0.012));
}

TEST(PhotoRetouchGestures, AMoveAfterAChangeOfTheEditingStateDoesNothing) {
    BrushStore b;
    b.s().selectRetouchMode(RetouchBrushMode::dodge);
    const std::optional<PhotoRetouchGestureContext> started = makePhotoRetouchGestureContext(b.s());
    ASSERT_TRUE(started);
    const struct {
        const char* why;
        std::function<void(StudioStore&)> change;
    } cases[] = {{"another radius", [](StudioStore& s) { s.brushRadius = 0.02; }},
                 {"another mode", [](StudioStore& s) { s.selectRetouchMode(RetouchBrushMode::burn); }},
                 {"a cancelled gesture", [](StudioStore& s) { s.editingCancellationRevision = *s.editingCancellationRevision + 1; }}};
    for (const auto& c : cases) {
        // Each case needs its own store, as its change must fall between taking the context and
        // applying the step.
        BrushStore fresh;
        fresh.s().selectRetouchMode(RetouchBrushMode::dodge);
        const auto context = makePhotoRetouchGestureContext(fresh.s());
        c.change(fresh.s());
        applyPhotoRetouchStep(fresh.s(), context, 0.3, 0.5, 0.35, 0.5, 0.3, 0.5);
        EXPECT_TRUE(fresh.strokes().empty()) << c.why;
    }
    b.s().compareOriginal = true;
    EXPECT_FALSE(makePhotoRetouchGestureContext(b.s())) << "comparing the original blocks the brush";
}

}  // namespace
}  // namespace kavri::test
