#include "Tracking/VideoLayerTracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/ModuleLoader.hpp"
#include "Platform/Vision/VisionLibrary.hpp"
#include "support/MediaFixtures.hpp"
#include "support/FlatPosterScenes.hpp"
#include "support/SyntheticTrackingScene.hpp"

namespace kavri {
namespace {

// The vision module's tracker, wrapped so that a test can make it fail on a frame, as a platform
// tracking request can: this program's entry point for the module stands in front of the module's
// own and hands out its functions unchanged but for the tracker's.
std::atomic<int> trackerFailsAfter{-1};  // frames the tracker follows before it fails; negative: none

class FailingTrackerRun final : public vision::detail::TrackerRun {
public:
    explicit FailingTrackerRun(std::unique_ptr<vision::detail::TrackerRun> run) : run_(std::move(run)) {}
    vision::TrackerObservation firstObservation() const override { return run_->firstObservation(); }
    std::optional<vision::TrackerObservation> track(const imaging::Bitmap& frame) override {
        const int failsAfter = trackerFailsAfter.load();
        if (failsAfter >= 0 && tracked_++ >= failsAfter) throw StudioError("추적 요청이 실패했습니다.");
        return run_->track(frame);
    }
    void narrowTo(const std::vector<Point>& outline) override { run_->narrowTo(outline); }
    double blurredBy() override { return run_->blurredBy(); }

private:
    std::unique_ptr<vision::detail::TrackerRun> run_;
    int tracked_ = 0;
};

const vision::detail::VisionLibrary& moduleLibrary() {
    static const auto* library =
        static_cast<const vision::detail::VisionLibrary*>(detail::loadModuleBeside("libkavri_vision.so", "kavriVisionLibrary"));
    if (!library) throw std::runtime_error("the vision module cannot be loaded");
    return *library;
}

}  // namespace
}  // namespace kavri

extern "C" const kavri::vision::detail::VisionLibrary* kavriVisionLibrary() {
    static const kavri::vision::detail::VisionLibrary library = [] {
        kavri::vision::detail::VisionLibrary l = kavri::moduleLibrary();
        l.startTracker = [](kavri::vision::TrackerModel model, const kavri::imaging::Bitmap& first,
                            const std::array<kavri::Point, 4>& corners,
                            kavri::vision::BoxUse use) -> std::unique_ptr<kavri::vision::detail::TrackerRun> {
            return std::make_unique<kavri::FailingTrackerRun>(kavri::moduleLibrary().startTracker(model, first, corners, use));
        };
        return l;
    }();
    return &library;
}

namespace kavri {
namespace {

using testing::TrackingScene;

TEST(LayerTrackingSeed, AcceptsOnePointOrAClockwiseConvexQuadWithAPatchInRange) {
    const std::vector<NormalizedPoint> quad{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    struct Case {
        LayerTrackingSeed seed;
        bool valid;
        const char* why;
    };
    for (const Case& c : {Case{{LayerTrackingMode::position, {{0.5, 0.5}}, 0.03}, true, "smallest patch"},
                          Case{{LayerTrackingMode::position, {{0.5, 0.5}}, 0.5}, true, "largest patch"},
                          Case{{LayerTrackingMode::position, {{0.5, 0.5}}, 0.02}, false, "patch too small"},
                          Case{{LayerTrackingMode::position, {{0.5, 0.5}}, 0.51}, false, "patch too large"},
                          Case{{LayerTrackingMode::position, {{1.0000001, 0.5}}, 0.1}, false, "point outside"},
                          Case{{LayerTrackingMode::position, {{0.5, 0.5}, {0.6, 0.6}}, 0.1}, false, "two points"},
                          Case{{LayerTrackingMode::screen, quad, 0.12}, true, "clockwise quad"},
                          Case{{LayerTrackingMode::screen, {quad[0], quad[3], quad[2], quad[1]}, 0.12}, false,
                               "counter-clockwise"},
                          Case{{LayerTrackingMode::screen, {quad[0], quad[2], quad[1], quad[3]}, 0.12}, false, "bow-tie"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.seed.isValid(), c.valid);
    }
}

TEST(VideoLayerTracker, SamplesFromTheAnchorAtTheAnalysisRateUpToTheRangeEdgeOrSixHundredFrames) {
    const std::vector<double> short_ = VideoLayerTracker::sampleTimes(false, 10, 10, 10.05, 30);
    ASSERT_EQ(short_.size(), 3u);
    EXPECT_DOUBLE_EQ(short_[1], 10 + 1 / 30.0);
    EXPECT_DOUBLE_EQ(short_[2], 10.05);  // the edge is appended
    const std::vector<double> long_ = VideoLayerTracker::sampleTimes(false, 10, 10, 40, 30);
    ASSERT_EQ(long_.size(), 600u);
    EXPECT_NEAR(long_.back(), 10 + 599 / 30.0, 1e-9);
    const std::vector<double> back = VideoLayerTracker::sampleTimes(true, 2, 1, 3, 120);
    EXPECT_DOUBLE_EQ(back.back(), 1);
    EXPECT_NEAR(back[1], 2 - 1 / 120.0, 1e-12);
    EXPECT_EQ(VideoLayerTracker::sampleTimes(false, 3, 1, 3, 30).size(), 1u);
    EXPECT_TRUE(VideoLayerTracker::sampleTimes(false, 4, 1, 3, 30).empty());
    EXPECT_TRUE(VideoLayerTracker::sampleTimes(false, 2, 1, 3, 0).empty());
    EXPECT_EQ(VideoLayerTracker::sampleTimes(false, 0, 0, 1000, 200)[1], 1 / 120.0);
}

double pixelError(const NormalizedPoint& p, const testing::ScenePoint& truth, const TrackingScene& scene) {
    return std::hypot(p.x * scene.width - truth.x, p.y * scene.height - truth.y);
}

class VideoLayerTrackerMovieTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
};

TEST_F(VideoLayerTrackerMovieTest, FollowsAPatchPointAndThePerspectiveCornersOfAPlane) {
    constexpr std::int64_t kFrames = 30;
    const TrackingScene patch = testing::movingPatchScene(320, 180, 48, kFrames);
    const TrackingScene plane = testing::perspectivePlaneScene(320, 180, kFrames);
    const std::string patchPath = folder.file("patch.mp4"), planePath = folder.file("plane.mp4");
    patch.write(patchPath, kFrames);
    plane.write(planePath, kFrames);
    const double end = (kFrames - 1) / 30.0;

    // Position: the patch's centre, seeded on the first frame.
    const testing::ScenePoint centre = patch.pointAt(0, 24, 24);
    const LayerTrackingSeed point{LayerTrackingMode::position, {{centre.x / 320, centre.y / 180}}, 0.2};
    std::vector<double> progress;
    const LayerTrackingObservations moved =
        VideoLayerTracker::track(patchPath, point, 30, 0, 0, end, false, [&](double f) { progress.push_back(f); });
    ASSERT_EQ(moved.samples.size(), std::size_t(kFrames));
    EXPECT_FALSE(moved.stoppedEarly);
    EXPECT_EQ(moved.samples.front().points, point.points);
    EXPECT_EQ(moved.sourceWidth, 320);
    EXPECT_DOUBLE_EQ(progress.back(), 1);
    double worst = 0;
    for (std::int64_t i = 0; i < kFrames; ++i) {
        const LayerTrackingSample& s = moved.samples[std::size_t(i)];
        EXPECT_NEAR(s.time, double(i) / 30, 1e-6);
        ASSERT_TRUE(s.endTime);
        worst = std::max(worst, pixelError(s.points.front(), patch.pointAt(i, 24, 24), patch));
    }
    EXPECT_LT(worst, 2.0);
    EXPECT_NEAR(*moved.samples.back().endTime, kFrames / 30.0, 1e-6);

    // Screen: four corners seeded on the last frame, tracked backwards.
    std::vector<NormalizedPoint> corners;
    for (const testing::ScenePoint& c : plane.cornersAt(kFrames - 1)) corners.push_back({c.x / 320, c.y / 180});
    const LayerTrackingSeed screen{LayerTrackingMode::screen, corners, 0.12};
    const LayerTrackingObservations warped = VideoLayerTracker::track(planePath, screen, 30, end, 0, end, true);
    ASSERT_EQ(warped.samples.size(), std::size_t(kFrames));
    EXPECT_NEAR(warped.anchorTime, end, 1e-6);
    worst = 0;
    for (std::int64_t i = 0; i < kFrames; ++i) {
        const LayerTrackingSample& s = warped.samples[std::size_t(i)];
        EXPECT_NEAR(s.time, double(i) / 30, 1e-6);
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, pixelError(s.points[k], plane.cornersAt(i)[k], plane));
    }
    EXPECT_LT(worst, 2.0);
}

// A photograph moving over another one, as users film a poster or a screen: 640 × 360, 30 fps.
struct PhotoClip {
    const char* why;
    std::function<testing::PlanePose(double frame)> pose;
    double shutter = 0;
};

TrackingScene photoScene(const PhotoClip& clip) {
    const auto plane = testing::ScenePicture::fromFile(testing::kScenePlanePhoto);
    TrackingScene scene = testing::posedPlaneScene(640, 360, plane->width(), plane->height(), 0.28, clip.pose);
    scene.planePicture = plane;
    scene.backgroundPicture = testing::ScenePicture::fromFile(testing::kSceneBackgroundPhoto);
    scene.shutter = clip.shutter;
    return scene;
}

bool photosInstalled() {
    return std::filesystem::exists(testing::kScenePlanePhoto) && std::filesystem::exists(testing::kSceneBackgroundPhoto) &&
           std::filesystem::exists(testing::kSceneOtherShotPhoto);
}

// Turns of any angle, zooms down to half and up past the seed, and fast travel with motion blur over
// a cluttered background: both modes follow every frame, the point and the corners within a pixel.
TEST_F(VideoLayerTrackerMovieTest, HoldsThroughTurnsZoomsAndFastBlurredTravelOverAClutteredPhotograph) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 90;
    const double pi = std::acos(-1.0);
    auto share = [](double f) { return f / double(kFrames - 1); };
    const std::vector<PhotoClip> clips = {
        {"a turn from 0 to 120 degrees",
         [&](double f) {
             testing::PlanePose p;
             p.angle = 2 * pi / 3 * share(f);
             p.tiltX = 0.15;
             return p;
         }},
        {"a zoom from 1 down to 0.5 and up to 1.5",
         [&](double f) {
             testing::PlanePose p;
             const double t = share(f);
             p.scaleX = p.scaleY = t < 0.5 ? 1 - t : 0.5 + 2 * (t - 0.5);
             p.tiltY = 0.1;
             return p;
         }},
        {"fast travel, 10 px a frame at the fastest, blurred by a half-frame shutter",
         [&](double f) {
             testing::PlanePose p;
             p.x = 0.5 + 0.25 * std::sin(0.0625 * f);
             p.angle = 0.1 * std::sin(0.05 * f);
             return p;
         },
         0.5},
    };
    for (const PhotoClip& clip : clips) {
        SCOPED_TRACE(clip.why);
        const TrackingScene scene = photoScene(clip);
        const std::string path = folder.file("photo.mp4");
        std::filesystem::remove(path);
        scene.write(path, kFrames);
        const double w = scene.width, h = scene.height, end = (kFrames - 1) / 30.0;
        const testing::ScenePoint centre = scene.pointAt(0, scene.planeWidth / 2, scene.planeHeight / 2);
        std::vector<NormalizedPoint> corners;
        for (const testing::ScenePoint& c : scene.cornersAt(0)) corners.push_back({c.x / w, c.y / h});
        for (const LayerTrackingSeed& seed : {LayerTrackingSeed{LayerTrackingMode::position, {{centre.x / w, centre.y / h}}, 0.15},
                                              LayerTrackingSeed{LayerTrackingMode::screen, corners, 0.12}}) {
            SCOPED_TRACE(toString(seed.mode));
            const LayerTrackingObservations o = VideoLayerTracker::track(path, seed, 30, 0, 0, end, false);
            EXPECT_EQ(o.samples.size(), std::size_t(kFrames));
            EXPECT_FALSE(o.stoppedEarly);
            double sum = 0, worst = 0;
            int n = 0;
            for (const LayerTrackingSample& s : o.samples) {
                const auto i = std::int64_t(std::lround(s.time * 30));
                std::vector<testing::ScenePoint> truth;
                if (seed.mode == LayerTrackingMode::position) truth = {scene.pointAt(i, scene.planeWidth / 2, scene.planeHeight / 2)};
                else for (const testing::ScenePoint& c : scene.cornersAt(i)) truth.push_back(c);
                for (std::size_t k = 0; k < truth.size(); ++k) {
                    const double e = pixelError(s.points[k], truth[k], scene);
                    sum += e, worst = std::max(worst, e), ++n;
                }
            }
            EXPECT_LT(sum / std::max(n, 1), 0.5);
            EXPECT_LT(worst, 1.5);
        }
    }
}

// A cut to another shot loses the picture at once: the run ends on the last frame before the cut.
TEST_F(VideoLayerTrackerMovieTest, StopsForLowConfidenceAtACutToAnotherShot) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 40, kCut = 20;
    TrackingScene scene = photoScene({"slow travel", [](double f) {
                                          testing::PlanePose p;
                                          p.x = 0.45 + 0.002 * f;
                                          return p;
                                      }});
    scene.cutAt = kCut;
    scene.otherShot = testing::ScenePicture::fromFile(testing::kSceneOtherShotPhoto);
    const std::string path = folder.file("cut.mp4");
    scene.write(path, kFrames);
    std::vector<NormalizedPoint> corners;
    for (const testing::ScenePoint& c : scene.cornersAt(0)) corners.push_back({c.x / 640, c.y / 360});
    const testing::ScenePoint centre = scene.pointAt(0, scene.planeWidth / 2, scene.planeHeight / 2);
    for (const LayerTrackingSeed& seed : {LayerTrackingSeed{LayerTrackingMode::position, {{centre.x / 640, centre.y / 360}}, 0.15},
                                          LayerTrackingSeed{LayerTrackingMode::screen, corners, 0.12}}) {
        SCOPED_TRACE(toString(seed.mode));
        const LayerTrackingObservations o = VideoLayerTracker::track(path, seed, 30, 0, 0, (kFrames - 1) / 30.0, false);
        EXPECT_EQ(o.samples.size(), std::size_t(kCut));
        EXPECT_EQ(o.stopReason, LayerTrackingStopReason::confidence);
    }
}

