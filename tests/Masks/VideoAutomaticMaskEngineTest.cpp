#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/Vision/FrameBitmap.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/PortraitFixture.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "support/AstronautBackground.hpp"
#include "support/InstalledTestPicture.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/PeoplePictureTable.hpp"
#include "support/PlayersPhotograph.hpp"
#include "support/ProgramOutput.hpp"
#include "support/RedIsAPersonModels.hpp"
#include "support/TemporaryFolder.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

// A segmentation network that sees a person wherever the picture is red: its answer is the red
// channel of its input (0…1), so every matte is known.
std::shared_ptr<OwnAIEngine> redIsAPerson(const TemporaryFolder& folder) {
    writeStandInPeopleModels(folder.path(), redIsAPersonGraph());
    return std::make_shared<OwnAIEngine>(folder.path());
}

// A grey picture with a red square over its middle half (rows and columns).
imaging::Image redSquare(int width, int height) {
    imaging::Bitmap b;
    b.width = width, b.height = height, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
    b.data.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= width / 4 && x < width * 3 / 4 && y >= height / 4 && y < height * 3 / 4;
            std::uint8_t* p = &b.data[(std::size_t(y) * width + x) * 4];
            p[0] = inside ? 255 : 0, p[1] = inside ? 0 : 0, p[2] = inside ? 0 : 0, p[3] = 255;
        }
    return imaging::ImageContext().image(b);
}

std::uint8_t greyAt(const VideoAutomaticMaskEngine::Matte& m, int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x]; }

VideoAutomaticMaskEngine::Matte matteOf(int width, int height, std::uint8_t value = 0) {
    VideoAutomaticMaskEngine::Matte m;
    m.width = width, m.height = height, m.cost = std::size_t(width) * height;
    m.grey = std::make_shared<const std::vector<std::uint8_t>>(m.cost, value);
    return m;
}

}  // namespace

TEST(VideoAutomaticMaskFrameCache, EvictsTheLeastRecentlyUsedBeyond160MattesOr96MiB) {
    VideoAutomaticMaskEngine::FrameCache cache;
    for (int i = 0; i < 160; ++i) cache.insert(matteOf(4, 4), "k" + std::to_string(i), 16);
    EXPECT_EQ(cache.count(), 160u);
    EXPECT_TRUE(cache.matte("k0")) << "looking k0 up makes it the most recently used";
    cache.insert(matteOf(4, 4), "k160", 16);
    EXPECT_EQ(cache.count(), 160u);
    EXPECT_TRUE(cache.matte("k0"));
    EXPECT_FALSE(cache.matte("k1")) << "the least recently used went";

    cache.insert(matteOf(4, 4), "k2", 16);  // the same key replaces its entry
    EXPECT_EQ(cache.count(), 160u);
    EXPECT_EQ(cache.bytes(), 160u * 16);

    const std::size_t limit = VideoAutomaticMaskEngine::FrameCache::kByteLimit;
    cache.insert(matteOf(1, 1), "whole budget", limit);
    EXPECT_EQ(cache.count(), 1u) << "room for the budget's worth evicts everything else";
    cache.insert(matteOf(1, 1), "too large", limit + 1);
    EXPECT_FALSE(cache.matte("too large")) << "a matte larger than the budget is never kept";
    EXPECT_TRUE(cache.matte("whole budget"));
}

TEST(VideoAutomaticMaskEngine, NamesFramesByFileTimeSizeSelectionAndRevision) {
    EXPECT_EQ(VideoAutomaticMaskEngine::frameKey("id", 1.5, 1920, 1080, VideoAutomaticMaskSelection::foreground, 1),
              "id|90000.0|1920.0x1080.0|foreground|1");
    EXPECT_EQ(VideoAutomaticMaskEngine::frameKey("id", 1.0 / 120000, 2, 3, VideoAutomaticMaskSelection::people, 1),
              "id|1.0|2.0x3.0|people|1")
        << "half a step rounds away from zero";

    TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / "clip.mov";
    std::ofstream(file) << "one";
    const std::string first = videoAutomaticMaskSourceID(folder.path() / "." / "clip.mov");
    EXPECT_EQ(first.rfind(std::filesystem::canonical(file).string() + "|3|", 0), 0u) << first;
    std::ofstream(file) << "longer";
    EXPECT_NE(videoAutomaticMaskSourceID(file), first) << "an edited file is another source";
    EXPECT_THROW(videoAutomaticMaskSourceID(folder.path() / "missing.mov"), PosixError);
}

TEST(VideoAutomaticMaskEngine, MattesTheAnalysedFrameAndReusesItFromTheCache) {
    TemporaryFolder folder;
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, redIsAPerson(folder), cache);
    VideoAutomaticMaskCancellation token;

    struct Case { int w, h, analysedW, analysedH; };
    for (const Case& c : {Case{3840, 2160, 1536, 864}, Case{1000, 800, 1000, 800}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const VideoAutomaticMaskEngine::Matte m =
            engine.segmentationMatte(redSquare(c.w, c.h), "clip", VideoAutomaticMaskSelection::people, 1, token, 2.0);
        ASSERT_EQ(m.width, c.analysedW);
        ASSERT_EQ(m.height, c.analysedH);
        EXPECT_GT(greyAt(m, c.analysedW / 2, c.analysedH / 2), 240) << "the red middle is the person";
        EXPECT_LT(greyAt(m, 5, 5), 15);
        EXPECT_LT(greyAt(m, c.analysedW - 5, c.analysedH - 5), 15);
    }
    EXPECT_EQ(engine.inferenceCount(), 2);
    const imaging::Image again =
        engine.segmentationMask(redSquare(1000, 800), "clip", VideoAutomaticMaskSelection::people, 1, token, 2.0);
    EXPECT_EQ(engine.inferenceCount(), 2) << "the same file, time, size and selection come from the cache";
    EXPECT_EQ(again.extent(), (imaging::Rect{0, 0, 1000, 800}));
    engine.segmentationMask(redSquare(1000, 800), "clip", VideoAutomaticMaskSelection::people, 1, token, 2.0 + 1.0 / 30);
    EXPECT_EQ(engine.inferenceCount(), 3) << "another frame is analysed";

    engine.segmentationMask(redSquare(1000, 800), "clip", VideoAutomaticMaskSelection::people, 1, token, -0.0);
    for (auto [revision, time] : {std::pair{2, 1.0}, std::pair{1, -0.001}, std::pair{1, double(NAN)}}) {
        try {
            engine.segmentationMask(redSquare(8, 8), "clip", VideoAutomaticMaskSelection::people, revision, token, time);
            ADD_FAILURE() << "accepted revision " << revision << " at " << time;
        } catch (const StudioError& e) {
            EXPECT_EQ(e.message(), kAutomaticMaskFrameMessage);
        }
    }
}

