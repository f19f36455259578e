#include "Masks/VideoMaskTracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Vision/PlanarTracker.hpp"
#include "support/MediaFixtures.hpp"
#include "support/SyntheticTrackingScene.hpp"

namespace kavri {
namespace {

std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const StudioError& e) {
        return e.message();
    }
    return "no error";
}

TEST(VideoMaskTracker, SamplesAtTheRequestedRateWithinOneToThirtyAndAtMostSixHundredFrames) {
    EXPECT_EQ(VideoMaskTracker::sampleTimes(60, false, 0, 0, 1).size(), 31u);
    EXPECT_EQ(VideoMaskTracker::sampleTimes(0, false, 0, 0, 2.5).size(), 3u) << "one a second";
    const std::vector<double> long_ = VideoMaskTracker::sampleTimes(30, false, 2, 0, 30);
    ASSERT_EQ(long_.size(), 600u);
    EXPECT_NEAR(long_.back(), 2 + 599 / 30.0, 1e-9);
    EXPECT_EQ(VideoMaskTracker::sampleTimes(30, true, 1, 0, 5).back(), 1 - 30 / 30.0);
}

TEST(VideoMaskTracker, FollowsTheRegionOfAMovingPatchInMaskCoordinates) {
    testing::TempFolder folder;
    constexpr std::int64_t kFrames = 30;
    const testing::TrackingScene scene = testing::movingPatchScene(320, 180, 48, kFrames);
    const std::string path = folder.file("patch.mp4");
    scene.write(path, kFrames);
    // The patch's box at frame 0 with y counted upwards from the bottom edge.
    const auto c = scene.cornersAt(0);
    const VideoMaskRegion region{c[0].x / 320, 1 - c[2].y / 180, (c[1].x - c[0].x) / 320, (c[2].y - c[0].y) / 180};
    const VideoMaskTrackResult r = VideoMaskTracker::track(path, 30, false, region, 0, 0, (kFrames - 1) / 30.0);
    ASSERT_EQ(r.samples.size(), std::size_t(kFrames));
    EXPECT_FALSE(r.stoppedEarly);
    EXPECT_EQ(r.samples[0].center, r.origin);
    EXPECT_EQ(r.samples[0].scaleX, 1);
    for (std::int64_t i = 1; i < kFrames; ++i) {
        const MaskTrackingSample& s = r.samples[std::size_t(i)];
        const auto q = scene.cornersAt(i);
        EXPECT_NEAR(s.center.x * 320, (q[0].x + q[1].x) / 2, 1.5) << i;
        EXPECT_NEAR((1 - s.center.y) * 180, (q[0].y + q[2].y) / 2, 1.5) << i;
        EXPECT_NEAR(s.scaleX, (q[1].x - q[0].x) / (c[1].x - c[0].x), 0.03) << i;
    }
    EXPECT_EQ(messageOf([&] { VideoMaskTracker::track(path, 30, false, {0.5, 0.5, 0.014, 0.2}, 0, 0, 1); }),
              kVideoMaskRegionMessage);
    EXPECT_EQ(messageOf([&] { VideoMaskTracker::track(path, 30, false, {0.9, 0.5, 0.1001, 0.2}, 0, 0, 1); }),
              kVideoMaskRegionMessage);
    EXPECT_EQ(messageOf([&] { VideoMaskTracker::track(path, 30, false, region, 0.5, 0, 0.5); }), kVideoMaskUnstableMessage)
        << "a one-time list";
}