TEST_F(VideoLayerTrackerMovieTest, StopsForLowConfidenceWhenTheFeatureIsCoveredAndKeepsWhatCameBefore) {
    constexpr std::int64_t kFrames = 30;
    TrackingScene scene = testing::movingPatchScene(320, 180, 48, kFrames);
    scene.planeAt = [](double i) { return testing::PlaneHomography{1, 0, 120 + 2.0 * i, 0, 1, 60, 0, 0, 1}; };
    // From frame 10 a bar sweeps over the patch from the left, 8 pixels a frame.
    scene.occluderAt = [](std::int64_t i) -> std::optional<std::array<double, 2>> {
        if (i < 10) return std::nullopt;
        return std::array<double, 2>{0, 130 + 8.0 * double(i - 10)};
    };
    const std::string path = folder.file("covered.mp4");
    scene.write(path, kFrames);
    const testing::ScenePoint centre = scene.pointAt(0, 24, 24);
    const LayerTrackingSeed seed{LayerTrackingMode::position, {{centre.x / 320, centre.y / 180}}, 0.15};
    const LayerTrackingObservations seen = VideoLayerTracker::track(path, seed, 30, 0, 0, (kFrames - 1) / 30.0, false);
    EXPECT_TRUE(seen.stoppedEarly);
    EXPECT_EQ(seen.stopReason, LayerTrackingStopReason::confidence);
    EXPECT_GE(seen.samples.size(), 11u);
    EXPECT_LT(seen.samples.size(), 20u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_LT(pixelError(seen.samples[i].points.front(), scene.pointAt(std::int64_t(i), 24, 24), scene), 2.0);
}

// A bar passing in front of a plane of value noise, 960 × 540, the plane a fifth of the frame.
struct CoverCase {
    const char* why;
    double share;
    bool textured;
};

TrackingScene coveredScene(const CoverCase& c, bool thenCoversAll) {
    testing::BarPass bar;
    bar.share = c.share;
    bar.picture = c.textured ? testing::valueNoisePicture(400, 540, 9) : nullptr;
    bar.thenCoversAll = thenCoversAll;
    return testing::coveredPlaneScene(960, 540, 192, 108, 0.2, bar);
}

std::vector<LayerTrackingSeed> seedsOnThePlane(const TrackingScene& scene) {
    const double w = scene.width, h = scene.height;
    const testing::ScenePoint centre = scene.pointAt(0, scene.planeWidth / 2, scene.planeHeight / 2);
    std::vector<NormalizedPoint> corners;
    for (const testing::ScenePoint& c : scene.cornersAt(0)) corners.push_back({c.x / w, c.y / h});
    return {LayerTrackingSeed{LayerTrackingMode::position, {{centre.x / w, centre.y / h}}, 0.2},
            LayerTrackingSeed{LayerTrackingMode::screen, corners, 0.2}};
}

// While the part of the plane that the bar leaves in sight fits the motion, both modes follow every
// frame with full confidence, and the pose stays right under the bar.
TEST_F(VideoLayerTrackerMovieTest, FollowsAPlaneThatABarHalfCoversForTenFrames) {
    constexpr std::int64_t kFrames = 40;
    for (const CoverCase& c : {CoverCase{"half, textured bar", 0.5, true}, CoverCase{"three fifths, flat bar", 0.6, false}}) {
        SCOPED_TRACE(c.why);
        const TrackingScene scene = coveredScene(c, false);
        const std::string path = folder.file("covered.mp4");
        std::filesystem::remove(path);
        scene.write(path, kFrames);
        for (const LayerTrackingSeed& seed : seedsOnThePlane(scene)) {
            SCOPED_TRACE(toString(seed.mode));
            const LayerTrackingObservations o = VideoLayerTracker::track(path, seed, 30, 0, 0, (kFrames - 1) / 30.0, false);
            EXPECT_EQ(o.samples.size(), std::size_t(kFrames));
            EXPECT_FALSE(o.stoppedEarly);
            double worst = 0;
            for (const LayerTrackingSample& s : o.samples) {
                const auto i = std::int64_t(std::lround(s.time * 30));
                if (seed.mode == LayerTrackingMode::position) {
                    worst = std::max(worst, pixelError(s.points[0], scene.pointAt(i, scene.planeWidth / 2, scene.planeHeight / 2), scene));
                } else {
                    for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, pixelError(s.points[k], scene.cornersAt(i)[k], scene));
                }
            }
            EXPECT_LT(worst, 2.0);
        }
    }
}