// The networks are shown a frame's values as the movie codes them, not as the display shows
// them (the shadows of a Rec. 709 frame lifted in sRGB): the stand-in network answers each
// pixel's red, so over the right half of a frame, whose red is `level`, the matte reads back the
// frame's own level, and over a half-transparent half the level of its colour. (The left half is
// full red, so that the person is outlined somewhere.)
TEST(VideoAutomaticMaskEngine, ShowsTheNetworksTheValuesOfTheDecodedFrame) {
    TemporaryFolder folder;
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, redIsAPerson(folder), cache);
    VideoAutomaticMaskCancellation token;
    struct Case { int level, alpha; };
    for (const Case c : {Case{32, 255}, Case{96, 255}, Case{160, 255}, Case{160, 128}}) {
        const std::string why = "level " + std::to_string(c.level) + ", alpha " + std::to_string(c.alpha);
        SCOPED_TRACE(why);
        imaging::Bitmap b;  // as a decoded movie frame is tagged (premultiplied)
        b.width = 320, b.height = 180, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
        b.data.assign(std::size_t(320) * 180 * 4, 0);
        for (std::size_t i = 0; i < b.data.size(); i += 4) {
            const bool left = (i / 4) % 320 < 160;
            b.data[i] = left ? 255 : std::uint8_t(std::lround(c.level * c.alpha / 255.0));
            b.data[i + 3] = left ? 255 : std::uint8_t(c.alpha);
        }
        const VideoAutomaticMaskEngine::Matte m =
            engine.segmentationMatte(imaging::ImageContext().image(b), why, VideoAutomaticMaskSelection::people, 1, token, 0);
        ASSERT_EQ(m.width, 320);
        EXPECT_NEAR(greyAt(m, 240, 90), c.level, 1);
    }
}

TEST(VideoAutomaticMaskEngine, GivesABlackForegroundWhereNothingStandsOut) {
    TemporaryFolder folder;
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, redIsAPerson(folder), cache);
    VideoAutomaticMaskCancellation token;
    imaging::Bitmap grey;
    grey.width = 320, grey.height = 180, grey.format = imaging::PixelFormat::rgba8;
    grey.data.assign(std::size_t(320) * 180 * 4, 60);  // too little red for a person, nothing stands out
    for (std::size_t i = 3; i < grey.data.size(); i += 4) grey.data[i] = 255;
    const VideoAutomaticMaskEngine::Matte m = engine.segmentationMatte(imaging::ImageContext().image(grey), "wall",
                                                                       VideoAutomaticMaskSelection::foreground, 1, token, 0);
    EXPECT_EQ(m.width, 320);
    EXPECT_EQ(m.height, 180);
    EXPECT_EQ(m.average(), 0) << "no subject: the component selects nothing in this frame";

    const VideoAutomaticMaskEngine::Matte red =
        engine.segmentationMatte(redSquare(320, 180), "square", VideoAutomaticMaskSelection::foreground, 1, token, 0);
    EXPECT_GT(greyAt(red, 160, 90), 240) << "a person is the foreground";
}

TEST(VideoAutomaticMaskEngine, StopsACancelledRunWithoutCachingIt) {
    TemporaryFolder folder;
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, redIsAPerson(folder), cache);

    VideoAutomaticMaskCancellation cancelled;
    cancelled.cancel();
    EXPECT_THROW(engine.segmentationMask(redSquare(64, 64), "c", VideoAutomaticMaskSelection::people, 1, cancelled, 0),
                 dispatch::Cancelled);
    EXPECT_EQ(engine.inferenceCount(), 0);
    EXPECT_EQ(cache.count(), 0u);

    auto late = std::make_shared<dispatch::CancellationSource>();
    cancelled.registerRequest(late);
    EXPECT_TRUE(late->isCancelled()) << "a request registered after cancelling never runs to its end";

    VideoAutomaticMaskCancellation token;
    auto running = std::make_shared<dispatch::CancellationSource>();
    token.registerRequest(running);
    token.cancel();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(token.isCancelled()) << "a token stays cancelled";
}


// The segmentation network marks the red square, but the people detector finds nobody: the people
// matte is black, and the foreground falls back to the middle subject.
TEST(VideoAutomaticMaskEngine, SelectsNoPeopleWhereTheDetectorFindsNobody) {
    TemporaryFolder folder;
    OnnxGraph red = kavri::testing::pixelMixSegmentationGraph(1, 0, 0);
    writeStandInPeopleModels(folder.path(), red, 16, 9, {});
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, std::make_shared<OwnAIEngine>(folder.path()), cache);
    VideoAutomaticMaskCancellation token;
    const VideoAutomaticMaskEngine::Matte people =
        engine.segmentationMatte(redSquare(640, 360), "cup", VideoAutomaticMaskSelection::people, 1, token, 0);
    EXPECT_EQ(people.average(), 0) << "a red thing nobody stands in is not a person";
    const VideoAutomaticMaskEngine::Matte subject =
        engine.segmentationMatte(redSquare(640, 360), "cup", VideoAutomaticMaskSelection::foreground, 1, token, 0);
    EXPECT_GT(greyAt(subject, 320, 180), 200) << "the middle subject is still the foreground";
}

namespace {

// The models of the clip below: the detector scores the person in the whole frame by its blue (0.9
// on a light frame, 0.3 on a redder one, nothing on a red one); the segmentation network marks the
// frame's red.
std::shared_ptr<OwnAIEngine> dimmingClipModels(const TemporaryFolder& folder) {
    writeOnnxModelWithManifest(folder.path(), "SelfieSegmentation", "people.onnx", pixelMixSegmentationGraph(2, 0, 0));
    // Blue plane (blue − 103.53) / 57.375: 1.681 at 200, −0.062 at 100, −0.932 at 50.
    const float perBlue = 0.6f / (1.681f + 0.062f), base = 0.9f - perBlue * 1.681f;
    addOnnxModelToManifest(folder.path(), "PeopleDetection", "people_detection.onnx",
                           standInPeopleDetectionGraph(1, 1, {standInPersonEverywhere()}, base, perBlue));
    addOnnxModelToManifest(folder.path(), "PoseLandmark", "pose_landmark.onnx", standInPoseLandmarkGraph());
    return std::make_shared<OwnAIEngine>(folder.path());
}

// Models whose detector is sure (0.9) of a person filling the whole frame in every frame, and whose
// segmentation network marks the frame's red.
std::shared_ptr<OwnAIEngine> sureEverywhereModels(const TemporaryFolder& folder) {
    writeOnnxModelWithManifest(folder.path(), "SelfieSegmentation", "people.onnx", pixelMixSegmentationGraph(2, 0, 0));
    addOnnxModelToManifest(folder.path(), "PeopleDetection", "people_detection.onnx",
                           standInPeopleDetectionGraph(1, 1, {standInPersonEverywhere()}, 0.9f));
    addOnnxModelToManifest(folder.path(), "PoseLandmark", "pose_landmark.onnx", standInPoseLandmarkGraph());
    return std::make_shared<OwnAIEngine>(folder.path());
}

// A 480 × 480 frame, blue and green 200, each pixel's red what `red(x, y)` gives.
imaging::Image redDrawnFrame(const std::function<std::uint8_t(int, int)>& red) {
    imaging::Bitmap b;
    b.width = 480, b.height = 480, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
    b.data.resize(std::size_t(480) * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x) {
            std::uint8_t* p = &b.data[(std::size_t(y) * 480 + x) * 4];
            p[0] = red(x, y), p[1] = p[2] = 200, p[3] = 255;
        }
    return imaging::ImageContext().image(b);
}

// The pixels where two mattes differ (all of them when their sizes do).
std::size_t pixelsApart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); ++i) apart += a[i] != b[i] ? 1 : 0;
    return apart;
}

