/*
 * Checks the mapping between timeline data and points on screen, in both directions.
 * TimelineGeometry::make derives lanes, scale and duration from a project, while the other tests
 * fill in a geometry by hand to keep the numbers simple. Clips become boxes, and presses are
 * resolved back to a lane, a clip, a clip edge or a time. Out-of-range and NaN input is covered
 * throughout, since each lookup has a defined answer for it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Timeline/TimelineGeometry.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

// Rows run top to bottom as V2, V1, A1, A2, A3: video tracks count upwards and audio tracks
// downwards, so video track 0 is row 1 and audio track 0 is row 2.
TimelineGeometry twoByThree() {
    TimelineGeometry g;
    g.lanes = {{TimelineMediaRole::video, 1}, {TimelineMediaRole::video, 0}, {TimelineMediaRole::audio, 0},
               {TimelineMediaRole::audio, 1}, {TimelineMediaRole::audio, 2}};
    return g;
}

TEST(TimelineGeometry, BuildsLanesAboveTheHighestTrackOfEachRole) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid sound = f.asset(MediaKind::audio, 60);
    f.clip(media, TimelineMediaRole::video, 0, 0, 2);
    const Uuid music = f.clip(sound, TimelineMediaRole::audio, 1, 0, 2);
    f.edit(music).mediaRole = std::nullopt;  // the role follows the audio asset
    // Each role gets one spare lane beyond its highest used track: video uses only V1 and shows
    // V2, audio reaches A2 and shows A3.
    const TimelineGeometry g = TimelineGeometry::make(f.project, 2);
    std::vector<std::string> labels;
    for (const TimelineLane& lane : g.lanes) labels.push_back(lane.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"V2", "V1", "A1", "A2", "A3"}));
    EXPECT_EQ(g.clipRoles.at(music), TimelineMediaRole::audio);
    EXPECT_EQ(g.pixelsPerSecond, 100);
    EXPECT_EQ(g.duration, 2);
    // Track 15 is V16, and no spare V17 appears above it.
    f.clip(media, TimelineMediaRole::video, 15, 0, 2);
    EXPECT_EQ(TimelineGeometry::make(f.project, 1).lanes.front().label(), "V16");
    f.project.workspace = Workspace::audio;
    EXPECT_EQ(TimelineGeometry::make(f.project, 1).lanes.front().label(), "A1");
    struct Zoom {
        double zoom, pixelsPerSecond;
    };
    // One unit of zoom is 50 points a second. NaN counts as zoom 1, zero is raised to a tiny
    // positive zoom, and anything above 8 is held at 400 points a second.
    for (const Zoom& z : {Zoom{NAN, 50}, Zoom{0, 50 * 0.000001}, Zoom{9, 400}, Zoom{8, 400}}) {
        SCOPED_TRACE(z.zoom);
        EXPECT_EQ(TimelineGeometry::make(f.project, z.zoom).pixelsPerSecond, z.pixelsPerSecond);
    }
    EXPECT_EQ((TimelineLane{TimelineMediaRole::audio, 15}).label(), "A16");
}

TEST(TimelineGeometry, FindsLanesAndClipBoxes) {
    const TimelineGeometry g = twoByThree();
    struct Case {
        double y;
        std::optional<std::size_t> row;
    };
    // Rows start every 48 points from 44 but are 44 tall, so row 0 covers 44 up to 88 and the 4
    // points before 92 belong to no lane.
    for (const Case& c : {Case{44, 0}, Case{87.9, 0}, Case{88, std::nullopt}, Case{92, 1}, Case{43.9, std::nullopt},
                          Case{44 + 48 * 5, std::nullopt}, Case{NAN, std::nullopt}}) {
        SCOPED_TRACE(c.y);
        const auto lane = g.lane(c.y);
        ASSERT_EQ(lane.has_value(), c.row.has_value());
        if (lane) {
            EXPECT_EQ(*lane, g.lanes[*c.row]);
        }
    }
    TimelineClip away;
    away.mediaRole = TimelineMediaRole::video;
    away.track = 3;  // no such lane: boxed in row 3
    away.start = -1;
    away.duration = 2;
    // The left side is held at 0 for the negative start, but the width keeps the full 2 seconds,
    // 100 points. The box is inset 4 points at the top and bottom of its lane, leaving 36 of 44.
    EXPECT_EQ(g.clipFrame(away), (Rect{0, 44 + 48 * 3 + 4, 100, 36}));
    TimelineClip empty;
    empty.duration = 0;
    empty.start = 1;
    EXPECT_EQ(g.clipFrame(empty), (Rect{50, 44 + 48 + 4, TimelineGeometry::kMinimumClipWidth, 36}))
        << "a clip of no length still shows a few points wide";
    EXPECT_EQ(g.laneFrame(TimelineMediaRole::audio, 0, 300), (Rect{0, 44 + 96, 300, 44}));

    TimelineClip under;
    under.mediaRole = TimelineMediaRole::video;
    under.duration = 4;
    TimelineClip over = under;
    // The copy carries the same id, so it needs a new one for the result to show which clip was
    // hit.
    over.id = Uuid::random();
    const CowList<TimelineClip> clips{under, over};
    // Both boxes cover 0 to 200 points; the later clip in the list wins.
    EXPECT_EQ(g.clip(10, 44 + 48 + 10, clips)->id, over.id);
    EXPECT_EQ(g.clip(200, 44 + 48 + 10, clips), nullptr) << "the right border is outside";

    // One frame split from a clip's start, 1.7 points at 50 points a second: its box reaches over
    // the start of the rest, drawn on top of it, and takes the press there.
    TimelineClip frame = under;
    frame.id = Uuid::random();
    frame.start = 4;
    frame.duration = 1.0 / 30;
    TimelineClip rest = under;
    rest.id = Uuid::random();
    rest.start = 4 + 1.0 / 30;
    const CowList<TimelineClip> pieces{frame, rest};
    EXPECT_TRUE(g.isWidened(frame));
    EXPECT_FALSE(g.isWidened(rest));
    EXPECT_EQ(g.clipFrame(frame), (Rect{200, 44 + 48 + 4, 6, 36}));
    // The widened box covers 200 to 206 while the rest begins near 201.7, so 205 is inside both.
    // The widened clip wins although it comes earlier in the list, and 206 is already outside it.
    EXPECT_EQ(g.clip(205, 44 + 48 + 10, pieces)->id, frame.id);
    EXPECT_EQ(g.clip(206, 44 + 48 + 10, pieces)->id, rest.id);
}

TEST(TimelineGeometry, GrabsEdgesWithinEightPointsOrAThirdOfTheBoxLeavingANarrowBoxItsBody) {
    TimelineGeometry g = twoByThree();
    // At one point a second, a clip's duration equals its width in points.
    g.pixelsPerSecond = 1;
    TimelineClip clip;
    clip.start = 100;
    struct Case {
        double width, x;
        std::optional<TimelineClipEdge> edge;
    };
    // A 60-point box has 8-point zones, so the end zone starts at 152. At 12 points a third gives
    // 4, and 104 still counts as the start. At 9 points, leaving a 4-point body gives (9 - 4) / 2
    // = 2.5, so 102.5 is the last grab.
    const Case cases[] = {
        {60, 152, TimelineClipEdge::end}, {60, 151, std::nullopt}, {60, 100, TimelineClipEdge::start},
        {12, 104, TimelineClipEdge::start}, {12, 105, std::nullopt}, {10, 105, std::nullopt},
        // Below 12 points the zones give way to a 4-point body: a box at the minimum width
        // trims only from its outer points.
        {9, 102.5, TimelineClipEdge::start}, {9, 103, std::nullopt},
        {6, 101, TimelineClipEdge::start}, {6, 102, std::nullopt}, {6, 104, std::nullopt}, {6, 105, TimelineClipEdge::end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide at " << c.x);
        clip.duration = c.width;
        EXPECT_EQ(g.edge(clip, c.x), c.edge);
    }
}

TEST(TimelineGeometry, ConvertsPointsToFrameTimes) {
    TimelineGeometry g;
    g.frameRate = 32;
    g.pixelsPerSecond = 64;
    g.duration = 2;
    // 3 points are 3 / 64 of a second, or 1.5 frames at 32 frames a second, which rounds to frame
    // 2: 2 / 32 = 0.0625.
    EXPECT_EQ(g.time(3), 0.0625);
    EXPECT_EQ(g.time(-10), 0);
    EXPECT_EQ(g.time(1000), 2);
    EXPECT_EQ(g.time(NAN), 0);
    g.frameRate = 30;
    // The time is limited to the duration before it snaps to a frame, so the result may land a
    // hair past a duration that falls just short of frame 30.
    g.duration = 0.9999999999;
    EXPECT_EQ(g.time(1000), 1.0);
    g.pixelsPerSecond = 50;
    // With two arguments the second is an offset in points from a base time: -100 points is -2
    // seconds, which is held at 0, and a NaN offset leaves the base as it is.
    EXPECT_EQ(g.time(0.5, -100), 0);
    EXPECT_NEAR(g.time(0.5, 25), 1.0, 1e-12);
    EXPECT_EQ(g.time(0.5, NAN), 0.5);
    struct Fit {
        double duration, width, zoom;
    };
    // An empty timeline still gets a finite zoom and a very narrow view a positive one; no width
    // or a negative duration falls back to 1.
    for (const Fit& f : {Fit{0, 348, 2}, Fit{10, 30, 1.0 / 600}, Fit{10, 0, 1}, Fit{-1, 300, 1}}) {
        SCOPED_TRACE(f.duration);
        EXPECT_DOUBLE_EQ(TimelineGeometry::fitZoom(f.duration, f.width), f.zoom);
    }
}

}  // namespace
}  // namespace kavri
