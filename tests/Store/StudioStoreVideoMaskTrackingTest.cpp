#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Platform/Vision/PlanarTracker.hpp"
#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/SyntheticTrackingScene.hpp"
#include "support/RunMainQueue.hpp"
#include "support/FlatPosterScenes.hpp"

namespace kavri::test {
namespace {

// A rectangle mask's points (centre, then a corner; y counted upwards) round the plane's box at a frame.
std::vector<NormalizedPoint> patchRectangle(const kavri::testing::TrackingScene& scene, std::int64_t frame) {
    const auto b = kavri::testing::planeBoxAt(scene, frame);
    const double w = scene.width, h = scene.height;
    return {{(b[0] + b[2]) / 2 / w, 1 - (b[1] + b[3]) / 2 / h}, {b[2] / w, 1 - b[1] / h}};
}

// A 1 s clip of a 30-frame movie (the moving patch unless told) with a rectangle mask drawn round
// the plane at frame `drawnAt`; `edit` may change the clip and the shape before the project opens.
struct MaskTrackingHarness {
    kavri::testing::TempFolder media;
    kavri::testing::TrackingScene scene;
    StoreHarness h;
    Uuid clipID, maskID, componentID;
    std::string moviePath;
    bool finished = false;

    explicit MaskTrackingHarness(const std::function<void(TimelineClip&, MaskComponent&)>& edit = {},
                                 kavri::testing::TrackingScene movieScene = kavri::testing::movingPatchScene(320, 180, 48, 30),
                                 std::int64_t drawnAt = 0, std::int64_t frames = 30)
        : scene(std::move(movieScene)) {
        MediaAsset movie;
        movie.name = "patch.mp4";
        movie.path = media.file("patch.mp4");
        movie.kind = MediaKind::video;
        movie.width = scene.width;
        movie.height = scene.height;
        movie.duration = double(frames) / 30;
        scene.write(movie.path, frames);
        moviePath = movie.path;
        StudioProject p;
        p.workspace = Workspace::video;
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        p.assets = {movie};
        TimelineClip clip = kavri::testing::timelineClip(movie.id, 0, 0, movie.duration);
        MaskComponent shape = MaskComponent::defaultVideoShape(MaskTool::rectangle);
        shape.points = patchRectangle(scene, drawnAt);
        if (edit) edit(clip, shape);
        LayerMask mask;
        mask.components = {shape};
        clip.masks = CowList<LayerMask>{mask};
        clipID = clip.id;
        maskID = mask.id;
        componentID = shape.id;
        p.clips = {clip};
        h.open(p);
        h.store->selectedClip = clipID;
        h.store->selectedMask = maskID;
        h.store->selectedMaskComponent = componentID;
    }
    void waitUntilFinished() { runMainQueueUntil([this] { return finished; }); }
    const MaskComponent& component() const { return (*h.store->project->clips[0].masks)[0].components[0]; }
};

// How far the stored boxes of a 1080p run, drawn round the plane at `drawnAt`, miss the plane's box
// at their frames: the worst corner, and its frame.
struct BoxMiss {
    double worst = 0;
    std::int64_t frame = -1;
};

BoxMiss worstBoxMiss(const MaskTrackingHarness& t, const MaskAnimation& a, std::int64_t drawnAt) {
    const auto drawn = kavri::testing::planeBoxAt(t.scene, drawnAt);
    BoxMiss miss;
    for (const MaskTrackingSample& s : a.tracking) {
        const std::int64_t frame = std::llround(s.time * 30);
        const auto truth = kavri::testing::planeBoxAt(t.scene, frame);
        const double cx = s.center.x * 1920, cy = (1 - s.center.y) * 1080;
        const double hw = s.scaleX * (drawn[2] - drawn[0]) / 2, hh = s.scaleY * (drawn[3] - drawn[1]) / 2;
        for (const double e : {std::hypot(cx - hw - truth[0], cy - hh - truth[1]), std::hypot(cx + hw - truth[2], cy + hh - truth[3])})
            if (e > miss.worst) miss = {e, frame};
    }
    return miss;
}

// The store's mask tracking of a 1080p movie, run from the frame the mask is drawn round the plane
// at, backwards or forwards: the samples it stored and how far their boxes miss the plane's.
struct TrackedBoxes {
    std::size_t samples = 0;
    BoxMiss miss;
};

TrackedBoxes trackedBoxes(MaskTrackingHarness& t, std::int64_t drawnAt, bool backward) {
    t.h.store->playheadTime = double(drawnAt) / 30;
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(backward, [&] { t.finished = true; });
    if (run.isEmpty()) {
        ADD_FAILURE() << "the tracking did not start";
        return {};
    }
    t.waitUntilFinished();
    if (!t.component().animation) {
        ADD_FAILURE() << "no tracked path was stored";
        return {};
    }
    return {t.component().animation->tracking.size(), worstBoxMiss(t, *t.component().animation, drawnAt)};
}

TEST(StudioStoreVideoMaskTracking, StoresTheTrackedPathInTheShapeAsOneUndoStep) {
    MaskTrackingHarness t;
    const std::size_t steps = t.h.undoCount(Workspace::video);
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
    ASSERT_FALSE(run.isEmpty());
    t.waitUntilFinished();
    ASSERT_TRUE(t.finished);
    EXPECT_EQ(*t.h.store->status, "위치·크기 30프레임 추적 저장됨");
    ASSERT_TRUE(t.component().animation);
    const MaskAnimation& a = *t.component().animation;
    ASSERT_EQ(a.tracking.size(), 30u);
    EXPECT_EQ(a.tracking[0].center, *a.trackingOrigin);
    const auto q = t.scene.cornersAt(29);
    EXPECT_NEAR(a.tracking[29].center.x * 320, (q[0].x + q[1].x) / 2, 1.5);
    EXPECT_EQ(t.h.undoCount(Workspace::video), steps + 1);
}

// Tracked backwards from the last frame of a 1080p movie, a box drawn round a poster that the frame
// shows turned a little takes in thin slivers of the background at its corners; as the poster turns
// straight the stored box keeps round it rather than round the turned box: every sample's corners
// within 5 px of the poster's box. So too for a photograph over the same photograph, whose borders
// show as edges along only part of their length.
TEST(StudioStoreVideoMaskTracking, KeepsTheBoxRoundASlightlyTurnedPosterWhenTrackedBackwards) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    struct Case {
        const char* why;
        double degrees;  // the poster's turn on the last frame; it is straight on the first
        const char* photo = nullptr;  // the poster's photograph, when not the graffiti
    };
    for (const Case& c : {Case{"turned by 1.5 degrees", 1.5}, Case{"turned by 3 degrees", 3}, Case{"turned back 6 degrees", -6},
                          Case{"a photograph over itself, turned by 6 degrees", 6, "baboon.jpg"},
                          Case{"a photograph over itself, turned back 8 degrees", -8, "building.jpg"},
                          Case{"a board's photograph over itself, turned by 7 degrees", 7, "board.jpg"}}) {
        SCOPED_TRACE(c.why);
        kavri::testing::TrackingScene poster = kavri::testing::driftingPosterScene(1920, 1080, 30);
        if (c.photo) {
            poster.planePicture = kavri::testing::ScenePicture::fromFile(std::string("/usr/share/doc/opencv-doc/examples/data/") + c.photo);
            poster.backgroundPicture = poster.planePicture;
        }
        poster.planeAt = kavri::testing::posedPlaneScene(1920, 1080, poster.planeWidth, poster.planeHeight, 0.2,
                                                         [turn = c.degrees * 3.14159265358979 / 180](double f) {
                                                             const double t = f / 29;
                                                             return kavri::testing::PlanePose{
                                                                 .x = 0.42 + 0.06 * t, .y = 0.5 + 0.02 * t, .angle = turn * t};
                                                         })
                             .planeAt;
        MaskTrackingHarness t({}, poster, 29);
        const TrackedBoxes r = trackedBoxes(t, 29, true);
        ASSERT_EQ(r.samples, 30u);
        EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
    }
}

// A box drawn round a 1080p poster facing the camera, which then turns out of the picture's plane by
// 60 degrees about its vertical or its horizontal axis: its outline becomes a trapezoid, its near
// edge growing while its far one shrinks. Every frame is kept and every sample's box lies within
// 5 px of the box round the poster; so too tracked backwards from the last frame, where the box is
// drawn round the poster turned about its vertical axis. So too, turning about its vertical axis
// forwards, for a print in a wide flat mat, all its texture in its middle fifth, whose features show
// its perspective there alone.
TEST(StudioStoreVideoMaskTracking, KeepsTheBoxRoundAPosterTurningAwayOutOfThePicture) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    struct Case {
        const char* why;
        bool aboutVertical, backward, matted = false;
    };
    for (const Case& c : {Case{"about its vertical axis, forwards", true, false},
                          Case{"about its horizontal axis, forwards", false, false},
                          Case{"about its vertical axis, backwards from the turned poster", true, true},
                          Case{"a matted print about its vertical axis, forwards", true, false, true}}) {
        SCOPED_TRACE(c.why);
        const std::int64_t drawnAt = c.backward ? 29 : 0;
        kavri::testing::TrackingScene poster = kavri::testing::turningPosterScene(1920, 1080, 30, 60, c.aboutVertical);
        if (c.matted) poster.planePicture = kavri::testing::mattedPicture(*poster.planePicture, 0.28, 150);
        MaskTrackingHarness t({}, poster, drawnAt);
        const TrackedBoxes r = trackedBoxes(t, drawnAt, c.backward);
        EXPECT_EQ(r.samples, 30u);
        EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
    }
}