// A 480 × 480 frame of that clip: red 200, green and blue `level`.
imaging::Image dimmingFrame(std::uint8_t level) {
    imaging::Bitmap b;
    b.width = 480, b.height = 480, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
    b.data.resize(std::size_t(480) * 480 * 4);
    for (std::size_t i = 0; i < b.data.size(); i += 4) b.data[i] = 200, b.data[i + 1] = b.data[i + 2] = level, b.data[i + 3] = 255;
    return imaging::ImageContext().image(b);
}

}  // namespace

// A square clip whose frames turn red: the detector scores the person in the whole frame by its blue
// (0.9 on a light frame, 0.3 on a redder one, nothing on a red one) and the segmentation network
// marks the frame's red, the same in every frame. Rendered in order, the person found on the light
// frame is followed onto the dim frames after it, and kept on the frames the detector does not see
// them at all: ten while the picture under them holds (the red frames alike), three where it moves
// (red frames of two blues in turn); then nobody is kept and nothing is held, though the frame is
// like the one before. A dim frame reached by a jump, or by an engine that saw nothing before it,
// starts afresh and finds nobody.
TEST(VideoAutomaticMaskEngine, FollowsThePeopleOfFramesRenderedInOrderAndStartsAfreshAfterAJump) {
    TemporaryFolder folder;
    const auto models = dimmingClipModels(folder);
    VideoAutomaticMaskCancellation token;
    const auto matte = [&](VideoAutomaticMaskEngine& engine, std::uint8_t level, double time) {
        return engine.segmentationMatte(dimmingFrame(level), "dimming", VideoAutomaticMaskSelection::people, 1, token, time).average();
    };
    struct Case {
        const char* why;
        std::uint8_t levels[2];  // the red frames' blue, in turn
        int kept;                // the frames unseen the person is kept in
    };
    for (const Case& c : {Case{"the picture holds", {50, 50}, 10}, Case{"the picture moves under them", {50, 0}, 3}}) {
        SCOPED_TRACE(c.why);
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine inOrder(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
        EXPECT_GT(matte(inOrder, 200, 0), 0.9) << "found on the light frame";
        EXPECT_GT(matte(inOrder, 100, 1.0 / 30), 0.9) << "followed onto the redder frame after it";
        EXPECT_GT(matte(inOrder, 100, 2.0 / 30), 0.9) << "and the next";
        int frame = 3;
        for (int missed = 1; missed <= c.kept; ++missed, ++frame)
            EXPECT_GT(matte(inOrder, c.levels[frame % 2], frame / 30.0), 0.9) << "kept where the detector does not see them, frame " << missed;
        EXPECT_EQ(matte(inOrder, c.levels[frame % 2], frame / 30.0), 0)
            << "dropped after " << c.kept << " frames unseen: nobody is kept, so nothing is held, though the picture is like the one before";
        ++frame;
        EXPECT_EQ(matte(inOrder, 100, frame / 30.0), 0) << "not found again on a redder frame of its own";
        ++frame;
        EXPECT_GT(matte(inOrder, 200, frame / 30.0), 0.9);
        EXPECT_EQ(matte(inOrder, 100, 30.0), 0) << "a frame reached by a jump starts afresh";
        EXPECT_EQ(matte(inOrder, 100, 1.0 / 30 + frame / 30.0), 0) << "so does one reached by a jump back";
    }
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine fresh(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
    EXPECT_EQ(matte(fresh, 100, 1.0 / 30), 0) << "the redder frame alone shows nobody";
}

// A square clip of someone the detector is sure of (0.9) in every frame, whom the segmentation
// network (marking the frame's red) marks wholly in the first frame and in a strip of a twentieth
// of their box in the frames after it. Followed from the first frame in order, they stay a person
// in each of those frames, their matte the strip; an engine that sees such a frame first takes
// nobody there: someone new whom the network marks almost nowhere is nobody.
TEST(VideoAutomaticMaskEngine, KeepsSomeoneFollowedAndSureWhomTheSegmentationNetworkMarksLittle) {
    TemporaryFolder folder;
    const auto models = sureEverywhereModels(folder);
    // Red 200 in the frame's top `redRows` rows and 0 below.
    const auto frame = [](int redRows) { return redDrawnFrame([=](int, int y) { return std::uint8_t(y < redRows ? 200 : 0); }); };
    VideoAutomaticMaskCancellation token;
    const auto matte = [&](VideoAutomaticMaskEngine& engine, int redRows, double time) {
        return engine.segmentationMatte(frame(redRows), "strip", VideoAutomaticMaskSelection::people, 1, token, time).average();
    };
    {
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine inOrder(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
        EXPECT_GT(matte(inOrder, 480, 0), 0.9) << "found and marked wholly";
        for (int i = 1; i <= 6; ++i) {
            const double strip = matte(inOrder, 24, i / 30.0);
            EXPECT_GT(strip, 0.04) << "still a person in frame " << i;
            EXPECT_LT(strip, 0.06) << "their matte the strip the network marks, frame " << i;
        }
    }
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine fresh(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
    EXPECT_EQ(matte(fresh, 24, 1.0 / 30), 0) << "someone new whom the network marks almost nowhere is nobody";
}

// A still shot of someone the detector is sure of, whom the segmentation network (marking the
// frame's red) marks wholly in the top half of the frame and, in the bottom half, from the middle
// of its rows to their right end (its answer rising from 0.31 at the left edge to 0.63 at the
// right). From the second frame on the bottom half is a little redder, by less than the picture
// moving (its luma rises 9 levels): the answer there lies above one half everywhere. A play in
// order brings that part on over a few frames, as the networks' answer over someone still drifts,
// rather than all of it in one step (30 % of the frame); it is all on within a third of a second.
TEST(VideoAutomaticMaskEngine, BringsOnWhatTheNetworkNewlyMarksOnAStillShotOverAFewFrames) {
    TemporaryFolder folder;
    const auto models = sureEverywhereModels(folder);
    // Red 200 in the top half, and in the bottom half 40 more than `lift` at the left edge, 80 more
    // at the right.
    const auto frame = [](int lift) {
        return redDrawnFrame([=](int x, int y) { return std::uint8_t(y < 240 ? 200 : lift + 40 + 40 * x / 480); });
    };
    const auto selected = [](const VideoAutomaticMaskEngine::Matte& m) {
        return double(std::count_if(m.grey->begin(), m.grey->end(), [](std::uint8_t v) { return v >= 128; })) / double(m.grey->size());
    };
    VideoAutomaticMaskCancellation token;
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine inOrder(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
    double before = selected(inOrder.segmentationMatte(frame(0), "still", VideoAutomaticMaskSelection::people, 1, token, 0));
    EXPECT_NEAR(before, 0.7, 0.03) << "the top half and the right part of the bottom half";
    double most = 0;
    for (int f = 1; f <= 10; ++f) {
        const double now = selected(inOrder.segmentationMatte(frame(30), "still", VideoAutomaticMaskSelection::people, 1, token, f / 30.0));
        EXPECT_GE(now, before - 1e-9) << "nothing goes off, frame " << f;
        most = std::max(most, now - before);
        before = now;
    }
    EXPECT_GT(before, 0.99) << "all of it on after ten frames";
    EXPECT_LT(most, 0.15) << "at most half of the 30 % coming on in one step";
}

// The clip above played in order from its light frame gives each frame the same matte whichever
// frames were looked at before: a redder frame the playhead was parked on (a fresh analysis,
// nobody), or a step from it to the next (followed from nobody), leaves the play's matte of those
// frames, and of the frames after them, as it is without them; so does the light frame looked at
// before, whose matte the play then takes from the cache and follows. The frame shown again after
// the play (paused) keeps the play's matte, and an export playing the same frames in order with its
// own engine takes the play's mattes from the cache.
TEST(VideoAutomaticMaskEngine, GivesAPlayInOrderTheSameMattesWhateverWasScrubbedBefore) {
    TemporaryFolder folder;
    const auto models = dimmingClipModels(folder);
    VideoAutomaticMaskCancellation token;
    // Frame i at i / 30 s: the light frame first, redder ones after it.
    const auto matte = [&](VideoAutomaticMaskEngine& engine, int i) {
        return engine.segmentationMatte(dimmingFrame(i == 0 ? 200 : 100), "dimming", VideoAutomaticMaskSelection::people, 1, token,
                                        i / 30.0);
    };
    constexpr int played = 6;
    std::vector<std::vector<std::uint8_t>> unscrubbed;
    {
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
        for (int i = 0; i < played; ++i) unscrubbed.push_back(*matte(engine, i).grey);
    }
    ASSERT_GT(std::accumulate(unscrubbed[3].begin(), unscrubbed[3].end(), 0.0) / 255 / double(unscrubbed[3].size()), 0.9)
        << "the play follows the person onto the redder frames";

    struct Case {
        const char* why;
        std::vector<int> scrubbed;  // the frames looked at before the play, in order
    };
    const Case cases[] = {
        {"parked on a redder frame", {3}},
        {"parked on a redder frame, then a step to the next", {3, 4}},
        {"parked on a redder frame, then on the light frame", {3, 0}},
        {"parked on the light frame, then far off", {0, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine monitor(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
        for (const int i : c.scrubbed) {
            const double average = matte(monitor, i).average();
            if (i == c.scrubbed.front() && i > 0) {
                EXPECT_EQ(average, 0) << "frame " << i << " alone shows nobody";
            }
        }
        for (int i = 0; i < played; ++i) EXPECT_EQ(pixelsApart(*matte(monitor, i).grey, unscrubbed[std::size_t(i)]), 0u) << "frame " << i << " played";
        EXPECT_EQ(pixelsApart(*matte(monitor, played - 1).grey, unscrubbed.back()), 0u) << "the last frame shown again";

        VideoAutomaticMaskEngine exporter(imaging::ColorSpace::extendedLinearDisplayP3, models, cache);
        for (int i = 0; i < played; ++i)
            EXPECT_EQ(pixelsApart(*matte(exporter, i).grey, unscrubbed[std::size_t(i)]), 0u) << "frame " << i << " exported";
        EXPECT_EQ(exporter.inferenceCount(), 0) << "the export's frames come from the cache";
    }
}

// A person model missing or damaged fails every frame at once, until its files change: then the
// engine reads them again, and a repaired model makes mattes.
TEST(VideoAutomaticMaskEngine, ReadsThePersonModelsAgainOnceTheirFilesChange) {
    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path& folder)> spoil;
        OwnAIError::Case reported;
    };
    const Case cases[] = {
        {"the people detector is gone", [](const std::filesystem::path& f) { std::filesystem::remove(f / "people_detection.onnx"); },
         OwnAIError::Case::missingModels},
        {"the segmentation network is damaged",
         [](const std::filesystem::path& f) { std::ofstream(f / "people.onnx", std::ios::binary) << "damaged"; },
         OwnAIError::Case::invalidModel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TemporaryFolder folder;
        const OnnxGraph red = kavri::testing::pixelMixSegmentationGraph(1, 0, 0);
        writeStandInPeopleModels(folder.path(), red);
        c.spoil(folder.path());
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearDisplayP3, std::make_shared<OwnAIEngine>(folder.path()), cache);
        VideoAutomaticMaskCancellation token;
        for (double time : {0.0, 0.5}) {
            try {
                engine.segmentationMatte(redSquare(320, 180), "clip", VideoAutomaticMaskSelection::people, 1, token, time);
                ADD_FAILURE() << "a matte without its model at " << time;
            } catch (const OwnAIError& e) {
                EXPECT_EQ(e.errorCase(), c.reported);
            }
        }
        writeStandInPeopleModels(folder.path(), red);  // installed again
        const VideoAutomaticMaskEngine::Matte m =
            engine.segmentationMatte(redSquare(320, 180), "clip", VideoAutomaticMaskSelection::people, 1, token, 1.0);
        EXPECT_GT(greyAt(m, 160, 90), 240) << "the repaired model is used";
    }
}

namespace {

std::shared_ptr<OwnAIEngine> installedPersonModels() {
    const auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    if (!manifest) return nullptr;
    auto engine = std::make_shared<OwnAIEngine>(manifest->parent_path());
    return engine->hasPersonModels() ? engine : nullptr;
}

// The picture as a frame of a movie, tagged as a decoded frame is.
imaging::Bitmap frameBitmap(const OwnRGBA8& picture) {
    imaging::Bitmap b;
    b.width = picture.width, b.height = picture.height, b.format = imaging::PixelFormat::rgba8;
    b.colorSpace = imaging::ColorSpace::bt709;
    b.data = picture.bytes;
    return b;
}

// A packaged photograph of two players, enlarged to a frame of width × height (1440 × 1080 unless told).
std::optional<OwnRGBA8> basketballFrame(int width = 1440, int height = 1080) {
    if (!std::filesystem::exists(kPlayersPhotograph)) return std::nullopt;
    const imaging::DecodedImage photo = imaging::readImage(kPlayersPhotograph);
    imaging::ImageContext context;
    const OwnRGBA8 small = ownReadRGBA8(
        context.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
    if (small.width == width && small.height == height) return small;
    return OwnRGBA8{width, height,
                    OwnImageResampling::resampleBytes(small.bytes, small.width, small.height, 4, width, height,
                                                      OwnImageResampling::Filter::triangle)};
}

// One of the packaged sample pictures (opencv-doc), as it stands.
std::optional<OwnRGBA8> samplePicture(const std::string& name) {
    const std::string path = "/usr/share/doc/opencv-doc/examples/data/" + name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    const imaging::DecodedImage photo = imaging::readImage(path);
    return ownReadRGBA8(imaging::ImageContext().render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8,
                                                       imaging::ColorSpace::sRGB));
}

// The picture as a user's movie of a still shot: a second of it encoded by ffmpeg as H.264
// (yuv420p, constant quality `crf`) and its frame at `seconds` decoded by the application's reader
// as a mask run reads it.
av::VideoFrame throughAMovie(const OwnRGBA8& picture, int crf, double seconds, const TemporaryFolder& folder) {
    const std::filesystem::path raw = folder / "frame.rgba", movie = folder / ("still-" + std::to_string(crf) + ".mp4");
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(picture.bytes.data()), std::streamsize(picture.bytes.size()));
    }
    const ProgramOutput encoded =
        runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                    std::to_string(picture.width) + "x" + std::to_string(picture.height), "-r", "30", "-stream_loop", "29", "-i",
                    raw.string(), "-c:v", "libx264", "-preset", "medium", "-crf", std::to_string(crf), "-pix_fmt", "yuv420p",
                    movie.string()});
    if (encoded.status != 0) throw std::runtime_error("ffmpeg: " + encoded.err);
    av::FrameReaderOptions options;
    options.appliesPreferredTrackTransform = true;
    options.maximumSize = VideoAutomaticMaskEngine::kAnalysisSide;
    av::FrameReader reader(movie.string(), options);
    return reader.frameAt(av::MediaTime::fromSeconds(seconds, av::MediaTime::kPreferredTimescale));
}

// The picture as a camera films it held still: every channel of every pixel moved by a grain of
// −2…+2 levels drawn from `noise`.
OwnRGBA8 withGrain(const OwnRGBA8& picture, std::mt19937& noise) {
    std::uniform_int_distribution<int> grain(-2, 2);
    OwnRGBA8 frame = picture;
    for (std::size_t i = 0; i < frame.bytes.size(); ++i)
        if (i % 4 != 3) frame.bytes[i] = std::uint8_t(std::clamp(int(frame.bytes[i]) + grain(noise), 0, 255));
    return frame;
}

}  // namespace

// The video people matte of a frame is the photo subject mask of the same picture (the same
// network answer and refinement at the same analysed size); the same frame decoded again gets the
// same matte. (A figure drawn beside striped flags is no person to the people detector: the photo
// entry cuts it by GrabCut instead.)
TEST(VideoAutomaticMaskEngine, MattesAFrameAsThePhotoSubjectMaskOfTheSamePicture) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";

    struct Case { const char* why; std::optional<OwnRGBA8> picture; };
    std::vector<Case> cases;
    cases.push_back({"a figure on a wall, 1920 × 1080", makePortraitOnAWall(1920, 1080).picture});
    cases.push_back({"two players, 1440 × 1080", basketballFrame()});
    cases.push_back({"a figure on a wall, 3840 × 2160", makePortraitOnAWall(3840, 2160).picture});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(c.picture) << "opencv-doc is not installed";
        const imaging::Bitmap bitmap = frameBitmap(*c.picture);
        // The same bytes as a photograph's (sRGB), as the frame's are a movie's.
        imaging::Bitmap photograph = bitmap;
        photograph.colorSpace = imaging::ColorSpace::sRGB;
        const MaskComponent photo = SubjectMaskEngine(models).generate(photograph, SubjectMaskSelection::subject, 1536);
        ASSERT_TRUE(photo.raster);
        const Bytes& png = photo.raster->pngData();
        const std::optional<imaging::GreyscalePngPixels> subject =
            imaging::decodeGreyscalePng(png.data.data(), png.data.size(), MaskRaster::kMaxSide);
        ASSERT_TRUE(subject);

        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
        VideoAutomaticMaskCancellation token;
        const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
        const VideoAutomaticMaskEngine::Matte first =
            engine.segmentationMatte(frames.image(bitmap), "still", VideoAutomaticMaskSelection::people, 1, token, 0);
        const VideoAutomaticMaskEngine::Matte again =
            engine.segmentationMatte(frames.image(bitmap), "still", VideoAutomaticMaskSelection::people, 1, token, 1.0 / 30);
        EXPECT_EQ(engine.inferenceCount(), 2);
        ASSERT_EQ(first.width, subject->width);
        ASSERT_EQ(first.height, subject->height);
        EXPECT_EQ(*again.grey, *first.grey) << "the same frame again";

        // Pixels more than 1 % of full scale apart, and those on opposite sides of one half.
        std::size_t apart = 0, flipped = 0;
        for (std::size_t i = 0; i < subject->pixels.size(); ++i) {
            const int v = (*first.grey)[i], p = subject->pixels[i];
            apart += std::abs(v - p) > 2 ? 1 : 0;
            flipped += (v >= 128) != (p >= 128) ? 1 : 0;
        }
        EXPECT_LT(double(apart) / double(subject->pixels.size()), 0.0001) << apart << " pixels apart";
        EXPECT_EQ(flipped, 0u) << "pixels on the other side of one half";
    }
}

