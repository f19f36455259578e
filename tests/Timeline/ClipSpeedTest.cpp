/*
 * Checks `clipsChangingSpeed`, which gives a clip a new rate and returns the project's clips with
 * the change, or throws with a message for the user. The clip keeps the stretch of source it
 * shows, so its length and the times stored relative to it scale by old rate over new rate. A
 * linked group changes as one and is refused if its members differ in timing or one cannot change
 * speed. The result must also last at least one frame and stay clear of the next clip on its
 * track.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Timeline/ClipSpeed.hpp"
#include "Timeline/LinkedClips.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(ClipSpeed, AcceptsTenToAThousandPercentOnly) {
    struct Case {
        double speed;
        const char* message;
    };
    // Both limits, 0.1 and 10, are allowed. NaN needs its own row because it compares false with
    // every bound, so a check for too small or too large alone would let it through.
    const Case cases[] = {
        {0.1, ""}, {10, ""}, {1, ""}, {0.09999, kClipSpeedRangeMessage}, {10.0001, kClipSpeedRangeMessage},
        {std::numeric_limits<double>::infinity(), kClipSpeedRangeMessage}, {std::nan(""), kClipSpeedRangeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TimelineFixture f;
        // The clip is alone on its track and 4 s long, so even the extremes, 40 s at 0.1 and 0.4 s
        // at 10, meet no other refusal.
        const Uuid id = f.clip(f.asset(MediaKind::video, 600), TimelineMediaRole::video, 0, 0, 4);
        EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, id, c.speed, true); }), c.message);
    }
    // An id without a clip is answered with the range message, although a speed of 2 is within the
    // range.
    TimelineFixture empty;
    EXPECT_EQ(refusal([&] { clipsChangingSpeed(empty.project, Uuid::random(), 2, true); }), kClipSpeedRangeMessage);
}

TEST(ClipSpeed, RetimesDurationFadesKeyframesAndAutomationKeepingTheSourceSpan) {
    TimelineFixture f;
    const Uuid id = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 3, 4, 2);
    TimelineClip& clip = f.edit(id);
    clip.fadeIn = 1;
    clip.fadeOut = 0.5;
    clip.keyframes = {MotionKeyframe{}, MotionKeyframe{}};
    clip.keyframes[1].time = 2;
    clip.audioAutomation = ClipAudioAutomation{true, {AudioGainPoint{Uuid::random(), 0, 1}, AudioGainPoint{Uuid::random(), 4, 0.5}}, {}};
    // A copy taken before any change, as `clip` refers to the fixture's own entry.
    const TimelineClip before = clip;

    struct Case {
        double from, to;
        double factor;  // how much longer the clip becomes
    };
    // The factor is old rate over new rate: 1 / 2 = 0.5, 2 / 0.5 = 4 and 1 / 0.25 = 4.
    for (const Case& c : {Case{1, 2, 0.5}, Case{2, 0.5, 4}, Case{1, 0.25, 4}}) {
        SCOPED_TRACE(c.to);
        StudioProject p = f.project;
        // Sets the rate alone and leaves the length at 4 s, so at rate 2 the clip shows 8 s of
        // source. Slowed to 0.5 it lasts 16 s, which is again 16 × 0.5 = 8 s.
        if (c.from != 1) p.clips.mutableAt(0).playbackRate = c.from;
        const TimelineClip after = clipsChangingSpeed(p, id, c.to, true)[0];
        EXPECT_EQ(after.playbackRate, std::optional<double>(c.to));
        EXPECT_DOUBLE_EQ(after.duration, before.duration * c.factor);
        EXPECT_DOUBLE_EQ(after.fadeIn, before.fadeIn * c.factor);
        EXPECT_DOUBLE_EQ(after.fadeOut, before.fadeOut * c.factor);
        EXPECT_DOUBLE_EQ(after.keyframes[1].time, 2 * c.factor);
        EXPECT_EQ(after.keyframes[1].id, before.keyframes[1].id);
        EXPECT_DOUBLE_EQ(after.audioAutomation->manual[1].time, 4 * c.factor);
        // The clip stretches from its left edge: its place on the timeline and its first source
        // second do not move.
        EXPECT_DOUBLE_EQ(after.start, before.start);
        EXPECT_DOUBLE_EQ(after.sourceIn, before.sourceIn);
        // Length times rate is the source time shown, and it has to be the same before and after.
        EXPECT_NEAR(after.duration * c.to, before.duration * c.from, 1e-12);
    }
    // Back to normal speed stores no rate; pitch preservation is stored only when switched off.
    StudioProject fast = f.project;
    fast.clips = clipsChangingSpeed(f.project, id, 2, false);
    EXPECT_EQ(fast.clips[0].preservesAudioPitch, std::optional<bool>(false));
    // The clip was 2 s at rate 2, so normal speed brings back 4 s. The earlier false for pitch is
    // removed, not overwritten with true.
    const TimelineClip normal = clipsChangingSpeed(fast, id, 1, true)[0];
    EXPECT_FALSE(normal.playbackRate.has_value());
    EXPECT_FALSE(normal.preservesAudioPitch.has_value());
    EXPECT_DOUBLE_EQ(normal.duration, 4);
}

TEST(ClipSpeed, ChangesALinkedGroupTogetherOnlyWhenItIsInStep) {
    struct Case {
        const char* name;
        double soundStart, soundDuration;
        const char* message;
    };
    // The picture covers 0 to 4 s, and the sound must match it in start and length. A shift of 0.5
    // µs still counts as in step.
    const Case cases[] = {
        {"in step", 0, 4, ""},
        {"sound trimmed shorter", 0, 3.5, kLinkedSpeedMismatchMessage},
        {"sound moved", 0.5, 4, kLinkedSpeedMismatchMessage},
        {"within a microsecond", 0.0000005, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid link = Uuid::random();
        const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 0, 4, 0, link);
        const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, c.soundStart, c.soundDuration, 0, link);
        const Uuid other = f.clip(media, TimelineMediaRole::video, 1, 0, 4);
        std::string message;
        CowList<TimelineClip> clips;
        // Asks through the sound, so the picture can change only by way of the link.
        message = refusal([&] { clips = clipsChangingSpeed(f.project, sound, 2, true); });
        EXPECT_EQ(message, c.message);
        if (!message.empty()) continue;
        EXPECT_EQ(findClip(clips, picture)->playbackRate, std::optional<double>(2));
        EXPECT_EQ(findClip(clips, sound)->playbackRate, std::optional<double>(2));
        // This clip uses the same asset but has no link, so it must come back unchanged.
        EXPECT_EQ(*findClip(clips, other), *findClip(f.project.clips, other));
    }
}

TEST(ClipSpeed, RefusesClipsWithoutASourceTimeline) {
    struct Case {
        const char* name;
        MediaKind kind;
        bool caption, adjustment, missingAsset;
    };
    // The speed asked for below is 2, which is allowed, so each refusal comes from the clip and
    // not from the number, though the message is the one for the range.
    const Case cases[] = {
        {"photo", MediaKind::image, false, false, false},
        {"caption", MediaKind::video, true, false, false},
        {"adjustment layer", MediaKind::video, false, true, false},
        {"missing asset", MediaKind::video, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(c.kind, c.kind == MediaKind::image ? 0 : 60);
        // A random asset id matches nothing in the project, which stands for media that has been
        // removed.
        const Uuid id = f.clip(c.missingAsset ? Uuid::random() : media, TimelineMediaRole::video, 0, 0, 4);
        if (c.caption) f.edit(id).caption = CaptionStyle{};
        if (c.adjustment) f.edit(id).isAdjustmentLayer = true;
        // The query and the operation have to agree, so a clip reported as unsupported is also
        // refused.
        EXPECT_FALSE(supportsSpeedChange(f.project.clips[0], f.project));
        EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, id, 2, true); }), kClipSpeedRangeMessage);
    }
    // A linked member that cannot change speed refuses the whole group with the link message.
    TimelineFixture f;
    // Both members start at 0 and last 4 s, so they are in step. The photo's lack of a source
    // timeline is the sole reason for the refusal.
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 0, 4, 0, link);
    f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 1, 0, 4, 0, link);
    EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, picture, 2, true); }), kLinkedSpeedMismatchMessage);
}

TEST(ClipSpeed, RefusesAClipShorterThanOneFrameOrRunningIntoItsNeighbour) {
    // One frame at 24 fps is about 0.0417 s. The 0.05 s clip would last 0.025 s at speed 2, which
    // is too short, but at 1.2 it lasts exactly one frame and is accepted.
    TimelineFixture f(24);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid tiny = f.clip(media, TimelineMediaRole::video, 0, 0, 0.05);
    const Uuid slow = f.clip(media, TimelineMediaRole::video, 0, 1, 2);
    f.clip(media, TimelineMediaRole::video, 0, 3, 2);
    EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, tiny, 2, true); }), kMinimumOneFrameMessage);
    EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, tiny, 1.2, true); }), "");
    // At half speed the clip grows from 1–3 s to 1–5 s and runs into the one starting at 3; at
    // double speed it ends at 2 and leaves a gap.
    EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, slow, 0.5, true); }), kTrackOverlapMessage);
    EXPECT_EQ(refusal([&] { clipsChangingSpeed(f.project, slow, 2, true); }), "");
}

}  // namespace
}  // namespace kavri