// A bar that holds over part of the plane for ten frames and then slides over all of it: the run
// holds while part of the plane shows and ends for low confidence within three frames of the frame
// the plane is wholly covered.
TEST_F(VideoLayerTrackerMovieTest, StopsForLowConfidenceWithinThreeFramesOfABarCoveringAllOfThePlane) {
    constexpr std::int64_t kFrames = 45;
    for (const CoverCase& c : {CoverCase{"half, textured bar", 0.5, true}, CoverCase{"three fifths, flat bar", 0.6, false}}) {
        SCOPED_TRACE(c.why);
        const TrackingScene scene = coveredScene(c, true);
        const std::int64_t covered = *testing::BarPass{c.share, 1.0 / 6, 10, 10, nullptr, true}.coveredFrom();
        const std::string path = folder.file("covered.mp4");
        std::filesystem::remove(path);
        scene.write(path, kFrames);
        for (const LayerTrackingSeed& seed : seedsOnThePlane(scene)) {
            SCOPED_TRACE(toString(seed.mode));
            const LayerTrackingObservations o = VideoLayerTracker::track(path, seed, 30, 0, 0, (kFrames - 1) / 30.0, false);
            EXPECT_TRUE(o.stoppedEarly);
            EXPECT_EQ(o.stopReason, LayerTrackingStopReason::confidence);
            // The first frame not followed, against the first frame wholly covered.
            EXPECT_LE(std::abs(std::int64_t(o.samples.size()) - covered), 3) << o.samples.size() << " against " << covered;
        }
    }
}

// A poster filmed at 1080p with something passing in front of it (see CoverPass), tracked by its
// centre point and by its four corners: every kept sample within 5 px of the truth.
struct PosterRun {
    const char* why;
    std::int64_t frames;
    std::function<void(TrackingScene&)> cover;
    std::function<TrackingScene(std::int64_t)> poster = [](std::int64_t frames) {
        return testing::driftingPosterScene(1920, 1080, frames);
    };
};

struct PosterResult {
    LayerTrackingObservations observations;
    double mean = 0, worst = 0;
};

class PosterTracking {
public:
    explicit PosterTracking(const PosterRun& run) : frames_(run.frames), scene_(run.poster(run.frames)) {
        run.cover(scene_);
        scene_.write(folder_.file("poster.mp4"), run.frames);
    }
    const TrackingScene& scene() const { return scene_; }

    // From the first frame on, or backwards from the last one; a point's patch `patch` of the
    // frame's width wide.
    PosterResult track(LayerTrackingMode mode, bool backward = false, double patch = 0.2) const {
        const double w = scene_.width, h = scene_.height;
        const std::int64_t seedFrame = backward ? frames_ - 1 : 0;
        const testing::ScenePoint centre = scene_.pointAt(seedFrame, scene_.planeWidth / 2, scene_.planeHeight / 2);
        std::vector<NormalizedPoint> corners;
        for (const testing::ScenePoint& c : scene_.cornersAt(seedFrame)) corners.push_back({c.x / w, c.y / h});
        const LayerTrackingSeed seed = mode == LayerTrackingMode::position
                                           ? LayerTrackingSeed{mode, {{centre.x / w, centre.y / h}}, patch}
                                           : LayerTrackingSeed{mode, corners, 0.2};
        PosterResult r;
        const double end = (frames_ - 1) / 30.0;
        r.observations = VideoLayerTracker::track(folder_.file("poster.mp4"), seed, 30, backward ? end : 0, 0, end, backward);
        int n = 0;
        for (const LayerTrackingSample& s : r.observations.samples) {
            const auto i = std::int64_t(std::lround(s.time * 30));
            std::vector<testing::ScenePoint> truth;
            if (mode == LayerTrackingMode::position) truth = {scene_.pointAt(i, scene_.planeWidth / 2, scene_.planeHeight / 2)};
            else for (const testing::ScenePoint& c : scene_.cornersAt(i)) truth.push_back(c);
            for (std::size_t k = 0; k < truth.size(); ++k) {
                const double e = pixelError(s.points[k], truth[k], scene_);
                r.mean += e, r.worst = std::max(r.worst, e), ++n;
            }
        }
        r.mean /= std::max(n, 1);
        return r;
    }

private:
    testing::TempFolder folder_;
    std::int64_t frames_;
    TrackingScene scene_;
};

std::shared_ptr<const testing::ScenePicture> furPicture() {
    return testing::ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/baboon.jpg");
}

std::function<void(TrackingScene&)> passing(testing::CoverPass pass, bool textured) {
    return [pass, textured](TrackingScene& s) { testing::passCoverOver(s, pass, textured ? furPicture() : nullptr); };
}

using Path = testing::CoverPass::Path;
constexpr std::int64_t kPosterCut = 10;

// A cover crossing the poster over two fifths or three fifths of it hides most of the features the
// motion is fitted to, and its texture carries those it passes over along with it; the part in sight
// still fixes the motion, and the confidence judged on it stays high.
TEST(VideoLayerTrackerCoverTest, FollowsAPosterWholeUnderATexturedCoverOverTwoOrThreeFifthsOfIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    for (const PosterRun& run : {PosterRun{"a textured pole two fifths as wide crossing it", 24,
                                           passing({Path::fromTheLeft, 0.4, 4, 6, 1.0 / 6, true}, true)},
                                 PosterRun{"a textured bar three fifths as high crossing it downwards", 30,
                                           passing({Path::fromTheTop, 0.6, 4, 6, 1.0 / 6, true}, true)}}) {
        SCOPED_TRACE(run.why);
        const PosterTracking poster(run);
        for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen}) {
            SCOPED_TRACE(toString(mode));
            const PosterResult r = poster.track(mode);
            EXPECT_EQ(r.observations.samples.size(), std::size_t(run.frames));
            EXPECT_FALSE(r.observations.stoppedEarly);
            EXPECT_LT(r.mean, 1.5);
            EXPECT_LT(r.worst, 5.0);
        }
    }
}

// A poster of four or five flat areas with sharp borders holds too few corners for features to fix
// its motion (those along a border slide along it): it is followed by its borders and its outline,
// turning and drifting, while a pole lies over 30 % of it, in either mode, every kept sample within
// 5 px of the truth and no stop while most of it is in view.
TEST(VideoLayerTrackerCoverTest, FollowsAFlatPosterByItsBordersAndOutlineUnderAPoleOverAThirdOfIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 36;
    const std::vector<PosterRun> runs = {
        {"five areas, a textured pole", kFrames, passing({Path::fromTheLeft, 0.3, 8, 14}, true),
         [](std::int64_t frames) { return testing::flatPosterScene(frames, 5, 11); }},
        {"four areas, a textured pole", kFrames, passing({Path::fromTheLeft, 0.3, 8, 14}, true),
         [](std::int64_t frames) { return testing::flatPosterScene(frames, 4, 5); }},
        {"five areas, a flat pole", kFrames, passing({Path::fromTheLeft, 0.3, 8, 14}, false),
         [](std::int64_t frames) { return testing::flatPosterScene(frames, 5, 2); }},
    };
    for (const PosterRun& run : runs) {
        SCOPED_TRACE(run.why);
        const PosterTracking poster(run);
        for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen}) {
            SCOPED_TRACE(toString(mode));
            const PosterResult r = poster.track(mode);
            EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
            EXPECT_FALSE(r.observations.stoppedEarly);
            EXPECT_LT(r.worst, 5.0);
        }
    }
}

// A poster of four flat areas whose greys lie unevenly, some neighbours little apart, over a
// photograph of a football pitch: turning slowly and drifting for three seconds while a flat pole
// comes in over 30 % of it for 40 frames. Its borders and its outline fix its perspective poorly, and
// a homography fitted to them lets its corners slide along them by tens of pixels while they still
// match; every kept corner stays within 5 px of the poster's, and the run keeps every frame.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersOfAFlatPosterWhoseBordersFixItsPerspectivePoorly) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 90;
    struct Case {
        const char* why;
        std::uint32_t seed;
        double degrees;  // its turn a frame
        double x0;       // its centre on the first frame, a share of the frame's width
        std::int64_t poleFrom;
        double poleGrey;
    };
    for (const Case& c : {Case{"turning clockwise, a light pole", 101, 0.165, 0.478, 17, 161},
                          Case{"turning anticlockwise, a lighter pole", 143, -0.172, 0.407, 20, 181}}) {
        SCOPED_TRACE(c.why);
        const PosterRun run{c.why, kFrames,
                            [c](TrackingScene& s) { testing::passCoverOver(s, {Path::fromTheLeft, 0.3, c.poleFrom, 40, 0.05}, nullptr, c.poleGrey); },
                            testing::flatPosterOverAPitch(c.seed, c.degrees, c.x0)};
        const PosterTracking poster(run);
        const PosterResult r = poster.track(LayerTrackingMode::screen);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_FALSE(r.observations.stoppedEarly);
        EXPECT_LT(r.worst, 5.0);
    }
}

