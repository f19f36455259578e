/*
 * Checks the way from a project edit to the picture on screen, using the application's image
 * engine and photo renderer where StoreHarness has recorders. RealEngineStore writes PNG photos to
 * a temporary folder, puts a project in the store and pumps a virtual-time main queue until the
 * render has been taken in. The tests then read pixels, errors and colour-sampling input from the
 * store. Rendering runs in the background and posts its results back, so a test settles before it
 * reads, except where the moment in between is what it checks. Expected colours allow a margin for
 * conversion and resampling.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Dispatch/Gate.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Store/PhotoPreviewImage.hpp"
#include "Store/StoreImageServices.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using imaging::Color;

// The histogram panel counts as shown; a colour pick may be running.
struct HistogramShown : StoreEditorServices {
    std::optional<ColorPreviewRequest> colorRequest;
    bool isHistogramPanelVisible(const StudioStore&) override { return true; }
    // A request set by the test, else the store's own (as the application's service answers).
    std::optional<ColorPreviewRequest> colorPreviewRequest(const StudioStore& store) override {
        return colorRequest ? colorRequest : store.colorPreviewRequest();
    }
};

// A store as the application makes it, on a virtual-time main queue, with a two-layer photo
// project: a grey 40 × 20 photo under a 10 × 10 half-orange, half-blue one fitted and centred.
struct RealEngineStore {
    // The store is declared last and so destroyed first, while the folder, queue and defaults it
    // was given still exist.
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<HistogramShown> editor = std::make_shared<HistogramShown>();
    std::unique_ptr<StudioStore> store;

    explicit RealEngineStore(std::shared_ptr<const ImageEngineServices> services = nullptr) {
        StudioStore::Options options;
        options.services = StudioStore::applicationServices();
        // The engine service and the preview renderer are replaced together and share one engine.
        // Replacing only one would send canvas work and previews through different engines, and
        // the given services would reach just one of them.
        if (services) {
            ImageEngine::Options engineOptions;
            engineOptions.services = std::move(services);
            auto engine = ImageEngine::make(std::move(engineOptions));
            options.services.imageEngine = std::make_shared<StoreImageEngineService>(engine);
            options.services.photoPreviewRenderer = std::make_shared<PhotoPreviewRenderer>(engine);
        }
        // Set after the application's services are filled in, so that this editor takes the place
        // of theirs.
        options.services.editor = editor;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_unique<StudioStore>(std::move(options));
    }

    // The engine reads layers from disk, so the photo has to be a real file. The function f gives
    // straight colours by column and row, and they are premultiplied before the image is built.
    MediaAsset photo(const std::string& name, int w, int h, const std::function<Color(int, int)>& f) {
        imaging::ImageWriteOptions write;
        write.format = imaging::ImageFileFormat::png;
        imaging::writeImage(imaging::testing::makeImage(w, h, [&](int i, int j) { return imaging::premultiplied(f(i, j)); }),
                            imaging::ImageContext(), (folder / name).string(), write);
        MediaAsset asset = makeAsset(MediaKind::image, w, h, name);
        // Replaces the made-up path from makeAsset with that of the file just written.
        asset.path = Text((folder / name).string());
        return asset;
    }

    StudioProject twoLayers() {
        StudioProject p;
        p.workspace = Workspace::image;
        p.canvasWidth = 40;
        p.canvasHeight = 20;
        MediaAsset bottom = photo("bottom.png", 40, 20, [](int, int) { return Color{0.4f, 0.4f, 0.4f, 1}; });
        // Fitting to the canvas height doubles this layer to 20 × 20, from x = (40 − 20) / 2 = 10
        // to 30, orange up to 20 and blue after it. Tests therefore read x = 3 or 5 for the bottom
        // layer alone, 12 or 15 for orange and 25 for blue.
        MediaAsset top = photo("top.png", 10, 10, [](int i, int) { return i < 5 ? Color{0.8f, 0.4f, 0.1f, 1} : Color{0.1f, 0.2f, 0.7f, 1}; });
        p.assets = {bottom, top};
        // Layers run from the bottom up, so index 0 is the grey photo and index 1 the one drawn
        // over it.
        p.layers = {makeLayer(bottom, "bottom"), makeLayer(top, "top")};
        return p;
    }

    // An image-workspace project of one photo as large as its canvas, orange on the left half and
    // blue on the right.
    StudioProject halvesPhoto(int w, int h) {
        StudioProject p;
        p.workspace = Workspace::image;
        p.canvasWidth = w;
        p.canvasHeight = h;
        MediaAsset halves = photo("halves.png", w, h, [w](int i, int) {
            return i < w / 2 ? Color{0.8f, 0.3f, 0.05f, 1} : Color{0.05f, 0.15f, 0.7f, 1};
        });
        p.assets = {halves};
        p.layers = {makeLayer(halves, "halves")};
        return p;
    }

    // Unlike StoreHarness::open, this asks for a preview and returns without settling, so a test
    // can act while the first render is still under way.
    void open(StudioProject p) {
        store->project = std::move(p);
        store->reconcileSelection();
        store->showingHome = false;
        store->refreshPreview();
    }

    // Runs the main queue until the renderer has nothing in flight.
    void settle() {
        // The queue is drained before the flag is read, because a finished render is taken in by a
        // job posted there. The flag is read before waiting, since with nothing in flight there
        // may be no further work to wait for.
        for (;;) {
            queue->runUntilIdle();
            if (!*store->isRendering) return;
            ASSERT_TRUE(queue->waitForWork()) << "the photo preview did not settle";
        }
    }

    // The colour of a preview pixel as 8-bit Display P3 bytes.
    std::array<int, 4> pixel(int x, int y) const {
        const imaging::Bitmap& b = (*store->photoPreviewImage)->bitmap;
        // Four bytes a pixel with no padding between rows: pixel (3, 10) of a 40-wide bitmap
        // starts at byte (10 × 40 + 3) × 4 = 1612. A picture must be present, and the coordinates
        // are not checked against its size.
        const std::uint8_t* p = b.data.data() + (std::size_t(y) * b.width + std::size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST(StoreImageServices, AStoreMadeWithTheRealEngineRendersATwoLayerPhotoProject) {
    RealEngineStore s;
    s.open(s.twoLayers());
    // Switched on before the first settle, so the histogram is ready when the picture is read.
    s.store->photoHistogramVisible = true;
    s.settle();
    ASSERT_TRUE(*s.store->photoPreviewImage);
    const imaging::Bitmap& bitmap = (*s.store->photoPreviewImage)->bitmap;
    EXPECT_EQ(bitmap.width, 40);
    EXPECT_EQ(bitmap.height, 20);
    EXPECT_EQ(bitmap.colorSpace, imaging::ColorSpace::displayP3);
    auto grey = s.pixel(3, 10), orange = s.pixel(12, 10), blue = s.pixel(25, 10);
    EXPECT_EQ(grey[0], grey[2]) << "the bottom layer shows beside the top one";
    // A lead of 100 out of 255 is far more than conversion or smoothing at the edges could cause,
    // yet well below the real distance between the two colours.
    EXPECT_GT(orange[0], orange[2] + 100) << "the top layer's orange half";
    EXPECT_GT(blue[2], blue[0] + 100) << "and its blue half";
    EXPECT_EQ(grey[3], 255);
    ASSERT_TRUE(s.store->photoHistogram->has_value());
    // Every canvas pixel is counted, 800 in all.
    EXPECT_EQ((*s.store->photoHistogram)->sampledPixelCount, 40 * 20);
    EXPECT_FALSE(*s.store->isRendering);
    EXPECT_FALSE(s.store->error->has_value());
}

TEST(StoreImageServices, TheApplicationStoreRendersAdvancedColour) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    AdvancedColorSettings greyed;
    // All bands are taken down because orange and blue fall in different ones; greying a single
    // band would leave the other half coloured.
    for (HSLBandAdjustment& band : greyed.mixer) band.saturation = -1;
    p.layers.mutableAt(1).adjustments.advancedColor = greyed;
    s.open(std::move(p));
    s.settle();
    EXPECT_FALSE(s.store->error->has_value());
    ASSERT_TRUE(*s.store->photoPreviewImage);
    // Nearly equal channels mean grey. Two levels of slack allow for rounding in the conversion to
    // 8 bits.
    for (const auto& pixel : {s.pixel(12, 10), s.pixel(25, 10)}) {
        EXPECT_NEAR(pixel[0], pixel[1], 2) << "the top layer's colours are mixed to grey";
        EXPECT_NEAR(pixel[1], pixel[2], 2);
    }
}

TEST(StoreImageServices, TheApplicationStoreRendersLayerEffects) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    EditorEffect grey(EffectKind::monochrome);
    grey.amount = 1;
    p.layers.mutableAt(1).effects = std::vector<EditorEffect>{grey};
    // A copy is opened because p is changed and opened again below.
    s.open(StudioProject(p));
    s.settle();
    EXPECT_FALSE(s.store->error->has_value());
    ASSERT_TRUE(*s.store->photoPreviewImage);
    for (const auto& pixel : {s.pixel(12, 10), s.pixel(25, 10)}) {
        EXPECT_NEAR(pixel[0], pixel[1], 2) << "the top layer is drawn without colour";
        EXPECT_NEAR(pixel[1], pixel[2], 2);
    }

    p.layers.mutableAt(1).effects = std::vector<EditorEffect>{EditorEffect(EffectKind::neonLine)};
    s.open(std::move(p));
    s.settle();
    // A failed render keeps the picture before it, so the empty error is what shows that this
    // render succeeded.
    EXPECT_FALSE(s.store->error->has_value()) << "the neon line renders in photos too";
    EXPECT_TRUE(*s.store->photoPreviewImage);
}

TEST(StoreImageServices, TheNewestRequestWinsAndStaleResultsAreDropped) {
    RealEngineStore s;
    s.open(s.twoLayers());
    s.settle();
    // Taken after the first picture has arrived, so the difference below counts only the refreshes
    // that follow.
    const int shown = s.store->previewFrameCount;

    // Three refreshes in one turn of the main thread: only the last is rendered.
    s.store->refreshPreview();
    // The queue is not pumped between these calls, so all three requests are made before the main
    // thread can take in a result.
    s.store->refreshPreview();
    s.store->refreshPreview();
    s.settle();
    EXPECT_EQ(s.store->previewFrameCount, shown + 1);

}

// The canvas shows one frame while the next is drawn. A new frame is drawn over the bytes of the
// frame before last once nothing holds it any more, and comes out as a fresh render would; a
// frame something still holds is never written over.
TEST(StoreImageServices, ThePreviewDrawsOverTheFrameBeforeLastOnceNothingShowsIt) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    // Edits p in place, so p matches the frame shown last. The returned pointer keeps a frame
    // alive: ignoring it leaves the frame to the store, while storing it makes the test a holder.
    auto frameWithExposure = [&](double exposure) {
        p.layers.mutableAt(0).adjustments.exposure = exposure;
        s.store->applyDocumentEdit(p);
        s.settle();
        return *s.store->photoPreviewImage;
    };
    s.open(p);
    s.settle();
    // Only the address is kept. A shared pointer here would hold the frame and prevent the reuse
    // being tested. The address is compared later and not read through.
    const std::uint8_t* first = (*s.store->photoPreviewImage)->bitmap.data.data();
    frameWithExposure(0.5);  // the store lets go of the first frame
    // The second frame took the first one's place in the store, so the first is free when this one
    // is drawn.
    const std::shared_ptr<const PhotoPreviewImage> third = frameWithExposure(1.0);
    EXPECT_EQ(third->bitmap.data.data(), first) << "drawn over the first frame's bytes";

    // Held by someone (as the canvas holds what it shows): left alone while two more are drawn.
    const std::vector<std::uint8_t> thirdBytes = third->bitmap.data;
    const std::shared_ptr<const PhotoPreviewImage> fourth = frameWithExposure(-0.5);
    const std::shared_ptr<const PhotoPreviewImage> fifth = frameWithExposure(-1.0);
    EXPECT_EQ(third->bitmap.data, thirdBytes);
    // By the order of frames the third would be the one to draw over here. Because it is held, the
    // fifth needs memory of its own, and the fourth was still shown while the fifth was drawn.
    EXPECT_NE(fifth->bitmap.data.data(), third->bitmap.data.data());
    EXPECT_NE(fifth->bitmap.data.data(), fourth->bitmap.data.data());

    // Every frame is the picture a fresh store renders for the same project.
    RealEngineStore fresh;
    // The last edit left p at an exposure of −1, the fifth frame's project. Setting it to 1 below
    // restores the third frame's project for the second comparison.
    fresh.open(p);
    fresh.settle();
    EXPECT_EQ((*fresh.store->photoPreviewImage)->bitmap, fifth->bitmap);
    p.layers.mutableAt(0).adjustments.exposure = 1.0;
    RealEngineStore freshThird;
    freshThird.open(p);
    freshThird.settle();
    EXPECT_EQ((*freshThird.store->photoPreviewImage)->bitmap.data, thirdBytes);
}

// Holds every render whose bottom layer has the look "gate" until the test lets it through.
struct GatedLooks : ImageEngineServices {
    std::shared_ptr<dispatch::test::Gate> gate = std::make_shared<dispatch::test::Gate>();
    bool hasFilmLook(const std::string& id) const override {
        // The engine asks for the look during a render, which makes this a place to hold one
        // midway. The wait happens on the rendering thread, so the test's own thread stays free to
        // edit the project.
        if (id == "gate") gate->pass();
        return false;
    }
};

TEST(StoreImageServices, AResultOvertakenByAnEditIsDropped) {
    auto looks = std::make_shared<GatedLooks>();
    RealEngineStore s(looks);
    StudioProject p = s.twoLayers();
    p.layers.mutableAt(0).adjustments.look = "gate";
    s.open(p);
    // Pumps the queue once instead of settling: settle would wait for a render that the gate is
    // holding.
    s.queue->runUntilIdle();
    ASSERT_TRUE(looks->gate->waitEntered(1)) << "the first render is under way";
    StudioProject edited = *s.store->project;
    // Fading out the top layer makes the two pictures differ at x = 12, so the pixel read at the
    // end tells which one was shown.
    edited.layers.mutableAt(1).opacity = 0;
    // The edit has to come before the gate opens. Otherwise the first render could finish and be
    // shown, and the frame count would reach 2.
    s.store->applyDocumentEdit(edited);
    // Opened for good and not for one pass, because the edited project still has the look "gate"
    // and its render comes through here too.
    looks->gate->openWide();
    s.settle();
    EXPECT_EQ(s.store->previewFrameCount, 1) << "the overtaken picture was dropped, the edited one shown";
    auto beside = s.pixel(12, 10);
    EXPECT_EQ(beside[0], beside[2]) << "the shown picture has the top layer faded out";
}

TEST(StoreImageServices, AFailedRenderShowsItsMessageAndKeepsThePicture) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    s.open(p);
    s.settle();
    auto picture = *s.store->photoPreviewImage;
    ASSERT_TRUE(picture);
    // Removed after the first picture is in place, so there is something for the failed render to
    // keep.
    std::filesystem::remove(p.assets[1].path);
    StudioProject edited = *s.store->project;
    edited.layers.mutableAt(1).adjustments.exposure = 1;  // a new source key: the file is read again
    s.store->applyDocumentEdit(edited);
    s.settle();
    EXPECT_EQ(*s.store->error, "원본 파일을 찾지 못했습니다: top.png");
    // Compares pointers: it must be the same picture object, not a new one that looks alike.
    EXPECT_EQ(*s.store->photoPreviewImage, picture);
}

TEST(StoreImageServices, TheEngineServiceLoadsCubesAndPreparesLiquify) {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    auto engine = ImageEngine::make();
    // The service is called directly, without a store, so the test can look into the engine's cube
    // cache and preparation state.
    StoreImageEngineService service(engine);
    EXPECT_TRUE(service.loadCube(folder.write("id.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n")));
    EXPECT_EQ(engine->cachedCubeCount(), 1u);
    // A one-dimensional table is refused with a StudioError instead of a false result.
    EXPECT_THROW(service.loadCube(folder.write("bad.cube", "LUT_1D_SIZE 4\n")), StudioError);
    StudioProject p = makePhotoProject();
    service.prepareLiquifyPreview(p, p.layers[0].id, 1800, LiquifyStroke{});
    // Nothing pumps the queue in this test, so the job is still waiting when it is cancelled
    // below.
    EXPECT_TRUE(engine->liquifyPreparation().isScheduled());
    service.cancelLiquifyPreparation();
    EXPECT_FALSE(engine->liquifyPreparation().hasPendingJob());
}

TEST(StoreImageServices, AClickOnThePhotoSelectsTheLayerUnderThePointer) {
    // The top layer, fitted to the canvas height, covers the middle half (x 10…30 of 40); beside it
    // only the bottom one shows.
    RealEngineStore s;
    s.open(s.twoLayers());
    s.settle();
    const Uuid bottom = s.store->project->layers[0].id, top = s.store->project->layers[1].id;
    struct Case {
        double x, y;
        Uuid expected;
        const char* why;
    };
    // Positions are fractions of the canvas with y going up. A click at 0.24 × 40 = 9.6 falls just
    // short of the top layer's left edge at 10. A click at 1.0 gives 40, one past the last column
    // 39, so it must be brought back into range.
    for (const Case& c : {Case{0.5, 0.5, top, "the middle shows the top layer"},
                          Case{0.1, 0.5, bottom, "beside it only the bottom one has pixels"},
                          Case{0.5, 0.98, top, "up to the top edge"},
                          Case{0.24, 0.5, bottom, "just left of it"},
                          Case{1.0, 1.0, bottom, "the far corner reads the last pixel"}}) {
        SCOPED_TRACE(c.why);
        // Starts from the other layer, so a click that changed nothing could not pass.
        s.store->selectedLayer = c.expected == top ? bottom : top;
        s.settle();
        s.store->selectLayerOnCanvas(c.x, c.y);
        // The pick is worked out in the background and posted back, so the loop watches the
        // selection itself; settle follows only renders.
        while (*s.store->selectedLayer != c.expected) {
            s.queue->runUntilIdle();
            // Looks again before waiting, because the answer may have been among the jobs just run
            // and nothing more need arrive.
            if (*s.store->selectedLayer != c.expected) { ASSERT_TRUE(s.queue->waitForWork()) << "the pick never answered"; }
        }
        EXPECT_EQ(*s.store->selectedLayer, std::optional<Uuid>(c.expected));
    }
}

TEST(StoreImageServices, AColourPickGetsTheLayerAloneFittedIntoTheCanvas) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    const Uuid top = p.layers[1].id;
    // Set before opening, so the first render already serves the pick.
    s.editor->colorRequest = ColorPreviewRequest{p.id, top, ColorPreviewPurpose::point};
    s.open(p);
    s.settle();
    ASSERT_TRUE(s.store->colorSamplingInput.has_value());
    EXPECT_EQ(s.store->colorSamplingInput->request, *s.editor->colorRequest);
    const imaging::Image& input = s.store->colorSamplingInput->image;
    // The input has the size of the canvas and not of the 10 × 10 layer, so a position on the
    // canvas can be used in it directly.
    EXPECT_EQ(input.extent(), (imaging::Rect{0, 0, 40, 20}));
    // The 10 × 10 layer is fitted to the canvas height: 20 × 20 in the middle, nothing beside it.
    EXPECT_EQ(imaging::testing::pixelAt(input, 5, 10).a, 0.0f) << "the layer beneath is not part of the pick";
    EXPECT_GT(imaging::testing::pixelAt(input, 15, 10).r, imaging::testing::pixelAt(input, 15, 10).b);
    EXPECT_GT(imaging::testing::pixelAt(input, 25, 10).b, imaging::testing::pixelAt(input, 25, 10).r);
    // Transparent here, where the ordinary preview would show the opaque grey photo.
    EXPECT_EQ(s.pixel(5, 10)[3], 0) << "while picking, the monitor shows the picked layer alone";

    // A request for a layer the project does not hold fails the render with its message.
    s.editor->colorRequest = ColorPreviewRequest{p.id, Uuid::random(), ColorPreviewPurpose::point};
    s.store->refreshPreview();
    // Read before settling on purpose: the old input must be gone as soon as the refresh is asked
    // for, or a pick could still read it.
    EXPECT_FALSE(s.store->colorSamplingInput.has_value()) << "a refresh drops the old picture at once";
    s.settle();
    EXPECT_EQ(*s.store->error, std::optional<std::string>("색상을 선택할 레이어가 없습니다."));
    EXPECT_FALSE(s.store->colorSamplingInput.has_value());
}

TEST(StoreImageServices, APickForTheLayersOwnGradingReadsItBeforeItsAdvancedColour) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    const Uuid top = p.layers[1].id;
    AdvancedColorSettings graded;
    // Gives the layer an advanced colour, so that there is something to leave out of the input.
    graded.mixer[0].hue = 40;
    p.layers.mutableAt(1).adjustments.advancedColor = graded;
    // The global target stands for the layer's own grading, as opposed to that of one of its
    // masks.
    s.editor->colorRequest = ColorPreviewRequest{p.id, top, ColorPreviewPurpose::point, ColorAdjustmentTarget::global(),
                                                 std::nullopt};
    s.open(p);
    s.settle();
    EXPECT_EQ(*s.store->error, std::nullopt) << "the grade is left out, so nothing stands in the way";
    ASSERT_TRUE(s.store->colorSamplingInput.has_value());
    EXPECT_GT(imaging::testing::pixelAt(s.store->colorSamplingInput->image, 15, 10).r,
              imaging::testing::pixelAt(s.store->colorSamplingInput->image, 15, 10).b);
}

// A camera-sized photo picked in the default 1800-pixel preview: the canvas shrinks by a fraction,
// the monitor shows the photo while picking, and each half gives its own colour.
TEST(StoreImageServices, APickOnALargePhotoReadsTheColourUnderThePointer) {
    RealEngineStore s;
    s.open(s.halvesPhoto(4000, 3000));
    s.settle();
    struct Case {
        double x;
        bool orange;
        const char* why;
    };
    std::size_t picked = 0;
    for (const Case& c : {Case{0.25, true, "the left half"}, Case{0.75, false, "the right half"}}) {
        SCOPED_TRACE(c.why);
        s.store->beginPointColorSampling(ColorAdjustmentTarget::global());
        s.settle();
        ASSERT_TRUE(s.store->colorSamplingInput.has_value());
        // The longer side is brought to 1800, a factor of 0.45, which makes the height 3000 × 0.45
        // = 1350.
        EXPECT_EQ(s.store->colorSamplingInput->image.extent(), (imaging::Rect{0, 0, 1800, 1350}));
        const imaging::Bitmap& shown = (*s.store->photoPreviewImage)->bitmap;
        EXPECT_EQ(shown.width, 1800);
        EXPECT_EQ(shown.height, 1350);
        // These are the same places as the clicks: 0.25 × 1800 = 450, 0.75 × 1800 = 1350, and 675
        // is half the height.
        EXPECT_GT(s.pixel(450, 675)[0], s.pixel(1350, 675)[0] + 100) << "the monitor shows both halves, not one flat colour";
        s.store->samplePointColor(c.x, 0.5);
        const AdvancedColorSettings settings = s.store->advancedColorSettings(ColorAdjustmentTarget::global());
        // The counter goes up inside the comparison: one point colour after the first pick and two
        // after the second, so each pick adds exactly one and the newest is at the back.
        ASSERT_EQ(settings.pointColors.size(), ++picked);
        const RGBColor sample = settings.pointColors.back().sample;
        if (c.orange) {
            EXPECT_GT(sample.red, sample.blue + 0.4);
        } else {
            EXPECT_GT(sample.blue, sample.red + 0.4);
        }
        // Lets the render caused by the new point colour finish before the next pick begins.
        s.settle();
    }
}

// The grey level an 8-bit Display P3 pixel has once its colour is taken away (no darkening).
double desaturatedLevel(const std::array<int, 4>& pixel) {
    // The weights apply to linear light, so each byte is decoded, weighted and summed, and the sum
    // is encoded again. A pixel that is already grey keeps its level: the weights add up to 1, so
    // (128, 128, 128) gives about 128. Alpha is not used.
    const std::array<float, 3> weights = imaging::luminanceWeights(imaging::ColorSpace::displayP3);
    double linear = 0;
    for (int c = 0; c < 3; ++c)
        linear += weights[std::size_t(c)] * imaging::decodeTransfer(imaging::TransferFunction::sRGB, float(pixel[std::size_t(c)]) / 255);
    return 255 * imaging::encodeTransfer(imaging::TransferFunction::sRGB, float(linear));
}

TEST(StoreImageServices, TheRangePreviewKeepsThePointsSelectionAndGreysAndDarkensTheRest) {
    RealEngineStore s;
    s.open(s.halvesPhoto(1200, 900));
    s.settle();
    // At 1200 × 900 the photo is below the 1800-pixel preview size and is not shrunk, so x = 300
    // and x = 900 are the middles of the two halves. Both are read before any point colour exists.
    const std::array<int, 4> orangeBefore = s.pixel(300, 450), blueBefore = s.pixel(900, 450);
    s.store->beginPointColorSampling(ColorAdjustmentTarget::global());
    s.settle();
    s.store->samplePointColor(0.25, 0.5);  // the point colour is the orange half's
    s.settle();
    // Read back from the store because the range preview below needs the id that the new point
    // colour was given.
    const std::vector<PointColorAdjustment> points = s.store->advancedColorSettings(ColorAdjustmentTarget::global()).pointColors;
    ASSERT_EQ(points.size(), 1u);

    s.store->pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), points[0].id};
    s.settle();
    ASSERT_TRUE(s.store->colorPreviewRequest().has_value());
    EXPECT_EQ(s.store->colorPreviewRequest()->purpose, ColorPreviewPurpose::range);
    EXPECT_FALSE(s.store->error->has_value());
    const std::array<int, 4> orange = s.pixel(300, 450), blue = s.pixel(900, 450);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(orange[c], orangeBefore[c], 3) << "the selected colour keeps its look";
    EXPECT_NEAR(blue[0], blue[1], 2) << "the rest turns grey";
    EXPECT_NEAR(blue[1], blue[2], 2);
    // Compared with the level that loss of colour alone would give, so a preview that greyed the
    // rest without darkening it would fail.
    EXPECT_LT(blue[1], desaturatedLevel(blueBefore) - 30) << "and darker";
    EXPECT_EQ(blue[3], 255);

    // The point colour deleted: no range to show, the plain photo returns.
    StudioProject withoutPoint = *s.store->project;
    // The range preview is still switched on and now names a point colour that no longer exists.
    withoutPoint.layers.mutableAt(0).adjustments.advancedColor->pointColors.clear();
    s.store->applyDocumentEdit(withoutPoint);
    s.settle();
    // An exact match, as the project draws the same picture as before the pick and nothing of the
    // range preview may remain.
    EXPECT_EQ(s.pixel(900, 450), blueBefore);
}

// A mask that covers the whole layer and adjusts it.
LayerMask everywhere(const std::string& name, const std::function<void(MaskAdjustments&)>& adjust) {
    LayerMask mask;
    mask.name = Text(name);
    mask.inverted = true;  // no shapes, inverted: every pixel
    adjust(mask.adjustments);
    return mask;
}

TEST(StoreImageServices, APickForAMasksColourReadsWhatThatMasksGradingReceives) {
    RealEngineStore s;
    StudioProject p = s.twoLayers();
    const Uuid top = p.layers[1].id;
    AdvancedColorSettings greyed;
    for (HSLBandAdjustment& band : greyed.mixer) band.saturation = -1;
    // Masks apply in list order, so this one comes before the picked mask and the one with
    // exposure 2 after it. Each covers the whole layer, so a single pixel shows the effect of all
    // that were applied.
    const LayerMask darker = everywhere("darker", [](MaskAdjustments& a) { a.exposure = -1; });
    const LayerMask picked = everywhere("picked", [&](MaskAdjustments& a) {
        // For a mask's saturation 0 takes all colour away, while the mixer bands above need −1 for
        // that.
        a.saturation = 0;
        a.advancedColor = greyed;  // the grading the pick is for: not applied to its own input
    });
    const LayerMask later = everywhere("later", [](MaskAdjustments& a) { a.exposure = 2; });
    p.layers.mutableAt(1).masks = std::vector<LayerMask>{darker, picked, later};

    // Reopens p with the given request, so each call reflects the masks p holds at that moment. It
    // gives nothing when the render left no sampling input.
    auto sample = [&](ColorPreviewRequest request) -> std::optional<imaging::Color> {
        s.editor->colorRequest = request;
        s.open(p);
        s.settle();
        if (!s.store->colorSamplingInput) return std::nullopt;
        return imaging::testing::pixelAt(s.store->colorSamplingInput->image, 15, 10);
    };
    const std::optional<imaging::Color> full = sample(ColorPreviewRequest{p.id, top, ColorPreviewPurpose::maskRange});
    ASSERT_TRUE(full);
    EXPECT_GT(full->r, full->b + 0.3f) << "a range pick reads the layer's full render, orange here";

    const std::optional<imaging::Color> mask =
        sample(ColorPreviewRequest{p.id, top, ColorPreviewPurpose::point, ColorAdjustmentTarget::mask(picked.id), std::nullopt});
    EXPECT_EQ(*s.store->error, std::nullopt);
    ASSERT_TRUE(mask);
    EXPECT_NEAR(mask->r, mask->b, 0.02f) << "the mask's own saturation applies, its advanced colour does not matter here";
    // The brightness of the full render, with the Rec. 709 weights for linear light. Removing
    // colour keeps this level and one stop down halves it, which gives the expected ratio of 0.5.
    // It would be about 1 without the mask before, and about 0.5 × 4 = 2 with the later one
    // applied.
    const float fullLevel = 0.2126f * full->r + 0.7152f * full->g + 0.0722f * full->b;
    EXPECT_NEAR(mask->g / fullLevel, 0.5f, 0.1f) << "the mask before it darkens by one stop, the one after it is left out";

    // This single mask has an advanced colour and no saturation change of its own, so the sample
    // stays orange only if that grading is left out.
    p.layers.mutableAt(1).masks = std::vector<LayerMask>{everywhere("picked", [&](MaskAdjustments& a) { a.advancedColor = greyed; })};
    // Each mask from everywhere is a new one, so the id is read back from the project; picked.id
    // belongs to the list just replaced.
    const Uuid only = (*p.layers[1].masks)[0].id;
    const std::optional<imaging::Color> ungraded =
        sample(ColorPreviewRequest{p.id, top, ColorPreviewPurpose::point, ColorAdjustmentTarget::mask(only), std::nullopt});
    ASSERT_TRUE(ungraded);
    EXPECT_GT(ungraded->r, ungraded->b + 0.3f) << "the mask's advanced colour is what the pick is for, so it is left out";

    // That older id now names a mask the layer no longer has, so the render fails with a message
    // and leaves no input.
    EXPECT_FALSE(sample(ColorPreviewRequest{p.id, top, ColorPreviewPurpose::point, ColorAdjustmentTarget::mask(picked.id),
                                            std::nullopt}));
    EXPECT_EQ(*s.store->error, std::optional<std::string>("선택한 마스크가 없습니다."));
}

}  // namespace
}  // namespace kavri::test