// A still shot under a camera's grain keeps its people matte from frame to frame: the figure's
// outline is neither cut along a wandering line nor dropped and taken back as the grain joins
// parts to the body or parts them. Grain moves a little of the outline; a part of the figure
// dropping out changes 1 % or more.
TEST(VideoAutomaticMaskEngine, KeepsTheMatteOfAStillShotSteadyUnderGrain) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";

    struct Case { const char* why; std::optional<OwnRGBA8> picture; };
    std::vector<Case> cases;
    cases.push_back({"a figure on a wall, 1920 × 1080", makePortraitOnAWall(1920, 1080).picture});
    cases.push_back({"two players, 1440 × 1080", basketballFrame()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(c.picture) << "opencv-doc is not installed";
        std::mt19937 noise(20261229);
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
        VideoAutomaticMaskCancellation token;
        const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
        std::optional<VideoAutomaticMaskEngine::Matte> previous;
        double most = 0;
        for (int f = 0; f < 8; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const VideoAutomaticMaskEngine::Matte matte =
                engine.segmentationMatte(frames.image(frameBitmap(withGrain(*c.picture, noise))), "still shot",
                                         VideoAutomaticMaskSelection::people, 1, token, f / 30.0);
            const std::size_t pixels = matte.grey->size();
            const auto selected = std::count_if(matte.grey->begin(), matte.grey->end(), [](std::uint8_t v) { return v >= 128; });
            EXPECT_GT(double(selected) / double(pixels), 0.05) << "the people are selected";
            if (previous) {
                ASSERT_EQ(previous->grey->size(), pixels);
                std::size_t flipped = 0;
                for (std::size_t i = 0; i < pixels; ++i) flipped += ((*matte.grey)[i] >= 128) != ((*previous->grey)[i] >= 128) ? 1 : 0;
                EXPECT_LE(double(flipped) / double(pixels), 0.005) << flipped << " pixels changed sides of one half";
                most = std::max(most, double(flipped) / double(pixels));
            }
            previous = matte;
        }
        std::printf("still shot | %-44s | most changed between frames %.3f %%\n", c.why, 100 * most);
    }
}

