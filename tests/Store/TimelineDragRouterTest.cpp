/*
 * Sends press, move and release to the drag router at positions taken from the clip frames, then
 * checks what the drag left in the store. The random test applies 25 drags in a row to a generated
 * project, each starting from the result of the one before, and puts each changed project through
 * three validators, an undo and a redo. The table test pins which edits of a clip with an
 * excessive volume are refused and with which status text. The last test shows that a busy store
 * ignores a drag.
 */
#include <gtest/gtest.h>

#include <random>

#include "Model/ProjectValidation.hpp"
#include "StoreHarness.hpp"
#include "Store/TimelineDragRouter.hpp"
#include "Timeline/LinkedClips.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri::test {
namespace {

enum class Grip { start, end, body };

// One pointer drag in the lanes, as the lanes view sends it: a press on the clip's edge or body
// with `tool`, then a release `dx` points to the side.
void drag(StudioStore& s, TimelineDragRouter& router, TimelineTool tool, const Uuid& clipID, Grip grip, double dx) {
    // The tool reaches the router through the store, not through beginDrag, so it has to be set
    // before the press.
    s.timelineTool = tool;
    // Made anew for each drag, because the drag before may have moved or resized clips.
    const TimelineGeometry geometry = TimelineGeometry::make(*s.project, *s.timelineZoom);
    const TimelineClip* clip = nullptr;
    for (const TimelineClip& c : s.project->clips)
        if (c.id == clipID) clip = &c;
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_NE(clip, nullptr);
    const Rect frame = geometry.clipFrame(*clip);
    // Edge presses land one point inside the clip. At 50 points a second a clip from 0 to 5 s is
    // 250 wide, so the presses fall at 1, 249 and 125 points from its left side.
    const double x = grip == Grip::start ? frame.x + 1 : grip == Grip::end ? frame.x + frame.width - 1
                                                                           : frame.x + frame.width / 2;
    const double y = frame.y + frame.height / 2;
    router.beginDrag(x, y, geometry, {});
    // The move stops half-way and the release carries the full distance, so with dx = -50 the
    // router sees -25 first and must end on -50.
    router.updateDrag({x, y, x + dx / 2, y, {}});
    router.endDrag({x, y, x + dx, y, {}});
}

// A valid video project of random clips: linked picture/sound pairs and loose clips on up to
// four tracks per role, each track's clips in time order with whole-frame gaps.
StudioProject randomProject(std::mt19937& rng) {
    StudioProject p;
    p.workspace = Workspace::video;
    const int rates[] = {24, 25, 30};
    p.frameRate = rates[rng() % 3];
    const double frame = 1.0 / p.frameRate;
    MediaAsset video = makeAsset(MediaKind::video);
    video.duration = 40;
    MediaAsset sound = makeAsset(MediaKind::audio);
    sound.duration = 40;
    MediaAsset photo = makeAsset(MediaKind::image);
    p.assets = {video, sound, photo};
    // Gives a whole number of frames in seconds. The furthest a clip reads is 300 + 90 frames,
    // which at 24 a second is 16.25 s, well inside the 40 s sources.
    const auto frames = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng) * frame; };
    for (int track = 0; track < 4; ++track) {
        double videoAt = frames(0, 30);
        double soundAt = videoAt;
        for (int i = 0; i < 4; ++i) {
            const double duration = frames(5, 90);
            // 0 is a linked movie pair, 1 a loose movie clip and 2 a photo, which has no source
            // offset.
            const int kind = static_cast<int>(rng() % 3);
            TimelineClip picture = makeClip(kind == 2 ? photo : video, videoAt, duration);
            picture.track = track;
            picture.mediaRole = TimelineMediaRole::video;
            picture.sourceIn = kind == 2 ? 0 : frames(0, 300);
            if (kind == 0) {  // a linked pair at the same time on the sound track
                // A pair has to start together on both tracks, so it starts at the later of the
                // two free positions: with the picture track free from 2 s and the sound track
                // from 3 s, both halves start at 3 s.
                soundAt = std::max(soundAt, videoAt);
                picture.start = soundAt;
                // Copied after start, duration and sourceIn are set, so both halves show the same
                // source range.
                TimelineClip audio = picture;
                audio.id = Uuid::random();
                audio.mediaRole = TimelineMediaRole::audio;
                picture.linkID = audio.linkID = Uuid::random();
                p.clips.push_back(audio);
                soundAt += duration + frames(0, 20);
            } else if (rng() % 2) {
                TimelineClip music = makeClip(sound, soundAt, frames(5, 90));
                music.track = track;
                music.mediaRole = TimelineMediaRole::audio;
                music.sourceIn = frames(0, 300);
                p.clips.push_back(music);
                soundAt += music.duration + frames(0, 20);
            }
            p.clips.push_back(picture);
            // Counts from picture.start, not videoAt, since a pair may have been pushed later to
            // clear the sound track.
            videoAt = picture.start + duration + frames(0, 20);
        }
    }
    // Both checks throw on a bad project, so a mistake in the generator shows up here and not
    // after the first drag.
    validate(p);
    validateLinkedSourceRanges(p, p.clips);
    return p;
}

StudioProject unstamped(StudioProject p) {
    // Edits may change the modification date; with it zeroed on the copy, two projects compare by
    // content.
    p.modified = Date(0);
    return p;
}