// A poster of four or five flat areas, turning slowly and drifting over a photograph of a football
// pitch while a pole comes in over 30 % of it for 40 frames, followed by its centre point forwards
// from the first frame or backwards from the last. Under the pole the borders left in sight fix how
// the poster moves across them but hardly along them: looked for where it was on the last frame, the
// point would be held back along them while the poster drifts on, by over 10 px. Every kept sample
// stays within 5 px of the poster's centre, and the run keeps every frame.
TEST(VideoLayerTrackerCoverTest, KeepsUpWithTheCentreOfAFlatPosterAlongTheBordersAPoleLeavesInSight) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 90;
    struct Case {
        const char* why;
        std::uint32_t seed;
        double degrees;  // its turn a frame
        double x0;       // its centre on the first frame, a share of the frame's width
        std::int64_t poleFrom;
        bool texturedPole;
        bool backward;
    };
    for (const Case& c : {Case{"turning clockwise, a textured pole, forwards", 77, 0.18, 0.39, 18, true, false},
                          Case{"turning clockwise slowly, a flat pole, backwards", 113, 0.11, 0.42, 21, false, true}}) {
        SCOPED_TRACE(c.why);
        const PosterRun run{c.why, kFrames,
                            [c](TrackingScene& s) {
                                testing::passCoverOver(s, {Path::fromTheLeft, 0.3, c.poleFrom, 40, 0.05},
                                                       c.texturedPole ? furPicture() : nullptr, 120);
                            },
                            testing::flatPosterOverAPitch(c.seed, c.degrees, c.x0)};
        const PosterTracking poster(run);
        const PosterResult r = poster.track(LayerTrackingMode::position, c.backward);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_FALSE(r.observations.stoppedEarly);
        EXPECT_LT(r.worst, 5.0);
    }
}

// Variants of the flat poster under a pole (testing::flatPosterVariantScene), each followed over its
// 90 frames in one mode and one way: every frame kept, within 5 px of the truth, and no stop.
struct FlatVariantCase {
    const char* why;
    int variant;
    LayerTrackingMode mode;
    bool backward;
    double patch = 0.2;  // a point's patch, a share of the frame's width (the poster's width)
};

void expectFlatPosterVariantsKept(std::initializer_list<FlatVariantCase> cases) {
    constexpr std::int64_t kFrames = 90;
    for (const FlatVariantCase& c : cases) {
        SCOPED_TRACE(c.why);
        const PosterRun run{c.why, kFrames, [](TrackingScene&) {},
                            [c](std::int64_t frames) { return testing::flatPosterVariantScene(c.variant, frames); }};
        const PosterTracking poster(run);
        const PosterResult r = poster.track(c.mode, c.backward, c.patch);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_FALSE(r.observations.stoppedEarly);
        EXPECT_LT(r.worst, 5.0);
    }
}

// A poster of four flat areas under a pole over 30 % of it for 40 frames, turning slowly and
// drifting over a football pitch, followed by its centre point or its corners, forwards or
// backwards. Seen in part, it is looked for moved on by most of the step its centre last made: the
// borders left in sight fix how it moves across them but hardly along them, and looked for moved
// on by half that step, the point fell behind along them by up to 75 px and the corners were lost
// while most of the poster was in view. Every kept sample stays within 5 px, and no run stops.
TEST(VideoLayerTrackerCoverTest, KeepsUpWithAFlatPosterSeenInPartWhetherByItsPointOrItsCorners) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    expectFlatPosterVariantsKept({{"a flat dark pole, the point backwards", 212, LayerTrackingMode::position, true},
                                  {"a textured pole, the point forwards", 224, LayerTrackingMode::position, false},
                                  {"a textured pole, the corners forwards", 219, LayerTrackingMode::screen, false}});
}

// A poster of four flat areas under a pole, followed by its centre point or its corners. The point's
// patch, as wide as the poster and a little over half as high, takes in the pitch beside the
// poster's slanting sides: aligned on every edge in it, the pitch's soft texture, which stays while
// the poster drifts on, held the point back by up to 47 px. Seen in part, the corners slid along the
// borders the pole left in sight by 10 px. Every kept sample stays within 5 px, and no run stops.
TEST(VideoLayerTrackerCoverTest, KeepsAFlatPosterByItsOwnBordersNotTheBackgroundBesideIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    expectFlatPosterVariantsKept({{"the point backwards (24 px off before)", 205, LayerTrackingMode::position, true},
                                  {"the point backwards (47 px off before)", 268, LayerTrackingMode::position, true},
                                  {"the point forwards (10 px off before)", 256, LayerTrackingMode::position, false},
                                  {"the corners forwards (10 px off before)", 256, LayerTrackingMode::screen, false}});
}

// A poster of four flat areas under a pole, turning slowly and drifting, followed by its centre
// point forwards. The point's patch is fitted by how it moves, turns and changes size: fitted by an
// affine motion, its stretch and shear took up much of what the few borders say of where the patch
// went, and its centre drifted off along them by 6.8 and 7.7 px while the fit still matched. Every
// kept sample stays within 5 px, and no run stops.
TEST(VideoLayerTrackerCoverTest, KeepsThePointOfAFlatPosterWhereItsFewBordersSayLittleOfWhereItWent) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    expectFlatPosterVariantsKept({{"the point forwards (6.8 px off before)", 208, LayerTrackingMode::position, false},
                                  {"the point forwards (7.7 px off before)", 279, LayerTrackingMode::position, false}});
}

// A poster of four flat areas under a pole, followed by its centre point with a patch a little wider
// than the poster, so that it takes in some of the pitch round it: 27 to 30 % of the patch's cells
// show texture, over the share of a region drawn round a thing that is mostly flat, and the 18 to 30
// corners it shows, a few at the poster's own corners and along its borders and the rest on the
// pitch, were followed as a textured patch's are. The fits on them jumped by pixels from frame to
// frame and the point was lost within 6 to 24 frames with the whole poster in view, three of the
// four runs 8 to 10 px off by then. Followed by the poster's edges and outline instead, every kept
// sample stays within 5 px, and no run stops.
TEST(VideoLayerTrackerCoverTest, FollowsThePointOfAFlatPosterByItsEdgesWhereItsPatchTakesInTheBackground) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    expectFlatPosterVariantsKept({{"backwards, a patch a tenth wider (lost after 8 frames before)", 212, LayerTrackingMode::position, true, 0.22},
                                  {"backwards, a patch a tenth wider (lost after 6 frames before)", 217, LayerTrackingMode::position, true, 0.22},
                                  {"forwards, a patch a fifth wider (lost after 24 frames before)", 219, LayerTrackingMode::position, false, 0.24},
                                  {"forwards, a patch a fifth wider (lost after 13 frames before)", 214, LayerTrackingMode::position, false, 0.24}});
}

// The poster turned by a quarter of a right angle and on: a bar three fifths as high as its box,
// crossing it downwards, hides all of it but its top and bottom corners (less than a quarter of it)
// for some ten frames, and lets no more than half of it be seen for some twenty. The run bridges the
// frames where too little is in sight to be sure and finds the poster again while most of it is
// still covered.
TEST(VideoLayerTrackerCoverTest, FindsATurnedPosterAgainUnderABarThatLeavesOnlyTwoCornersOfItInSight) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 68;
    auto turned = [](std::int64_t frames) {
        TrackingScene scene = testing::driftingPosterScene(1920, 1080, frames);
        const TrackingScene posed = testing::posedPlaneScene(1920, 1080, scene.planeWidth, scene.planeHeight, 0.2, [frames](double f) {
            const double t = f / double(frames - 1);
            return testing::PlanePose{.x = 0.42 + 0.06 * t, .y = 0.5 + 0.02 * t, .angle = 0.4 + 0.26 * t,
                                      .scaleX = 1 + 0.05 * t, .scaleY = 1 + 0.05 * t};
        });
        scene.planeAt = posed.planeAt;
        return scene;
    };
    const PosterTracking poster({"a textured bar three fifths as high crossing a turned poster downwards", kFrames,
                                 passing({Path::fromTheTop, 0.6, 4, 15, 1.0 / 6, true}, true), turned});
    for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen}) {
        SCOPED_TRACE(toString(mode));
        const PosterResult r = poster.track(mode);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_FALSE(r.observations.stoppedEarly);
        EXPECT_LT(r.mean, 1.5);
        EXPECT_LT(r.worst, 5.0);
    }
}