// Both men of the players' photograph are selected in a user's movie of it, the one cut by the
// frame's edge too: the movie's compression lowers the detector's score of the man at the edge
// below the sure cut, and the network's own answer for him confirms him. Each man's outline
// (marked by hand on the photograph) must be mostly selected, at the qualities cameras and
// exports use, on a key frame and on a frame predicted from it.
TEST(VideoAutomaticMaskEngine, SelectsBothPlayersOfTheirPhotographFilmedAsAMovie) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    if (!std::filesystem::exists(kPlayersPhotograph)) FAIL() << "opencv-doc is not installed";

    struct Case {
        const char* why;
        int width, height, crf;
        double seconds;
    };
    const Case cases[] = {
        {"1440 × 1080, high quality, a predicted frame", 1440, 1080, 18, 0.5},
        {"1440 × 1080, ffmpeg's default quality, a predicted frame", 1440, 1080, 23, 0.5},
        {"1440 × 1080, ffmpeg's default quality, the key frame", 1440, 1080, 23, 0},
        {"1440 × 1080, low quality, a predicted frame", 1440, 1080, 28, 0.5},
        {"640 × 480 as photographed, ffmpeg's default quality", 640, 480, 23, 0.5},
    };
    const TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<OwnRGBA8> picture = basketballFrame(c.width, c.height);
        ASSERT_TRUE(picture);
        const av::VideoFrame frame = throughAMovie(*picture, c.crf, c.seconds, folder);
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
        VideoAutomaticMaskCancellation token;
        const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
        const VideoAutomaticMaskEngine::Matte matte = engine.segmentationMatte(
            frames.image(vision::rgbaBitmapOfFrame(frame.buffer)), "players", VideoAutomaticMaskSelection::people, 1, token, c.seconds);
        ASSERT_EQ(matte.width, c.width);
        ASSERT_EQ(matte.height, c.height);

        // The share of each man's outline selected, the photograph's pixels mapped onto the frame's.
        std::size_t left = 0, leftSelected = 0, right = 0, rightSelected = 0;
        for (int y = 0; y < matte.height; ++y)
            for (int x = 0; x < matte.width; ++x) {
                const double px = (x + 0.5) * kPlayersPhotographWidth / matte.width, py = (y + 0.5) * kPlayersPhotographHeight / matte.height;
                const bool selected = greyAt(matte, x, y) >= 128;
                if (leftPlayer(px, py)) ++left, leftSelected += selected ? 1 : 0;
                if (rightPlayer(px, py)) ++right, rightSelected += selected ? 1 : 0;
            }
        const double leftShare = double(leftSelected) / double(left), rightShare = double(rightSelected) / double(right);
        std::printf("players' movie | %-56s | left %.2f | right %.2f\n", c.why, leftShare, rightShare);
        EXPECT_GE(leftShare, 0.5) << "the man on the left";
        EXPECT_GE(rightShare, 0.5) << "the man at the frame's edge";
    }
}