// A cluttered poster drifting and turning at 1080p while the whole frame goes out of focus and
// back (a Gaussian blur rising to sigma 6 px and falling again): the references are compared with
// each frame at its blur, so the stored box keeps round the poster, every sample's corners within
// 4 px of its box, whichever way it is tracked. So too for a fish drawn in a few flat colours, an
// aerial photograph and a box among other things: what the box was drawn round is told only on
// frames at most twice less sharp than the first, so the blurred frames do not cut it down to part
// of the poster (the box once lost a strip of it along two of its sides, 39 to 82 px off by the
// last frame).
TEST(StudioStoreVideoMaskTracking, KeepsTheBoxRoundAPosterThroughAFocusPull) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    struct Case {
        const char* why;
        const char* photo;
        bool backward;
    };
    for (const Case& c : {Case{"a bowl of fruit, forwards", "fruits.jpg", false}, Case{"a bowl of fruit, backwards", "fruits.jpg", true},
                          Case{"a building's front, forwards", "building.jpg", false},
                          Case{"a fish in flat colours, forwards", "HappyFish.jpg", false},
                          Case{"an aerial photograph, forwards", "aero1.jpg", false},
                          Case{"a box among other things, forwards", "box_in_scene.png", false}}) {
        SCOPED_TRACE(c.why);
        kavri::testing::TrackingScene poster = kavri::testing::driftingPosterScene(1920, 1080, 30);
        poster.planePicture = kavri::testing::ScenePicture::fromFile(std::string("/usr/share/doc/opencv-doc/examples/data/") + c.photo);
        poster.focusBlurAt = [](std::int64_t i) {
            const double u = double(i - 2) / 26;
            return u <= 0 || u >= 1 ? 0.0 : 6 * std::sin(3.141592653589793 * u);
        };
        const std::int64_t drawnAt = c.backward ? 29 : 0;
        MaskTrackingHarness t({}, poster, drawnAt);
        const TrackedBoxes r = trackedBoxes(t, drawnAt, c.backward);
        ASSERT_EQ(r.samples, 30u);
        EXPECT_LT(r.miss.worst, 4.0) << "at frame " << r.miss.frame;
    }
}