// What ends a run ends it within three frames, and no pose kept before is away from the poster: a
// textured cover that sweeps over all of it and on (its texture would carry a pose with it), a flat
// one that stays, a cut to another shot.
TEST(VideoLayerTrackerCoverTest, StopsWithinThreeFramesOfAFullCoverOrACutWithNoPoseDraggedOffThePoster) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 30;
    const testing::CoverPass sweep{Path::fromTheLeft, 1, 6, -1};
    const std::vector<std::pair<PosterRun, std::int64_t>> runs = {
        {{"a textured bar sweeping over all of it", kFrames, passing(sweep, true)}, *sweep.coveredFrom()},
        {{"a flat bar over all of it", kFrames, passing(sweep, false)}, *sweep.coveredFrom()},
        {{"a cut", kFrames,
          [](TrackingScene& s) {
              s.cutAt = kPosterCut;
              s.otherShot = testing::ScenePicture::fromFile(testing::kSceneOtherShotPhoto);
          }},
         kPosterCut},
    };
    for (const auto& [run, lost] : runs) {
        SCOPED_TRACE(run.why);
        const PosterTracking poster(run);
        for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen}) {
            SCOPED_TRACE(toString(mode));
            const PosterResult r = poster.track(mode);
            EXPECT_TRUE(r.observations.stoppedEarly);
            EXPECT_EQ(r.observations.stopReason, LayerTrackingStopReason::confidence);
            EXPECT_LE(std::abs(std::int64_t(r.observations.samples.size()) - lost), 3)
                << r.observations.samples.size() << " kept, lost at " << lost;
            EXPECT_LT(r.worst, 5.0);
        }
    }
}

// A disc hides all of the poster for four frames: the run carries on across them and keeps them on
// the motion between the poses before and after, marked as placed there and no surer than what the
// tracker measured on them; the mark goes into the document and comes back from it.
TEST(VideoLayerTrackerCoverTest, BridgesAShortFullCoverOnTheMotionBetweenThePosesAroundItAndMarksIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 32;
    const testing::CoverPass disc{Path::disc, 1, 6, 4};
    const PosterTracking poster({"a textured disc over all of it for four frames", kFrames, passing(disc, true)});
    for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen}) {
        SCOPED_TRACE(toString(mode));
        const PosterResult r = poster.track(mode);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_FALSE(r.observations.stoppedEarly);
        EXPECT_LT(r.worst, 5.0);
        for (std::size_t i = 0; i + 1 < r.observations.samples.size(); ++i)
            EXPECT_NEAR(r.observations.samples[i].time, double(i) / 30, 1e-6);
        std::size_t bridged = 0;
        for (std::size_t i = 0; i < r.observations.samples.size(); ++i) {
            const LayerTrackingSample& s = r.observations.samples[i];
            if (!s.bridged) continue;
            ++bridged;
            EXPECT_EQ(s.bridged, std::optional<bool>(true));
            EXPECT_LT(s.confidence, 0.5) << "frame " << i << " was not found: its confidence is what was measured there";
        }
        const std::int64_t hidden = *disc.coveredFrom();
        for (std::int64_t i = hidden; i < hidden + disc.held; ++i)
            EXPECT_TRUE(r.observations.samples[std::size_t(i)].bridged) << "frame " << i << " wholly covered";
        EXPECT_GE(bridged, std::size_t(disc.held));
        EXPECT_LT(bridged, std::size_t(kFrames) / 2);
        // Saved with the document and read back; a sample written without the mark reads as measured.
        const Json saved = json::encode(r.observations.samples);
        EXPECT_EQ(json::decode<std::vector<LayerTrackingSample>>(saved), r.observations.samples);
        EXPECT_FALSE(saved[0].contains("bridged"));
        EXPECT_EQ(saved[std::size_t(hidden)]["bridged"], true);
        Json unmarked = saved[std::size_t(hidden)];
        unmarked.erase("bridged");
        EXPECT_FALSE(json::decode<LayerTrackingSample>(unmarked).bridged);
    }
}

// A 6-frame loss while the camera wobbles once a second: the poses on either side of it do not
// agree with the motion carried across it, so the run stops where the poster was lost rather than
// keep frames placed on a straight line the poster did not take.
TEST(VideoLayerTrackerCoverTest, StopsAtALossThatTheMotionAroundItDoesNotBridge) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 40;
    auto wobbling = [](std::int64_t frames) {
        TrackingScene scene = testing::driftingPosterScene(1920, 1080, frames);
        scene.planeAt = testing::posedPlaneScene(1920, 1080, scene.planeWidth, scene.planeHeight, 0.2, [](double f) {
                            const double t = f / 30;
                            return testing::PlanePose{.x = 0.45 + 0.06 * std::sin(2 * 3.141592653589793 * t),
                                                      .y = 0.5 + 0.04 * std::cos(2 * 3.141592653589793 * t)};
                        }).planeAt;
        return scene;
    };
    const PosterTracking poster({"a disc over all of it for six frames while the camera wobbles", kFrames,
                                 passing({Path::disc, 1, 8, 6}, true), wobbling});
    for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen}) {
        SCOPED_TRACE(toString(mode));
        const PosterResult r = poster.track(mode);
        EXPECT_LT(r.worst, 5.0);
        for (const LayerTrackingSample& s : r.observations.samples) EXPECT_FALSE(s.bridged) << "at " << s.time;
        EXPECT_TRUE(r.observations.stoppedEarly);
    }
}

// The camera pans 3 px a frame and, while a disc hides the poster wholly for eight frames, whips on
// at 20 px a frame, taking the poster and its background 136 px further than its own last step
// would: the run goes on from where the background carries it, finds it again by its own features
// once the disc gives it up, and lays the hidden frames on the whip, forwards and backwards.
TEST(VideoLayerTrackerCoverTest, FindsAPosterAgainWhereACameraWhipWhileItWasHiddenTookIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 40;
    const testing::CoverPass disc{Path::disc, 1, 6, 8};
    const std::int64_t hidden = *disc.coveredFrom();
    const PosterTracking poster({"a disc over all of it while the camera whips", kFrames, [&](TrackingScene& s) {
                                     testing::panWithCamera(s, [hidden, held = disc.held](double f) {
                                         return testing::ScenePoint{-(3 * f + 17 * std::clamp(f - double(hidden), 0.0, double(held))), 0};
                                     });
                                     testing::passCoverOver(s, disc, furPicture());
                                 }});
    for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen})
        for (bool backward : {false, true}) {
            SCOPED_TRACE(std::string(toString(mode)) + (backward ? ", from the last frame backwards" : ""));
            const PosterResult r = poster.track(mode, backward);
            EXPECT_FALSE(r.observations.stoppedEarly) << r.observations.samples.size() << " kept";
            EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
            EXPECT_LT(r.worst, 5.0);
            for (const LayerTrackingSample& s : r.observations.samples) {
                const auto i = std::int64_t(std::lround(s.time * 30));
                if (i >= hidden && i < hidden + disc.held) {
                    EXPECT_TRUE(s.bridged) << "frame " << i << " wholly covered";
                }
            }
        }
}

// A small poster (a ninth to a tenth of the frame wide) that a textured cover comes in over from the
// left, a fifth of it more each frame, until it hides it whole, while the camera's pan speeds up from
// 4 to 11 px a frame: on the last frames before it is hidden the few features that still agree lie
// on a strip along its right edge, and a turn and a change of size fitted on them would swing the
// corners under the cover by pixels. No kept corner is more than 5 px off.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersOfASmallPosterWhileACoverLeavesOnlyAStripOfItInSight) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 50;
    struct Variant {
        double width;  // of the poster, a share of the frame's
        double step;   // of the cover over it, a share of it each frame
    };
    for (const Variant& v : {Variant{0.11, 0.22}, Variant{0.094, 0.2}}) {
        SCOPED_TRACE(std::to_string(v.width) + " of the frame wide, covered " + std::to_string(v.step) + " more each frame");
        auto poster = [v](std::int64_t frames) {
            TrackingScene s = testing::tiledPosterScene(frames, v.width, 1, 1);
            testing::panWithCamera(s, [](double f) {
                // 4 px a frame, then from frame 22 speeding up evenly to 11 px a frame over 10 frames.
                const double from = 22, ramp = 10, slow = 4, fast = 11, r = std::clamp(f - from, 0.0, ramp);
                const double d = slow * std::min(f, from) + slow * r + (fast - slow) * r * r / (2 * ramp) + fast * std::max(0.0, f - from - ramp);
                return testing::ScenePoint{-d, 0};
            });
            return s;
        };
        const PosterTracking tracking({"a small poster a cover comes in over", kFrames, passing({Path::fromTheLeft, 1, 20, 6, v.step}, true), poster});
        const PosterResult r = tracking.track(LayerTrackingMode::screen);
        EXPECT_LT(r.worst, 5.0) << r.observations.samples.size() << " kept";
    }
}

// A poster whose picture repeats every 48 px of the frame, hidden by a disc for ten frames: where it
// comes back every repeat fits as well as its own, so the run either stops where it was lost or finds
// it on its own repeat; it never follows a neighbouring one, forwards or backwards.
TEST(VideoLayerTrackerCoverTest, NeverFollowsARepeatOfAPatternFoundAgainAfterALoss) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 40;
    const PosterTracking poster({"a repeating poster under a disc for ten frames", kFrames,
                                 passing({Path::disc, 1, 8, 10}, true), testing::repeatingPosterScene});
    for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen})
        for (bool backward : {false, true}) {
            SCOPED_TRACE(std::string(toString(mode)) + (backward ? ", from the last frame backwards" : ""));
            const PosterResult r = poster.track(mode, backward);
            EXPECT_LT(r.worst, 5.0) << r.observations.samples.size() << " kept";
        }
}