// A subject that stretches on one axis: the box's width and its height follow on their own.
TEST(VideoMaskTracker, FitsTheWidthAndTheHeightOfAStretchingRegionSeparately) {
    testing::TempFolder folder;
    constexpr std::int64_t kFrames = 60;
    const testing::TrackingScene scene =
        testing::posedPlaneScene(640, 360, 96, 72, 0.2, [](double f) {
            testing::PlanePose p;
            p.scaleX = 1 + f / double(kFrames - 1);        // to twice the width
            p.scaleY = 1 + 0.2 * f / double(kFrames - 1);  // to 1.2 times the height
            p.x = 0.45 + 0.001 * f;
            return p;
        });
    const std::string path = folder.file("stretch.mp4");
    scene.write(path, kFrames);
    auto box = [&](std::int64_t i) {
        const auto q = scene.cornersAt(i);
        return std::array<double, 4>{q[0].x, q[0].y, q[2].x, q[2].y};  // left, top, right, bottom
    };
    const auto b0 = box(0);
    const VideoMaskRegion region{b0[0] / 640, 1 - b0[3] / 360, (b0[2] - b0[0]) / 640, (b0[3] - b0[1]) / 360};
    const VideoMaskTrackResult r = VideoMaskTracker::track(path, 30, false, region, 0, 0, (kFrames - 1) / 30.0);
    ASSERT_EQ(r.samples.size(), std::size_t(kFrames));
    for (std::int64_t i : {std::int64_t(20), kFrames - 1}) {
        SCOPED_TRACE(i);
        const MaskTrackingSample& s = r.samples[std::size_t(i)];
        const auto b = box(i);
        EXPECT_NEAR(s.scaleX, (b[2] - b[0]) / (b0[2] - b0[0]), 0.01);
        EXPECT_NEAR(s.scaleY, (b[3] - b[1]) / (b0[3] - b0[1]), 0.01);
        EXPECT_NEAR(s.center.x * 640, (b[0] + b[2]) / 2, 0.5);
        EXPECT_NEAR((1 - s.center.y) * 360, (b[1] + b[3]) / 2, 0.5);
    }
}

// The region of a plane of value noise under a bar passing in front of it: while part of it shows
// the run follows every frame; when the bar goes on over all of it, the run ends within three
// frames of the frame it is wholly covered.
TEST(VideoMaskTracker, FollowsARegionThatABarPartlyCoversAndStopsWhenItCoversAllOfIt) {
    testing::TempFolder folder;
    constexpr std::int64_t kFrames = 45;
    struct Case {
        double share;
        bool textured;
        bool thenCoversAll;
        const char* why;
    };
    for (const Case& c : {Case{0.5, true, false, "half, textured bar"}, Case{0.6, false, false, "three fifths, flat bar"},
                          Case{0.5, true, true, "half, then all, textured bar"},
                          Case{0.6, false, true, "three fifths, then all, flat bar"}}) {
        SCOPED_TRACE(c.why);
        const testing::BarPass bar{c.share, 1.0 / 6, 10, 10, c.textured ? testing::valueNoisePicture(400, 540, 9) : nullptr,
                                   c.thenCoversAll};
        const testing::TrackingScene scene = testing::coveredPlaneScene(960, 540, 192, 108, 0.2, bar);
        const std::string path = folder.file("covered.mp4");
        std::filesystem::remove(path);
        scene.write(path, kFrames);
        const auto q0 = scene.cornersAt(0);
        const VideoMaskRegion region{q0[0].x / 960, 1 - q0[2].y / 540, (q0[1].x - q0[0].x) / 960, (q0[2].y - q0[0].y) / 540};
        const VideoMaskTrackResult r = VideoMaskTracker::track(path, 30, false, region, 0, 0, (kFrames - 1) / 30.0);
        if (c.thenCoversAll) {
            EXPECT_TRUE(r.stoppedEarly);
            EXPECT_LE(std::abs(std::int64_t(r.samples.size()) - *bar.coveredFrom()), 3) << r.samples.size();
        } else {
            EXPECT_EQ(r.samples.size(), std::size_t(kFrames));
            EXPECT_FALSE(r.stoppedEarly);
        }
        for (std::size_t i = 1; i < r.samples.size(); ++i) {
            const auto q = scene.cornersAt(std::int64_t(i));
            EXPECT_NEAR(r.samples[i].center.x * 960, (q[0].x + q[1].x) / 2, 1.5) << i;
            EXPECT_NEAR((1 - r.samples[i].center.y) * 540, (q[0].y + q[2].y) / 2, 1.5) << i;
            EXPECT_NEAR(r.samples[i].scaleX, 1, 0.02) << i;
        }
    }
}

// A poster filmed at 1080p with something passing in front of it (see CoverPass), followed by the
// box of its region: every kept box's corners within 5 px of the truth's.
struct PosterRun {
    const char* why;
    std::int64_t frames;
    std::function<void(testing::TrackingScene&)> cover;
    std::optional<std::int64_t> lost;  // the frame the poster is lost on, when it is
    std::function<testing::TrackingScene(std::int64_t)> poster = [](std::int64_t frames) {
        return testing::driftingPosterScene(1920, 1080, frames);
    };
};

