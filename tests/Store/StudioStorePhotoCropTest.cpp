/*
 * Checks photo cropping in the store: writing a crop, fitting it to a ratio, typing its fields,
 * dragging it on the canvas and fitting the canvas to it. A crop is kept in fractions of the
 * picture with y measured from the top, while a drag arrives in canvas points with y running
 * upwards. A drag goes through begin, update and commit and must end as a single undo step, or as
 * none if the crop is back where it began.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// One selected 4000 × 3000 photo layer on a 1000 × 750 image canvas that it fills, in the image
// workspace; the crop tab is open unless a test closes it. A canvas point (u, v) is the layer
// point (u, 1 − v).
struct CropFixture {
    StoreHarness h;
    StudioProject p;

    // Width and height describe the asset only; the canvas and the layer's frame are the same for
    // every size.
    explicit CropFixture(int width = 4000, int height = 3000, std::optional<ImageCrop> crop = std::nullopt) {
        p.name = "사진";
        p.workspace = Workspace::image;
        p.imageCanvas = ImageCanvas{1000, 750};
        MediaAsset asset = makeAsset(MediaKind::image, width, height, "a.jpg");
        p.assets = {asset};
        p.layers = {makeLayer(asset, "A")};
        p.layers.mutableAt(0).crop = crop;
        // The editor service of the harness answers with this fixed geometry, and the drags depend
        // on it: without it no gesture starts.
        h.editor->geometry = MaskCanvasGeometry{1000, 750, Rect{0, 0, 1000, 750}};
        h.open(p);
        h.store->selectedLayer = p.layers[0].id;
        h.store->inspectorTab = std::string("자르기");
        h.settle();
    }
    StudioStore& store() { return *h.store; }
    // Reads the first layer, whichever layer is selected.
    std::optional<ImageCrop> crop() const { return h.store->project->layers[0].crop; }
    // Looks at the image workspace's stack alone; steps recorded for another workspace would not
    // be counted.
    std::size_t undoSteps() { return h.store->workspaceHistory.undo[Workspace::image].size(); }
    // The first point is the press, the others are moves, and the release follows by itself. The
    // list must hold at least one point.
    void drag(std::initializer_list<NormalizedPoint> points) {
        auto it = points.begin();
        store().beginPhotoCropGesture(*it);
        for (++it; it != points.end(); ++it) store().updatePhotoCropGesture(*it);
        store().commitPhotoCropGesture();
    }
};

// A failed ASSERT leaves this helper but not the test that called it. Edges are compared with a
// tolerance because they are calculated; whether a ratio is locked must match exactly.
void expectCrop(const std::optional<ImageCrop>& actual, const ImageCrop& expected) {
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->x, expected.x, 1e-9);
    EXPECT_NEAR(actual->y, expected.y, 1e-9);
    EXPECT_NEAR(actual->width, expected.width, 1e-9);
    EXPECT_NEAR(actual->height, expected.height, 1e-9);
    ASSERT_EQ(actual->aspectRatio.has_value(), expected.aspectRatio.has_value());
    if (expected.aspectRatio) { EXPECT_NEAR(*actual->aspectRatio, *expected.aspectRatio, 1e-9); }
}

TEST(StudioStorePhotoCrop, CropModeNeedsThePhotoWorkspacesTheCropTabALayerAndNoComparison) {
    CropFixture f;
    EXPECT_TRUE(f.store().isPhotoCropActive());
    f.store().compareOriginal = true;
    EXPECT_FALSE(f.store().isPhotoCropActive()) << "comparing shows the original, so nothing is cropped";
    // Each condition is restored before the next is broken, so that one alone is responsible for
    // the result.
    f.store().compareOriginal = false;
    f.store().selectedLayer = std::nullopt;
    EXPECT_FALSE(f.store().isPhotoCropActive());
    f.store().selectedLayer = f.p.layers[0].id;
    f.store().inspectorTab = std::string("색상");
    EXPECT_FALSE(f.store().isPhotoCropActive());
}

TEST(StudioStorePhotoCrop, WritingACropIsOneUndoStepAndRefusesInvalidOrUnchangedCrops) {
    CropFixture f;
    const std::size_t before = f.undoSteps();
    // 0.5 + 0.6 = 1.1 lies outside the picture.
    f.store().setPhotoCrop(ImageCrop{0.5, 0, 0.6, 1, std::nullopt});
    EXPECT_FALSE(f.crop()) << "a crop past the right edge is refused";
    f.store().setPhotoCrop(std::nullopt);
    EXPECT_EQ(f.undoSteps(), before) << "removing an absent crop changes nothing";

    f.h.log->clear();
    f.store().setPhotoCrop(ImageCrop{0.25, 0.1, 0.5, 0.3, std::nullopt});
    expectCrop(f.crop(), {0.25, 0.1, 0.5, 0.3, std::nullopt});
    EXPECT_EQ(f.undoSteps(), before + 1);
    EXPECT_TRUE(*f.store().isDirty);
    // The queue is run first because the photo request may come from queued work.
    f.h.queue->runUntilIdle();
    EXPECT_FALSE(f.h.photo->requests.empty());

    f.store().setPhotoCrop(f.crop());
    EXPECT_EQ(f.undoSteps(), before + 1) << "the same crop again records nothing";
    // The layer had no crop before the step, so undo must take the crop away, not leave a full
    // one.
    f.store().applyUndoRedo(false);
    EXPECT_FALSE(f.crop());
}

TEST(StudioStorePhotoCrop, ARatioFitsTheLargestFrameOfItInsideTheCropCentred) {
    // An empty ratio frees the crop. An empty expected crop means the layer must keep what it
    // started with.
    struct Case {
        std::optional<ImageCrop> start;
        std::optional<double> ratio;
        std::optional<ImageCrop> expected;
        const char* why;
    };
    // Ratios are in pixels, so they are divided by the picture's own 4:3 to work in fractions.
    // 16:9 gives (16/9) ÷ (4/3) = 4/3, hence a height of 1 ÷ (4/3) = 0.75 and y = (1 − 0.75) ÷ 2 =
    // 0.125. For the square, 1 ÷ (4/3) = 0.75 turns the 0.4 wide crop into 0.3, and x moves from
    // 0.2 to 0.25 to stay centred.
    const Case cases[] = {
        {std::nullopt, 16.0 / 9, ImageCrop{0, 0.125, 1, 0.75, 16.0 / 9}, "16:9 on the whole 4:3 picture"},
        {std::nullopt, 4000.0 / 3000, ImageCrop{0, 0, 1, 1, 4000.0 / 3000}, "the original ratio keeps the full frame"},
        {ImageCrop{0.1, 0.1, 0.5, 0.5, 1.0}, std::nullopt, ImageCrop{0.1, 0.1, 0.5, 0.5, std::nullopt},
         "freeing keeps the frame"},
        {std::nullopt, std::nullopt, ImageCrop{0, 0, 1, 1, std::nullopt}, "freeing a layer without a crop stores the full crop"},
        {ImageCrop{0.2, 0.2, 0.4, 0.4, std::nullopt}, 1.0, ImageCrop{0.25, 0.2, 0.3, 0.4, 1.0},
         "a square inside a wide crop"},
        {std::nullopt, 0.0, std::nullopt, "a ratio of zero changes nothing"},
        {std::nullopt, -1.0, std::nullopt, "a negative ratio changes nothing"},
        {std::nullopt, 1e-9, std::nullopt, "a frame too thin to be a crop is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CropFixture f(4000, 3000, c.start);
        f.store().setPhotoCropAspectRatio(c.ratio);
        if (c.expected) expectCrop(f.crop(), *c.expected);
        else EXPECT_EQ(f.crop(), c.start);
    }

    // Converting a pixel ratio into fractions needs the picture's proportions, which a width of 0
    // cannot give.
    CropFixture unsized(0, 3000);
    unsized.store().setPhotoCropAspectRatio(1.0);
    EXPECT_FALSE(unsized.crop()) << "an asset without a width gives no ratio";
}

TEST(StudioStorePhotoCrop, TypedFieldsMoveOrResizeTheCropInPercent) {
    // Index 0 is left, 1 top, 2 width and 3 height, in percent of the picture. An empty expected
    // crop means the input is refused.
    struct Case {
        int width, height;
        std::optional<ImageCrop> start;
        int index;
        double percent;
        std::optional<ImageCrop> expected;
        const char* why;
    };
    const ImageCrop free{0.2, 0.2, 0.5, 0.5, std::nullopt};
    // On a square picture fractions and pixels have the same proportions, so 0.4 by 0.2 fits the
    // locked ratio of 2.
    const ImageCrop wide{0.5, 0.2, 0.4, 0.2, 2.0};
    // A width of −50 from x = 0.2 would reach −0.3, so the crop keeps its width of 0.5 and is
    // pushed to x = 0. With the ratio locked, a width of 80 makes the height 0.4, and x drops from
    // 0.5 to 0.2 to make room. A height of 60 would need a width of 1.2; the width stops at 1 and
    // the height becomes 0.5. For 2000 × 1 and a ratio of 1 the normalised ratio is 1 ÷ 2000 =
    // 0.0005.
    const Case cases[] = {
        {4000, 3000, std::nullopt, 0, 10, ImageCrop{}, "the full width leaves no room to move, but the crop is stored"},
        {4000, 3000, free, 0, 150, ImageCrop{0.5, 0.2, 0.5, 0.5, std::nullopt}, "left is pushed back inside"},
        {4000, 3000, free, 1, 30, ImageCrop{0.2, 0.3, 0.5, 0.5, std::nullopt}, "top moves the crop"},
        {4000, 3000, free, 2, 120, ImageCrop{0, 0.2, 1, 0.5, std::nullopt}, "width is limited to the picture"},
        {4000, 3000, free, 2, 0, ImageCrop{0.2, 0.2, 0.001, 0.5, std::nullopt}, "width of zero is the least width"},
        {4000, 3000, free, 2, -50, ImageCrop{0, 0.2, 0.5, 0.5, std::nullopt}, "a negative width runs leftwards"},
        {4000, 3000, free, 3, 40, ImageCrop{0.2, 0.2, 0.5, 0.4, std::nullopt}, "height resizes from the top"},
        {1000, 1000, wide, 2, 80, ImageCrop{0.2, 0.2, 0.8, 0.4, 2.0}, "a locked width brings the height along"},
        {1000, 1000, wide, 3, 60, ImageCrop{0, 0.2, 1, 0.5, 2.0}, "a locked height asks for a width of 1.2"},
        {2000, 1, ImageCrop{0, 0, 1, 1, 1.0}, 2, 50, std::nullopt, "a ratio below 0.001 in normalised units"},
        {4000, 3000, free, 4, 10, std::nullopt, "no such field"},
        {4000, 3000, free, 0, std::numeric_limits<double>::infinity(), std::nullopt, "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CropFixture f(c.width, c.height, c.start);
        const std::size_t before = f.undoSteps();
        f.store().setPhotoCropField(c.index, c.percent);
        if (!c.expected) {
            EXPECT_EQ(f.crop(), c.start);
            continue;
        }
        expectCrop(f.crop(), *c.expected);
        // Holds for the first case too: going from no crop to a stored full crop is a change.
        EXPECT_EQ(f.undoSteps(), before + 1);
    }
}

TEST(StudioStorePhotoCrop, ACanvasDragIsOneUndoStepAndAPlainClickLeavesNoTrace) {
    CropFixture f;
    const std::size_t before = f.undoSteps();
    // Press and release at one point. The layer had no crop, and the click must not leave a full
    // one behind.
    f.drag({{0.5, 0.5}, {0.5, 0.5}});
    EXPECT_FALSE(f.crop());
    EXPECT_EQ(f.undoSteps(), before);
    EXPECT_FALSE(f.store().editing);

    // Grabbing the top left corner and pulling it in by a fifth each way.
    f.store().beginPhotoCropGesture({0.01, 0.99});
    ASSERT_TRUE(f.store().photoCropGesture());
    EXPECT_EQ(f.store().photoCropGesture()->handle, PhotoCropGesture::Handle::topLeft);
    f.store().updatePhotoCropGesture({0.1, 0.9});
    EXPECT_TRUE(f.store().editing);
    // The corner follows the distance dragged, not the pointer's position: from 0.01 to 0.21 is
    // 0.2 each way, so it lands on 0.2 and not on 0.21.
    f.store().updatePhotoCropGesture({0.21, 0.79});
    expectCrop(f.crop(), {0.2, 0.2, 0.8, 0.8, std::nullopt});
    EXPECT_EQ(f.undoSteps(), before) << "nothing is recorded while the drag goes on";
    f.store().commitPhotoCropGesture();
    EXPECT_FALSE(f.store().photoCropGesture());
    EXPECT_FALSE(f.store().editing);
    EXPECT_EQ(f.undoSteps(), before + 1);
    f.store().applyUndoRedo(false);
    EXPECT_FALSE(f.crop());

    // A move that brings the crop back to where it began records nothing.
    CropFixture back(4000, 3000, ImageCrop{0.1, 0.1, 0.5, 0.5, std::nullopt});
    const std::size_t start = back.undoSteps();
    // The press is at layer point (0.3, 0.3), well inside the crop that runs from 0.1 to 0.6, so
    // the drag moves the crop instead of resizing it.
    back.drag({{0.3, 0.7}, {0.4, 0.7}, {0.3, 0.7}});
    expectCrop(back.crop(), {0.1, 0.1, 0.5, 0.5, std::nullopt});
    EXPECT_EQ(back.undoSteps(), start);
}

TEST(StudioStorePhotoCrop, ADragStartsOnlyOnThePictureInCropModeAndFollowsItsLayer) {
    // The change is made to a fixture that is ready for a drag, so it alone must stop the gesture
    // from starting.
    struct Case {
        std::function<void(CropFixture&)> set;
        NormalizedPoint press;
        const char* why;
    };
    const Case cases[] = {
        {[](CropFixture&) {}, {1.2, 0.5}, "beside the picture"},
        {[](CropFixture& f) { f.store().isBusy = true; }, {0.5, 0.5}, "while busy"},
        {[](CropFixture& f) { f.store().inspectorTab = std::string("색상"); }, {0.5, 0.5}, "outside crop mode"},
        {[](CropFixture& f) { f.h.editor->geometry.reset(); }, {0.5, 0.5}, "without the layer's geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CropFixture f;
        c.set(f);
        f.store().beginPhotoCropGesture(c.press);
        EXPECT_FALSE(f.store().photoCropGesture());
    }

    // Another layer selected mid-drag: the rest of the drag does nothing.
    CropFixture f;
    // The project is copied, changed and assigned back as a whole. The new layer shares the first
    // one's asset, and the first stays selected until the drag has begun.
    StudioProject two = *f.store().project;
    ImageLayer other = makeLayer(two.assets[0], "B");
    two.layers.push_back(other);
    f.store().project = two;
    f.store().beginPhotoCropGesture({0.99, 0.01});
    f.store().selectedLayer = other.id;
    // Without the change of selection this move would crop the first layer to 0.8 by 0.8. It must
    // reach neither that layer nor the one now selected.
    f.store().updatePhotoCropGesture({0.79, 0.21});
    EXPECT_FALSE(f.store().project->layers[0].crop);
    EXPECT_FALSE(f.store().project->layers[1].crop);
}

TEST(StudioStorePhotoCrop, LeavingCropModeCommitsTheDragAndReturnsToTheColourTab) {
    // Each way of leaving is tried while a drag is still open, with no commit from the test.
    struct Case {
        std::function<void(StudioStore&)> leave;
        const char* why;
    };
    const Case cases[] = {
        {[](StudioStore& s) { EXPECT_TRUE(s.exitPhotoCropMode()); }, "applying the crop"},
        {[](StudioStore& s) { s.inspectorTab = std::string("마스크"); }, "another tab"},
        {[](StudioStore& s) { s.resetCanvasTools(); }, "a tool reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CropFixture f;
        f.store().canvasNavigationTool = CanvasNavigationTool::zoom;
        const std::size_t before = f.undoSteps();
        f.store().beginPhotoCropGesture({0.5, 0.5});
        f.store().updatePhotoCropGesture({0.6, 0.5});  // a move of the full crop stays put
        // Starts a second drag without committing the first. The first changed nothing, so a
        // single undo step is expected for both.
        f.store().beginPhotoCropGesture({0.99, 0.01});
        // Pulls the lower right corner from (1, 1) in by 0.2 each way, which gives the 0.8 by 0.8
        // crop expected below.
        f.store().updatePhotoCropGesture({0.79, 0.21});
        ASSERT_TRUE(f.store().editing);
        c.leave(f.store());
        EXPECT_FALSE(f.store().photoCropGesture());
        EXPECT_FALSE(f.store().editing);
        EXPECT_EQ(f.undoSteps(), before + 1);
        expectCrop(f.crop(), {0, 0, 0.8, 0.8, std::nullopt});
    }

    // Leaves crop mode with no drag going on, to check the tab and the tool it returns to.
    CropFixture f;
    EXPECT_TRUE(f.store().exitPhotoCropMode());
    EXPECT_EQ(*f.store().inspectorTab, "색상");
    EXPECT_EQ(*f.store().canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_FALSE(f.store().exitPhotoCropMode()) << "outside crop mode nothing happens";
}

TEST(StudioStorePhotoCrop, TheImageCanvasFitsTheCroppedPhotoAsOneStep) {
    CropFixture f(4000, 3000, ImageCrop{0.25, 0.1, 0.5, 0.3, std::nullopt});
    // The size is that of the cropped pixels: 4000 × 0.5 = 2000 and 3000 × 0.3 = 900.
    ASSERT_EQ(f.store().croppedPhotoPixelSize(), (ImageCanvas{2000, 900}));
    const std::size_t before = f.undoSteps();
    f.store().fitCanvasToCroppedPhoto();
    EXPECT_EQ(f.store().project->imageCanvas, (ImageCanvas{2000, 900}));
    EXPECT_EQ(*f.store().status, "이미지 캔버스 · 2000 × 900");
    EXPECT_FALSE(f.store().isPhotoCropActive()) << "fitting applies the crop first";
    // Leaving crop mode adds no undo step of its own, because no drag was open; the one step is
    // the new canvas size.
    EXPECT_EQ(f.undoSteps(), before + 1);
    // The crop is kept in fractions of the picture, so a new canvas size does not touch it.
    expectCrop(f.crop(), {0.25, 0.1, 0.5, 0.3, std::nullopt});

    f.store().status = std::string("준비");
    f.store().fitCanvasToCroppedPhoto();
    EXPECT_EQ(*f.store().status, "준비") << "a canvas of that size already is left alone";
    EXPECT_EQ(f.undoSteps(), before + 1);
}

// In each case there is no size to offer, and asking for the fit anyway must leave the canvas as
// it was.
TEST(StudioStorePhotoCrop, FittingTheCanvasIsUnavailableWhereThereIsNoPhotoSizeToTake) {
    struct Case {
        int width, height;
        std::function<void(CropFixture&)> set;
        const char* why;
    };
    // The wide picture has no crop, so its full width of 20000 counts and exceeds the limit.
    const Case cases[] = {
        {4000, 3000, [](CropFixture& f) { f.store().isBusy = true; }, "while busy"},
        {4000, 3000,
         [](CropFixture& f) {
             StudioProject p = *f.store().project;
             p.layers.mutableAt(0).textRecipe = CaptionStyle{};
             f.store().project = p;
         },
         "a text layer"},
        {4000, 3000,
         [](CropFixture& f) {
             StudioProject p = *f.store().project;
             // The image canvas is still set in the raw workspace, so the last check can tell
             // whether it was changed.
             p.workspace = Workspace::raw;
             f.store().project = p;
         },
         "the raw workspace"},
        {20000, 3000, [](CropFixture&) {}, "a picture wider than 16384 pixels"},
        {4000, 3000, [](CropFixture& f) { f.store().selectedLayer = std::nullopt; }, "no layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CropFixture f(c.width, c.height);
        c.set(f);
        EXPECT_FALSE(f.store().croppedPhotoPixelSize());
        f.store().fitCanvasToCroppedPhoto();
        // The fixture's starting size. For the 4000 × 3000 pictures a fit that went through would
        // have made it 4000 × 3000.
        EXPECT_EQ(f.store().project->imageCanvas, (ImageCanvas{1000, 750}));
    }
}

}  // namespace
}  // namespace kavri::test
