/*
 * Tests how an animated mask is resolved at a given time. Point lists come from shape keyframes
 * and a position with scales comes from tracking samples, both interpolated between entries and
 * held at the ends. An animation is checked against its validity rules before a component uses it,
 * and evaluating a component or a whole layer mask yields plain points with the animation removed.
 * Further tests hold evaluation to sharing raster bytes and pin down which JSON keys are required.
 * The two point lists kA and kB serve as keyframes in most of these tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Masks/LayerMask.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The size check ends this helper before the loop could index past the shorter list. It does not
// end the calling test, which goes on to its next expectation.
void expectPoints(const std::vector<NormalizedPoint>& actual, const std::vector<NormalizedPoint>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << i;
    }
}

// Chosen so that the halfway shape is easy to check by hand: (0.2 + 0.6) / 2 = 0.4 and (0.2 + 0.4)
// / 2 = 0.3 for the first point, (0.6, 0.8) for the second.
const std::vector<NormalizedPoint> kA = {{0.2, 0.2}, {0.4, 0.6}};
const std::vector<NormalizedPoint> kB = {{0.6, 0.4}, {0.8, 1.0}};

TEST(MaskAnimation, ShapePointsHoldOutsideAndInterpolateBetweenKeyframes) {
    const std::vector<MaskShapeKeyframe> keyframes = {{1, kA}, {3, kB}};
    expectPoints(MaskAnimation::shapePoints({}, keyframes, 0), kA);
    expectPoints(MaskAnimation::shapePoints({}, keyframes, 1), kA);
    // Time 2 is halfway between the keyframes at 1 and 3, so each coordinate is the mean of kA and
    // kB.
    expectPoints(MaskAnimation::shapePoints({}, keyframes, 2), {{0.4, 0.3}, {0.6, 0.8}});
    expectPoints(MaskAnimation::shapePoints({}, keyframes, 3), kB);
    expectPoints(MaskAnimation::shapePoints({}, keyframes, 10), kB);
    // Without keyframes the first argument, the component's own points, comes back. The calls
    // above pass it empty to show that keyframes replace it.
    expectPoints(MaskAnimation::shapePoints(kB, {}, 2), kB);

    // Two points cannot be paired with three, so there is nothing to interpolate and the earlier
    // keyframe holds until the next one is reached.
    const std::vector<MaskShapeKeyframe> uneven = {{1, kA}, {3, {{0, 0}, {1, 1}, {0.5, 0.5}}}};
    expectPoints(MaskAnimation::shapePoints({}, uneven, 2), kA);

    const std::vector<MaskShapeKeyframe> three = {{0, kA}, {1, kB}, {2, kA}};
    // A time exactly on a middle keyframe gives that keyframe, and 1.5 must pick the second
    // segment, from kB back to kA.
    expectPoints(MaskAnimation::shapePoints({}, three, 1), kB);
    expectPoints(MaskAnimation::shapePoints({}, three, 1.5), {{0.4, 0.3}, {0.6, 0.8}});
}

TEST(MaskAnimation, TrackingSamplesInterpolateWithTheLowerConfidence) {
    // The fields are time, centre, horizontal scale, vertical scale and confidence. Halfway, the
    // centre is 0.6 and the scales 1.5, but the confidence is the smaller 0.6 and not the mean
    // 0.75.
    const std::vector<MaskTrackingSample> samples = {{0, {0.5, 0.5}, 1, 1, 0.9}, {1, {0.7, 0.5}, 2, 2, 0.6}};
    auto mid = MaskAnimation::trackingSample(samples, 0.5);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->time, 0.5);
    EXPECT_NEAR(mid->center.x, 0.6, 1e-12);
    EXPECT_NEAR(mid->center.y, 0.5, 1e-12);
    EXPECT_NEAR(mid->scaleX, 1.5, 1e-12);
    EXPECT_NEAR(mid->scaleY, 1.5, 1e-12);
    EXPECT_EQ(mid->confidence, 0.6);
    EXPECT_EQ(MaskAnimation::trackingSample(samples, -1), samples.front()) << "keeps its own time";
    EXPECT_EQ(MaskAnimation::trackingSample(samples, 5), samples.back());
    EXPECT_FALSE(MaskAnimation::trackingSample({}, 0.5));
}

// The lookups are public and take any list: a time that compares with nothing must not walk past
// the end of a one-entry list, and gives the last entry rather than not-a-number points.
TEST(MaskAnimation, NotANumberTimesGiveTheLastEntry) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct ShapeCase {
        std::vector<MaskShapeKeyframe> keyframes;
        double time;
        std::vector<NormalizedPoint> expected;
        const char* why;
    };
    // Each comparison with a not-a-number value is false, so a search that relies on one can run
    // off the list. With keyframes at 1 and 3 and such a time, the answer is the entry at 3, hence
    // kB.
    const ShapeCase shapes[] = {
        {{{1, kA}}, nan, kA, "one keyframe, time not a number"},
        {{{nan, kA}}, 2, kA, "one keyframe whose time is not a number"},
        {{{nan, kA}}, nan, kA, "both not a number"},
        {{{1, kA}, {3, kB}}, nan, kB, "two keyframes, time not a number"},
        {{{1, kA}, {nan, kB}}, 2, kB, "last keyframe time not a number"},
    };
    for (const ShapeCase& c : shapes) {
        SCOPED_TRACE(c.why);
        expectPoints(MaskAnimation::shapePoints({}, c.keyframes, c.time), c.expected);
    }

    const MaskTrackingSample first{0, {0.5, 0.5}, 1, 1, 0.9};
    const MaskTrackingSample last{1, {0.7, 0.5}, 2, 2, 0.6};
    MaskTrackingSample undated = first;
    undated.time = nan;
    struct SampleCase {
        std::vector<MaskTrackingSample> samples;
        double time;
        // Points at the locals above, which therefore have to be declared before the table and
        // outlive it.
        const MaskTrackingSample* expected;
        const char* why;
    };
    const SampleCase samples[] = {
        {{first}, nan, &first, "one sample, time not a number"},
        {{undated}, 0.5, &undated, "one sample whose time is not a number"},
        {{first, last}, nan, &last, "two samples, time not a number"},
    };
    for (const SampleCase& c : samples) {
        SCOPED_TRACE(c.why);
        const auto s = MaskAnimation::trackingSample(c.samples, c.time);
        ASSERT_TRUE(s);
        // Compared field by field: a stored not-a-number time is never equal to itself.
        EXPECT_EQ(std::isnan(s->time), std::isnan(c.expected->time));
        if (!std::isnan(c.expected->time)) {
            EXPECT_EQ(s->time, c.expected->time);
        }
        EXPECT_EQ(s->center, c.expected->center);
        EXPECT_EQ(s->scaleX, c.expected->scaleX);
        EXPECT_EQ(s->confidence, c.expected->confidence);
    }
}

TEST(MaskAnimation, ValidityRules) {
    auto sample = [](double t) { return MaskTrackingSample{t, {0.5, 0.5}, 1, 1, 1}; };
    // Times rise from 0 to 1024 and all points are kA, so the number of keyframes is the one thing
    // that can make this list invalid.
    std::vector<MaskShapeKeyframe> many(1025);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {double(i), kA};
    std::vector<MaskTrackingSample> manySamples;
    for (int i = 0; i < 1201; ++i) manySamples.push_back(sample(i));
    struct Case {
        MaskAnimation animation;
        bool valid;
        const char* why;
    };
    // The braces hold keyframes, tracking samples and origin, in that order. Each refused row
    // breaks a single rule and keeps the rest valid, so a failure names the rule that changed.
    const Case cases[] = {
        {{}, true, "empty"},
        {{{{1, kA}, {1, kB}}, {}, {}}, false, "equal keyframe times"},
        {{{{-0.0, kA}, {1, kB}}, {}, {}}, true, "minus zero time"},
        {{{{0, {{0, 0}}}}, {}, {}}, false, "keyframe with one point"},
        {{{{0, std::vector<NormalizedPoint>(65, {0.5, 0.5})}}, {}, {}}, false, "keyframe with 65 points"},
        {{{{0, kA}, {1, {{0, 0}, {1, 1}, {1, 0}}}}, {}, {}}, false, "keyframes with different counts"},
        {{many, {}, {}}, false, "1025 keyframes"},
        {{{}, manySamples, NormalizedPoint{0.5, 0.5}}, false, "1201 samples"},
        {{{}, {sample(0), sample(1)}, std::nullopt}, false, "samples without origin"},
        {{{}, {}, NormalizedPoint{0.5, 0.5}}, true, "origin without samples"},
        {{{}, {{0, {0.5, 0.5}, 0.009, 1, 1}}, NormalizedPoint{0.5, 0.5}}, false, "scale 0.009"},
        {{{}, {{0, {0.5, 0.5}, 1, 1, 1.01}}, NormalizedPoint{0.5, 0.5}}, false, "confidence 1.01"},
        {{{}, {sample(1), sample(0.5)}, NormalizedPoint{0.5, 0.5}}, false, "decreasing sample times"},
        {{{}, {}, NormalizedPoint{5.5, 0}}, false, "origin out of the area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.animation.isValid(), c.valid);
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_FALSE((MaskTrackingSample{kInf, {0.5, 0.5}, 1, 1, 1}).isValid());
}

TEST(MaskComponent, EvaluatedAppliesKeyframesThenTrackingAndDropsTheAnimation) {
    MaskComponent c;
    c.tool = MaskTool::radial;
    c.points = {{0.6, 0.5}, {0.6, 0.5}};
    // At 0.5 the tracked centre is 0.6 and the scale 1.5. A point at x 0.6 lies 0.1 from the
    // origin 0.5, so it lands at 0.6 + 0.1 × 1.5 = 0.75.
    c.animation = MaskAnimation{{}, {{0, {0.5, 0.5}, 1, 1, 0.9}, {1, {0.7, 0.5}, 2, 2, 0.6}}, NormalizedPoint{0.5, 0.5}};
    const MaskComponent at = c.evaluated(0.5);
    EXPECT_FALSE(at.animation);
    expectPoints(at.points, {{0.75, 0.5}, {0.75, 0.5}});
    EXPECT_EQ(at.id, c.id);

    // With no time, or one that is not finite, the component comes back whole, its animation
    // included.
    EXPECT_EQ(c.evaluated(std::nullopt), c);
    EXPECT_EQ(c.evaluated(kInf), c);

    MaskComponent untracked = c;
    untracked.animation->trackingOrigin.reset();
    EXPECT_FALSE(untracked.isValid());
    EXPECT_EQ(untracked.evaluated(0.5), untracked) << "an invalid animation is not evaluated";

    MaskComponent emptyAnimation = c;
    // An empty animation is valid, so it is evaluated: it is dropped and the component's own
    // points stay.
    emptyAnimation.animation = MaskAnimation{};
    const MaskComponent still = emptyAnimation.evaluated(2);
    EXPECT_FALSE(still.animation);
    EXPECT_EQ(still.points, c.points);

    MaskComponent keyed = c;
    keyed.points = kA;
    keyed.animation = MaskAnimation{{{1, kA}, {3, kB}}, {}, std::nullopt};
    expectPoints(keyed.evaluated(2).points, {{0.4, 0.3}, {0.6, 0.8}});

    LayerMask mask;
    mask.components = {c, keyed};
    EXPECT_EQ(mask.evaluated(std::nullopt), mask);
    const LayerMask evaluated = mask.evaluated(2);
    ASSERT_EQ(evaluated.components.size(), 2u);
    EXPECT_FALSE(evaluated.components[0].animation);
    expectPoints(evaluated.components[1].points, {{0.4, 0.3}, {0.6, 0.8}});
    EXPECT_EQ(evaluated.name, mask.name);
}

// Evaluation runs for every mask of every frame: a raster's bytes must be shared, not copied.
TEST(LayerMask, EvaluationSharesTheRasterBytes) {
    MaskComponent keyed;
    keyed.points = kA;
    keyed.animation = MaskAnimation{{{1, kA}, {3, kB}}, {}, std::nullopt};
    MaskComponent matte;
    matte.raster = MaskRaster::fromPNG(tinyGreyscalePng(), SubjectMaskSelection::subject);
    LayerMask mask;
    mask.components = {keyed, matte};
    // The address is compared because a copy would hold equal bytes and pass a comparison of
    // contents.
    const std::uint8_t* bytes = mask.components[1].raster->pngData().data.data();
    // The keyed component gives the first pass real evaluation work, while the second returns the
    // mask as it is; neither path may copy the raster.
    for (const std::optional<double> time : {std::optional<double>(2.0), std::optional<double>()}) {
        SCOPED_TRACE(time ? "at a time" : "without a time");
        const LayerMask evaluated = mask.evaluated(time);
        ASSERT_TRUE(evaluated.components[1].raster);
        EXPECT_EQ(evaluated.components[1].raster->pngData().data.data(), bytes);
        EXPECT_EQ(evaluated.components[1].raster, mask.components[1].raster);
    }
}

TEST(MaskAnimation, CodesKeyframesAndSamplesAlwaysAndTheOriginOnlyWhenPresent) {
    MaskAnimation a{{{1, kA}}, {}, std::nullopt};
    Json j = json::encode(a);
    EXPECT_TRUE(j.contains("tracking"));
    // An empty sample list is still written as an empty array, because decoding below refuses an
    // object without that key.
    EXPECT_TRUE(j["tracking"].empty());
    EXPECT_FALSE(j.contains("trackingOrigin"));
    EXPECT_EQ(json::decode<MaskAnimation>(j), a);
    MaskAnimation tracked{{}, {{0.5, {0.1, 0.2}, 1.5, 0.5, 0.75}}, NormalizedPoint{0.3, 0.4}};
    EXPECT_EQ(json::decode<MaskAnimation>(json::encode(tracked)), tracked);

    Json noTracking = j;
    noTracking.erase("tracking");
    EXPECT_THROW(json::decode<MaskAnimation>(noTracking), JsonDecodingError);
    Json sampleWithoutConfidence = json::encode(tracked);
    // A sample has no default confidence: leaving it out is an error, even with the other fields
    // present.
    sampleWithoutConfidence["tracking"][0].erase("confidence");
    EXPECT_THROW(json::decode<MaskAnimation>(sampleWithoutConfidence), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