struct PosterBoxes {
    VideoMaskTrackResult result;
    double mean = 0, worst = 0;
};

// From the first frame on, or from the last one backwards.
PosterBoxes trackPoster(const PosterRun& run, bool backward = false) {
    testing::TempFolder folder;
    testing::TrackingScene scene = run.poster(run.frames);
    run.cover(scene);
    const std::string path = folder.file("poster.mp4");
    scene.write(path, run.frames);
    const double w = scene.width, h = scene.height;
    const auto b0 = testing::planeBoxAt(scene, backward ? run.frames - 1 : 0);
    const VideoMaskRegion region{b0[0] / w, 1 - b0[3] / h, (b0[2] - b0[0]) / w, (b0[3] - b0[1]) / h};
    PosterBoxes r;
    const double end = (run.frames - 1) / 30.0;
    r.result = VideoMaskTracker::track(path, 30, backward, region, backward ? end : 0, 0, end);
    int n = 0;
    for (const MaskTrackingSample& s : r.result.samples) {
        const auto truth = testing::planeBoxAt(scene, std::int64_t(std::lround(s.time * 30)));
        const double cx = s.center.x * w, cy = (1 - s.center.y) * h;
        const double hw = s.scaleX * region.width * w / 2, hh = s.scaleY * region.height * h / 2;
        for (const auto& [x, y, tx, ty] : {std::array<double, 4>{cx - hw, cy - hh, truth[0], truth[1]},
                                           std::array<double, 4>{cx + hw, cy + hh, truth[2], truth[3]}}) {
            const double e = std::hypot(x - tx, y - ty);
            r.mean += e, r.worst = std::max(r.worst, e), ++n;
        }
    }
    r.mean /= std::max(n, 1);
    return r;
}

std::function<void(testing::TrackingScene&)> passing(testing::CoverPass pass, bool textured) {
    return [pass, textured](testing::TrackingScene& s) {
        testing::passCoverOver(
            s, pass, textured ? testing::ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/baboon.jpg") : nullptr);
    };
}

bool photosInstalled() {
    return std::filesystem::exists(testing::kScenePlanePhoto) && std::filesystem::exists(testing::kSceneBackgroundPhoto) &&
           std::filesystem::exists(testing::kSceneOtherShotPhoto);
}

// A cover crossing two or three fifths of the region leaves the run whole; a textured one sweeping
// over all of it (its texture would carry the box with it) and a cut end it within three frames,
// with no box kept away from the poster.
TEST(VideoMaskTracker, FollowsAPosterUnderAPartialCoverAndStopsAtAFullCoverOrACutWithNoBoxOffIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    using Path = testing::CoverPass::Path;
    const testing::CoverPass sweep{Path::fromTheLeft, 1, 6, -1};
    for (const PosterRun& run :
         {PosterRun{"a textured pole two fifths as wide crossing it", 24, passing({Path::fromTheLeft, 0.4, 4, 6, 1.0 / 6, true}, true), {}},
          PosterRun{"a textured bar three fifths as high crossing it downwards", 30,
                    passing({Path::fromTheTop, 0.6, 4, 6, 1.0 / 6, true}, true), {}},
          PosterRun{"a textured bar sweeping over all of it", 30, passing(sweep, true), sweep.coveredFrom()},
          PosterRun{"a cut", 30,
                    [](testing::TrackingScene& s) {
                        s.cutAt = 10;
                        s.otherShot = testing::ScenePicture::fromFile(testing::kSceneOtherShotPhoto);
                    },
                    10}}) {
        SCOPED_TRACE(run.why);
        const PosterBoxes r = trackPoster(run);
        if (run.lost) {
            EXPECT_TRUE(r.result.stoppedEarly);
            EXPECT_LE(std::abs(std::int64_t(r.result.samples.size()) - *run.lost), 3) << r.result.samples.size() << " kept";
        } else {
            EXPECT_EQ(r.result.samples.size(), std::size_t(run.frames));
            EXPECT_FALSE(r.result.stoppedEarly);
            EXPECT_LT(r.mean, 1.5);
        }
        EXPECT_LT(r.worst, 5.0);
    }
}

using Path = testing::CoverPass::Path;

// What the layer tracker must not be misled by misleads no box either: a poster whose picture repeats
// every 48 px found again after a disc hid it for ten frames (the box stops where it was lost or is
// on its own repeat), and a fall of light by 40 %, which leaves the box's corners within 2 px.
TEST(VideoMaskTracker, FollowsNoRepeatAndHoldsTheBoxWhileTheLightFalls) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    PosterRun repeating{"a repeating poster under a disc for ten frames", 40, passing({Path::disc, 1, 8, 10}, true), {}};
    repeating.poster = testing::repeatingPosterScene;
    const PosterRun light{"the light falls by 40 %", 60, testing::changingLight(1, 0.6, 60), {}};
    struct Case {
        PosterRun run;
        double within;
        bool whole;
    };
    for (const Case& c : {Case{repeating, 5, false}, Case{light, 2, true}}) {
        SCOPED_TRACE(c.run.why);
        const PosterBoxes r = trackPoster(c.run);
        EXPECT_LT(r.worst, c.within) << r.result.samples.size() << " kept";
        if (c.whole) {
            EXPECT_EQ(r.result.samples.size(), std::size_t(c.run.frames));
        }
    }
}

