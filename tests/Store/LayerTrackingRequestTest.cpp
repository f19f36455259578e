/*
 * Checks how a layer tracking request is built from the store, how it turns observations into a
 * clip's tracking, and when it refuses to. TrackingProject opens a project with a source movie
 * under a selected photo, and its held() supplies hand-written observations, so most tests need no
 * real tracker. A request captures the project and the source file when it is made; apply() goes
 * through only while both are unchanged, so the tests make a new request after an edit. The last
 * test builds its own project and runs the real tracker and frame renderer from end to end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "Platform/Foundation/Errors.hpp"
#include "Store/LayerTrackingRequest.hpp"
#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/SyntheticTrackingScene.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"

namespace kavri {
namespace {

// Gives the message of the UserFacingError that run throws. A run that throws nothing yields "no
// error", which fails the comparison with an expected message; another type of exception passes
// through and fails the test.
std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const UserFacingError& e) {
        return e.message();
    }
    return "no error";
}

// A 1 s source movie on track 0 and a photo on track 1 over it, the photo selected.
struct TrackingProject {
    // Has to stay above movie: members are initialised in declaration order, and movie's
    // initialiser writes its file into this folder.
    testing::TempFolder media;
    test::StoreHarness h;
    MediaAsset movie = testing::writeMovieAsset(media, "source.mp4", 64, 32, 30, false);
    MediaAsset photo;
    Uuid sourceID, targetID;

    TrackingProject() {
        photo.name = "title.png";
        photo.path = media.file("title.png");
        photo.kind = MediaKind::image;
        // One byte is no picture, but it puts a file at the path. The tests built on this project
        // don't render the photo.
        std::ofstream(photo.path) << "x";
        StudioProject p;
        p.workspace = Workspace::video;
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        p.assets = {movie, photo};
        TimelineClip source = testing::timelineClip(movie.id, 0, 0, 1);
        TimelineClip target = testing::timelineClip(photo.id, 1, 0, 1);
        sourceID = source.id;
        targetID = target.id;
        // The target comes first in the list although its track is the higher one, so list order
        // and track order differ.
        p.clips = {target, source};
        h.open(p);
        h.store->selectedClip = targetID;
    }
    StudioStore& store() { return *h.store; }
    // Turns each {from, to} pair into a sample that holds the centre point over that span, as if
    // the tracked point stood still. The spans are taken as given, so a test can pass ones that
    // reach outside the request's range.
    LayerTrackingObservations held(std::vector<std::pair<double, double>> spans) const {
        LayerTrackingObservations o;
        o.sourceWidth = 64;
        o.sourceHeight = 32;
        o.anchor = {0.5, 0.5};
        for (auto [from, to] : spans) o.samples.push_back({from, {{0.5, 0.5}}, 0.9, to});
        return o;
    }
};

TEST(LayerTrackingRequest, OffersOverlappingTrackableVideoClipsByTrack) {
    TrackingProject t;
    StudioProject p = *t.store().project;
    TimelineClip flipped = testing::timelineClip(t.movie.id, 3, 0.5, 1);
    EditorEffect flip;
    flip.kind = EffectKind::horizontalFlip;
    flipped.effects = CowList<EditorEffect>(std::vector<EditorEffect>{flip});
    // Starts at 1 s, just where the photo ends, so the two share no time and this clip is not
    // offered.
    TimelineClip touching = testing::timelineClip(t.movie.id, 4, 1, 1);
    TimelineClip lower = testing::timelineClip(t.movie.id, 0, 0.2, 0.5);
    // A track below the source's, so this clip has to come first in the result although it is
    // added later.
    lower.track = -1;
    TimelineClip offFlip = flipped;
    // The copy carries the id of flipped; without a new one the result could not tell the two
    // apart.
    offFlip.id = Uuid::random();
    offFlip.track = 2;
    // flipped already holds its own copy of the effect, so switching it off here changes only
    // offFlip.
    flip.isEnabled = false;
    offFlip.effects = CowList<EditorEffect>(std::vector<EditorEffect>{flip});
    p.clips.push_back(flipped);
    p.clips.push_back(touching);
    p.clips.push_back(lower);
    p.clips.push_back(offFlip);
    t.h.open(p);
    t.store().selectedClip = t.targetID;
    std::vector<Uuid> ids;
    for (const TimelineClip& c : layerTrackingSourceCandidates(t.store())) ids.push_back(c.id);
    // Tracks -1, 0 and 2 in that order. The clip with the enabled flip, the touching clip and the
    // photo itself are left out.
    EXPECT_EQ(ids, (std::vector<Uuid>{lower.id, t.sourceID, offFlip.id}));
    t.store().selectedClip = std::nullopt;
    EXPECT_TRUE(layerTrackingSourceCandidates(t.store()).empty());
}

TEST(LayerTrackingRequest, BuildsTheRangeOfOverlappingFramesAndRefusesWhatCannotBeTracked) {
    TrackingProject t;
    const LayerTrackingRequest r = LayerTrackingRequest::make(t.store(), t.sourceID, 5);
    EXPECT_DOUBLE_EQ(r.lower, 0);
    // The range ends at the start of the last frame, 1 - 1/30 = 0.9667 s, not at the clip's end.
    EXPECT_NEAR(r.upper, 1 - 1 / 30.0, 1e-12);
    EXPECT_NEAR(r.start, r.upper, 1e-12) << "a time after the last frame starts on it";
    EXPECT_EQ(r.provenance.fileSize, std::int64_t(std::filesystem::file_size(t.movie.path)));
    EXPECT_EQ(r.analysisRate(), 30);
    EXPECT_TRUE(r.isCurrent(t.store()));

    EXPECT_EQ(messageOf([&] { LayerTrackingRequest::make(t.store(), t.targetID, 0); }), kLayerTrackingTargetMessage);
    EXPECT_EQ(messageOf([&] { LayerTrackingRequest::make(t.store(), t.sourceID, NAN); }), kLayerTrackingOverlapMessage);
    t.store().applyProjectEdit([&](StudioProject& p) {
        // Moves the photo to 0.9667 s, which leaves an overlap of a single frame, too short to
        // track.
        for (std::size_t i = 0; i < p.clips.size(); ++i)
            if (p.clips[i].id == t.targetID) p.clips.mutableAt(i).start = 1 - 1 / 30.0;
    });
    EXPECT_EQ(messageOf([&] { LayerTrackingRequest::make(t.store(), t.sourceID, 0); }), kLayerTrackingOverlapMessage);
    EXPECT_FALSE(r.isCurrent(t.store())) << "any later edit makes the request stale";
    // The source is now the selected clip as well, and a clip can't be tracked onto itself.
    t.store().selectedClip = t.sourceID;
    EXPECT_EQ(messageOf([&] { LayerTrackingRequest::make(t.store(), t.sourceID, 0); }), kLayerTrackingTargetMessage);
}

TEST(LayerTrackingRequest, ClipsHeldObservationsToTheOverlapAndProjectsThemOnTheTargetClock) {
    TrackingProject t;
    LayerTrackingRequest r = LayerTrackingRequest::make(t.store(), t.sourceID, 0);
    r.lower = 0.1;  // as if the overlap began later
    // With the range starting at 0.1, the span 0 to 0.05 goes, 0.05 to 0.2 becomes 0.1 to 0.2, and
    // 0.2 to 1.5 becomes 0.2 to 1. The last end is the overlap's end at 1 s, not r.upper, which is
    // the start of the last frame.
    const LayerTracking made = r.tracking(t.held({{0, 0.05}, {0.05, 0.2}, {0.2, 1.5}}), LayerTrackingMode::position);
    ASSERT_EQ(made.samples.size(), 2u) << "the one before the range is dropped";
    EXPECT_DOUBLE_EQ(made.samples[0].time, 0.1) << "the straddling one is cut";
    EXPECT_DOUBLE_EQ(*made.samples[1].endTime, 1) << "the last ends with the overlap";
    ASSERT_TRUE(made.projection);
    EXPECT_TRUE(made.matchesTargetClockOf(r.target));
    EXPECT_EQ(made.anchor, (NormalizedPoint{0.5, 0.5}));
    // The first span lies before the range, so one sample is left, and that is not enough.
    EXPECT_EQ(messageOf([&] { r.tracking(t.held({{0, 0.05}, {0.2, 1.5}}), LayerTrackingMode::position); }),
              kLayerTrackingRangeMessage);
    // Both spans lie inside the range, so the missing source width is the reason for the refusal.
    LayerTrackingObservations sizeless = t.held({{0.2, 0.3}, {0.3, 0.4}});
    sizeless.sourceWidth = 0;
    EXPECT_EQ(messageOf([&] { r.tracking(sizeless, LayerTrackingMode::position); }), kLayerTrackingSourceSizeMessage);
}

TEST(LayerTrackingRequest, AppliesAsOneUndoStepOnlyWhileTheStoreAndTheFileAreUnchanged) {
    TrackingProject t;
    const LayerTrackingObservations o = t.held({{0, 0.5}, {0.5, 1}});
    const LayerTrackingRequest r = LayerTrackingRequest::make(t.store(), t.sourceID, 0);
    const std::size_t steps = t.h.undoCount(Workspace::video);
    r.apply(o, LayerTrackingMode::position, t.store());
    EXPECT_EQ(t.h.undoCount(Workspace::video), steps + 1);
    const TimelineClip* target = t.store().selectedTimelineClip();
    ASSERT_TRUE(target && target->layerTracking);
    EXPECT_FALSE(isSelectedLayerTrackingStale(t.store()));
    // The first apply was itself an edit, so the same request can't be applied twice.
    EXPECT_EQ(messageOf([&] { r.apply(o, LayerTrackingMode::position, t.store()); }), kLayerTrackingChangedMessage);

    t.store().applyProjectEdit([&](StudioProject& p) {
        for (std::size_t i = 0; i < p.clips.size(); ++i)
            if (p.clips[i].id == t.targetID) p.clips.mutableAt(i).playbackRate = 2;
    });
    EXPECT_TRUE(isSelectedLayerTrackingStale(t.store())) << "the target's clock moved";

    // Made after the rate change, which left r out of date, and before the file grows, so that it
    // records the old file size.
    const LayerTrackingRequest again = LayerTrackingRequest::make(t.store(), t.sourceID, 0);
    std::ofstream(t.movie.path, std::ios::app) << "more bytes";
    EXPECT_EQ(messageOf([&] { again.apply(o, LayerTrackingMode::position, t.store()); }), kLayerTrackingFileChangedMessage);
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

// The whole road: track the moving patch of a generated movie, apply it to a small white clip
// above it, and render frames: the clip's centre follows the patch's displacement.
TEST(LayerTrackingRequest, ATrackedClipFollowsThePatchInTheRenderedFrames) {
    testing::TempFolder media;
    const testing::TrackingScene scene = testing::movingPatchScene(160, 90, 32, 30);
    MediaAsset movie;
    movie.name = "patch.mp4";
    movie.path = media.file("patch.mp4");
    movie.kind = MediaKind::video;
    scene.write(movie.path, 30);
    test::StoreHarness h;
    StudioProject p;
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.assets = {movie};
    TimelineClip source = testing::timelineClip(movie.id, 0, 0, 1);
    TimelineClip target = testing::timelineClip(movie.id, 1, 0, 1);
    target.scale = 0.1;
    p.clips = {source, target};
    h.open(p);
    h.store->selectedClip = target.id;

    const LayerTrackingRequest r = LayerTrackingRequest::make(*h.store, source.id, 0);
    const testing::ScenePoint start = scene.pointAt(0, 16, 16);
    // Seed points are fractions of the frame, so the scene's pixels are divided by its 160 × 90
    // size.
    const LayerTrackingSeed seed{LayerTrackingMode::position, {{start.x / 160, start.y / 90}}, 0.2};
    const LayerTrackingObservations o =
        VideoLayerTracker::track(movie.path, seed, r.analysisRate(), r.start, r.lower, r.upper, false);
    r.apply(o, LayerTrackingMode::position, *h.store);
    const TimelineClip tracked = h.store->project->clips[1];
    ASSERT_TRUE(tracked.layerTracking);

    // Only the tracked clip is rendered. Without the source movie beneath it, the bright pixels
    // counted below belong to the clip.
    videoengine::VideoRenderLayer layer;
    layer.trackID = 1;
    layer.clip = tracked;
    const auto instruction = videoengine::makeInstruction({layer}, VideoColorMode::rec709, *h.store->project, 0, 1);
    constexpr av::VideoRenderContext canvas{.width = 192, .height = 108};
    av::PixelBuffer white(16, 9, av::PixelFormat::bgra8, av::ColorTags::rec709());
    for (int y = 0; y < 9; ++y) std::memset(white.row(0, y), 255, 16 * 4);
    for (std::int64_t i : {0, 10, 20, 28}) {
        SCOPED_TRACE(i);
        // The extra millisecond puts the time just inside frame i, so rounding can't select the
        // frame before. The callback supplies plain white in place of the clip's own picture.
        const av::PixelBuffer frame = videoengine::TimelineFrameRenderer().render(
            *instruction, [&](av::TrackID) { return white; }, double(i) / 30 + 0.001, canvas);
        // Averages the centres of pixels whose green byte is above 128, which gives the middle of
        // the white clip.
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.row(0, y)[4 * x + 1] > 128) sx += x + 0.5, sy += y + 0.5, ++n;
        ASSERT_GT(n, 0);
        const testing::ScenePoint now = scene.pointAt(i, 16, 16);
        // The clip starts at the canvas centre, (96, 54), and moves by the same fraction of the
        // canvas as the patch does of the source: 16 source pixels to the right give 16 / 160 *
        // 192 = 19.2 canvas pixels.
        EXPECT_NEAR(sx / n, 96 + (now.x - start.x) / 160 * 192, 1.5);
        EXPECT_NEAR(sy / n, 54 + (now.y - start.y) / 90 * 108, 1.5);
    }
}

}  // namespace
}  // namespace kavri
