/*
 * Applies small edits to a valid project and compares the message of the first validation error
 * with the one expected. The table cases each take a new copy of the project, run one edit on it
 * and pass it to failureOf, which turns a thrown StudioError into text, so a pass is an empty
 * string. Some cases break two rules at once and so pin the order of the checks: project rules,
 * then the empty timeline; quick motion before fades; single clips before overlaps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/TimelineValidation.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::videoengine {
namespace {

// The message of the first failure, or "" when the project passes.
std::string failureOf(const StudioProject& p) {
    // Only StudioError becomes text. An exception of another type escapes and fails the test, so
    // it can't be mistaken for a validation message.
    try {
        validate(p);
        return "";
    } catch (const StudioError& e) {
        return e.message();
    }
}

// One valid clip "C0" from 0 to 5 s on video track 0.
StudioProject oneClip() {
    StudioProject p = makeThreeClipProject();
    TimelineClip first = p.clips[0];
    // Only the clip list is replaced; the rest of the project stays. With no neighbour left, a
    // case built on this can't fail through an overlap.
    p.clips = {first};
    return p;
}

// Sets the time and leaves the other fields at their defaults, which pass in the valid cases
// below. A failure therefore comes from the time, or from the one field a case changes afterwards.
MotionKeyframe key(double time) {
    MotionKeyframe k;
    k.time = time;
    return k;
}

using Edit = std::function<void(TimelineClip&)>;

TEST(TimelineValidation, ChecksEveryClipValueWithItsOwnMessage) {
    const std::string values = std::string(kClipValuesMessagePrefix) + "C0";
    const std::string keyframe = std::string(kKeyframeMessagePrefix) + "C0";
    const std::string duplicate = std::string(kDuplicateKeyframeMessagePrefix) + "C0";
    // Infinity and NaN get cases of their own because NaN compares false with every number: a
    // check that only rejects values below or above a limit would let it through.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* why;
        Edit edit;
        std::string expected;
    };
    // The limits are inclusive where a case sits right on them: volume 4 passes and 4.0001 fails,
    // a keyframe at 5 passes on the 5 s clip and 5.001 fails. Scale 0 is refused while opacity 0
    // is allowed. Keyframes may be stored in any order, yet equal times are found even when not
    // adjacent, as in 1, 2, 1. Equality is exact, so 1 and 1.0000001 count as different.
    const Case cases[] = {
        {"valid clip", [](TimelineClip&) {}, ""},
        {"volume exactly 4", [](TimelineClip& c) { c.volume = 4; }, ""},
        {"volume above 4", [](TimelineClip& c) { c.volume = 4.0001; }, values},
        {"negative volume", [](TimelineClip& c) { c.volume = -0.1; }, values},
        {"opacity 0", [](TimelineClip& c) { c.opacity = 0; }, ""},
        {"opacity 1", [](TimelineClip& c) { c.opacity = 1; }, ""},
        {"opacity above 1", [](TimelineClip& c) { c.opacity = 1.01; }, values},
        {"scale 0", [](TimelineClip& c) { c.scale = 0; }, values},
        {"infinite x", [inf](TimelineClip& c) { c.x = inf; }, values},
        {"NaN y", [](TimelineClip& c) { c.y = std::nan(""); }, values},
        {"negative fade in", [](TimelineClip& c) { c.fadeIn = -1; }, values},
        {"negative fade out", [](TimelineClip& c) { c.fadeOut = -1; }, values},
        {"keyframe at the clip end", [](TimelineClip& c) { c.keyframes = {key(0), key(5)}; }, ""},
        {"keyframe past the clip end", [](TimelineClip& c) { c.keyframes = {key(5.001)}; }, keyframe},
        {"keyframe before the clip", [](TimelineClip& c) { c.keyframes = {key(-0.5)}; }, keyframe},
        {"keyframe scale 0", [](TimelineClip& c) { c.keyframes = {key(1)}; c.keyframes[0].scale = 0; }, keyframe},
        {"keyframe opacity above 1",
         [](TimelineClip& c) { c.keyframes = {key(1)}; c.keyframes[0].opacity = 2; }, keyframe},
        {"keyframe infinite x", [inf](TimelineClip& c) { c.keyframes = {key(1)}; c.keyframes[0].x = inf; }, keyframe},
        {"keyframe curve going back in time",
         [](TimelineClip& c) {
             // The keyframe's time of 1 s is valid here, so the curve alone causes the failure. It
             // is reported with the keyframe message rather than one of its own.
             c.keyframes = {key(1)};
             c.keyframes[0].outgoingCurve = MotionTimingCurve{1.5, 0, 1, 1};
         },
         keyframe},
        {"keyframes out of stored order", [](TimelineClip& c) { c.keyframes = {key(3), key(1), key(2)}; }, ""},
        {"equal keyframe times", [](TimelineClip& c) { c.keyframes = {key(1), key(2), key(1)}; }, duplicate},
        {"nearly equal keyframe times", [](TimelineClip& c) { c.keyframes = {key(1), key(1.0000001)}; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StudioProject p = oneClip();
        c.edit(p.clips.mutableAt(0));
        EXPECT_EQ(failureOf(p), c.expected);
    }
}

TEST(TimelineValidation, RefusesAnEmptyTimelineAfterTheProjectRules) {
    StudioProject p = oneClip();
    p.clips.clear();
    EXPECT_EQ(failureOf(p), kEmptyTimelineMessage);

    p.canvasWidth = 0;  // the project check runs first and its error passes unchanged
    const std::string message = failureOf(p);
    // Both inequalities are needed: the first shows that the project still fails, the second that
    // the clip list, which is still empty, is not what gets reported.
    EXPECT_NE(message, "");
    EXPECT_NE(message, kEmptyTimelineMessage);
}

TEST(TimelineValidation, ReportsAnInvalidQuickMotionBeforeOtherClipValues) {
    StudioProject p = oneClip();
    TimelineClip& clip = p.clips.mutableAt(0);
    QuickMotionEffect entrance;
    entrance.duration = -1;
    clip.quickMotion = ClipQuickMotion{};
    clip.quickMotion->entrance = entrance;
    // A negative fade alone gives the clip values message in the table above. With the bad
    // entrance also present, the quick motion message must win.
    clip.fadeIn = -1;
    EXPECT_EQ(failureOf(p), kQuickMotionMessage);
}

TEST(TimelineValidation, FindsOverlapsOnlyWithinOneRoleAndTrack) {
    StudioProject base = makeThreeClipProject();
    MediaAsset sound;
    sound.name = "s.wav";
    sound.path = "/media/s.wav";
    sound.kind = MediaKind::audio;
    sound.duration = 60;
    // The asset joins the shared base, so each case's copy of the project can resolve sound.id.
    base.assets.push_back(sound);

    struct Case {
        const char* why;
        std::function<void(StudioProject&)> edit;
        std::string expected;
    };
    // The first clip ends at 5 s. A next start of 4.9999995 overlaps by half a microsecond and
    // passes, while 4.99 overlaps by 0.01 s and is refused, so touching clips survive small
    // rounding errors.
    const Case cases[] = {
        {"end to end", [](StudioProject&) {}, ""},
        {"within a microsecond", [](StudioProject& p) { p.clips.mutableAt(1).start = 4.9999995; }, ""},
        {"a hundredth early", [](StudioProject& p) { p.clips.mutableAt(1).start = 4.99; }, kOverlapMessage},
        {"stored out of start order",
         [](StudioProject& p) {
             // In stored order the starts become 10, 3 and 0, so the check can't rely on the list
             // being sorted by time.
             p.clips.mutableAt(0).start = 10;
             p.clips.mutableAt(2).start = 0;
             p.clips.mutableAt(1).start = 3;
         },
         kOverlapMessage},
        {"other track", [](StudioProject& p) {
             // A start of 2 lies inside the first clip; only the move to track 1 keeps this from
             // being an overlap.
             p.clips.mutableAt(1).start = 2;
             p.clips.mutableAt(1).track = 1;
         }, ""},
        {"audio role on the same track number",
         [](StudioProject& p) {
             // The same overlap in time on the same track number, so the role alone separates the
             // two clips.
             p.clips.mutableAt(1).start = 2;
             p.clips.mutableAt(1).mediaRole = TimelineMediaRole::audio;
         },
         ""},
        {"audio asset without a role is an audio clip",
         [&sound](StudioProject& p) {
             TimelineClip c = p.clips[0];
             // The copy gets its own id so that it doesn't repeat that of the first clip. It still
             // overlaps that clip in time and passes only because its asset is audio.
             c.id = Uuid::random();
             c.assetID = sound.id;
             c.start = 1;
             p.clips.push_back(c);
         },
         ""},
        {"two audio clips from audio assets overlap",
         [&sound](StudioProject& p) {
             // The conflict is between the two copies, not with the video clip: at 5 s each they
             // run from 1 to 6 and from 2 to 7.
             for (double start : {1.0, 2.0}) {
                 TimelineClip c = p.clips[0];
                 c.id = Uuid::random();
                 c.assetID = sound.id;
                 c.start = start;
                 p.clips.push_back(c);
             }
         },
         kOverlapMessage},
        {"a later bad keyframe comes before an earlier overlap",
         [](StudioProject& p) {
             // The first two clips now overlap, but the third clip's keyframe is reported, so
             // clips are checked one by one before they are compared with each other.
             p.clips.mutableAt(1).start = 4;
             p.clips.mutableAt(2).keyframes = {key(9)};
         },
         std::string(kKeyframeMessagePrefix) + "C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StudioProject p = base;
        c.edit(p);
        EXPECT_EQ(failureOf(p), c.expected);
    }
}

}  // namespace
}  // namespace kavri::videoengine