// The poster turning on to 45 degrees as it drifts, so that a box drawn round it on the last frame
// takes in the background at its four corners, half of the box.
std::function<testing::TrackingScene(std::int64_t)> turningOnTo45(std::function<testing::TrackingScene(std::int64_t)> poster) {
    return [poster](std::int64_t frames) {
        testing::TrackingScene scene = poster(frames);
        scene.planeAt = testing::posedPlaneScene(1920, 1080, scene.planeWidth, scene.planeHeight, 0.2, [frames](double f) {
                            const double t = f / double(frames - 1);
                            return testing::PlanePose{.x = 0.44 + 0.08 * t, .y = 0.5 + 0.03 * t, .angle = 0.785 * t,
                                                      .scaleX = 1 + 0.08 * t, .scaleY = 1 + 0.08 * t};
                        }).planeAt;
        return scene;
    };
}

// Tracked from the last frame backwards, a box drawn round a turned poster holds the background at
// its corners, half of it: the box follows the poster, not what stays behind, and keeps no box off
// it. Over a poster whose picture repeats, hidden by a disc for ten frames, it stops where the poster
// was lost or finds it on its own repeat.
TEST(VideoMaskTracker, FollowsATurnedRepeatingPosterBackwardsFromABoxHalfOnTheBackground) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    PosterRun repeating{"a turned repeating poster under a disc for ten frames", 40, passing({Path::disc, 1, 8, 10}, true), {}};
    repeating.poster = turningOnTo45(testing::repeatingPosterScene);
    const PosterBoxes r = trackPoster(repeating, true);
    EXPECT_LT(r.worst, 5.0) << r.result.samples.size() << " kept";
    EXPECT_GE(r.result.samples.size(), 10u) << "the box follows the poster until the disc hides it";
}

// Backgrounds whose picture changes across, not along, so that they look alike a little way up or
// down: a curtain of soft vertical folds, and a pale wall of planks whose dark joints are 29 px apart
// with flat boards between them.
double curtainFold(double x) {
    constexpr double kTau = 6.283185307179586;
    return 120 + 55 * std::sin(kTau * x / 97) + 30 * std::sin(kTau * x / 31 + 1.3) + 12 * std::sin(kTau * x / 11 + 0.4);
}

double plankJoint(double x) {
    const double off = std::fmod(x, 29.0) - 14.5;
    return 215 - 120 * std::exp(-off * off / (2 * 1.5 * 1.5));
}

std::shared_ptr<const testing::ScenePicture> verticalPattern(int width, int height, double (*across)(double)) {
    std::vector<float> values(std::size_t(width) * std::size_t(height));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) values[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(across(x + 0.5));
    return testing::ScenePicture::fromValues(width, height, std::move(values));
}