// A poster a third of the frame wide whose picture repeats four or six times across it, drifting
// at its pace or three times as fast, over which a textured bar sweeps from the left, hides all of
// it for four frames and goes back: while it is hidden the bar is much of what the frame shows
// round it and may move most of the corners there. The frames kept while it was hidden lie on the
// poster, whichever way it is tracked.
TEST(VideoLayerTrackerCoverTest, KeepsTheHiddenFramesOfARepeatingPosterOnItWhereATexturedBarSweptOverIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    struct Variant {
        int repeats;  // times the picture repeats across the poster
        double pace;  // of the drift, against the drifting poster's
    };
    for (const Variant& v : {Variant{6, 1}, Variant{4, 1}, Variant{4, 3}}) {
        SCOPED_TRACE(std::to_string(v.repeats) + " repeats across it, drifting at " + std::to_string(v.pace) + " times the pace");
        auto poster = [v](std::int64_t frames) { return testing::tiledPosterScene(frames, 0.35, v.repeats, v.pace); };
        const PosterTracking tracking({"a repeating poster under a textured bar", 40, passing({Path::fromTheLeft, 1, 8, 4, 1.0 / 4}, true), poster});
        for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen})
            for (bool backward : {false, true}) {
                SCOPED_TRACE(std::string(toString(mode)) + (backward ? ", from the last frame backwards" : ""));
                const PosterResult r = tracking.track(mode, backward);
                EXPECT_LT(r.worst, 5.0) << r.observations.samples.size() << " kept";
            }
    }
}

// A pole three fifths as wide as the poster crossing it that shows the poster's own picture, as it
// is or mirrored, at its scale: its cells match the poster's here and there, and features on it agree
// with one another; no kept pose moves with it.
TEST(VideoLayerTrackerCoverTest, IsNotPulledByACoverThatLooksLikeThePoster) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 40;
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "a pole showing the poster mirrored" : "a pole showing a copy of the poster");
        const PosterTracking poster({"a look-alike pole", kFrames, [mirrored](TrackingScene& s) {
                                         testing::passLookAlikeCoverOver(s, {Path::fromTheLeft, 0.6, 4, 8, 1.0 / 6, true}, mirrored);
                                     }});
        for (LayerTrackingMode mode : {LayerTrackingMode::screen, LayerTrackingMode::position}) {
            SCOPED_TRACE(toString(mode));
            const PosterResult r = poster.track(mode);
            EXPECT_LT(r.worst, 5.0) << r.observations.samples.size() << " kept";
        }
    }
}

// The light on everything falls (or rises) by 40 % over two seconds: the corners stay within 2 px of
// the poster's, uncovered or while a pole two fifths as wide crosses it.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersWhereTheyAreWhileTheLightChanges) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 60;
    for (const PosterRun& run : {PosterRun{"the light falls by 40 %", kFrames, testing::changingLight(1, 0.6, kFrames)},
                                 PosterRun{"the light rises by 40 %", kFrames, testing::changingLight(0.6, 1, kFrames)},
                                 PosterRun{"the light falls by 40 % under a pole two fifths as wide", kFrames,
                                           [](TrackingScene& s) {
                                               testing::changingLight(1, 0.6, kFrames)(s);
                                               testing::passCoverOver(s, {Path::fromTheLeft, 0.4, 20, 8, 1.0 / 6, true}, furPicture());
                                           }}}) {
        SCOPED_TRACE(run.why);
        const PosterTracking poster(run);
        for (LayerTrackingMode mode : {LayerTrackingMode::screen, LayerTrackingMode::position}) {
            SCOPED_TRACE(toString(mode));
            const PosterResult r = poster.track(mode);
            EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
            EXPECT_LT(r.worst, 2.0);
        }
    }
}

// Poles of a third to a half of the poster's width cross it while the light falls or rises by 40 %:
// as each comes in and goes out, the features left in sight lie on one side and in a strip on the
// other, their outline over most of the poster while its perspective would rest on the strip. The
// corners stay within 2 px of the poster's, forwards and backwards.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersWhereTheyAreWhileAPoleCrossesUnderChangingLight) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 60;
    struct Variant {
        const char* why;
        double share;      // of the poster's width the pole is
        double from, to;   // the light at the first and the last frame
    };
    for (const Variant& v : {Variant{"a pole a third as wide, the light falling", 1.0 / 3, 1, 0.6},
                             Variant{"a pole two fifths as wide, the light rising", 0.4, 0.6, 1},
                             Variant{"a pole half as wide, the light falling", 0.5, 1, 0.6}}) {
        SCOPED_TRACE(v.why);
        const PosterTracking poster({v.why, kFrames, [v](TrackingScene& s) {
                                         testing::changingLight(v.from, v.to, kFrames)(s);
                                         testing::passCoverOver(s, {Path::fromTheLeft, v.share, 16, 10, 1.0 / 6, true}, furPicture());
                                     }});
        for (bool backward : {false, true}) {
            SCOPED_TRACE(backward ? "backwards" : "forwards");
            const PosterResult r = poster.track(LayerTrackingMode::screen, backward);
            EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
            EXPECT_LT(r.worst, 2.0) << "mean " << r.mean;
        }
    }
}

// The whole frame out of focus and back: a blur rising to sigma 6 px of the 1080p frame and falling
// again over frames 10 to 50.
void pullFocus(TrackingScene& s) {
    s.focusBlurAt = [](std::int64_t i) {
        const double u = double(i - 10) / 40;
        return u <= 0 || u >= 1 ? 0.0 : 6 * std::sin(3.141592653589793 * u);
    };
}

// Each poster's corners tracked forwards and backwards over all of its frames, within `worst` px and
// `mean` px on average.
void expectCornersHeld(const std::vector<PosterRun>& runs, double worst, double mean) {
    for (const PosterRun& run : runs) {
        SCOPED_TRACE(run.why);
        const PosterTracking poster(run);
        for (bool backward : {false, true}) {
            SCOPED_TRACE(backward ? "backwards" : "forwards");
            const PosterResult r = poster.track(LayerTrackingMode::screen, backward);
            EXPECT_EQ(r.observations.samples.size(), std::size_t(run.frames));
            EXPECT_LT(r.worst, worst) << "mean " << r.mean;
            EXPECT_LT(r.mean, mean) << "worst " << r.worst;
        }
    }
}

// The whole frame goes out of focus and back (a focus pull: a blur rising to sigma 6 px of the 1080p
// frame and falling again over 40 frames): the blurred frames show the poster's fine detail too
// faintly to fit its perspective on, and the corners keep where they are, within 5 px, 1.5 px on
// average, whether the poster drifts and turns or stands still. A butterfly on flowers, drifting
// and turning, shows new corners while it is blurred: taken as features, they pulled its corners
// 6 to 8 px off once the frames were sharp again.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersWhereTheyAreThroughAFocusPull) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 60;
    PosterRun drifting{"drifting and turning", kFrames, pullFocus};
    PosterRun still{"standing still", kFrames, pullFocus};
    still.poster = [](std::int64_t frames) {
        TrackingScene scene = testing::driftingPosterScene(1920, 1080, frames);
        scene.planeAt = testing::posedPlaneScene(1920, 1080, scene.planeWidth, scene.planeHeight, 0.2, [](double) {
                            return testing::PlanePose{.x = 0.45, .y = 0.5, .angle = 0.05};
                        }).planeAt;
        return scene;
    };
    PosterRun butterfly{"a butterfly, drifting and turning", kFrames, pullFocus};
    butterfly.poster = [](std::int64_t frames) {
        TrackingScene scene = testing::driftingPosterScene(1920, 1080, frames);
        scene.planePicture = testing::ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/butterfly.jpg");
        return scene;
    };
    expectCornersHeld({drifting, still, butterfly}, 5.0, 1.5);
}

// A cluttered poster whose texture runs into its corners, drifting and turning through the same
// focus pull: the references are compared with each frame at its blur, so the corners of the
// blurred frames stay within 2 px of the poster's, forwards and backwards.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersOfATexturedPosterOnItThroughAFocusPull) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 60;
    auto showing = [](const char* photo) {
        return [photo](std::int64_t frames) {
            TrackingScene scene = testing::driftingPosterScene(1920, 1080, frames);
            scene.planePicture = testing::ScenePicture::fromFile(std::string("/usr/share/doc/opencv-doc/examples/data/") + photo);
            return scene;
        };
    };
    PosterRun fruits{"a bowl of fruit", kFrames, pullFocus};
    fruits.poster = showing("fruits.jpg");
    PosterRun building{"a building's front", kFrames, pullFocus};
    building.poster = showing("building.jpg");
    expectCornersHeld({fruits, building}, 2.0, 0.5);
}

// A poster of four flat areas over a photograph of a football pitch, turning slowly and drifting
// through the same focus pull, tracked backwards from its last frame: it is followed by its borders
// and its outline, and its sharp picture aligned with the blurred frames is drawn towards one side
// of each blurred border, its corners wandering off by over 15 px while the blur lasts. Aligned at
// each frame's blur, every kept corner stays within 5 px of the poster's, 1.5 px on average.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersOfAFlatPosterOnItThroughAFocusPull) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 60;
    for (const PosterRun& run : {PosterRun{"turning clockwise", kFrames, pullFocus, testing::flatPosterOverAPitch(101, 0.165, 0.478)},
                                 PosterRun{"turning anticlockwise", kFrames, pullFocus, testing::flatPosterOverAPitch(143, -0.172, 0.407)}}) {
        SCOPED_TRACE(run.why);
        const PosterTracking poster(run);
        const PosterResult r = poster.track(LayerTrackingMode::screen, true);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_LT(r.worst, 5.0) << "mean " << r.mean;
        EXPECT_LT(r.mean, 1.5) << "worst " << r.worst;
    }
}