// The "인물 자동" matte of stills of opencv-doc's movie of a street from a fixed camera (768 × 576,
// 10 frames a second), read as a mask run reads them, with everyone in them marked by eye
// (streetMovieStills): everyone marked is selected, and at most a tenth of the matte lies outside
// them. In frame 650 the detector, looking closer, also takes a cloth lying on the grass for
// someone at a clear score; it lies on its side, and the matte leaves it out. In frame 330 the
// segmentation answer runs from the walkers into the bed of wood chips behind them; their own
// outlines keep the matte off it. In frame 30 it joins a bag lying on the wood chips behind a
// group, and the sign before the head of a man walking behind them, to that man, whom the
// detector sees only together with the group; the network's closer looks round the group leave
// the bag and the sign out. In frame 130 the detector sees a woman walking beside a man far off
// only as one figure between them, and the landmark network outlines the man for her; the
// network, looking closer round her, answers her own figure. In frames 170 and 180 the detector
// sees a man in a dark jacket on the dark road only in squares as small as the finer scan's; in
// frames 210 and 290 it sees nobody in the whole frame, and the walkers only in the scan's squares.
TEST(VideoAutomaticMaskEngine, SelectsPeopleFarOffInAStreetMovieWithoutTheGroundBehindThem) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::string movie = kStreetMovie;
    if (!std::filesystem::exists(movie)) FAIL() << "opencv-doc is not installed";
    const std::vector<BackgroundBox> woodChips = {{"the wood chips between the walkers", 310.0 / 768, 175.0 / 576, 360.0 / 768, 200.0 / 576}};
    const std::vector<BackgroundBox> bagAndSign = {{"the bag on the wood chips behind the group", 412.0 / 768, 160.0 / 576, 436.0 / 768, 180.0 / 576},
                                                   {"the sign beside the man behind it", 431.0 / 768, 203.0 / 576, 443.0 / 768, 243.0 / 576}};
    av::FrameReaderOptions options;
    options.appliesPreferredTrackTransform = true;
    options.maximumSize = VideoAutomaticMaskEngine::kAnalysisSide;
    av::FrameReader reader(movie, options);
    for (const MarkedStill& c : streetMovieStills()) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const double seconds = c.frame / 10.0;
        const av::VideoFrame frame = reader.frameAt(av::MediaTime::fromSeconds(seconds, av::MediaTime::kPreferredTimescale));
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
        VideoAutomaticMaskCancellation token;
        const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
        const VideoAutomaticMaskEngine::Matte matte = engine.segmentationMatte(
            frames.image(vision::rgbaBitmapOfFrame(frame.buffer)), "street", VideoAutomaticMaskSelection::people, 1, token, seconds);
        ASSERT_EQ(matte.width, 768);
        ASSERT_EQ(matte.height, 576);
        const auto selected = [&](int x, int y) { return greyAt(matte, x, y) >= 128; };
        const PeopleScore score = scorePeople(c.people, matte.width, matte.height, selected);
        std::string covers;
        for (const double share : score.covers) covers += std::to_string(int(100 * share + 0.5)) + "% ";
        std::printf("street movie | frame %d | %d / %d | outside %.1f %% | %s%s\n", c.frame, score.found, score.required,
                    100 * score.outside, covers.c_str(), c.videoMiss ? " (known to miss)" : "");
        if (c.videoMiss) continue;
        EXPECT_EQ(score.found, score.required) << "people selected of those marked";
        EXPECT_LE(score.outside, kMostOutsideShare) << "share of the matte outside every marked person";
        for (const BackgroundBox& box : c.frame == 330 ? woodChips : c.frame == 30 ? bagAndSign : std::vector<BackgroundBox>{}) {
            SCOPED_TRACE(box.what);
            EXPECT_LE(selectedShare(box, matte.width, matte.height, selected), kMostBackgroundSelected);
        }
    }
}