// Tracked backwards from the last frame over such a background, a box drawn round the poster turned
// to 45 degrees, half of it on the background, keeps round the poster as it turns straight and
// drifts on, with or without a pole passing over part of it: where the motion carries the background
// by the poster's corners up or down, it looks as it did there, and the poster coming over it does
// not make it seem to have moved with the poster; the sides of what the box was drawn round lie on
// the poster's edges, its corners where they meet: within 5 px, 1.5 px on average.
TEST(VideoMaskTracker, FollowsATurnedPosterBackwardsOverABackgroundThatLooksAlikeAlongTheMotion) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    struct Case {
        const char* why;
        double (*background)(double);
        bool pole;
    };
    for (const Case& c : {Case{"a curtain", curtainFold, false}, Case{"planks", plankJoint, false},
                          Case{"planks, a textured pole two fifths as wide crossing it", plankJoint, true}}) {
        SCOPED_TRACE(c.why);
        PosterRun run{c.why, 40, [](testing::TrackingScene&) {}, {}};
        if (c.pole) run.cover = passing({Path::fromTheLeft, 0.4, 12, 6, 1.0 / 6, true}, true);
        run.poster = [background = c.background](std::int64_t frames) {
            testing::TrackingScene scene =
                turningOnTo45([](std::int64_t n) { return testing::driftingPosterScene(1920, 1080, n); })(frames);
            scene.backgroundPicture = verticalPattern(1920, 1080, background);
            return scene;
        };
        const PosterBoxes r = trackPoster(run, true);
        EXPECT_EQ(r.result.samples.size(), std::size_t(run.frames));
        EXPECT_LT(r.worst, 5.0) << "mean " << r.mean;
        EXPECT_LT(r.mean, 1.5) << "worst " << r.worst;
    }
}

// A box drawn round a 1080p poster whose features all lie on the first two fifths of it (the rest
// softly shaded), turning out of the picture's plane by 45 degrees about its vertical or its
// horizontal axis over two seconds, easing in from facing the camera: the features that agree lie
// on part of the box, but they are all it has and nearly all of them agree, so the perspective they
// show is fitted rather than an affine motion that leaves its far side behind while the turn starts
// slowly. Tracked forwards from the poster facing the camera, the box keeps round it within 4 px,
// 1.5 px on average. (A box drawn round the turned poster and tracked backwards still drifts.)
TEST(VideoMaskTracker, KeepsRoundAPosterTexturedOnPartOfItAsItStartsTurningAway) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    struct Case {
        const char* why;
        bool aboutVertical;
        bool backward;
    };
    for (const Case& c : {Case{"about its vertical axis, textured on its top", true, false},
                          Case{"about its horizontal axis, textured on its left", false, false}}) {
        SCOPED_TRACE(c.why);
        PosterRun run{c.why, 60, [](testing::TrackingScene&) {}, {}};
        run.poster = [aboutVertical = c.aboutVertical](std::int64_t frames) {
            testing::TrackingScene scene = testing::turningPosterScene(1920, 1080, frames, 45, aboutVertical);
            scene.planePicture = testing::partlyTexturedPicture(*scene.planePicture, 0.4, !aboutVertical, 130);
            return scene;
        };
        const PosterBoxes r = trackPoster(run, c.backward);
        EXPECT_EQ(r.result.samples.size(), std::size_t(run.frames));
        EXPECT_LT(r.worst, 4.0) << "mean " << r.mean;
        EXPECT_LT(r.mean, 1.5) << "worst " << r.worst;
    }
}

// A street photograph's poster turning out of the picture's plane about its vertical axis to 65
// degrees and back over three seconds, drifting, tracked forwards. On one frame early in the turn the
// homography its perspective needs left out one of 145 features, just beyond the 2 px the affine
// motion kept it within, while leaving the rest seven times nearer: the box took the affine motion
// there, dropped the perspective it had on the frames around it, and jumped 4.3 px. Every frame
// kept, every sample within 2 px of the poster's box.
TEST(VideoMaskTracker, KeepsThePerspectiveOfAPosterTurningAwayOnAFrameWhereItLeavesOutOneFeature) {
    constexpr const char* kStreetPhoto = "/usr/share/doc/opencv-doc/examples/data/leuvenB.jpg";
    if (!photosInstalled() || !std::filesystem::exists(kStreetPhoto)) FAIL() << "the opencv-doc sample photographs are not installed";
    const auto street = testing::ScenePicture::fromFile(kStreetPhoto);
    ASSERT_TRUE(street);
    const auto picture = testing::frameShapedPicture(*street, 0, 1);
    PosterRun run{"turning away and back", 90, [](testing::TrackingScene&) {}, {}};
    run.poster = [picture](std::int64_t frames) {
        testing::TrackingScene scene = testing::turningAndBackPosterScene(1920, 1080, frames, 65, true);
        scene.planePicture = picture;
        return scene;
    };
    const PosterBoxes r = trackPoster(run);
    EXPECT_EQ(r.result.samples.size(), std::size_t(run.frames));
    EXPECT_LT(r.worst, 2.0) << "mean " << r.mean;
}

