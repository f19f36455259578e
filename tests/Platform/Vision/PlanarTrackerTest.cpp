/*
 * Runs the planar tracker over synthetic scenes whose true corner positions are known, and
 * compares its reports with that truth. Frames are reduced to one grey channel and handed over in
 * order; frame 0 and its true corners start the tracker, and later frames go through track(). The
 * cases cover accuracy in motion, falling confidence under an occluder, and refusal of a region
 * that offers nothing to follow.
 */
#include "Platform/Vision/PlanarTracker.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Foundation/Errors.hpp"
#include "support/SyntheticTrackingScene.hpp"

namespace kavri::vision {
namespace {

using testing::ScenePoint;
using testing::TrackingScene;

// Copies the second byte of each four-byte pixel, which is green in both BGRA and RGBA order, into
// a tightly packed plane. Reading through row() keeps any row padding out of the result.
imaging::Bitmap greyFrame(const TrackingScene& scene, std::int64_t i) {
    const av::PixelBuffer b = scene.frame(i);
    imaging::Bitmap g;
    g.width = b.width();
    g.height = b.height();
    g.format = imaging::PixelFormat::gray8;
    g.data.resize(std::size_t(g.width) * std::size_t(g.height));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.data[std::size_t(y * g.width + x)] = b.row(0, y)[4 * x + 1];
    return g;
}

std::array<Point, 4> cornersOf(const std::array<ScenePoint, 4>& q) {
    return {Point{q[0].x, q[0].y}, Point{q[1].x, q[1].y}, Point{q[2].x, q[2].y}, Point{q[3].x, q[3].y}};
}

// Pairs corners by index, so both arrays must list them in the same order. The largest distance is
// returned, not the mean, so one bad corner cannot hide behind three good ones.
double worstCornerError(const TrackerObservation& seen, const std::array<ScenePoint, 4>& truth) {
    double worst = 0;
    for (std::size_t k = 0; k < 4; ++k)
        worst = std::max(worst, std::hypot(seen.corners[k].x - truth[k].x, seen.corners[k].y - truth[k].y));
    return worst;
}

TEST(PlanarTracker, FollowsAMovingPatchAndAPlaneInPerspectiveWithinAPixel) {
    struct Case {
        TrackingScene scene;
        TrackerModel model;
        const char* why;
    };
    constexpr std::int64_t kFrames = 40;
    for (const Case& c : {Case{testing::movingPatchScene(320, 180, 48, kFrames), TrackerModel::box, "box on a moving patch"},
                          Case{testing::perspectivePlaneScene(320, 180, kFrames), TrackerModel::quad, "plane in perspective"}}) {
        SCOPED_TRACE(c.why);
        PlanarTracker tracker(c.model, greyFrame(c.scene, 0), cornersOf(c.scene.cornersAt(0)));
        double worst = 0;
        for (std::int64_t i = 1; i < kFrames; ++i) {
            const std::optional<TrackerObservation> seen = tracker.track(greyFrame(c.scene, i));
            // Has to stop the test here, because the next lines dereference the optional.
            ASSERT_TRUE(seen) << "frame " << i;
            EXPECT_GT(seen->confidence, 0.8) << "frame " << i;
            worst = std::max(worst, worstCornerError(*seen, c.scene.cornersAt(i)));
        }
        EXPECT_LT(worst, 1.0);
    }
}

TEST(PlanarTracker, LosesConfidenceWhenABarHidesMostOfThePatch) {
    TrackingScene scene = testing::movingPatchScene(320, 180, 48, 40);
    scene.planeAt = [](double) { return testing::PlaneHomography{1, 0, 140, 0, 1, 60, 0, 0, 1}; };
    // The bar slides in from the left over the still patch (x 140…188) from frame 10 on.
    scene.occluderAt = [](std::int64_t i) -> std::optional<std::array<double, 2>> {
        // The right edge of the bar is at 130 in frame 10, reaches 142 in frame 13 and passes the
        // patch's middle (164) in frame 19 at 166.
        if (i < 10) return std::nullopt;
        return std::array<double, 2>{0, 130 + 4.0 * double(i - 10)};
    };
    PlanarTracker tracker(TrackerModel::box, greyFrame(scene, 0), cornersOf(scene.cornersAt(0)));
    double lowest = 1;
    for (std::int64_t i = 1; i < 10; ++i) {
        const std::optional<TrackerObservation> seen = tracker.track(greyFrame(scene, i));
        ASSERT_TRUE(seen);
        EXPECT_GT(seen->confidence, 0.8);
    }
    for (std::int64_t i = 10; i < 30; ++i) {
        const std::optional<TrackerObservation> seen = tracker.track(greyFrame(scene, i));
        // An empty result counts as confidence 0, so a tracker that gives up also passes.
        lowest = seen ? std::min(lowest, seen->confidence) : 0;
        if (lowest < 0.5) break;
    }
    EXPECT_LT(lowest, 0.5);
}

TEST(PlanarTracker, RefusesARegionWithoutTexture) {
    imaging::Bitmap flat;
    flat.width = 64;
    flat.height = 64;
    flat.format = imaging::PixelFormat::gray8;
    // A single grey value leaves no gradient inside the quad, so the constructor itself has to
    // throw.
    flat.data.assign(64 * 64, 90);
    EXPECT_THROW(PlanarTracker(TrackerModel::quad, flat, {Point{10, 10}, Point{50, 10}, Point{50, 50}, Point{10, 50}}),
                 StudioError);
}

}  // namespace
}  // namespace kavri::vision
