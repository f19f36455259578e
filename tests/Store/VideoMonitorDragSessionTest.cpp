/*
 * Checks the path from a press on the video monitor to a moved clip, in three layers.
 * monitorClipRect gives the rectangle a clip covers in the viewport, VideoMonitorDragSession turns
 * a pointer translation into a changed copy of its clip, and VideoMonitorTransformDrag applies
 * pointer phases to the store by way of a session. The tests share one small project; the drag
 * tests open it in a store, set the playhead and build the drag before the first press, then read
 * the results back from the store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "StoreHarness.hpp"
#include "Store/VideoMonitorDragSession.hpp"

namespace kavri::test {
namespace {

// Half the 1920 × 1080 canvas in both directions: 10 points of drag become 20 canvas pixels, and
// an offset of 100 canvas pixels shows as 50 points.
constexpr ViewportSize kHalfHD{960, 540};

// ASSERT_TRUE returns from this helper alone, which keeps an empty optional from being
// dereferenced; the calling test goes on to its next case.
void expectRect(const std::optional<Rect>& r, const Rect& expected) {
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->x, expected.x, 1e-9);
    EXPECT_NEAR(r->y, expected.y, 1e-9);
    EXPECT_NEAR(r->width, expected.width, 1e-9);
    EXPECT_NEAR(r->height, expected.height, 1e-9);
}

// A 1920 × 1080 video project: a full-frame clip on track 1 and a half-size one on track 3, both
// 0…10 s, and a sound clip.
struct MonitorProject {
    StudioProject project;
    MediaAsset video = makeAsset(MediaKind::video, 1920, 1080, "v.mov");
    MediaAsset sound = makeAsset(MediaKind::audio, 0, 0, "s.wav");
    MonitorProject() {
        project.workspace = Workspace::video;
        project.canvasWidth = 1920;
        project.canvasHeight = 1080;
        project.frameRate = 30;
        // Default member initialisers run before the constructor body, so video and sound already
        // exist here.
        project.assets = {video, sound};
        TimelineClip low = makeClip(video, 0, 10, "아래");
        low.track = 1;
        TimelineClip high = makeClip(video, 0, 10, "위");
        high.track = 3;
        high.scale = 0.5;
        project.clips = {low, high, makeClip(sound, 0, 10, "소리")};
    }
    // Index 0 is the full-frame clip, 1 the half-size clip above it and 2 the sound clip; the
    // tests rely on this order.
    const TimelineClip& clip(std::size_t i) const { return project.clips[i]; }
};

TEST(MonitorClipRect, PlacesTheFittedPictureByItsOffsetsAndScale) {
    MonitorProject m;
    MediaAsset portrait = makeAsset(MediaKind::video, 1080, 1920, "phone.mov");  // a turned phone clip, upright
    // A clip finds its picture by assetID, so the portrait asset has to be listed in the project;
    // an id without an asset gives no rectangle.
    m.project.assets = {m.video, m.sound, portrait};
    struct Case {
        const char* name;
        std::function<void(TimelineClip&)> change;
        Rect expected;
    };
    // Scale works about the centre and offsets are canvas pixels. Half size leaves a margin of
    // (960 − 480) / 2 = 240, and x = 100 adds 50, giving 290; vertically 135 − 25 = 110. The
    // portrait picture is fitted to the height, 540 · 1080 / 1920 = 303.75 wide, and centred at
    // 328.125.
    const Case cases[] = {
        {"full frame", [](TimelineClip&) {}, {0, 0, 960, 540}},
        {"half size, moved", [](TimelineClip& c) { c.scale = 0.5, c.x = 100, c.y = -50; }, {290, 110, 480, 270}},
        {"upright phone clip", [&](TimelineClip& c) { c.assetID = portrait.id; }, {328.125, 0, 303.75, 540}},
        {"keyframes replace the static values",
         [](TimelineClip& c) { c.keyframes = {MotionKeyframe{Uuid::random(), 0, 100, -50, 0.5, 1}}; },
         {290, 110, 480, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineClip clip = m.clip(0);
        c.change(clip);
        expectRect(monitorClipRect(clip, m.project, 2, kHalfHD), c.expected);
    }
}

TEST(MonitorClipRect, SoundHiddenAndAbsentPicturesHaveNoRectangle) {
    MonitorProject m;
    StudioProject trackOff = m.project;
    // Switches off video track 1, the track of clip 0, while the clip itself stays enabled.
    trackOff.trackStates = CowList<TimelineTrackState>{TimelineTrackState{TimelineMediaRole::video, 1, false}};
    struct Case {
        const char* name;
        std::function<void(TimelineClip&)> change;
        double time = 2;
        ViewportSize viewport = kHalfHD;
        // Null means the shared project; only the disabled-track case brings its own.
        const StudioProject* project = nullptr;
    };
    // The clip runs from 0 to 10 s with its end excluded, so time 10 already shows nothing. A
    // one-second fade-in has zero opacity at time 0, which counts as hidden just like a static or
    // keyframed opacity of 0.
    const Case cases[] = {
        {"sound role", [](TimelineClip& c) { c.mediaRole = TimelineMediaRole::audio; }},
        {"sound asset", [&](TimelineClip& c) { c.assetID = m.sound.id; }},
        {"disabled clip", [](TimelineClip& c) { c.isEnabled = false; }},
        {"disabled track", [](TimelineClip&) {}, 2, kHalfHD, &trackOff},
        {"before the clip", [](TimelineClip& c) { c.start = 3; }},
        {"at the clip's end", [](TimelineClip&) {}, 10},
        {"transparent", [](TimelineClip& c) { c.opacity = 0; }},
        {"transparent keyframe", [](TimelineClip& c) { c.keyframes = {MotionKeyframe{Uuid::random(), 0, 0, 0, 1, 0}}; }},
        {"start of a fade-in", [](TimelineClip& c) { c.fadeIn = 1; }, 0},
        {"zero scale", [](TimelineClip& c) { c.scale = 0; }},
        {"missing asset", [](TimelineClip& c) { c.assetID = Uuid::random(); }},
        {"empty viewport", [](TimelineClip&) {}, 2, ViewportSize{0, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineClip clip = m.clip(0);
        c.change(clip);
        EXPECT_FALSE(monitorClipRect(clip, c.project ? *c.project : m.project, c.time, c.viewport).has_value());
    }
}

// The canvas is 1920 × 1080 at 30 frames per second. The ids are fresh on each call, so the key id
// is constant only within one session.
VideoMonitorDragSession sessionFor(const TimelineClip& clip, double time) {
    return {Uuid::random(), clip, time, 1920, 1080, kHalfHD, 30, Uuid::random()};
}

TEST(VideoMonitorDragSession, MovesInCanvasPixelsOrTheKeyframeAtThePlayheadsFrame) {
    MonitorProject m;
    TimelineClip plain = m.clip(0);
    plain.start = 1;
    // 10 · 1920 / 960 = 20 and −5 · 1080 / 540 = −10. Without keyframes the static offsets change.
    const TimelineClip moved = sessionFor(plain, 3.51).movedClip(10, -5);
    EXPECT_EQ(moved.x, 20);
    EXPECT_EQ(moved.y, -10);

    // 2.51 s into the clip at 30 fps is frame 75.3, so the key goes to 75 / 30 = 2.5 s.
    TimelineClip keyed = plain;
    const Uuid firstID = Uuid::random();
    // x runs from 0 to 100 over 5 s, so the interpolated value at 2.5 s is 50; the drag is added
    // to that.
    keyed.keyframes = {MotionKeyframe{firstID, 0, 0, 0, 1, 1}, MotionKeyframe{Uuid::random(), 5, 100, 0, 1, 1}};
    const VideoMonitorDragSession session = sessionFor(keyed, 3.51);
    const TimelineClip first = session.movedClip(10, -5);
    // Called on the same session after a first move: the result is 50 + 40, not 50 + 20 + 40,
    // because each translation counts from the clip the session was built with.
    const TimelineClip again = session.movedClip(20, 0);
    ASSERT_EQ(first.keyframes.size(), 3u);
    ASSERT_EQ(again.keyframes.size(), 3u);
    EXPECT_EQ(first.keyframes[1].id, session.keyframeID);
    EXPECT_EQ(again.keyframes[1].id, session.keyframeID);
    EXPECT_NEAR(first.keyframes[1].time, 2.5, 1e-12);
    EXPECT_NEAR(first.keyframes[1].x, 50 + 20, 1e-9);
    EXPECT_NEAR(first.keyframes[1].y, -10, 1e-9);
    EXPECT_NEAR(again.keyframes[1].x, 50 + 40, 1e-9);
    // With keyframes the movement goes into the key, and the static offset stays as it was.
    EXPECT_EQ(first.x, plain.x);

    // Just before that frame rounds to it as well.
    const TimelineClip before = sessionFor(keyed, 3.49).movedClip(1, 1);
    ASSERT_EQ(before.keyframes.size(), 3u);
    EXPECT_NEAR(before.keyframes[1].time, 2.5, 1e-12);

    // A key already at that frame is moved, not doubled.
    const TimelineClip onKey = sessionFor(keyed, 1.0).movedClip(5, 5);
    ASSERT_EQ(onKey.keyframes.size(), 2u);
    EXPECT_EQ(onKey.keyframes[0].id, firstID);
    EXPECT_EQ(onKey.keyframes[0].x, 10);
}

TEST(VideoMonitorDragSession, RefusesNonFiniteOrEmptyInputAndResults) {
    MonitorProject m;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(VideoMonitorDragSession&)> change;
        double dx = 1, dy = 1;
    };
    // The last case passes finite input: 1e308 doubled by the canvas ratio exceeds the largest
    // double, so the result has to be checked as well as the arguments.
    const Case cases[] = {
        {"NaN translation", [](VideoMonitorDragSession&) {}, nan, 1},
        {"infinite translation", [](VideoMonitorDragSession&) {}, 1, inf},
        {"empty viewport", [](VideoMonitorDragSession& s) { s.viewport = {960, 0}; }},
        {"negative canvas", [](VideoMonitorDragSession& s) { s.canvasWidth = -1; }},
        {"infinite time", [](VideoMonitorDragSession& s) { s.time = inf; }},
        {"overflowing result", [](VideoMonitorDragSession&) {}, 1e308, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoMonitorDragSession session = sessionFor(m.clip(0), 1);
        c.change(session);
        // Caught by hand instead of with EXPECT_THROW, so that the message can be compared too.
        try {
            session.movedClip(c.dx, c.dy);
            ADD_FAILURE() << "no failure";
        } catch (const StudioError& e) {
            EXPECT_STREQ(e.what(), "클립 위치가 잘못되었습니다.");
        }
    }
}

// The drag is a member of the derived struct and is therefore destroyed before the store in the
// base.
struct DragHarness : StoreHarness {
    MonitorProject m;
    std::unique_ptr<VideoMonitorTransformDrag> drag;
    DragHarness() {
        open(m.project);
        store->playheadTime = 2.0;
        drag = std::make_unique<VideoMonitorTransformDrag>(*store);
        settle();
    }
    // Reads the store's current project, not m, which keeps the state from before the drag.
    const TimelineClip& clip(std::size_t i) const { return store->project->clips[i]; }
    // dx and dy are the whole translation since the press, not the step since the last event. The
    // default start is the viewport centre, where both pictures overlap.
    void pointer(PointerPhase phase, double dx, double dy, Point start = {480, 270}) {
        drag->handlePointer({phase, {start.x + dx, start.y + dy}, start, dx, dy}, kHalfHD);
    }
};

TEST(VideoMonitorTransformDrag, ADragSelectsTheTopClipPausesAndBecomesOneUndoStep) {
    DragHarness h;
    StudioStore& s = *h.store;
    const std::size_t undos = h.undoCount(Workspace::video);
    h.pointer(PointerPhase::began, 0, 0);
    EXPECT_EQ(h.count("pause"), 1);
    EXPECT_EQ(*s.selectedClip, h.clip(1).id);  // track 3 wins over track 1 on the overlap
    EXPECT_EQ(*s.selectedAsset, h.m.video.id);

    h.pointer(PointerPhase::changed, 0.5, 0);  // under a point: nothing yet
    EXPECT_EQ(h.clip(1).x, 0);
    h.pointer(PointerPhase::changed, 10, -5);
    EXPECT_TRUE(s.editing);
    EXPECT_EQ(h.clip(1).x, 20);
    EXPECT_EQ(h.clip(1).y, -10);
    h.pointer(PointerPhase::changed, 0.5, 0);  // once moved, small steps apply
    // 0.5 · 2 = 1, measured from the press, so the earlier 20 is replaced and not added to.
    EXPECT_EQ(h.clip(1).x, 1);
    // The release carries a translation of its own, which is applied before the session closes: 30
    // · 2 = 60 and 15 · 2 = 30.
    h.pointer(PointerPhase::ended, 30, 15);
    EXPECT_FALSE(s.editing);
    EXPECT_FALSE(h.drag->hasSession());
    EXPECT_EQ(h.clip(1).x, 60);
    EXPECT_EQ(h.clip(1).y, 30);
    EXPECT_EQ(h.clip(0).x, 0);
    EXPECT_EQ(h.undoCount(Workspace::video), undos + 1);
    EXPECT_TRUE(*s.isDirty);

    // One undo goes back past all the moves of the gesture to the position before the press.
    s.applyUndoRedo(false);
    EXPECT_EQ(h.clip(1).x, 0);
    EXPECT_EQ(h.clip(1).y, 0);
}

TEST(VideoMonitorTransformDrag, PressesThatHitNothingOrComeWhileInactiveIgnoreTheGesture) {
    struct Case {
        const char* name;
        std::function<void(DragHarness&)> prepare;
        Point press;
    };
    // In the first case clip 0 shrinks to 192 × 108 points around the centre; at full frame it
    // would cover (10, 10). The others press where a clip lies, so only the state of the store can
    // stop them.
    const Case cases[] = {
        {"outside every clip", [](DragHarness& h) { h.store->project = [&] {
             StudioProject p = *h.store->project;
             p.clips.mutableAt(0).scale = 0.2;
             return p;
         }(); }, {10, 10}},
        {"home screen", [](DragHarness& h) { h.store->showingHome = true; }, {480, 270}},
        {"busy", [](DragHarness& h) { h.store->isBusy = true; }, {480, 270}},
        {"comparing with the original", [](DragHarness& h) { h.store->compareOriginal = true; }, {480, 270}},
        {"editing masks", [](DragHarness& h) { h.store->maskEditingEnabled = true; }, {480, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragHarness h;
        c.prepare(h);
        const StudioProject before = *h.store->project;
        h.pointer(PointerPhase::began, 0, 0, c.press);
        EXPECT_TRUE(h.drag->isIgnoringGesture());
        // The obstacles are lifted in mid-gesture to show that the decision made at the press
        // holds until the release.
        h.store->showingHome = false;
        h.store->isBusy = false;
        h.store->compareOriginal = false;
        h.store->maskEditingEnabled = false;
        h.pointer(PointerPhase::changed, 40, 40, c.press);
        h.pointer(PointerPhase::ended, 50, 50, c.press);
        EXPECT_EQ(*h.store->project, before);
        // The selection may be empty or name another clip, but the press must not have picked the
        // top one.
        EXPECT_FALSE(h.store->selectedClip->has_value() && **h.store->selectedClip == h.clip(1).id);
    }
}

TEST(VideoMonitorTransformDrag, InterruptionsCancelKeepingTheMovesMadeAsOneStep) {
    struct Case {
        const char* name;
        std::function<void(DragHarness&)> interrupt;
    };
    // Each interruption comes after a move to (20, −10), and that position has to survive.
    const Case cases[] = {
        {"playhead moved a frame", [](DragHarness& h) { h.store->playheadTime = 2.0 + 1.0 / 30; }},
        {"another clip selected", [](DragHarness& h) { h.store->selectedClip = h.clip(0).id; }},
        {"editing cancelled", [](DragHarness& h) { h.store->editingCancellationRevision = *h.store->editingCancellationRevision + 1; }},
        {"became inactive", [](DragHarness& h) { h.store->compareOriginal = true; }},
        {"pointer cancelled", [](DragHarness& h) { h.pointer(PointerPhase::cancelled, 10, -5); }},
        {"clip changed elsewhere", [](DragHarness& h) {
             StudioProject p = *h.store->project;
             p.clips.mutableAt(1).opacity = 0.5;
             h.store->project = p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragHarness h;
        const std::size_t undos = h.undoCount(Workspace::video);
        h.pointer(PointerPhase::began, 0, 0);
        h.pointer(PointerPhase::changed, 10, -5);
        c.interrupt(h);
        // Active again, so the later events are refused because the gesture was cancelled and not
        // because the monitor is inactive.
        h.store->compareOriginal = false;
        // A session still alive would move the clip to (80, 80) here.
        h.pointer(PointerPhase::changed, 40, 40);
        h.pointer(PointerPhase::ended, 50, 50);
        EXPECT_FALSE(h.store->editing);
        EXPECT_EQ(h.clip(1).x, 20);
        EXPECT_EQ(h.clip(1).y, -10);
        EXPECT_EQ(h.undoCount(Workspace::video), undos + 1);
    }
}

TEST(VideoMonitorTransformDrag, AReplacedProjectEndsTheDragSilently) {
    DragHarness h;
    h.pointer(PointerPhase::began, 0, 0);
    MonitorProject other;
    // The whole project is exchanged between press and first move, so the session's clip must not
    // be written into the new one.
    h.store->project = other.project;
    h.pointer(PointerPhase::changed, 10, -5);
    EXPECT_FALSE(h.drag->hasSession());
    EXPECT_EQ(h.clip(1).x, 0);
    // The status still shows its plain text and no error, which is the silent part.
    EXPECT_EQ(*h.store->status, "준비");
}

}  // namespace
}  // namespace kavri::test