// A disc hides all of the poster for four frames: the boxes placed across them on the motion around
// them are marked, no surer than what was measured there, and the mark is saved and read back.
TEST(VideoMaskTracker, MarksTheBoxesItPlacesAcrossAShortFullCover) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    const testing::CoverPass disc{Path::disc, 1, 6, 4};
    const PosterBoxes r = trackPoster({"a textured disc over all of it for four frames", 32, passing(disc, true), {}});
    ASSERT_EQ(r.result.samples.size(), 32u);
    EXPECT_LT(r.worst, 5.0);
    const std::int64_t hidden = *disc.coveredFrom();
    for (std::size_t i = 0; i < r.result.samples.size(); ++i) {
        const MaskTrackingSample& s = r.result.samples[i];
        const bool covered = std::int64_t(i) >= hidden && std::int64_t(i) < hidden + disc.held;
        if (covered) {
            EXPECT_EQ(s.bridged, std::optional<bool>(true)) << "frame " << i;
        }
        if (s.bridged) {
            EXPECT_LT(s.confidence, 0.45) << "frame " << i;
        }
    }
    const Json saved = json::encode(r.result.samples);
    EXPECT_EQ(json::decode<std::vector<MaskTrackingSample>>(saved), r.result.samples);
    EXPECT_FALSE(saved[0].contains("bridged"));
    Json unmarked = saved[std::size_t(hidden)];
    unmarked.erase("bridged");
    EXPECT_FALSE(json::decode<MaskTrackingSample>(unmarked).bridged);
}


// As the disc slides off the poster again, the part it has just left shows the poster where the
// disc lay on the frame before: from the frame that shows half of the poster on, every box is found
// (not placed across a gap) and sure, and the boxes keep within 5 px.
TEST(VideoMaskTracker, FindsThePosterOnEveryFrameThatShowsHalfOfItAsACoverSlidesOff) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    const testing::CoverPass disc{Path::disc, 1, 6, 4};
    const PosterBoxes r = trackPoster({"a textured disc over all of it for four frames", 32, passing(disc, true), {}});
    ASSERT_EQ(r.result.samples.size(), 32u);
    EXPECT_LT(r.worst, 5.0);
    const std::int64_t leaving = *disc.coveredFrom() + disc.held;
    for (const MaskTrackingSample& s : r.result.samples) {
        const auto i = std::int64_t(std::lround(s.time * 30));
        if (i < leaving || disc.shareAt(i) > 0.5) continue;
        SCOPED_TRACE("frame " + std::to_string(i) + ", " + std::to_string(disc.shareAt(i)) + " of it hidden");
        EXPECT_FALSE(s.bridged.value_or(false));
        EXPECT_GE(s.confidence, vision::kTrackerSureConfidence);
    }
}


// While a disc hides the poster wholly for eight frames the camera, panning 3 px a frame, whips on
// at 20 px a frame: the box goes on where the background carries it, is found again once the disc
// gives the poster up, and the hidden frames are laid on the whip.
TEST(VideoMaskTracker, FindsThePosterAgainWhereACameraWhipWhileItWasHiddenTookIt) {
    if (!photosInstalled()) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 40;
    const testing::CoverPass disc{Path::disc, 1, 6, 8};
    const std::int64_t hidden = *disc.coveredFrom();
    const PosterRun run{"a disc over all of it while the camera whips", kFrames, [&](testing::TrackingScene& s) {
                            testing::panWithCamera(s, [hidden, held = disc.held](double f) {
                                return testing::ScenePoint{-(3 * f + 17 * std::clamp(f - double(hidden), 0.0, double(held))), 0};
                            });
                            passing(disc, true)(s);
                        },
                        std::nullopt};
    const PosterBoxes r = trackPoster(run);
    EXPECT_FALSE(r.result.stoppedEarly) << r.result.samples.size() << " kept";
    EXPECT_EQ(r.result.samples.size(), std::size_t(kFrames));
    EXPECT_LT(r.worst, 5.0);
    for (const MaskTrackingSample& s : r.result.samples) {
        const auto i = std::int64_t(std::lround(s.time * 30));
        if (i >= hidden && i < hidden + disc.held) {
            EXPECT_EQ(s.bridged, std::optional<bool>(true)) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace kavri