// A movie of a picture without anyone gets no people matte: the compression can lift one of the
// detector's guesses on the picture seen from further off to a sure score (the fruit bowl at a
// low quality), and the network's own answer, nothing at that spot, rules it out.
TEST(VideoAutomaticMaskEngine, SelectsNoPeopleInAMovieOfAPictureWithoutAnyone) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    if (!std::filesystem::exists(kPlayersPhotograph)) FAIL() << "opencv-doc is not installed";

    struct Case {
        const char* picture;
        int crf;
    };
    const Case cases[] = {{"fruits.jpg", 28}, {"fruits.jpg", 23}, {"baboon.jpg", 28}, {"opencv-logo.png", 23}, {"Blender_Suzanne1.jpg", 28}};
    const TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + ", crf " + std::to_string(c.crf));
        const std::optional<OwnRGBA8> picture = samplePicture(c.picture);
        ASSERT_TRUE(picture);
        const av::VideoFrame frame = throughAMovie(*picture, c.crf, 0.5, folder);
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
        VideoAutomaticMaskCancellation token;
        const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
        const VideoAutomaticMaskEngine::Matte matte = engine.segmentationMatte(
            frames.image(vision::rgbaBitmapOfFrame(frame.buffer)), c.picture, VideoAutomaticMaskSelection::people, 1, token, 0.5);
        const auto touched = std::count_if(matte.grey->begin(), matte.grey->end(), [](std::uint8_t v) { return v != 0; });
        EXPECT_EQ(touched, 0) << "nobody is in the picture";
    }
}

// The "인물 자동" matte of a 1080-row frame of the astronaut's photograph: she is selected. The
// flag's stripes along the frame's lower left edge are reported beside it: a known miss.
TEST(VideoAutomaticMaskEngine, SelectsTheAstronautInA1080RowFrame) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const MarkedPicture& astronaut = markedPeoplePictures().front();
    ASSERT_STREQ(astronaut.why, "astronaut");
    const std::optional<OwnRGBA8> photo = readMarkedPicture(astronaut);
    ASSERT_TRUE(photo) << "not installed (scripts/install-deps.sh): " << markedPicturePath(astronaut);
    constexpr int side = 1080;
    const OwnRGBA8 frame{side, side, OwnImageResampling::resampleBytes(photo->bytes, photo->width, photo->height, 4, side, side,
                                                                       OwnImageResampling::Filter::triangle)};
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
    VideoAutomaticMaskCancellation token;
    const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
    const VideoAutomaticMaskEngine::Matte matte =
        engine.segmentationMatte(frames.image(frameBitmap(frame)), "astronaut", VideoAutomaticMaskSelection::people, 1, token, 0);
    const auto selected = [&](int x, int y) { return greyAt(matte, x, y) >= 128; };
    const double s = double(matte.width) / photo->width;
    std::vector<PersonBox> boxes = astronaut.people;
    for (PersonBox& b : boxes)
        b.x0 = int(std::floor(b.x0 * s)), b.x1 = int(std::ceil(b.x1 * s)), b.y0 = int(std::floor(b.y0 * s)), b.y1 = int(std::ceil(b.y1 * s));
    const PeopleScore score = scorePeople(boxes, matte.width, matte.height, selected);
    EXPECT_EQ(score.found, score.required) << "she is selected";
    // Known to miss: the people detector's box holds her to the picture's left edge, and the
    // segmentation network's square round her marks the stripes there (about two thirds of them).
    for (const BackgroundBox& box : astronautBackground()) {
        SCOPED_TRACE(box.what);
        std::printf("astronaut frame | %s | %.1f %% selected (known to miss)\n", box.what,
                    100 * selectedShare(box, matte.width, matte.height, selected));
    }
}

// The "인물 자동" matte of a frame showing each picture of the people table (enlarged to 1080
// rows, as a movie of it would be), and of its mirror image: everyone marked by hand at least a
// tenth of the frame's height and at least half in view is selected (40 % of the person's box or
// more), at most a tenth of the matte lies outside the marked people, and a frame without anyone
// stays black. The pictures the table marks as known misses are reported only.
TEST(VideoAutomaticMaskEngine, SelectsEveryoneMarkedInTheFramesOfThePeopleTable) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const MarkedPicture& marked : markedPeoplePictures()) {
        const std::optional<OwnRGBA8> photo = readMarkedPicture(marked);
        if (!photo) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << markedPicturePath(marked);
            continue;
        }
        for (const bool mirrored : {false, true}) {
            const std::string why = std::string(marked.why) + (mirrored ? ", mirrored" : "");
            SCOPED_TRACE(why);
            const OwnRGBA8 picture = mirrored ? mirroredPicture(*photo) : *photo;
            const int fh = 1080, fw = int(std::lround(double(picture.width) * fh / picture.height));
            const OwnRGBA8 frame{fw, fh, OwnImageResampling::resampleBytes(picture.bytes, picture.width, picture.height, 4, fw, fh,
                                                                          OwnImageResampling::Filter::triangle)};
            VideoAutomaticMaskEngine::FrameCache cache;
            VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
            VideoAutomaticMaskCancellation token;
            const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
            const VideoAutomaticMaskEngine::Matte matte =
                engine.segmentationMatte(frames.image(frameBitmap(frame)), why, VideoAutomaticMaskSelection::people, 1, token, 0);
            // The boxes in the matte's pixels (the analysed size).
            const double sx = double(matte.width) / picture.width, sy = double(matte.height) / picture.height;
            const std::vector<PersonBox> boxes = scaledBoxes(mirrored ? mirroredBoxes(marked.people, picture.width) : marked.people, sx, sy);
            const PeopleScore score = scorePeople(boxes, matte.width, matte.height, [&](int x, int y) { return greyAt(matte, x, y) >= 128; });
            std::string covers;
            for (const double c : score.covers) covers += std::to_string(int(100 * c + 0.5)) + "% ";
            const char* knownMiss = mirrored ? marked.mirroredMiss : marked.miss;
            std::printf("people frames | %-36s | %d / %d | outside %5.1f %% | selected %5.1f %% | %s%s\n", why.c_str(), score.found,
                        score.required, 100 * score.outside, 100 * score.selected, covers.c_str(), knownMiss ? " (known to miss)" : "");
            if (knownMiss) continue;
            if (score.anybody) {
                EXPECT_EQ(score.found, score.required) << "people selected of those marked";
                EXPECT_LE(score.outside, kMostOutsideShare) << "share of the matte outside every marked person";
            } else {
                EXPECT_EQ(score.selected, 0) << "nobody is in the frame";
            }
        }
    }
}

