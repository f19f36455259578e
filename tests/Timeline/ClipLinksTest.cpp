/*
 * Tests the links between picture and sound clips and the switches for clips and tracks.
 * linkCandidates finds matching partners, freeAudioTrack picks a track for sound taken out of a
 * picture clip, and detachedSoundClip builds that sound clip for a given track; both track and
 * clip are plain results that leave the project as it was. The toggle and set functions change the
 * project in place, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include "Timeline/ClipLinks.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(ClipLinks, ACandidateMatchesTimingWithinAMicrosecondInTheOtherRole) {
    struct Case {
        const char* name;
        std::function<void(TimelineClip&)> change;
        bool candidate;
    };
    // Start, source start, duration and rate must all agree, with a tolerance of a microsecond on
    // the start: 0.5 µs apart still matches, 2 µs does not. The track plays no part, and an absent
    // rate counts as 1.
    const Case cases[] = {
        {"equal timing on another track", [](TimelineClip& k) { k.track = 5; }, true},
        {"start 0.5 µs apart", [](TimelineClip& k) { k.start += 0.0000005; }, true},
        {"start 2 µs apart", [](TimelineClip& k) { k.start += 0.000002; }, false},
        {"source start apart", [](TimelineClip& k) { k.sourceIn += 0.1; }, false},
        {"duration apart", [](TimelineClip& k) { k.duration += 0.1; }, false},
        {"rate 1 against absent", [](TimelineClip& k) { k.playbackRate = 1.0; }, true},
        {"rate 1.5", [](TimelineClip& k) { k.playbackRate = 1.5; }, false},
        {"already linked", [](TimelineClip& k) { k.linkID = Uuid::random(); }, false},
        {"same role", [](TimelineClip& k) { k.mediaRole = TimelineMediaRole::video; }, false},
        {"another asset", [](TimelineClip& k) { k.assetID = Uuid::random(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 2, 3, 1);
        const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 2, 3, 1);
        // The sound begins as an exact partner of the picture, so the single change decides
        // whether it remains a candidate.
        c.change(f.edit(sound));
        const auto found = linkCandidates(f.project, *findClip(f.project.clips, picture));
        EXPECT_EQ(found.size(), c.candidate ? 1u : 0u);
    }
}

TEST(ClipLinks, DetachedSoundTakesTheFirstFreeAudioTrackOwnNumberFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> soundClips;  // (track, end) of clips starting at 0
        std::optional<std::int64_t> track;
    };
    // The picture is on track 3 from 2 to 5 s. Audio track 3 is tried first and then the tracks
    // from 0 upward, so with 3, 0, 1 and 2 taken the answer is 4. A sound reaching 0.5 µs into the
    // clip does not block its track, one reaching 0.01 s does.
    const Case cases[] = {
        {"own number free", {}, 3},
        {"own number taken", {{3, 5}}, 0},
        {"own number and 0–2 taken", {{3, 5}, {0, 5}, {1, 5}, {2, 5}}, 4},
        {"ends half a microsecond into the clip", {{3, 2.0000005}}, 3},
        {"ends a hundredth into the clip", {{3, 2.01}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid music = f.asset(MediaKind::audio, 60);
        const Uuid picture = f.clip(media, TimelineMediaRole::video, 3, 2, 3);
        for (auto [track, end] : c.soundClips) f.clip(music, TimelineMediaRole::audio, track, 0, end);
        EXPECT_EQ(freeAudioTrack(f.project, *findClip(f.project.clips, picture)), c.track);
    }
    // Picture clips and clips of missing assets never block; an audio file's clip without a role does.
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid music = f.asset(MediaKind::audio, 60);
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 0, 3);
    f.clip(media, TimelineMediaRole::video, 1, 0, 3);
    // The random asset id makes this clip's media missing, so track 1 stays free.
    f.edit(f.clip(Uuid::random(), TimelineMediaRole::audio, 1, 0, 3)).mediaRole.reset();
    // This clip has no role, but its asset is an audio file, so it blocks track 0 and the search
    // moves on to 1.
    f.edit(f.clip(music, TimelineMediaRole::audio, 0, 0, 3)).mediaRole.reset();
    EXPECT_EQ(freeAudioTrack(f.project, *findClip(f.project.clips, picture)), 1);
    // With sound on all sixteen tracks there is no answer, and the function returns an empty
    // optional instead of adding a track.
    for (int t = 0; t < 16; ++t) f.clip(music, TimelineMediaRole::audio, t, 0, 3);
    EXPECT_EQ(freeAudioTrack(f.project, *findClip(f.project.clips, picture)), std::nullopt);
    TimelineClip empty = *findClip(f.project.clips, picture);
    empty.duration = 0;
    // The new project holds no clips that could block a track, so the empty answer here is not
    // caused by occupied tracks.
    TimelineFixture clear;
    EXPECT_EQ(freeAudioTrack(clear.project, empty), std::nullopt);
}

TEST(ClipLinks, TheDetachedSoundKeepsTimingAndSoundButNoPicture) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid id = f.clip(media, TimelineMediaRole::video, 2, 1, 4, 3, Uuid::random());
    TimelineClip& clip = f.edit(id);
    // Without a role the clip carries picture and sound together, so the detached clip must be
    // given the audio role explicitly.
    clip.mediaRole.reset();
    clip.playbackRate = 2;
    clip.volume = 0.5;
    clip.fadeIn = 1;
    clip.opacity = 0.3;
    clip.scale = 2;
    clip.x = 10;
    clip.keyframes = {MotionKeyframe{}};
    clip.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur)};
    clip.adjustments.exposure = 1;
    clip.labelColor = TimelineClipLabel::mint;
    const TimelineClip sound = detachedSoundClip(clip, 7);
    EXPECT_NE(sound.id, clip.id);
    EXPECT_EQ(sound.mediaRole, std::optional(TimelineMediaRole::audio));
    EXPECT_EQ(sound.track, 7);
    // The source is linked, but its link is not copied; otherwise the new sound would silently
    // join the old group.
    EXPECT_FALSE(sound.linkID);
    EXPECT_TRUE(sound.keyframes.empty());
    EXPECT_FALSE(sound.effects);
    EXPECT_EQ(sound.adjustments, Adjustments{});
    EXPECT_EQ(sound.opacity, 1);
    EXPECT_EQ(sound.scale, 1);
    EXPECT_EQ(sound.x, 0);
    // Pointers to members let one loop compare the fields that must survive. Timing and rate keep
    // the sound in step with the picture, and volume and fade keep it sounding the same.
    for (double TimelineClip::*field : {&TimelineClip::start, &TimelineClip::sourceIn, &TimelineClip::duration,
                                        &TimelineClip::volume, &TimelineClip::fadeIn})
        EXPECT_EQ(sound.*field, clip.*field);
    EXPECT_EQ(sound.playbackRate, clip.playbackRate);
    EXPECT_EQ(sound.labelColor, clip.labelColor);
}

TEST(ClipLinks, SwitchesFlipClipsAndAddTrackEntriesOnce) {
    TimelineFixture f;
    const Uuid id = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 0, 2);
    toggleClipEnabled(f.project, id);
    // A new clip has no stored switch and counts as enabled, so the first toggle writes false.
    EXPECT_EQ(f.project.clips[0].isEnabled, std::optional(false));
    toggleClipEnabled(f.project, id);
    EXPECT_EQ(f.project.clips[0].isEnabled, std::optional(true)) << "on again, not absent";

    // The entry is keyed by role and track number together: switching off audio track 4 leaves
    // video track 4 on.
    setTrackEnabled(f.project, TimelineMediaRole::audio, 4, false);
    ASSERT_TRUE(f.project.trackStates);
    EXPECT_EQ(f.project.trackStates->toVector(),
              (std::vector<TimelineTrackState>{{TimelineMediaRole::audio, 4, false}}));
    EXPECT_TRUE(f.project.isTrackEnabled(TimelineMediaRole::video, 4));
    setTrackEnabled(f.project, TimelineMediaRole::video, 4, false);
    // Setting audio track 4 again updates its entry in place. The list keeps two entries in their
    // first order, and the one switched back on stays stored as true instead of being removed.
    setTrackEnabled(f.project, TimelineMediaRole::audio, 4, true);
    EXPECT_EQ(f.project.trackStates->toVector(),
              (std::vector<TimelineTrackState>{{TimelineMediaRole::audio, 4, true}, {TimelineMediaRole::video, 4, false}}));
}

}  // namespace
}  // namespace kavri
