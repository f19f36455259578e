/*
 * Checks how the selected mask and its photo or video are prepared as input for the local AI: mask
 * pictures written to a folder, plus a record with sizes, paths and times. One table covers the
 * arithmetic that picks a stretch of a video clip. The other tests run the store's asynchronous
 * preparation on real files in temporary folders and run the main queue until a callback delivers
 * an outcome. The video tests share a harness whose movie has a red block at a known place, so
 * mask pixels can be checked by position. They also cover a target edited during the run and a
 * workspace that has no clip to offer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/LocalAISelectionExport.hpp"
#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/RunMainQueue.hpp"
#include "support/RedIsAPersonModels.hpp"

namespace kavri::test {
namespace {

// A file that cannot be opened gives an empty buffer here rather than an exception, so callers
// assert the result before they read pixels.
std::optional<imaging::GreyscalePngPixels> readGrey(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return imaging::decodeGreyscalePng(bytes.data(), bytes.size(), 16384);
}

using kavri::testing::RedIsAPersonModels;

TEST(LocalAIVideoRange, StartsAtThePlayheadForAtMostThreeSecondsAtTwelveFramesASecond) {
    struct Case {
        const char* why;
        double duration, playhead, rate, projectRate;
        double start, length, fps;
        int frames;
    };
    // Start and length are in the movie's own time. At double speed a playhead at 9.5 s reads from
    // 19 s, and the 0.5 s left on the timeline covers 1 s of movie, or 12 frames. A playhead
    // beyond a 1 s clip falls back to 1 - 1/10 = 0.9 s; the 10 fps project then caps the rate at
    // 10, which leaves one frame.
    const Case cases[] = {
        {"2 s into a 10 s clip", 10, 2, 1, 30, 2, 3, 12, 36},
        {"0.5 s left at double speed", 10, 9.5, 2, 24, 19, 1, 12, 12},
        {"before the clip: its first frame", 10, -4, 1, 30, 0, 3, 12, 36},
        {"after the clip: one project frame before its end", 1, 7, 1, 10, 0.9, 0.1, 10, 1},
        {"exactly 12 frames, not 13", 1, 0, 1, 12, 0, 1, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TimelineClip clip;
        clip.duration = c.duration;
        // Set only when it differs from 1, so the rows at normal speed run on a clip whose rate
        // was never assigned.
        if (c.rate != 1) clip.playbackRate = c.rate;
        const LocalAIVideoRange r = localAIVideoRange(clip, c.playhead, c.projectRate);
        EXPECT_NEAR(r.start, c.start, 1e-9);
        EXPECT_NEAR(r.duration, c.length, 1e-9);
        EXPECT_EQ(r.fps, c.fps);
        EXPECT_EQ(r.frameCount, c.frames);
    }
}

// A 1 s clip of a grey movie with a red block in its middle, masked by its automatic people matte.
struct VideoSelectionHarness {
    // Members are destroyed in reverse order, so the store goes before the movie folder and the
    // models it works with.
    RedIsAPersonModels models;
    testing::TempFolder media;
    StoreHarness h;
    std::optional<dispatch::Outcome<LocalAISelectionInput>> result;

    VideoSelectionHarness() {
        av::MovieWriterSettings settings;
        settings.width = 160;
        settings.height = 96;
        av::MovieSource source;
        source.frameCount = 30;
        source.frameAt = [](std::int64_t) {
            av::PixelBuffer frame(160, 96, av::PixelFormat::bgra8, av::ColorTags::rec709());
            for (int y = 0; y < 96; ++y)
                for (int x = 0; x < 160; ++x) {
                    // The block spans x 48 to 111 and y 24 to 71, the middle 64 × 48 pixels. The
                    // mask test relies on this when it reads (80, 48) inside the block and (5, 5)
                    // outside it.
                    const bool red = x >= 48 && x < 112 && y >= 24 && y < 72;
                    // Four bytes a pixel in the order blue, green, red, alpha, so p[2] is the red
                    // channel.
                    std::uint8_t* p = frame.row(0, y) + 4 * x;
                    p[0] = red ? 0 : 110, p[1] = red ? 0 : 110, p[2] = red ? 255 : 0, p[3] = 255;  // no red outside the person
                }
            return frame;
        };
        av::writeMovie(media.file("red.mp4"), settings, source);
        MediaAsset movie;
        movie.name = "red.mp4";
        movie.path = media.file("red.mp4");
        movie.kind = MediaKind::video;
        // Twelve times the written 160 × 96 in both directions: the aspect ratio is the same, but
        // the two sizes cannot be mistaken for each other.
        movie.width = 1920;  // the stored size, not the decoded one, is handed on
        movie.height = 1152;
        movie.duration = 1;
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        p.assets = {movie};
        TimelineClip clip = testing::timelineClip(movie.id, 0, 0, 1);
        MaskComponent people;
        people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
        LayerMask mask;
        mask.effect = MaskEffect::visibility;
        mask.components = {people};
        clip.masks = CowList<LayerMask>{mask};
        p.clips = {clip};
        h.open(p);
        // The preparation takes its target from the store's selection and not from its arguments,
        // so the clip and its mask both have to be selected.
        h.store->selectedClip = clip.id;
        h.store->selectedMask = mask.id;
    }
    dispatch::Task<LocalAISelectionInput> start() {
        // Cleared first, so that a second start cannot be taken for finished because of the
        // outcome before it. The callback keeps a pointer to this harness, which must stay in
        // place until the run is over.
        result.reset();
        return h.store->prepareLocalAIVideoSelection(h.folder / "selection", {},
                                                     [this](dispatch::Outcome<LocalAISelectionInput> o) { result = o; });
    }
    // Runs the main queue on the test's thread until the callback has stored an outcome. A failure
    // is an outcome too, so callers still have to look at which of the two they got.
    void wait() {
        runMainQueueUntil([&] { return result.has_value(); });
        ASSERT_TRUE(result);
    }
};

TEST(StudioStoreLocalAISelection, WritesOneMaskPictureForEachFrameFromThePlayhead) {
    VideoSelectionHarness t;
    dispatch::Task<LocalAISelectionInput> run = t.start();
    t.wait();
    ASSERT_TRUE(t.result->hasValue()) << t.result->errorMessage();
    const LocalAISelectionInput& input = t.result->value();
    EXPECT_EQ(input.kind, MediaKind::video);
    EXPECT_EQ(input.inputURL, t.media.file("red.mp4"));
    EXPECT_EQ(*input.videoStart, 0);
    EXPECT_EQ(*input.videoDuration, 1);
    EXPECT_EQ(*input.videoFPS, 12);
    EXPECT_EQ(input.width, 1920);
    EXPECT_EQ(input.height, 1152);
    EXPECT_EQ(*input.maskStrategy, "evaluated_sequence");
    ASSERT_TRUE(input.frameMaskURLs);
    // One second at 12 frames a second gives 12 pictures. Their numbers start at 0, which is why
    // the last file is mask_0011.
    ASSERT_EQ(input.frameMaskURLs->size(), 12u);
    // The single mask path is the first picture of the sequence, not a separate file.
    EXPECT_EQ(*input.maskURL, input.frameMaskURLs->front());
    const std::filesystem::path folder = input.maskURL->parent_path();
    EXPECT_EQ(folder.parent_path(), t.h.folder / "selection");
    // rfind with position 0 matches only at the front, so this tests the folder name's prefix and
    // leaves the rest of the name open.
    EXPECT_EQ(folder.filename().string().rfind("영상 선택 ", 0), 0u);
    EXPECT_EQ(input.frameMaskURLs->back().filename(), "mask_0011.png");
    const auto first = readGrey(input.frameMaskURLs->front());
    ASSERT_TRUE(first);
    // The pictures have the size of the decoded movie, while the record above carries the stored
    // 1920 × 1152.
    EXPECT_EQ(first->width, 160);
    EXPECT_EQ(first->height, 96);
    // Pixels are stored row by row, so the index is y * 160 + x, here the centre of the block.
    // Limits of 240 and 15 instead of 255 and 0 leave room for small deviations.
    EXPECT_GT(first->pixels[48 * 160 + 80], 240) << "the person is selected";
    EXPECT_LT(first->pixels[5 * 160 + 5], 15);
}

TEST(StudioStoreLocalAISelection, DropsTheFramesOfAChangedTargetAndRefusesAWorkspaceWithoutClips) {
    VideoSelectionHarness t;
    dispatch::Task<LocalAISelectionInput> run = t.start();
    StudioProject edited = *t.h.store->project;
    // The edit falls between the start and the wait. Opacity alters neither the movie nor the
    // mask's shape, yet the clip no longer equals the one the run began with, and that is enough
    // to drop the result.
    edited.clips.mutableAt(0).opacity = 0.5;
    t.h.store->project = edited;
    t.wait();
    ASSERT_TRUE(t.result->hasError());
    EXPECT_EQ(t.result->errorMessage(), kSelectionChangedMessage);
    // Both states are accepted: the folder was never made, or it is there with nothing left in it.
    EXPECT_TRUE(!std::filesystem::exists(t.h.folder / "selection") || std::filesystem::is_empty(t.h.folder / "selection"))
        << "the frames written for the old target are gone";

    StudioProject photo = *t.h.store->project;
    photo.workspace = Workspace::image;
    t.h.store->project = photo;
    // This refusal comes as an exception from the call itself, whereas a target that changes
    // during the run is reported through the callback.
    try {
        t.start();
        ADD_FAILURE() << "started";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), kVideoSelectionTargetMessage);
    }
}

// The edits a user makes before asking for an inpaint: none, or a layer graded with advanced
// colour, blurred by an effect and retouched with a healing stroke from a chosen source (a stroke
// that needs no face search, which the debug build's detector makes too slow for a test).
ImageLayer edited(ImageLayer layer, bool graded) {
    // The layer was passed by value, so the caller's own layer stays as it is until the result is
    // assigned back.
    if (!graded) return layer;
    AdvancedColorSettings colour;
    for (HSLBandAdjustment& band : colour.mixer)
        if (band.band == HSLBand::red) band.hue = 30;
    layer.adjustments.advancedColor = colour;
    // Enough to pull the test photo's flat value of 200 far outside the tolerance of 2, should the
    // layer's edits leak into the written source.
    layer.adjustments.exposure = -1;
    layer.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur)};
    RetouchStroke heal;
    heal.center = {0.3, 0.4};
    heal.source = NormalizedPoint{0.6, 0.4};
    heal.radius = 0.08;
    layer.retouchStrokes = CowList<RetouchStroke>{heal};
    return layer;
}

TEST(StudioStoreLocalAISelection, WritesThePhotoAndItsMaskAtTheSizeOfThePhotoWhateverTheLayersEdits) {
    for (const bool graded : {false, true}) {
        SCOPED_TRACE(graded ? "graded, blurred and retouched layer" : "layer without edits");
        StoreHarness h;
        StudioProject p = makePhotoProject();
        MediaAsset& a = p.assets.mutableAt(0);
        {
            imaging::Bitmap b;
            // The picture takes its size from the asset, so the file on disk and the project agree
            // on it.
            b.width = int(a.width), b.height = int(a.height), b.format = imaging::PixelFormat::rgba8;
            // Each byte is 200, alpha included, so one expected value fits whichever pixel is read
            // back.
            b.data.assign(std::size_t(b.width) * b.height * 4, 200);
            imaging::ImageContext context;
            imaging::writeImage(context.image(b), context, (h.folder / "photo.png").string(), {});
            a.path = (h.folder / "photo.png").string();
        }
        ImageLayer& layer = p.layers.mutableAt(0);
        MaskComponent right = MaskComponent::defaultVideoShape(MaskTool::rectangle);
        // Taken as centre and corner, the points span x from 0.5 to 1 and y from 0 to 1.
        right.points = {{0.75, 0.5}, {1.0, 1.0}};  // the right half of the photo
        LayerMask mask;
        mask.components = {right};
        layer.masks = CowList<LayerMask>{mask};
        // Applied after the mask is set, so the graded layer carries the same mask as the plain
        // one.
        layer = edited(layer, graded);
        // p is not moved from here, because a and layer refer into it and are still read below.
        h.open(p);
        h.store->selectedLayer = layer.id;
        h.store->selectedMask = mask.id;

        std::optional<dispatch::Outcome<LocalAISelectionInput>> result;
        dispatch::Task<LocalAISelectionInput> run = h.store->prepareLocalAIPhotoSelection(
            h.folder / "selection", [&](dispatch::Outcome<LocalAISelectionInput> o) { result = o; });
        runMainQueueUntil([&] { return result.has_value(); });
        ASSERT_TRUE(result && result->hasValue()) << (result ? result->errorMessage() : "no result");
        const LocalAISelectionInput& input = result->value();
        EXPECT_EQ(input.kind, MediaKind::image);
        EXPECT_EQ(input.width, int(a.width));
        EXPECT_EQ(input.height, int(a.height));
        EXPECT_EQ(input.inputURL.filename(), "source.png");
        EXPECT_EQ(input.inputURL.parent_path().filename().string().rfind("사진 선택-", 0), 0u);
        const imaging::Image written = imaging::readImage(input.inputURL.string()).image;
        const imaging::ImageContext context;
        const imaging::Bitmap source = context.render(written, written.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
        ASSERT_EQ(source.width, int(a.width));
        // The offset leads to the first channel of column 3 in the middle row. The tolerance of 2
        // allows for rounding in the colour conversion.
        EXPECT_NEAR(source.data[(std::size_t(source.height / 2) * source.width + 3) * 4], 200, 2)
            << "the photo as imported, without the layer's edits";
        const auto grey = readGrey(*input.maskURL);
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->width, int(a.width)) << "the mask has the photo's size";
        EXPECT_EQ(grey->height, int(a.height));
        // The mask's edge is in the middle of the width, so the columns at 7/8 and 1/8 are well
        // clear of it: 350 and 50 for a width of 400.
        EXPECT_GT(grey->pixels[std::size_t(grey->height / 2) * grey->width + grey->width * 7 / 8], 200);
        EXPECT_LT(grey->pixels[std::size_t(grey->height / 2) * grey->width + grey->width / 8], 20);
    }
}

}  // namespace
}  // namespace kavri::test
