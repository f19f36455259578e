/*
 * Checks the stored result of tracking a layer: which trackings are valid, how they move in time,
 * how a sample is looked up and projected onto the canvas, and how they are written to JSON. Other
 * tests decide whether a tracking still belongs to its target clip, its source clip and the file
 * on disk. Small builders make a valid tracking, and a test then changes one thing, so a failure
 * points at that rule. The file tests work on a real file in a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Platform/Foundation/Errors.hpp"
#include "Tracking/LayerTracking.hpp"

namespace kavri {
namespace {

// The corners go clockwise from the top left with y running downwards; screen mode refuses the
// opposite order.
const std::vector<NormalizedPoint> kScreen = {{0.2, 0.2}, {0.8, 0.25}, {0.75, 0.8}, {0.25, 0.7}};

// The samples are 0.1 s apart from time 0 and have no end times, so a test that adds a projection
// must add these too.
LayerTracking positionTracking(std::size_t count = 2) {
    LayerTracking t;
    t.source.clipID = Uuid::random();
    t.source.assetID = Uuid::random();
    t.source.duration = 4;
    t.source.fileSize = 1000;
    t.anchor = {0.5, 0.5};
    for (std::size_t i = 0; i < count; ++i) t.samples.push_back({0.1 * double(i), {{0.5, 0.5}}, 0.9, std::nullopt});
    return t;
}

// Every sample gets the same corners, so the screen stands still unless a test changes it.
LayerTracking screenTracking() {
    LayerTracking t = positionTracking();
    t.mode = LayerTrackingMode::screen;
    for (auto& s : t.samples) s.points = kScreen;
    return t;
}

LayerTrackingProjection projection() { return {1920, 1080, 1920, 1080, 2, 1, 1, 0}; }

TEST(LayerTracking, ValidityRules) {
    struct Case {
        std::function<LayerTracking()> make;
        bool valid;
        const char* why;
    };
    // Returns a builder that holds its own copies of the base and the change, since both arguments
    // are gone when the cases run. The default base is made anew on each call.
    auto with = [](std::function<void(LayerTracking&)> change, LayerTracking base = positionTracking()) {
        return [=] {
            LayerTracking t = base;
            change(t);
            return t;
        };
    };
    // Several limits are tried on both sides, such as 2 and 600 samples against 1 and 601. An end
    // time may pass the next sample's time by a rounding error: 1e-10 is accepted, 1e-8 is not.
    const Case cases[] = {
        {[] { return positionTracking(2); }, true, "2 samples"},
        {[] { return positionTracking(600); }, true, "600 samples"},
        {[] { return positionTracking(1); }, false, "1 sample"},
        {[] { return positionTracking(601); }, false, "601 samples"},
        {with([](auto& t) { t.anchor = {-4, 5}; }), true, "anchor at the limits"},
        {with([](auto& t) { t.anchor = {-4.000001, 0}; }), false, "anchor beyond -4"},
        {with([](auto& t) { t.samples[0].points = {{5, -4}}; }), true, "point at the limits"},
        {with([](auto& t) { t.samples[1].time = 1'000'000; }), true, "time 1000000"},
        {with([](auto& t) { t.samples[0].time = -0.5; }), false, "negative time"},
        {with([](auto& t) { t.samples[0].time = -0.0; }), true, "negative zero time"},
        {with([](auto& t) { t.samples[1].time = t.samples[0].time; }), false, "equal times"},
        {with([](auto& t) { t.source.fileSize = -1; }), false, "negative file size"},
        {with([](auto& t) { t.samples[0].confidence = 1.1; }), false, "confidence above 1"},
        {with([](auto& t) { t.samples[0].points.push_back({0.1, 0.1}); }), false, "two points in position mode"},
        {with([](auto& t) { t.projection = projection(); }), false, "projection without end times"},
        {with([](auto& t) {
             t.projection = projection();
             // A projected tracking needs an end time on its samples. This one ends exactly where
             // the next sample begins, which is allowed.
             t.samples[0].endTime = 0.1;
             t.samples[1].endTime = 0.2;
         }),
         true, "projection with end times"},
        {with([](auto& t) { t.samples[0].endTime = 0.1 + 1e-10; }), true, "end time 1e-10 past the next sample"},
        {with([](auto& t) { t.samples[0].endTime = 0.1 + 1e-8; }), false, "end time 1e-8 past the next sample"},
        {with([](auto& t) { t.samples[1].endTime = 0.1; }), false, "end time not after the start"},
        {with([](auto& t) { t.source.rate = 10; }), true, "source rate 10"},
        {with([](auto& t) { t.source.rate = 10.5; }), false, "source rate 10.5"},
        {with([](auto& t) { t.source.duration = 0; }), false, "zero duration"},
        {with([](auto& t) { t.source.start = -1; }), false, "negative start"},
        {with([](auto& t) { t.source.keyframes.resize(1024); }), true, "1024 keyframes"},
        {with([](auto& t) { t.source.keyframes.resize(1025); }), false, "1025 keyframes"},
        {with([](auto& t) { t.source.keyframes = {MotionKeyframe{}}, t.source.keyframes[0].scale = 0; }), false,
         "keyframe scale 0"},
        {with([](auto& t) { t.source.keyframes = {MotionKeyframe{}}, t.source.keyframes[0].opacity = 1.5; }), false,
         "keyframe opacity 1.5"},
        {with([](auto& t) {
             t.source.keyframes = {MotionKeyframe{}};
             t.source.keyframes[0].outgoingCurve = MotionTimingCurve{2, 0, 1, 1};
         }),
         false, "keyframe with an invalid curve"},
        {[] { return screenTracking(); }, true, "convex screen"},
        {with([](auto& t) { t.samples[0].points = {kScreen[0], kScreen[3], kScreen[2], kScreen[1]}; },
              screenTracking()),
         false, "counter-clockwise corners"},
        {with([](auto& t) { t.samples[0].points = {kScreen[0], kScreen[2], kScreen[1], kScreen[3]}; },
              screenTracking()),
         false, "self-intersecting"},
        {with([](auto& t) { t.samples[0].points = {{0.2, 0.2}, {0.5, 0.2}, {0.8, 0.2}, {0.5, 0.8}}; },
              screenTracking()),
         false, "degenerate corner"},
        {with([](auto& t) { t.samples[0].points = {{0.5, 0.5}}; }, screenTracking()), false, "one point in screen mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The tracking is built here, inside the trace, so that a failure names its case.
        EXPECT_EQ(c.make().isValid(), c.valid);
    }
}

TEST(LayerTrackingProjection, ValidityRules) {
    LayerTrackingProjection p = projection();
    // The rate and the scale sit on values that still pass, so the canvas width alone makes the
    // next check fail.
    p.targetClockRate = 10;
    p.sourceTimeScale = 0.01;
    EXPECT_TRUE(p.isValid());
    p.canvasWidth = 0.5;
    EXPECT_FALSE(p.isValid());
    // Starts again from a valid projection, as the canvas width of 0.5 would hide the result of
    // the next checks.
    p = projection();
    p.sourceTimeOffset = -1e12;
    EXPECT_TRUE(p.isValid()) << "the offsets need only be finite";
    p.targetClockAtSequenceZero = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(p.isValid());
}

TEST(LayerTracking, ShiftingKeepsTheSourceTimeOfEverySample) {
    LayerTracking t = positionTracking();
    t.projection = LayerTrackingProjection{1920, 1080, 1920, 1080, 2, 0.5, 1, 3};
    t.samples[0].endTime = 0.05;
    t.samples[1].endTime = 0.15;
    // A shift by 0 changes nothing at all, so exact equality holds here.
    EXPECT_EQ(t.shiftedInTime(0), t);

    const LayerTracking shifted = t.shiftedInTime(2);
    EXPECT_DOUBLE_EQ(shifted.samples[1].time, 2.1);
    EXPECT_DOUBLE_EQ(*shifted.samples[0].endTime, 2.05);
    // The clock at sequence zero moves along with the samples, from 3 to 5.
    EXPECT_DOUBLE_EQ(shifted.projection->targetClockAtSequenceZero, 5);
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
        // Source time is offset + scale × sample time. As the sample times grow by 2, the offset
        // must fall by 2 × scale, or the tracking would point at other source frames.
        const double before = t.projection->sourceTimeOffset + t.projection->sourceTimeScale * t.samples[i].time;
        const double after =
            shifted.projection->sourceTimeOffset + shifted.projection->sourceTimeScale * shifted.samples[i].time;
        EXPECT_NEAR(before, after, 1e-12);
    }
    const LayerTracking back = shifted.shiftedInTime(-2);
    // Adding 2 and taking it away again may leave a rounding error, hence the tolerance.
    EXPECT_NEAR(back.samples[1].time, t.samples[1].time, 1e-12);
    EXPECT_EQ(back.source, t.source);
}

// The matching functions accept this local struct, so they depend on the names of the members and
// not on a particular clip class. The members must keep these names.
struct FakeClip {
    Uuid id, assetID;
    double start = 0, sourceIn = 0, duration = 0;
    std::optional<double> playbackRate, maskTimeOffset;
    double x = 0, y = 0, scale = 1;
    std::vector<MotionKeyframe> keyframes;
};

TEST(LayerTracking, MatchesTheTargetClockAndTheSourceClip) {
    LayerTracking t = positionTracking();
    // Without a projection there is no recorded clock to disagree with, so the values passed do
    // not matter.
    EXPECT_TRUE(t.matchesTargetClock(5, 1, std::nullopt, std::nullopt)) << "no projection";
    t.projection = projection();
    t.projection->targetClockRate = 2;
    t.projection->targetClockAtSequenceZero = 3.5;  // sourceIn 5 - 2 × start 1 + offset 0.5
    EXPECT_TRUE(t.matchesTargetClock(5, 1, 2.0, 0.5));
    // An absent offset counts as 0, which gives 5 - 2 × 1 = 3 instead of 3.5.
    EXPECT_FALSE(t.matchesTargetClock(5, 1, 2.0, std::nullopt));
    // An absent rate counts as 1, which differs from the recorded 2 and also gives 4.5 for the
    // clock.
    EXPECT_FALSE(t.matchesTargetClock(5, 1, std::nullopt, 0.5));
    FakeClip target;
    target.start = 1;
    target.sourceIn = 5;
    target.playbackRate = 2.0;
    target.maskTimeOffset = 0.5;
    // The same values read from a clip must give the same answer as when passed one by one.
    EXPECT_TRUE(t.matchesTargetClockOf(target));

    FakeClip source;
    // Identity and duration are copied from the tracked source; the other members match by their
    // defaults.
    source.id = t.source.clipID;
    source.assetID = t.source.assetID;
    source.duration = 4;
    EXPECT_TRUE(t.source.matchesClip(source)) << "an absent playback rate counts as 1";
    FakeClip moved = source;
    moved.x = 1;
    EXPECT_FALSE(t.source.matchesClip(moved));
    FakeClip keyed = source;
    // Even a keyframe with default values counts as a change, because the recorded source has
    // none.
    keyed.keyframes.push_back(MotionKeyframe{});
    EXPECT_FALSE(t.source.matchesClip(keyed));
}

TEST(LayerTracking, LooksUpTheObservationAtATime) {
    // Two held observations with a gap between them, then a last one ending at 1.0.
    LayerTracking held = positionTracking(3);
    // The members are the time, the points, the confidence and the end time. With an end time a
    // sample is held until then and not blended with the next.
    held.samples[0] = {0.0, {{0.1, 0.1}}, 0.9, 0.2};
    held.samples[1] = {0.4, {{0.2, 0.2}}, 0.8, 0.6};
    // This sample begins exactly where the one before it ends, which sets up the lookup just
    // before 0.6.
    held.samples[2] = {0.6, {{0.3, 0.3}}, 0.7, 1.0};
    LayerTracking interpolated = positionTracking(2);
    interpolated.samples[0] = {1.0, {{0.2, 0.4}}, 0.9, std::nullopt};
    interpolated.samples[1] = {2.0, {{0.4, 0.8}}, 0.6, std::nullopt};
    LayerTracking disabled = interpolated;
    disabled.isEnabled = false;
    LayerTracking folding = screenTracking();
    folding.samples[0].time = 0;
    folding.samples[1].time = 1;
    folding.samples[1].points = {{0.8, 0.25}, {0.2, 0.2}, {0.25, 0.7}, {0.75, 0.8}};  // mirrored: folds half way
    struct Case {
        const LayerTracking* tracking;
        double time;
        std::optional<NormalizedPoint> point;
        double confidence;
        const char* why;
    };
    // Half way between the two interpolated samples the point is ((0.2 + 0.4) / 2, (0.4 + 0.8) /
    // 2) = (0.3, 0.6), and the confidence is the lower of 0.9 and 0.6. Without end times, a lookup
    // up to about 1e-6 outside the samples still finds the nearest one. Where no point is
    // expected, the confidence in the case is not used.
    for (const Case& c : {Case{&held, 0.1, NormalizedPoint{0.1, 0.1}, 0.9, "held within its end time"},
                          Case{&held, 0.3, std::nullopt, 0, "a gap between observations"},
                          Case{&held, 0.6 - 1e-7, NormalizedPoint{0.2, 0.2}, 0.8, "the earlier one just before the next"},
                          Case{&held, 1.0 - 0.5e-9, std::nullopt, 0, "gone 1e-9 before the last end time"},
                          Case{&interpolated, 1.5, NormalizedPoint{0.3, 0.6}, 0.6, "interpolated with the lower confidence"},
                          Case{&interpolated, 1.0 - 0.5e-6, NormalizedPoint{0.2, 0.4}, 0.9, "the first just before it"},
                          Case{&interpolated, 1.0 - 2e-6, std::nullopt, 0, "nothing well before the first"},
                          Case{&interpolated, 2.0 + 0.5e-6, NormalizedPoint{0.4, 0.8}, 0.6, "the last just after it"},
                          Case{&interpolated, 2.0 + 2e-6, std::nullopt, 0, "nothing after the last without an end"},
                          Case{&disabled, 1.5, std::nullopt, 0, "a disabled tracking observes nothing"}}) {
        SCOPED_TRACE(c.why);
        const std::optional<LayerTrackingSample> s = c.tracking->sample(c.time);
        // Stops the test on a mismatch, because the lines below read both values.
        ASSERT_EQ(s.has_value(), c.point.has_value());
        if (!s) continue;
        EXPECT_NEAR(s->points.front().x, c.point->x, 1e-9);
        EXPECT_NEAR(s->points.front().y, c.point->y, 1e-9);
        EXPECT_DOUBLE_EQ(s->confidence, c.confidence);
    }
    // At 0.1 the top corners have moved only from x = 0.2 and 0.8 to 0.26 and 0.74, so the quad is
    // still convex.
    EXPECT_TRUE(folding.sample(0.1));
    // Half way, all four corners lie on x = 0.5. Both samples are valid on their own, so the
    // interpolated shape has to be checked as well.
    EXPECT_FALSE(folding.sample(0.5));
}

TEST(LayerTracking, ProjectsSourcePointsOntoTheCanvasAsTheSourceClipIsPlacedThen) {
    LayerTracking t = positionTracking();
    // A 960 × 540 analysis of a source on a 1920 × 1080 canvas, the source clip shifted and keyed.
    t.projection = LayerTrackingProjection{960, 540, 1920, 1080, 0, 1, 1, 0};
    t.source.x = 100;
    const LayerTrackingSample s{0, {{0.5, 0.5}}, 1, 1.0};
    // The middle of the analysed picture is the middle of the canvas, 960, and the source clip's
    // shift of 100 is added in canvas units.
    EXPECT_NEAR(t.projectedSample(s, 0).points[0].x, (100 + 960.0) / 1920, 1e-12);
    EXPECT_NEAR(t.projectedSample(s, 0).points[0].y, 0.5, 1e-12);
    MotionKeyframe a, b;
    a.time = 0, b.time = 2;
    // Both keyframes have the same scale, so only x changes between them.
    a.scale = b.scale = 0.5;
    b.x = 192;
    t.source.keyframes = {a, b};
    // At 1 s the keyframes give x = 96 and half size; the time looked up, not the sample's, counts.
    EXPECT_NEAR(t.projectedSample(s, 1).points[0].x, (96 + 480 + 480) / 1920.0, 1e-9);
    EXPECT_NEAR(t.projectedSample(s, 1).points[0].y, 0.5, 1e-12);
    // Without a projection the sample comes back unchanged.
    EXPECT_EQ(positionTracking().projectedSample(s, 1), s);
}

TEST(LayerTracking, DecodingNeedsEveryRequiredKeyAndKnownRawValues) {
    LayerTracking t = screenTracking();
    t.source.modified = Date(700'000'000.5);
    // The largest 64-bit value fits neither a signed integer nor a double exactly, so it shows
    // whether the number is kept whole on its way through JSON.
    t.source.fileIdentity = LayerTrackingFileIdentity{~std::uint64_t(0), 42};
    t.source.keyframes = {MotionKeyframe{}};
    t.stopReason = LayerTrackingStopReason::frameLimit;
    Json j = json::encode(t);
    EXPECT_EQ(json::decode<LayerTracking>(j), t);
    EXPECT_EQ(j["source"]["fileIdentity"]["device"], ~std::uint64_t(0));

    Json plain = json::encode(positionTracking());
    // Unset optional members leave out their keys rather than writing null, and decoding takes a
    // missing key as unset.
    EXPECT_FALSE(plain.contains("projection"));
    EXPECT_FALSE(plain.contains("stopReason"));
    EXPECT_FALSE(plain["samples"][0].contains("endTime"));
    const LayerTracking decoded = json::decode<LayerTracking>(plain);
    EXPECT_FALSE(decoded.projection);
    EXPECT_FALSE(decoded.stopReason);

    // A missing required key is an error; no default takes its place.
    Json noEnabled = plain;
    noEnabled.erase("isEnabled");
    EXPECT_THROW(json::decode<LayerTracking>(noEnabled), JsonDecodingError);
    Json rotation = plain;
    rotation["mode"] = "rotation";
    EXPECT_THROW(json::decode<LayerTracking>(rotation), JsonDecodingError);
    // A file size with a fraction is refused, not cut to 10.
    Json fractionalSize = plain;
    fractionalSize["source"]["fileSize"] = 10.5;
    EXPECT_THROW(json::decode<LayerTracking>(fractionalSize), JsonDecodingError);
    // The file number is unsigned, so -1 must be refused and not wrap round to a huge value.
    Json negativeInode = j;
    negativeInode["source"]["fileIdentity"]["inode"] = -1;
    EXPECT_THROW(json::decode<LayerTracking>(negativeInode), JsonDecodingError);
}

// Gives each test its own folder with a ten-byte file in it. The random name keeps tests that run
// at the same time apart.
class LayerTrackingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("kavri-tracking-" + Uuid::random().toString());
        std::filesystem::create_directories(folder);
        file = folder / "clip.mov";
        // The temporary stream closes at the end of this statement, so all ten bytes are written
        // before a test asks for the size.
        std::ofstream(file) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder, file;
};

TEST_F(LayerTrackingFileTest, SnapshotsRegularFilesThroughLinks) {
    const auto s = LayerTrackingFile::snapshot(file.string());
    EXPECT_EQ(s.size, 10);
    EXPECT_TRUE(s.modified);
    const auto link = folder / "link.mov";
    std::filesystem::create_symlink(file, link);
    // The link is followed: size, date and identity are those of the file it leads to, not of the
    // link.
    EXPECT_EQ(LayerTrackingFile::snapshot(link.string()), s);

    // Caught by hand to compare the message, which a plain check for the exception type would not
    // do.
    try {
        LayerTrackingFile::snapshot(folder.string());
        FAIL() << "a folder was accepted";
    } catch (const StudioError& e) {
        EXPECT_STREQ(e.what(), "원본 영상을 확인할 수 없습니다.");
    }
    // A missing file reports the system's error, unlike a folder, which exists but is not a
    // regular file.
    EXPECT_THROW(LayerTrackingFile::snapshot((folder / "missing.mov").string()), PosixError);
}

TEST_F(LayerTrackingFileTest, SourceMatchesTheFileBySizeDateAndIdentity) {
    const auto s = LayerTrackingFile::snapshot(file.string());
    LayerTrackingSource source;
    source.fileSize = s.size;
    source.modified = s.modified;
    source.fileIdentity = s.identity;
    EXPECT_TRUE(source.matchesFile(file.string()));

    LayerTrackingSource otherFile = source;
    // Stands for a file replaced by another of the same size and date, which only the identity
    // tells apart.
    otherFile.fileIdentity->inode += 1;
    EXPECT_FALSE(otherFile.matchesFile(file.string())) << "same size and date, new file number";
    otherFile.fileIdentity.reset();
    EXPECT_TRUE(otherFile.matchesFile(file.string())) << "no identity recorded";
    LayerTrackingSource undated = source;
    // The identity may be absent but the date may not: without a recorded date the source does not
    // match a file that has one.
    undated.modified.reset();
    EXPECT_FALSE(undated.matchesFile(file.string()));
    LayerTrackingSource bigger = source;
    bigger.fileSize = 11;
    EXPECT_FALSE(bigger.matchesFile(file.string()));

    std::filesystem::remove(file);
    // A missing file is an error and not a mismatch, so callers must be ready for the exception as
    // well as for false.
    EXPECT_THROW(source.matchesFile(file.string()), PosixError);
}

}  // namespace
}  // namespace kavri