// A part of a photograph of things on a desk as a poster over a football pitch, 90 frames at 1080p:
// its place on the first frame (a share of the frame's width) and its drift and turn over the movie,
// rising and falling a little as it goes and growing by 5 %.
struct ClutteredPoster {
    double atX, atY;        // where the poster's part of the photograph lies
    double x, drift, turn;  // the poster's centre on the first frame, its move and its turn by the last
};
constexpr std::int64_t kClutteredPosterFrames = 90;
constexpr const char* kDeskPhoto = "/usr/share/doc/opencv-doc/examples/data/stuff.jpg";

kavri::testing::TrackingScene clutteredPosterScene(const ClutteredPoster& c) {
    kavri::testing::TrackingScene poster = kavri::testing::posedPlaneScene(1920, 1080, 360, 240, 0.2, [c](double f) {
        const double t = f / double(kClutteredPosterFrames - 1);
        return kavri::testing::PlanePose{.x = c.x + c.drift * t,
                                         .y = 0.5 + 0.03 * std::sin(2 * 3.141592653589793 * t),
                                         .angle = c.turn * t,
                                         .scaleX = 1 + 0.05 * t,
                                         .scaleY = 1 + 0.05 * t};
    });
    if (const auto desk = kavri::testing::ScenePicture::fromFile(kDeskPhoto))
        poster.planePicture = kavri::testing::croppedPicture(*desk, c.atX, c.atY, 360, 240);
    poster.backgroundPicture = kavri::testing::ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    poster.noiseSigma = 2;
    poster.quality = 18;
    return poster;
}