// A 1080p poster facing the camera that turns out of the picture's plane by 60 degrees about its
// vertical or its horizontal axis, its outline becoming a trapezoid: its centre point, whose patch
// takes in the whole poster, is followed on every frame within 5 px of the truth and 1 px on average.
TEST(VideoLayerTrackerCoverTest, FollowsTheCentreOfAPosterTurningAwayOutOfThePictureOnEveryFrame) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 30;
    for (const bool aboutVertical : {true, false}) {
        SCOPED_TRACE(aboutVertical ? "about its vertical axis" : "about its horizontal axis");
        const PosterTracking poster({"turning away", kFrames, [](TrackingScene&) {}, [aboutVertical](std::int64_t frames) {
                                         return testing::turningPosterScene(1920, 1080, frames, 60, aboutVertical);
                                     }});
        const PosterResult r = poster.track(LayerTrackingMode::position);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_FALSE(r.observations.stoppedEarly);
        EXPECT_LT(r.worst, 5.0) << "mean " << r.mean;
        EXPECT_LT(r.mean, 1.0) << "worst " << r.worst;
    }
}

// A 1080p print in a wide flat mat (its texture on the middle fifth of it) turning out of the
// picture's plane by 55 degrees about its vertical or its horizontal axis: all its features lie in
// its middle, and they show its perspective there whole, so its corners, far out on the mat, follow
// the trapezoid within 5 px of the truth on every frame, forwards and backwards.
TEST(VideoLayerTrackerCoverTest, FollowsTheCornersOfAMattedPrintTurningAwayOutOfThePicture) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 45;
    auto matted = [](bool aboutVertical) {
        return [aboutVertical](std::int64_t frames) {
            TrackingScene scene = testing::turningPosterScene(1920, 1080, frames, 55, aboutVertical);
            scene.planePicture = testing::mattedPicture(*scene.planePicture, 0.28, 150);
            return scene;
        };
    };
    PosterRun vertical{"about its vertical axis", kFrames, [](TrackingScene&) {}};
    vertical.poster = matted(true);
    PosterRun horizontal{"about its horizontal axis", kFrames, [](TrackingScene&) {}};
    horizontal.poster = matted(false);
    expectCornersHeld({vertical, horizontal}, 5.0, 2.0);
}

// A 1080p poster with its texture in a band down its middle, a sixth of its width wide, flat grey
// beyond it or grained there (with no corner a feature could hold on to), tracked backwards from where it
// stands turned 60 degrees out of the picture's plane about its vertical axis to where it faces the
// camera: the features that agree lie on the band alone and leave the trapezoid's near and far
// edges to be told by the poster's outline, so its corners keep within 5 px of the truth on every
// frame.
TEST(VideoLayerTrackerCoverTest, FollowsTheCornersOfAPosterTexturedAlongABandTurningAboutIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 45;
    struct Case {
        const char* why;
        double grain;  // grey levels of the grain beyond the band
    };
    for (const Case& c : {Case{"flat grey beyond the band", 0}, Case{"a grain of 8 grey levels beyond the band", 8}}) {
        SCOPED_TRACE(c.why);
        const double grain = c.grain;
        const PosterTracking poster({c.why, kFrames, [](TrackingScene&) {}, [grain](std::int64_t frames) {
                                         TrackingScene scene = testing::turningPosterScene(1920, 1080, frames, 60, true);
                                         scene.planePicture = testing::bandedPicture(*scene.planePicture, 1.0 / 6, true, 150, grain);
                                         return scene;
                                     }});
        const PosterResult r = poster.track(LayerTrackingMode::screen, true);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_LT(r.worst, 5.0) << "mean " << r.mean;
        EXPECT_LT(r.mean, 2.0) << "worst " << r.worst;
    }
}

// A 1080p poster whose features all lie on the first two fifths of it (the rest softly shaded)
// turning out of the picture's plane by 45 degrees about its vertical or its horizontal axis over
// two seconds, easing in from facing the camera: the features that agree outline part of the poster
// only, as they would where the rest were covered, but they are all it has and nearly all of them
// agree, so its perspective is fitted on them instead of being held from the last frame while the
// turn starts slowly (which leaves its corners 3 to 4 px off before the turn shows). Its corners
// keep within 3 px of the truth on every frame, forwards and backwards.
TEST(VideoLayerTrackerCoverTest, FollowsTheCornersOfAPosterTexturedOnPartOfItAsItStartsTurningAway) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 60;
    auto partly = [](bool aboutVertical) {
        return [aboutVertical](std::int64_t frames) {
            TrackingScene scene = testing::turningPosterScene(1920, 1080, frames, 45, aboutVertical);
            scene.planePicture = testing::partlyTexturedPicture(*scene.planePicture, 0.4, !aboutVertical, 130);
            return scene;
        };
    };
    PosterRun vertical{"about its vertical axis, textured on its top", kFrames, [](TrackingScene&) {}};
    vertical.poster = partly(true);
    PosterRun horizontal{"about its horizontal axis, textured on its left", kFrames, [](TrackingScene&) {}};
    horizontal.poster = partly(false);
    expectCornersHeld({vertical, horizontal}, 3.0, 1.0);
}

// A 1080p poster shaken as a hand-held camera shakes it (up to 50 px each way across and 26 px up
// and down, at 2 to 4 shakes a second), a shutter open all the frame long blurring it along its
// motion by up to 30 px, one way on one frame and another way on the next: a frame blurred one way
// against its reference shows its fine detail too faintly across the blur to fit the poster's
// perspective on, so its corners keep the last frame's shape and stay within 5 px of the truth on
// every frame, forwards from the first frame and backwards from the last, itself blurred.
TEST(VideoLayerTrackerCoverTest, FollowsTheCornersOfAPosterShakenWithMotionBlurAlongItsShake) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 45;
    const PosterTracking poster({"shaken", kFrames, [](TrackingScene&) {}, [](std::int64_t frames) {
                                     TrackingScene scene = testing::driftingPosterScene(1920, 1080, frames);
                                     scene.planeAt = testing::posedPlaneScene(1920, 1080, scene.planeWidth, scene.planeHeight, 0.2,
                                                                              [](double f) {
                                                                                  const double t = f / 30, tau = 6.283185307179586;
                                                                                  return testing::PlanePose{
                                                                                      .x = 0.45 + (24 * std::sin(tau * 2.3 * t) +
                                                                                                   26 * std::sin(tau * 3.3 * t + 1)) / 1920,
                                                                                      .y = 0.5 + (14 * std::sin(tau * 2.9 * t + 0.5) +
                                                                                                  12 * std::sin(tau * 3.7 * t + 2)) / 1080};
                                                                              })
                                                         .planeAt;
                                     scene.shutter = 1;
                                     return scene;
                                 }});
    for (bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backwards" : "forwards");
        const PosterResult r = poster.track(LayerTrackingMode::screen, backward);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_LT(r.worst, 5.0) << "mean " << r.mean;
    }
}

// A card a fifth of the frame wide showing a photograph only in a few patches (the rest faintly
// grained), drifting, turning a little and growing by a twentieth over 90 frames, with a small
// textured thing (a twenty-seventh of the frame high) lying on it that slides off across it at
// 0.7 px a frame on its own, as a fly or a reflection would. The features on the card lie on part
// of it, and those on the thing move with the thing: a fit of the card's perspective bends to take
// them in, leaves the card's own features about as near as before, and so shows a turn that is
// not there. The card's corners stay within 5 px of the truth on every frame.
TEST(VideoLayerTrackerCoverTest, KeepsTheCornersOfACardTexturedInPatchesWhileSomethingSmallSlidesOverIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 90;
    struct Patch {
        int x0, y0, x1, y1;  // in hundredths of the card's width and height
    };
    struct Card {
        const char* why;
        const char* photo;
        std::vector<Patch> patches;
    };
    for (const Card& card : {Card{"a building's front in three patches", "building.jpg", {{10, 10, 45, 50}, {20, 85, 40, 100}, {80, 40, 100, 60}}},
                             Card{"a butterfly in two patches", "butterfly.jpg", {{20, 0, 60, 45}, {75, 88, 100, 100}}},
                             Card{"a graffiti in three patches", "graf1.png", {{0, 30, 35, 70}, {60, 80, 80, 100}, {85, 0, 100, 15}}}}) {
        SCOPED_TRACE(card.why);
        PosterRun run{card.why, kFrames, [](TrackingScene&) {}};
        run.poster = [&card](std::int64_t frames) {
            const auto photo = testing::ScenePicture::fromFile(std::string("/usr/share/doc/opencv-doc/examples/data/") + card.photo);
            // The photograph's middle, 360 × 240, shown in the patches only.
            constexpr int kWidth = 360, kHeight = 240;
            const int ox = (photo->width() - kWidth) / 2, oy = (photo->height() - kHeight) / 2;
            double mean = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) mean += photo->levels.front().at(ox + x, oy + y);
            mean /= double(kWidth) * kHeight;
            std::vector<float> values(std::size_t(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool shown = std::ranges::any_of(card.patches, [&](const Patch& p) {
                        return x * 100 >= p.x0 * kWidth && x * 100 < p.x1 * kWidth && y * 100 >= p.y0 * kHeight && y * 100 < p.y1 * kHeight;
                    });
                    values[std::size_t(y) * kWidth + std::size_t(x)] =
                        shown ? float(photo->levels.front().at(ox + x, oy + y)) : float(mean + 2 * std::sin(x * 0.3) * std::cos(y * 0.27));
                }
            TrackingScene scene = testing::posedPlaneScene(1920, 1080, kWidth, kHeight, 0.19, [frames](double f) {
                const double t = f / double(frames - 1);
                return testing::PlanePose{.x = 0.45 + 0.05 * t, .y = 0.5 + 0.03 * std::sin(6.283185307179586 * t), .angle = 0.1 * t,
                                          .scaleX = 1 + 0.05 * t, .scaleY = 1 + 0.05 * t};
            });
            scene.planePicture = testing::ScenePicture::fromValues(kWidth, kHeight, std::move(values));
            scene.backgroundPicture = testing::driftingPosterScene(1920, 1080, frames).backgroundPicture;
            scene.noiseSigma = 2;
            scene.quality = 18;
            // The thing, 40 px square, lies on the card near its bottom right corner on the first
            // frame and slides right across it.
            const TrackingScene plain = scene;
            scene.coverAt = [plain](std::int64_t i) -> std::optional<testing::SceneCover> {
                const testing::ScenePoint c = plain.pointAt(i, 0.8 * plain.planeWidth, 0.85 * plain.planeHeight);
                const double x = c.x + 0.7 * double(i), y = c.y, r = 20;
                return testing::SceneCover{{{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}}, {x - r, y - r}};
            };
            scene.coverPicture = furPicture();
            scene.coverPictureScale = double(scene.coverPicture->height()) / scene.height;
            return scene;
        };
        const PosterTracking poster(run);
        const PosterResult r = poster.track(LayerTrackingMode::screen);
        EXPECT_EQ(r.observations.samples.size(), std::size_t(kFrames));
        EXPECT_LT(r.worst, 5.0) << "mean " << r.mean;
    }
}

