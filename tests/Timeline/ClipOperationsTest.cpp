/*
 * Pins three edits of a timeline's clips: duplicating a linked group at the sequence end,
 * labelling, and ripple delete. Duplicating and ripple delete take a project and a clip id and
 * hand back an optional result with a new clip list, which the caller has to store in the project
 * itself; labelling changes the list it is given. Passing one member of a linked group acts on the
 * whole group. An id that matches no clip gives an empty result, not an error.
 */
#include <gtest/gtest.h>

#include "Timeline/ClipOperations.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(ClipOperations, DuplicatingPlacesTheGroupAtTheEndLinkedOnlyAmongItself) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 5, 4, 0, link);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 1, 6, 3, 1, link);
    f.clip(media, TimelineMediaRole::video, 2, 12, 8);  // the sequence ends at 20 s
    // Fills the nested lists whose entries carry ids of their own, so that the copy can be shown
    // to have fresh ones at each level.
    TimelineClip& keyed = f.edit(picture);
    keyed.name = "인터뷰";
    keyed.keyframes = {MotionKeyframe{}};
    keyed.masks = std::vector<LayerMask>{LayerMask{}};
    keyed.masks->mutableAt(0).components = {MaskComponent{}};
    keyed.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur)};
    keyed.audioAutomation = ClipAudioAutomation{true, {AudioGainPoint{Uuid::random(), 1, 0.5}}, {}};

    // The sound's id is passed, yet the picture is copied too; `copyOfClip` then names the copy of
    // the clip that was asked for, not the group's first.
    const auto copy = duplicatingAtEnd(f.project, sound);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->clips.size(), 5u);
    // The three existing clips keep indexes 0 to 2 and the copies follow in group order.
    const TimelineClip& pictureCopy = copy->clips[3];
    const TimelineClip& soundCopy = copy->clips[4];
    const TimelineClip& original = *findClip(f.project.clips, picture);
    EXPECT_EQ(copy->copyOfClip, soundCopy.id);
    EXPECT_EQ(pictureCopy.name, "인터뷰 복사");
    // The group starts at 5 s and the sequence ends at 20 s, so both move by 15 s: picture 5 to
    // 20, sound 6 to 21. The 1 s offset between them survives.
    EXPECT_DOUBLE_EQ(pictureCopy.start, 20);
    EXPECT_DOUBLE_EQ(soundCopy.start, 21);
    EXPECT_EQ(soundCopy.track, 1);
    EXPECT_EQ(pictureCopy.linkID, soundCopy.linkID);
    EXPECT_NE(pictureCopy.linkID, std::optional<Uuid>(link));
    EXPECT_NE(pictureCopy.id, picture);
    EXPECT_NE(pictureCopy.keyframes[0].id, original.keyframes[0].id);
    EXPECT_NE((*pictureCopy.masks)[0].id, (*original.masks)[0].id);
    EXPECT_NE((*pictureCopy.masks)[0].components[0].id, (*original.masks)[0].components[0].id);
    EXPECT_NE((*pictureCopy.effects)[0].id, (*original.effects)[0].id);
    EXPECT_NE(pictureCopy.audioAutomation->manual[0].id, original.audioAutomation->manual[0].id);
    // Apart from identifiers, name and time the copy equals its clip.
    TimelineClip comparable = pictureCopy;
    comparable.id = original.id;
    comparable.name = original.name;
    comparable.start = original.start;
    comparable.linkID = original.linkID;
    comparable.keyframes[0].id = original.keyframes[0].id;
    // These three are taken over whole, so the equality below is about the remaining fields, such
    // as track, duration and the keyframe's values.
    comparable.masks = original.masks;
    comparable.effects = original.effects;
    comparable.audioAutomation = original.audioAutomation;
    EXPECT_EQ(comparable, original);

    // A second duplicate goes after the first, since the sequence end has moved.
    StudioProject twice = f.project;
    twice.clips = copy->clips;
    const auto again = duplicatingAtEnd(twice, picture);
    EXPECT_DOUBLE_EQ(again->clips[5].start, 24);
    EXPECT_FALSE(duplicatingAtEnd(f.project, Uuid::random()));
}

TEST(ClipOperations, LabellingSetsTheLabelOnTheGivenClipsOnly) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid a = f.clip(media, TimelineMediaRole::video, 0, 0, 2);
    const Uuid b = f.clip(media, TimelineMediaRole::video, 0, 2, 2);
    // Works on a copy of the list, which leaves the project's own clips as the unlabelled baseline
    // for the last comparison.
    CowList<TimelineClip> clips = f.project.clips;
    applyLabel(clips, TimelineClipLabel::teal, {a});
    EXPECT_EQ(findClip(clips, a)->labelColor, std::optional(TimelineClipLabel::teal));
    EXPECT_FALSE(findClip(clips, b)->labelColor);
    // An empty label clears; on the clip that never had one it changes nothing.
    applyLabel(clips, std::nullopt, {a, b});
    EXPECT_EQ(clips, f.project.clips);
}

TEST(ClipOperations, RippleDeleteClosesTheGroupsSpanUnlessAnotherClipLiesInside) {
    struct Case {
        const char* name;
        double otherStart, otherDuration;
        const char* message;
        double otherStartAfter;
    };
    // The removed span is 10 to 15 s, so clips from 15 s on move back by 5: 16 becomes 11 and 15
    // becomes 10. An empty message marks a row that must succeed.
    const Case cases[] = {
        {"later clip on another track moves back", 16, 2, "", 11},
        {"earlier clip stays", 3, 5, "", 3},
        {"touching the start is no overlap", 8, 2, "", 8},
        {"touching the end moves back", 15, 1, "", 10},
        {"inside the span refuses", 14, 2, kRippleDeleteOverlapMessage, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid link = Uuid::random();
        const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 10, 5, 0, link);
        // Ends at 14 s, a second before the picture, so the group's span is set by its longest
        // member.
        f.clip(media, TimelineMediaRole::audio, 0, 10, 4, 0, link);
        const Uuid other = f.clip(media, TimelineMediaRole::video, 1, c.otherStart, c.otherDuration);
        std::optional<ClipRippleDelete> removal;
        EXPECT_EQ(refusal([&] { removal = rippleDeletingClip(f.project, picture); }), c.message);
        // A refused call never assigned `removal`, so there is no result to look at.
        if (*c.message) continue;
        ASSERT_TRUE(removal);
        EXPECT_DOUBLE_EQ(removal->removedStart, 10);
        // Both linked clips are gone and just the unrelated one is left.
        ASSERT_EQ(removal->clips.size(), 1u);
        EXPECT_DOUBLE_EQ(findClip(removal->clips, other)->start, c.otherStartAfter);
    }
    TimelineFixture f;
    EXPECT_FALSE(rippleDeletingClip(f.project, Uuid::random()));
}

}  // namespace
}  // namespace kavri