TEST(TimelineDragRouter, RandomEdgeAndBodyDragsKeepTheProjectValidAndUndoRestoresIt) {
    struct Edit {
        TimelineTool tool;
        Grip grip;
    };
    // Trimming, rippling and rolling take hold of an edge, slip and slide of the body; the
    // selection tool trims at an edge and moves at the body.
    const Edit edits[] = {
        {TimelineTool::selection, Grip::start}, {TimelineTool::selection, Grip::end},
        {TimelineTool::ripple, Grip::start},    {TimelineTool::ripple, Grip::end},
        {TimelineTool::rolling, Grip::start},   {TimelineTool::rolling, Grip::end},
        {TimelineTool::slip, Grip::body},       {TimelineTool::slide, Grip::body},
        {TimelineTool::selection, Grip::body},
    };
    // The fixed seed repeats a run, but the standard leaves the distributions' algorithms open, so
    // another standard library may draw other projects and drags.
    std::mt19937 rng(20261217);
    int changes = 0;
    for (int round = 0; round < 12; ++round) {
        StoreHarness h;
        h.open(randomProject(rng));
        StudioStore& s = *h.store;
        TimelineDragRouter router(s, nullptr);
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " step " << step);
            const StudioProject before = *s.project;
            const std::size_t steps = h.undoCount(Workspace::video);
            const Uuid clip = before.clips[rng() % before.clips.size()].id;
            const Edit edit = edits[rng() % std::size(edits)];
            const double dx = std::uniform_real_distribution<double>(-150, 150)(rng);
            drag(s, router, edit.tool, clip, edit.grip, dx);
            EXPECT_EQ(router.route(), TimelineDragRouter::DragRoute::idle);
            ASSERT_NO_THROW(validate(*s.project));
            ASSERT_NO_THROW(videoengine::validate(*s.project));
            ASSERT_NO_THROW(validateLinkedSourceRanges(*s.project, s.project->clips));
            if (unstamped(*s.project) == unstamped(before)) {
                EXPECT_EQ(h.undoCount(Workspace::video), steps) << "a refused or empty drag records no step";
                continue;
            }
            ++changes;
            EXPECT_EQ(h.undoCount(Workspace::video), steps + 1) << "a drag is one undo step";
            // A drag can shorten the timeline, and the playhead must not be left beyond its new
            // end.
            EXPECT_LE(*s.playheadTime, s.project->timelineDuration());
            const StudioProject after = *s.project;
            s.applyUndoRedo(false);
            EXPECT_EQ(unstamped(*s.project), unstamped(before));
            // The redo also puts the edit back, so the next step builds on it.
            s.applyUndoRedo(true);
            EXPECT_EQ(unstamped(*s.project), unstamped(after));
        }
    }
    EXPECT_GT(changes, 50) << "the sequence must exercise real edits";
}

// V1 (0–5 s) and V2 (5–10 s) on the picture track, S1 (0–10 s) on the sound track.
TEST(TimelineDragRouter, AStepTheClipChecksRefuseLeavesTheLastAcceptedStepWithTheReason) {
    const std::string loud = std::string(videoengine::kClipValuesMessagePrefix) + "V2";
    struct Case {
        const char* why;
        TimelineTool tool;
        int clip;  // index in the project
        Grip grip;
        double dx;  // points, 50 a second
        // Empty when the edit is accepted.
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"an edit that leaves the loud clip alone", TimelineTool::selection, 0, Grip::end, -50, std::nullopt},
        {"a trim of the loud clip", TimelineTool::selection, 1, Grip::end, -50, loud},
        {"a slip of the loud clip", TimelineTool::slip, 1, Grip::body, 50, loud},
        {"a roll that changes the loud clip", TimelineTool::rolling, 0, Grip::end, -50, loud},
        {"a move of the loud clip", TimelineTool::selection, 1, Grip::body, -100, loud},
        {"a roll without a touching neighbour", TimelineTool::rolling, 2, Grip::start, 50,
         std::string(kRollNeedsTouchingMessage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        StudioProject p = makeVideoProject();
        p.clips.mutableAt(1).volume = 5;  // beyond the engine's limit; the project rules allow it
        // The roll moves the cut from 5 s back to 4 s, so V2 needs one more second from before its
        // in point. Starting at 10 leaves that material, and the volume remains the reason for the
        // refusal.
        p.clips.mutableAt(1).sourceIn = 10;
        h.open(p);
        StudioStore& s = *h.store;
        TimelineDragRouter router(s, nullptr);
        const StudioProject before = *s.project;
        drag(s, router, c.tool, s.project->clips[c.clip].id, c.grip, c.dx);
        if (c.refusal) {
            EXPECT_EQ(*s.status, *c.refusal);
            // Compared with its modification date, so a refused drag must not even touch that.
            EXPECT_EQ(*s.project, before);
            EXPECT_EQ(h.undoCount(Workspace::video), 0u);
        } else {
            EXPECT_NE(*s.project, before);
            EXPECT_EQ(h.undoCount(Workspace::video), 1u);
        }
    }
}

TEST(TimelineDragRouter, ABusyStoreTakesNoDrag) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    TimelineDragRouter router(s, nullptr);
    const StudioProject before = *s.project;
    s.isBusy = true;
    // The same trim is accepted in the first case of the table above; here isBusy stands in its
    // way.
    drag(s, router, TimelineTool::selection, s.project->clips[0].id, Grip::end, -50);
    EXPECT_EQ(*s.project, before);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);
}

}  // namespace
}  // namespace kavri::test