// A movie whose samples are overwritten from some point on, as a damaged copy has them: the file
// keeps its size and its index, the pictures past that point cannot be decoded.
std::string damagedMovie(const TrackingScene& scene, std::int64_t frames, const std::string& path, double keptShare) {
    av::MovieWriterSettings settings;
    settings.width = scene.width;
    settings.height = scene.height;
    settings.quality = scene.quality;
    av::MovieSource source;
    source.frameCount = frames;
    source.frameAt = [&](std::int64_t i) { return scene.frame(i); };
    av::writeMovie(path, settings, source);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t mdat = bytes.find("mdat");
    EXPECT_NE(mdat, std::string::npos);
    // The box's size stands in the four bytes before its name.
    std::size_t size = 0;
    for (std::size_t k = mdat - 4; k < mdat; ++k) size = size * 256 + static_cast<unsigned char>(bytes[k]);
    const std::size_t first = mdat + 4, end = mdat - 4 + size;
    std::fill(bytes.begin() + std::ptrdiff_t(first + std::size_t(keptShare * double(end - first))),
              bytes.begin() + std::ptrdiff_t(end), '\xff');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

TEST_F(VideoLayerTrackerMovieTest, EndsForTheDecoderAtAFrameThatCannotBeReadAndKeepsTheSamplesBeforeIt) {
    constexpr std::int64_t kFrames = 60;
    const TrackingScene scene = testing::movingPatchScene(320, 180, 48, kFrames);
    const testing::ScenePoint centre = scene.pointAt(0, 24, 24);
    const LayerTrackingSeed seed{LayerTrackingMode::position, {{centre.x / 320, centre.y / 180}}, 0.2};
    const double end = (kFrames - 1) / 30.0;

    const std::string halfPath = damagedMovie(scene, kFrames, folder.file("half.mp4"), 0.6);
    std::vector<double> progress;
    const LayerTrackingObservations seen =
        VideoLayerTracker::track(halfPath, seed, 30, 0, 0, end, false, [&](double f) { progress.push_back(f); });
    EXPECT_TRUE(seen.stoppedEarly);
    EXPECT_EQ(seen.stopReason, LayerTrackingStopReason::decoder);
    ASSERT_GE(seen.samples.size(), 2u);
    EXPECT_LT(seen.samples.size(), std::size_t(kFrames));
    EXPECT_EQ(progress.size(), seen.samples.size()) << "every kept sample was reported";
    // The pictures before the damage are followed as in a sound file; every kept pose lasts until
    // the next one, the last until its own frame ends.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(seen.samples[i].time, double(i) / 30, 1e-6);
        EXPECT_LT(pixelError(seen.samples[i].points.front(), scene.pointAt(std::int64_t(i), 24, 24), scene), 2.0);
    }
    for (std::size_t i = 0; i + 1 < seen.samples.size(); ++i) EXPECT_EQ(seen.samples[i].endTime, seen.samples[i + 1].time);
    ASSERT_TRUE(seen.samples.back().endTime);
    EXPECT_GT(*seen.samples.back().endTime, seen.samples.back().time);

    // Damaged from inside the first picture: no path to keep, so the run fails with the decoder's fault.
    const std::string headPath = damagedMovie(scene, kFrames, folder.file("head.mp4"), 0.002);
    EXPECT_THROW(VideoLayerTracker::track(headPath, seed, 30, 0, 0, end, false), UserFacingError);
}

// The tracker failing on a frame once two samples exist ends the run for the decoder with the
// samples before it; failing on the frame after the seed's, with no path to keep, fails the run.
TEST_F(VideoLayerTrackerMovieTest, EndsForTheDecoderWhenTheTrackerFailsOnAFrameAndKeepsTheSamplesBeforeIt) {
    constexpr std::int64_t kFrames = 20;
    const TrackingScene scene = testing::movingPatchScene(320, 180, 48, kFrames);
    const std::string path = folder.file("patch.mp4");
    scene.write(path, kFrames);
    const testing::ScenePoint centre = scene.pointAt(0, 24, 24);
    const LayerTrackingSeed seed{LayerTrackingMode::position, {{centre.x / 320, centre.y / 180}}, 0.2};
    const double end = (kFrames - 1) / 30.0;
    struct Reset {
        ~Reset() { trackerFailsAfter = -1; }
    } reset;

    trackerFailsAfter = 6;
    std::vector<double> progress;
    const LayerTrackingObservations seen =
        VideoLayerTracker::track(path, seed, 30, 0, 0, end, false, [&](double f) { progress.push_back(f); });
    EXPECT_TRUE(seen.stoppedEarly);
    EXPECT_EQ(seen.stopReason, LayerTrackingStopReason::decoder);
    ASSERT_EQ(seen.samples.size(), 7u) << "the seed's frame and the six followed";
    EXPECT_EQ(progress.size(), seen.samples.size());
    for (std::size_t i = 0; i < seen.samples.size(); ++i) {
        EXPECT_NEAR(seen.samples[i].time, double(i) / 30, 1e-6);
        EXPECT_LT(pixelError(seen.samples[i].points.front(), scene.pointAt(std::int64_t(i), 24, 24), scene), 2.0);
    }
    ASSERT_TRUE(seen.samples.back().endTime);
    EXPECT_NEAR(*seen.samples.back().endTime, 7 / 30.0, 1e-6);

    trackerFailsAfter = 0;
    try {
        VideoLayerTracker::track(path, seed, 30, 0, 0, end, false);
        ADD_FAILURE() << "a run with one sample returned";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), "추적 요청이 실패했습니다.");
    }
}

TEST_F(VideoLayerTrackerMovieTest, RefusesBadArgumentsAFlatPictureAndStopsWhenCancelled) {
    TrackingScene flat = testing::movingPatchScene(64, 48, 16, 4);
    const std::string path = folder.file("flat.mp4");
    flat.planeAt = [](double) { return testing::PlaneHomography{1, 0, -1000, 0, 1, 0, 0, 0, 1}; };
    flat.write(path, 4);
    const LayerTrackingSeed seed{LayerTrackingMode::position, {{0.5, 0.5}}, 0.1};
    auto message = [&](const std::function<void()>& run) {
        try {
            run();
        } catch (const StudioError& e) {
            return e.message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { VideoLayerTracker::track(path, seed, 30, 0.5, 0, 0.1, false); }), kLayerTrackingArgumentsMessage);
    EXPECT_EQ(message([&] { VideoLayerTracker::track(path, {LayerTrackingMode::position, {}, 0.1}, 30, 0, 0, 0.1, false); }),
              kLayerTrackingArgumentsMessage);
    // A one-time list (the anchor on the range end) cannot give two samples.
    EXPECT_EQ(message([&] { VideoLayerTracker::track(path, seed, 30, 0.1, 0, 0.1, false); }), kLayerTrackingNoFeaturesMessage);
    dispatch::CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(VideoLayerTracker::track(path, seed, 30, 0, 0, 0.1, false, {}, cancel.token()), dispatch::Cancelled);
    const LayerTrackingFrame frame = VideoLayerTracker::frame(path, 0.05);
    EXPECT_EQ(frame.picture.width(), 64);
    EXPECT_NEAR(frame.time, 1 / 30.0, 1e-6);
}

}  // namespace
}  // namespace kavri