// "인물 자동"'s matte of a picture shown as a 1080-row frame, from a fresh engine.
VideoAutomaticMaskEngine::Matte peopleMatteOfFrame(const OwnRGBA8& picture, const std::string& name,
                                                   const std::shared_ptr<OwnAIEngine>& models) {
    const int frameWidth = int(std::lround(double(picture.width) * 1080 / picture.height));
    const OwnRGBA8 frame{frameWidth, 1080,
                         OwnImageResampling::resampleBytes(picture.bytes, picture.width, picture.height, 4, frameWidth, 1080,
                                                           OwnImageResampling::Filter::triangle)};
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
    VideoAutomaticMaskCancellation token;
    const imaging::ImageContext frames(imaging::ColorSpace::extendedLinearBT2020);
    return engine.segmentationMatte(frames.image(frameBitmap(frame)), name, VideoAutomaticMaskSelection::people, 1, token, 0);
}

// Photographs of npm packages (scripts/install-test-pictures.sh) as "인물 자동" sees them in a
// 1080-row frame, as they stand and mirrored; each person's box is selected (40 % or more), with at
// most a tenth of the matte outside them:
// - a climber hanging head down under an overhanging rock wall: the detector's sure box on her holds
//   little of her, and its unsure box over the rest of her, in which the landmark network sees
//   nobody and the segmentation network marks a little over half, is kept on the word of the pose
//   detector, which finds her by her face;
// - a woman standing on a stair rail: the detector's box stops short of her legs, which both the
//   segmentation square round her and the landmark network's outline of her hold;
// - a golfer in mid-swing: his box fits him, but his arms, club and legs apart hold little of it,
//   and the segmentation network, shown the square round him, outlines a little under two fifths
//   of it (the landmark network as little); its answer for the whole picture, counted in his box
//   too, outlines enough of him. The man standing by the golf cart behind him is selected as well.
TEST(VideoAutomaticMaskEngine, SelectsPeopleTheDetectorBoxesInPart) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const struct {
        const char* file;
        int width, height;
        std::vector<PersonBox> people;
    } cases[] = {
        {"climber-upside-down.jpg", 640, 480, {{161, 44, 344, 374}}},
        {"woman-on-stair-rail.jpg", 550, 761, {{185, 15, 462, 761}}},
        {"golfer-mid-swing.jpg", 500, 375, {{152, 104, 268, 290}, {288, 107, 332, 217}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<OwnRGBA8> installed = installedTestPicture(c.file);
        if (!installed) FAIL() << "not installed (scripts/install-test-pictures.sh): " << installedTestPicturePath(c.file);
        const OwnRGBA8& photo = *installed;
        ASSERT_EQ(photo.width, c.width);
        ASSERT_EQ(photo.height, c.height);
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(mirrored ? "mirrored" : "as it stands");
            const OwnRGBA8 picture = mirrored ? mirroredPicture(photo) : photo;
            const VideoAutomaticMaskEngine::Matte matte = peopleMatteOfFrame(picture, c.file, models);
            const double sx = double(matte.width) / picture.width, sy = double(matte.height) / picture.height;
            const std::vector<PersonBox> boxes = scaledBoxes(mirrored ? mirroredBoxes(c.people, picture.width) : c.people, sx, sy);
            const PeopleScore score = scorePeople(boxes, matte.width, matte.height, [&](int x, int y) { return greyAt(matte, x, y) >= 128; });
            for (std::size_t k = 0; k < boxes.size(); ++k) EXPECT_GE(score.covers[k], kLeastBoxCover) << "share of person " << k << "'s box selected";
            EXPECT_LE(score.outside, kMostOutsideShare) << "share of the matte outside the people";
        }
    }
}

// Cut-out toys of a Debian package (xteddy; scripts/install-deps.sh installs it), each filling a
// 1080-row frame, as "인물 자동" sees them, as they stand and mirrored: the detector scores a plush
// hedgehog a person at its sure score but another of its kinds (a teddy bear) at least as high
// there, so it is nobody and the matte selects nothing, though the figure fills the picture.
TEST(VideoAutomaticMaskEngine, SelectsNobodyTheDetectorTakesForAnotherThingAsReadily) {
    const std::shared_ptr<OwnAIEngine> models = installedPersonModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const struct {
        const char* path;
        int width, height;
    } cases[] = {
        {"/usr/share/xteddy/xhedgehog.png", 239, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (!std::filesystem::exists(c.path)) FAIL() << "not installed (scripts/install-deps.sh): " << c.path;
        const imaging::DecodedImage decoded = imaging::readImage(c.path);
        // Its colours as they are, the transparent ground black: the picture without its alpha.
        imaging::Bitmap straight = imaging::ImageContext().render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8,
                                                                  imaging::ColorSpace::sRGB, false);
        for (std::size_t i = 3; i < straight.data.size(); i += 4) straight.data[i] = 255;
        straight.premultiplied = true;
        const OwnRGBA8 photo = ownReadRGBA8(std::move(straight));
        ASSERT_EQ(photo.width, c.width);
        ASSERT_EQ(photo.height, c.height);
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(mirrored ? "mirrored" : "as it stands");
            const OwnRGBA8 picture = mirrored ? mirroredPicture(photo) : photo;
            const VideoAutomaticMaskEngine::Matte matte = peopleMatteOfFrame(picture, c.path, models);
            ASSERT_TRUE(matte.people);
            EXPECT_TRUE(matte.people->empty()) << "people kept";
            const PeopleScore score = scorePeople({}, matte.width, matte.height, [&](int x, int y) { return greyAt(matte, x, y) >= 128; });
            EXPECT_EQ(score.selected, 0) << "share of the frame selected";
        }
    }
}
