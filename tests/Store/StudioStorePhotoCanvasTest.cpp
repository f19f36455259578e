/*
 * Checks where the store places the selected layer on the photo canvas. The geometry is a canvas
 * size plus the frame of the whole layer, worked out from the picture size, the crop, the
 * workspace and whether the crop is being edited. Tests shape the fixture's project first, then
 * open it and read the geometry from the store or through the editor service.
 */
#include <gtest/gtest.h>

#include "Store/StoreImageServices.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// One photo layer of `width` × `height` on an image canvas of 1000 × 500, selected.
struct CanvasFixture {
    StoreHarness h;
    StudioProject p;

    // Builds the project without opening it, so a test can still change p before calling open.
    CanvasFixture(int width, int height, Workspace workspace = Workspace::image) {
        p.name = "사진";
        p.workspace = workspace;
        p.imageCanvas = ImageCanvas{1000, 500};
        MediaAsset asset = makeAsset(MediaKind::image, width, height, "a.jpg");
        p.assets = {asset};
        p.layers = {makeLayer(asset, "A")};
    }
    // Hands p to the store and selects its layer. Later changes belong in the store's project, not
    // in p.
    void open() {
        h.open(p);
        h.store->selectedLayer = p.layers[0].id;
        h.settle();
    }
};

// The frame is that of the whole layer in canvas pixels, so its origin may be negative and its
// size larger than the canvas when a crop is shown.
struct Expected {
    double canvasWidth, canvasHeight;
    Rect frame;
};

TEST(StudioStorePhotoCanvas, PlacesTheSelectedLayerSoThatWhatItShowsIsFittedAndCentred) {
    // An empty expected value means the store must give no geometry at all.
    struct Case {
        int width, height;
        Workspace workspace;
        std::optional<ImageCrop> crop;
        bool cropping;  // the crop tab is open
        std::optional<Expected> expected;
        const char* why;
    };
    // The lower right quarter of 400 × 200 is 200 × 100 pixels. Filling 1000 × 500 takes a scale
    // of 5, so the whole layer is 2000 × 1000 and starts at x = −0.5 × 2000 = −1000. Its y is 0
    // because y runs upwards here: the lower half lies on the canvas and the upper half hangs
    // above it.
    const ImageCrop bottomRight{0.5, 0.5, 0.5, 0.5, std::nullopt};
    // Reaches to 0.5 + 0.9 = 1.4, past the edge of the picture.
    const ImageCrop invalid{0.5, 0.5, 0.9, 0.9, std::nullopt};
    const Case cases[] = {
        {400, 200, Workspace::image, std::nullopt, false, Expected{1000, 500, {0, 0, 1000, 500}}, "same shape fills the canvas"},
        {300, 300, Workspace::image, std::nullopt, false, Expected{1000, 500, {250, 0, 500, 500}}, "a square is centred"},
        {400, 200, Workspace::image, bottomRight, false, Expected{1000, 500, {-1000, 0, 2000, 1000}},
         "the cropped quarter fills the canvas, the rest hangs outside"},
        {400, 200, Workspace::image, bottomRight, true, Expected{1000, 500, {0, 0, 1000, 500}},
         "while the crop is edited the whole picture is fitted"},
        {400, 200, Workspace::image, invalid, false, Expected{1000, 500, {0, 0, 1000, 500}}, "an invalid crop counts as none"},
        {400, 200, Workspace::raw, bottomRight, false, Expected{200, 100, {-200, 0, 400, 200}},
         "a raw canvas is the cropped picture itself"},
        {400, 200, Workspace::raw, bottomRight, true, Expected{400, 200, {0, 0, 400, 200}},
         "a raw canvas is the whole picture while its crop is edited"},
        {0, 200, Workspace::image, std::nullopt, false, std::nullopt, "a picture without width"},
        {400, 200, Workspace::video, std::nullopt, false, std::nullopt, "a timeline workspace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CanvasFixture f(c.width, c.height, c.workspace);
        f.p.layers.mutableAt(0).crop = c.crop;
        f.open();
        if (c.cropping) f.h.store->inspectorTab = std::string("자르기");
        // Confirms the precondition of the case: the crop tab does not count in the video
        // workspace.
        ASSERT_EQ(f.h.store->isPhotoCropActive(), c.cropping && c.workspace != Workspace::video);
        std::optional<MaskCanvasGeometry> g = f.h.store->selectedLayerCanvasGeometry();
        ASSERT_EQ(g.has_value(), c.expected.has_value());
        // Both being empty is the expected result here, and there is nothing left to compare.
        if (!g) continue;
        EXPECT_DOUBLE_EQ(g->canvasWidth, c.expected->canvasWidth);
        EXPECT_DOUBLE_EQ(g->canvasHeight, c.expected->canvasHeight);
        EXPECT_NEAR(g->layerFrame.x, c.expected->frame.x, 1e-9);
        EXPECT_NEAR(g->layerFrame.y, c.expected->frame.y, 1e-9);
        EXPECT_NEAR(g->layerFrame.width, c.expected->frame.width, 1e-9);
        EXPECT_NEAR(g->layerFrame.height, c.expected->frame.height, 1e-9);
    }
}

TEST(StudioStorePhotoCanvas, HasNoGeometryWithoutASelectedLayerOrItsPicture) {
    CanvasFixture f(400, 200);
    f.open();
    ASSERT_TRUE(f.h.store->selectedLayerCanvasGeometry());
    f.h.store->selectedLayer = std::nullopt;
    EXPECT_FALSE(f.h.store->selectedLayerCanvasGeometry());

    CanvasFixture orphan(400, 200);
    orphan.p.assets = {};
    orphan.open();
    // Selecting again after the store has settled makes sure a layer is selected, so the absent
    // asset is the reason for the empty result.
    orphan.h.store->selectedLayer = orphan.p.layers[0].id;
    EXPECT_FALSE(orphan.h.store->selectedLayerCanvasGeometry());
}

TEST(StudioStorePhotoCanvas, TheCanvasIsTheImageCanvasElseTheProjectCanvas) {
    CanvasFixture f(400, 200);
    f.p.imageCanvas.reset();
    f.p.canvasWidth = 1920;
    f.p.canvasHeight = 1080;
    f.open();
    EXPECT_EQ(f.h.store->photoCanvasPixelSize().width, 1920);
    EXPECT_EQ(f.h.store->photoCanvasPixelSize().height, 1080);
    // A text layer's picture is made at the canvas's size, so it fills the canvas.
    StudioProject text = *f.h.store->project;
    text.layers.mutableAt(0).textRecipe = CaptionStyle{};
    f.h.store->project = text;
    std::optional<MaskCanvasGeometry> g = f.h.store->selectedLayerCanvasGeometry();
    ASSERT_TRUE(g);
    // Placed as a photo, the 400 × 200 asset would be fitted to 1920 × 960 with y at 60, so the
    // full frame shows that the asset's size is not used.
    EXPECT_EQ(g->layerFrame, (Rect{0, 0, 1920, 1080}));
}

TEST(StudioStorePhotoCanvas, TheApplicationsEditorServiceAnswersWithTheSelectedLayersGeometry) {
    CanvasFixture f(300, 300);
    f.open();
    StoreApplicationEditorService service;
    EXPECT_EQ(service.maskCanvasGeometry(*f.h.store), f.h.store->selectedLayerCanvasGeometry());
    // Two empty results would also be equal, so a geometry must really be there.
    ASSERT_TRUE(service.maskCanvasGeometry(*f.h.store));
}

}  // namespace
}  // namespace kavri::test