// A box drawn round the cluttered poster, drifting and turning slowly while the whole frame goes out
// of focus and back over 40 of its 90 frames (a Gaussian blur rising to sigma 6 px of the 1080p
// frame): the pitch's fine texture goes first and the poster's coarse one keeps longer, and there its
// last shape is kept and its references blurred to the frame's. Told from the reference brought to
// the frame's light, whose contrast falls as if blurred, the poster passed for as sharp as its
// reference and the box was fitted whole on the blurred frames, 7 to 9 px off. And on a frame on its
// way out of focus, well less sharp than the first, the blur's small errors in the features fit a
// homography as well as the affine motion, as a perspective the flat poster does not have; the frames
// after kept it as the turn the last ones predicted, 6.6 and 7.3 px off. On the frames on their way
// out of focus, the affine motion fitted on the blurred features sheared the box a few pixels one
// way and back from one frame to the next, 5.7 px off at worst. Every sample within 5 px of the
// poster's box.
TEST(StudioStoreVideoMaskTracking, KeepsTheBoxRoundAClutteredPosterThroughASlowFocusPull) {
    if (!std::filesystem::exists(kavri::testing::kSceneBackgroundPhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    ASSERT_TRUE(std::filesystem::exists(kDeskPhoto)) << "the desk photograph the poster is cut from";
    struct Case {
        const char* why;
        ClutteredPoster poster;
        std::int64_t blurredFrom;  // the first frame of the focus pull
        bool backward;
    };
    for (const Case& c : {Case{"drifting left, turning anticlockwise", {0.925, 0.356, 0.413, -0.030, -0.083}, 17, false},
                          Case{"nearly still, turning clockwise", {0.992, 0.122, 0.505, -0.007, 0.031}, 25, false},
                          Case{"drifting left, turning clockwise", {0.941, 0.257, 0.375, -0.047, 0.071}, 18, false},
                          Case{"drifting left, turning clockwise, backwards", {0.941, 0.257, 0.375, -0.047, 0.071}, 18, true},
                          Case{"drifting left, turning anticlockwise, right of the middle", {0.221, 0.194, 0.541, -0.046, -0.091}, 17, false},
                          Case{"nearly still, turning clockwise, backwards", {0.158, 0.907, 0.528, -0.008, 0.076}, 15, true},
                          Case{"nearly still, turning anticlockwise, backwards", {0.196, 0.773, 0.535, -0.005, -0.025}, 21, true}}) {
        SCOPED_TRACE(c.why);
        kavri::testing::TrackingScene poster = clutteredPosterScene(c.poster);
        poster.focusBlurAt = [from = c.blurredFrom](std::int64_t i) {
            const double u = double(i - from) / 40;
            return u <= 0 || u >= 1 ? 0.0 : 6 * std::sin(3.141592653589793 * u);
        };
        const std::int64_t drawnAt = c.backward ? kClutteredPosterFrames - 1 : 0;
        MaskTrackingHarness t({}, poster, drawnAt, kClutteredPosterFrames);
        const TrackedBoxes r = trackedBoxes(t, drawnAt, c.backward);
        ASSERT_EQ(r.samples, std::size_t(kClutteredPosterFrames));
        EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
    }
}

// A box drawn round the cluttered poster on the last frame, where it has turned by 4 or 8 degrees,
// tracked backwards: the box takes in four slivers of the pitch at its corners, and the strongest
// corners in it lie where the poster's edge meets the pitch. Narrowed to the poster, the box kept
// too few of its features to leave the rest, and the pitch's held it back where the pitch stays,
// 8 to 16 px off. Every sample within 5 px of the poster's box, every frame kept.
TEST(StudioStoreVideoMaskTracking, KeepsTheBoxOnATurnedPosterNotOnThePitchItsBoxTookIn) {
    if (!std::filesystem::exists(kavri::testing::kSceneBackgroundPhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    ASSERT_TRUE(std::filesystem::exists(kDeskPhoto)) << "the desk photograph the poster is cut from";
    for (const auto& [why, poster] : {std::pair{"drifting right, turned 8 degrees", ClutteredPoster{0.291, 0.165, 0.515, 0.028, -0.133}},
                                      std::pair{"drifting left, turned 4 degrees", ClutteredPoster{0.289, 0.201, 0.520, -0.061, -0.068}}}) {
        SCOPED_TRACE(why);
        MaskTrackingHarness t({}, clutteredPosterScene(poster), kClutteredPosterFrames - 1, kClutteredPosterFrames);
        const TrackedBoxes r = trackedBoxes(t, kClutteredPosterFrames - 1, true);
        ASSERT_EQ(r.samples, std::size_t(kClutteredPosterFrames));
        EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
    }
}

// The poster turning out of the picture's plane about its vertical axis to 55 or 65 degrees and back
// over three seconds, drifting, its box drawn on the last frame and tracked backwards. Early in the
// turn the homography its perspective needs explained one feature fewer than the affine motion on a
// frame, the feature just beyond the inlier distance, while it left the rest far nearer: the box
// took the affine motion there, dropped the perspective of the frames around it, and jumped 3.9 and
// 4.0 px. Every frame kept, every sample within 2 px of the poster's box.
TEST(StudioStoreVideoMaskTracking, KeepsThePerspectiveOfAPosterTurningAwayAndBackOnTheFrameWhereItLeavesOutOneFeature) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    const auto photo = kavri::testing::ScenePicture::fromFile(kavri::testing::kScenePlanePhoto);
    ASSERT_TRUE(photo);
    constexpr std::int64_t frames = 90;
    for (const double degrees : {55.0, 65.0}) {
        SCOPED_TRACE(degrees);
        kavri::testing::TrackingScene poster = kavri::testing::turningAndBackPosterScene(1920, 1080, frames, degrees, true);
        poster.planePicture = kavri::testing::frameShapedPicture(*photo, 0.5, 0.5);
        MaskTrackingHarness t({}, poster, frames - 1, frames);
        const TrackedBoxes r = trackedBoxes(t, frames - 1, true);
        ASSERT_EQ(r.samples, std::size_t(frames));
        EXPECT_LT(r.miss.worst, 2.0) << "at frame " << r.miss.frame;
    }
}

// A smooth photograph's poster (an orange on a plain ground) turning about its vertical axis to 65
// degrees and back, its box drawn on the last frame and tracked backwards. Early in the turn the
// features on the fruit fit the box's affine motion as closely as its homography, which it had
// taken on the frames before; the affine motion was kept there, dropping the perspective for two
// frames, and the box jumped 6.2 and 6.9 px off. Every frame kept, every sample within 5 px.
TEST(StudioStoreVideoMaskTracking, KeepsThePerspectiveOfASmoothPosterTurningAwayWhereItsFeaturesFitEitherMotion) {
    constexpr const char* kFruitPhoto = "/usr/share/doc/opencv-doc/examples/data/orange.jpg";
    if (!std::filesystem::exists(kFruitPhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    const auto photo = kavri::testing::ScenePicture::fromFile(kFruitPhoto);
    ASSERT_TRUE(photo);
    constexpr std::int64_t frames = 90;
    kavri::testing::TrackingScene poster = kavri::testing::turningAndBackPosterScene(1920, 1080, frames, 65, true);
    poster.planePicture = kavri::testing::frameShapedPicture(*photo, 0, 0);
    MaskTrackingHarness t({}, poster, frames - 1, frames);
    const TrackedBoxes r = trackedBoxes(t, frames - 1, true);
    ASSERT_EQ(r.samples, std::size_t(frames));
    EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
}

// A box drawn round a poster of a few flat areas with sharp borders, which hold too few corners for
// features to fix its motion, while a pole lies over 30 % of it: every sample's corners within 5 px
// of the poster's box, none missing.
TEST(StudioStoreVideoMaskTracking, FollowsAFlatPosterByItsBordersUnderAPole) {
    if (!std::filesystem::exists(kavri::testing::kSceneBackgroundPhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    kavri::testing::TrackingScene poster = kavri::testing::flatPosterScene(30, 5, 7);
    kavri::testing::passCoverOver(poster, {kavri::testing::CoverPass::Path::fromTheLeft, 0.3, 8, 12}, nullptr, 150);
    MaskTrackingHarness t({}, poster, 0);
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
    ASSERT_FALSE(run.isEmpty());
    t.waitUntilFinished();
    ASSERT_TRUE(t.component().animation);
    const MaskAnimation& a = *t.component().animation;
    ASSERT_EQ(a.tracking.size(), 30u);
    const BoxMiss miss = worstBoxMiss(t, a, 0);
    EXPECT_LT(miss.worst, 5.0) << "at frame " << miss.frame;
}

// A box drawn round a poster of four flat areas, tracked forwards while a pole comes over 30 % of it
// for 40 frames (variants of the tests' flat poster under a pole). Seen in part, the poster was fitted
// by how it moved, turned and changed size, and the few borders left in sight hardly fix its size:
// it grew frame after frame under the pole, and the boxes ended 41 and 89 px off. Every frame is
// kept, every box within 5 px of the poster's.
TEST(StudioStoreVideoMaskTracking, KeepsTheSizeOfAFlatPosterWhileAPoleCoversPartOfIt) {
    if (!std::filesystem::exists(kavri::testing::kSceneBackgroundPhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    for (const int variant : {200, 301}) {
        SCOPED_TRACE(variant);
        MaskTrackingHarness t({}, kavri::testing::flatPosterVariantScene(variant, 90), 0, 90);
        const TrackedBoxes r = trackedBoxes(t, 0, false);
        EXPECT_EQ(r.samples, 90u);
        EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
    }
}

// A 1080p poster that a bar or a disc slides over slowly until it is wholly hidden, for a few frames,
// and leaves again: while the cover comes and goes the frames show less and less of it, and a box the
// tracker was not sure of (less sure than it carries on from) is never stored as found: it is placed
// on the motion across the cover and marked. Every frame is kept, every box within 5 px of the
// poster's.
TEST(StudioStoreVideoMaskTracking, StoresNoBoxTheTrackerWasNotSureOfAsFound) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    using Path = kavri::testing::CoverPass::Path;
    struct Case {
        const char* why;
        kavri::testing::CoverPass pass;
        const char* picture;  // shown on the cover; none: flat grey
    };
    for (const Case& c : {Case{"a textured bar from the left", {Path::fromTheLeft, 1, 3, 3, 0.07}, "baboon.jpg"},
                          Case{"a grey bar from the top", {Path::fromTheTop, 1, 3, 3, 0.07}, nullptr},
                          Case{"a grey disc", {Path::disc, 1, 3, 3, 0.1}, nullptr}}) {
        SCOPED_TRACE(c.why);
        kavri::testing::TrackingScene poster = kavri::testing::driftingPosterScene(1920, 1080, 30);
        kavri::testing::passCoverOver(
            poster, c.pass,
            c.picture ? kavri::testing::ScenePicture::fromFile(std::string("/usr/share/doc/opencv-doc/examples/data/") + c.picture)
                      : nullptr);
        MaskTrackingHarness t({}, poster, 0);
        const TrackedBoxes r = trackedBoxes(t, 0, false);
        EXPECT_EQ(r.samples, 30u);
        EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
        for (const MaskTrackingSample& s : t.component().animation->tracking)
            if (s.confidence < vision::kTrackerSureConfidence) {
                EXPECT_TRUE(s.bridged.value_or(false)) << "a box of confidence " << s.confidence << " stored as found at frame "
                                                       << std::llround(s.time * 30);
            }
    }
}

// A 1080p poster a third of the frame wide whose picture repeats four or six times across it, over
// which a textured bar sweeps from the left, hides all of it for four frames and goes back: the bar
// is then much of what the frame shows round it. No box kept while it was hidden, or after, lies off
// the poster, forwards or backwards.
TEST(StudioStoreVideoMaskTracking, KeepsTheBoxesOfARepeatingPosterOnItWhereATexturedBarSweptOverIt) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    for (const auto& [repeats, pace] : {std::pair{6, 1.0}, std::pair{4, 1.0}, std::pair{4, 3.0}})
        for (bool backward : {false, true}) {
            SCOPED_TRACE(std::to_string(repeats) + " repeats, pace " + std::to_string(pace) + (backward ? ", backwards" : ""));
            kavri::testing::TrackingScene poster = kavri::testing::tiledPosterScene(30, 0.35, repeats, pace);
            kavri::testing::passCoverOver(poster, {kavri::testing::CoverPass::Path::fromTheLeft, 1, 8, 4, 0.25},
                                          kavri::testing::ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/baboon.jpg"));
            const std::int64_t drawnAt = backward ? 29 : 0;
            MaskTrackingHarness t({}, poster, drawnAt);
            const TrackedBoxes r = trackedBoxes(t, drawnAt, backward);
            EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame << ", " << r.samples << " kept";
        }
}

// A textured bar coming down over a 1080p poster faster than the tracker can bridge: the boxes found
// as the last of the poster goes out of sight are fitted on the little of it that shows, and the run
// ends before those not clearly sure, keeping no box more than 5 px off the poster's.
TEST(StudioStoreVideoMaskTracking, EndsBeforeTheUnsureBoxesOfAPosterGoingOutOfSight) {
    if (!std::filesystem::exists(kavri::testing::kScenePlanePhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    kavri::testing::TrackingScene poster = kavri::testing::driftingPosterScene(1920, 1080, 30);
    kavri::testing::passCoverOver(poster, {kavri::testing::CoverPass::Path::fromTheTop, 1, 3, 3, 0.12},
                                  kavri::testing::ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/baboon.jpg"));
    MaskTrackingHarness t({}, poster, 0);
    const TrackedBoxes r = trackedBoxes(t, 0, false);
    EXPECT_GE(r.samples, 4u);
    EXPECT_LT(r.miss.worst, 5.0) << "at frame " << r.miss.frame;
    EXPECT_GE(t.component().animation->tracking.back().confidence, 0.75);
    EXPECT_TRUE(t.h.store->status->ends_with(" · 신뢰도/길이 한계에서 중단")) << *t.h.store->status;
}

TEST(StudioStoreVideoMaskTracking, ReportsACancelledRunAndRefusesTheLastFrame) {
    MaskTrackingHarness t;
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
    run.cancel();
    t.waitUntilFinished();
    EXPECT_EQ(*t.h.store->status, "마스크 추적 취소됨");
    EXPECT_FALSE(t.component().animation);

    t.h.store->playheadTime = 1.0;
    EXPECT_TRUE(t.h.store->trackVideoMask(true).isEmpty());
    EXPECT_EQ(*t.h.store->status, "클립 마지막 프레임에서는 뒤로 추적하세요.");
}

// Whatever changes while the tracker runs, the edit target or its source, the result is dropped
// with the Part's status and the project stays as it was.
TEST(StudioStoreVideoMaskTracking, DropsTheResultWhenTheTargetOrItsSourceChangedDuringTheRun) {
    struct Case {
        const char* why;
        std::function<void(MaskTrackingHarness&)> change;
    };
    const std::vector<Case> cases = {
        {"the shape was edited",
         [](MaskTrackingHarness& t) {
             t.h.store->updateVideoMask(std::nullopt, [](LayerMask& m) { m.components[0].points[1].x += 0.01; });
         }},
        {"the clip was moved on the timeline",
         [](MaskTrackingHarness& t) {
             StudioProject edited = *t.h.store->project;
             edited.clips.mutableAt(0).start = 0.5;
             t.h.store->project = edited;
         }},
        {"the clip was deselected", [](MaskTrackingHarness& t) { t.h.store->selectedClip = std::nullopt; }},
        {"the source file's modification date changed",
         [](MaskTrackingHarness& t) {
             std::filesystem::last_write_time(t.moviePath, std::filesystem::last_write_time(t.moviePath) + std::chrono::seconds(10));
         }},
        {"the source file was replaced by a longer one",
         [](MaskTrackingHarness& t) {
             // Written beside it and renamed over it: a run that has the file open keeps reading the old one.
             const std::string longer = t.media.file("longer.mp4");
             t.scene.write(longer, 40);
             std::filesystem::rename(longer, t.moviePath);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MaskTrackingHarness t;
        const MaskComponent before = t.component();
        dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
        ASSERT_FALSE(run.isEmpty());
        c.change(t);  // before the result reaches the main queue
        const MaskComponent edited = t.component();
        const std::size_t steps = t.h.undoCount(Workspace::video);  // the change's own step included
        t.waitUntilFinished();
        ASSERT_TRUE(t.finished);
        EXPECT_EQ(*t.h.store->status, "편집 대상이 변경되어 추적 결과를 적용하지 않았습니다.");
        EXPECT_FALSE(*t.h.store->error);
        EXPECT_EQ(t.component(), edited);
        EXPECT_FALSE(t.component().animation);
        EXPECT_EQ(t.h.undoCount(Workspace::video), steps);
    }
}

// A shape that already follows an earlier run: at the playhead its earlier tracking is folded into
// its points and shape keyframes, and the new samples replace the old ones, stored in mask time
// (source seconds plus the clip's mask-time offset).
TEST(StudioStoreVideoMaskTracking, FoldsAnEarlierTrackingIntoTheShapeAndStoresTheNewSamplesInMaskTime) {
    constexpr double kOffset = 2.0;
    constexpr double kShift = 0.05;
    std::vector<NormalizedPoint> drawn;
    MaskTrackingHarness t([&](TimelineClip& clip, MaskComponent& shape) {
        clip.maskTimeOffset = kOffset;
        // At the playhead (source 0.5 s, frame 15) the earlier run shows the shape shifted right by
        // kShift, onto the patch; its points and its one keyframe lie kShift to the left.
        drawn = patchRectangle(t.scene, 15);
        for (NormalizedPoint& p : drawn) p.x -= kShift;
        shape.points = drawn;
        MaskAnimation earlier;
        earlier.shapeKeyframes = {{kOffset + 0.5, drawn}};
        earlier.trackingOrigin = NormalizedPoint{0.5, 0.5};
        earlier.tracking = {{kOffset + 0.0, {0.5 + kShift, 0.5}, 1, 1, 1}, {kOffset + 1.0, {0.5 + kShift, 0.5}, 1, 1, 1}};
        shape.animation = earlier;
    });
    t.h.store->playheadTime = 0.5;
    dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
    ASSERT_FALSE(run.isEmpty());
    t.waitUntilFinished();
    ASSERT_TRUE(t.finished);
    EXPECT_EQ(*t.h.store->status, "위치·크기 15프레임 추적 저장됨");
    const MaskComponent& c = t.component();
    ASSERT_TRUE(c.animation);
    const std::vector<NormalizedPoint> onPatch = patchRectangle(t.scene, 15);
    ASSERT_EQ(c.points.size(), onPatch.size());
    ASSERT_EQ(c.animation->shapeKeyframes.size(), 1u);
    for (std::size_t k = 0; k < onPatch.size(); ++k) {
        EXPECT_NEAR(c.points[k].x, onPatch[k].x, 1e-9);
        EXPECT_NEAR(c.animation->shapeKeyframes[0].points[k].x, onPatch[k].x, 1e-9);
    }
    const std::vector<MaskTrackingSample>& samples = c.animation->tracking;
    ASSERT_EQ(samples.size(), 15u);
    EXPECT_NEAR(samples.front().time, kOffset + 0.5, 1e-9);
    EXPECT_NEAR(samples.back().time, kOffset + 29 / 30.0, 1e-6);
    EXPECT_NEAR(c.animation->trackingOrigin->x, onPatch[0].x, 1e-9);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const auto q = t.scene.cornersAt(std::int64_t(15 + k));
        EXPECT_NEAR(samples[k].center.x * 320, (q[0].x + q[1].x) / 2, 1.0) << k;
    }
}

// A result the shape cannot hold (here an earlier run's scale folded into a far keyframe pushes it
// past the supported coordinates) is refused with the Part's error, as is a source that is gone
// when the result comes back; the project stays as it was.
TEST(StudioStoreVideoMaskTracking, ReportsAResultOutsideTheSupportedRangeAndAVanishedSourceAsErrors) {
    struct Case {
        const char* why;
        std::function<void(TimelineClip&, MaskComponent&, const testing::TrackingScene&)> edit;
        std::function<void(MaskTrackingHarness&)> during;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"a keyframe folded past the supported coordinates",
         [](TimelineClip&, MaskComponent& shape, const testing::TrackingScene& scene) {
             const std::vector<NormalizedPoint> drawn = patchRectangle(scene, 0);
             MaskAnimation earlier;
             earlier.shapeKeyframes = {{0.0, drawn}, {10.0, {{4.8, 4.8}, {4.9, 4.9}}}};
             earlier.trackingOrigin = drawn[0];
             earlier.tracking = {{0.0, drawn[0], 1.5, 1.5, 1}, {1.0, drawn[0], 1.5, 1.5, 1}};
             shape.animation = earlier;
         },
         {},
         "추적 결과가 지원 좌표 범위를 벗어났습니다. 결과를 적용하지 않았습니다."},
        {"the source file was removed", {}, [](MaskTrackingHarness& t) { std::filesystem::remove(t.moviePath); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TrackingScene scene = kavri::testing::movingPatchScene(320, 180, 48, 30);
        MaskTrackingHarness t([&](TimelineClip& clip, MaskComponent& shape) {
            if (c.edit) c.edit(clip, shape, scene);
        });
        const MaskComponent before = t.component();
        const std::size_t steps = t.h.undoCount(Workspace::video);
        dispatch::Task<VideoMaskTrackResult> run = t.h.store->trackVideoMask(false, [&] { t.finished = true; });
        ASSERT_FALSE(run.isEmpty());
        if (c.during) c.during(t);
        t.waitUntilFinished();
        ASSERT_TRUE(t.finished);
        ASSERT_TRUE(*t.h.store->error);
        if (c.error) {
            EXPECT_EQ(**t.h.store->error, *c.error);
        }
        EXPECT_EQ(t.component(), before);
        EXPECT_EQ(t.h.undoCount(Workspace::video), steps);
    }
}

}  // namespace
}  // namespace kavri::test
