/*
 * Covers the rules for clips that share a link: finding a group, checking source ranges, dividing
 * links and shifting the clocks of animated content. The range checks come in two forms, a full
 * one over a clip list and EditedClipsCheck, which is built from a base project and then applied
 * to an edited list. The tests hold the second to the verdict of the first, so a rule added to one
 * has to reach the other. The clock tests work on single clips and effect lists without a project.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Timeline/LinkedClips.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(LinkedClips, GroupsAreTheClipsSharingALinkInProjectOrder) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid a = f.clip(media, TimelineMediaRole::video, 0, 0, 1, 0, link);
    const Uuid alone = f.clip(media, TimelineMediaRole::video, 1, 0, 1);
    const Uuid b = f.clip(media, TimelineMediaRole::audio, 0, 0, 1, 0, link);
    const Uuid c = f.clip(media, TimelineMediaRole::audio, 1, 0, 1, 0, link);
    const auto ids = [](const std::vector<TimelineClip>& clips) {
        std::vector<Uuid> out;
        for (const TimelineClip& clip : clips) out.push_back(clip.id);
        return out;
    };
    // Whichever member is asked about, the answer is the same list in project order; the clip
    // asked about does not move to the front.
    for (const Uuid& member : {a, b, c}) EXPECT_EQ(ids(linkedGroup(f.project, member)), (std::vector<Uuid>{a, b, c}));
    // A clip without a link is a group of one, whereas an unknown identifier gives an empty group,
    // so callers can tell the two apart.
    EXPECT_EQ(ids(linkedGroup(f.project, alone)), std::vector<Uuid>{alone});
    EXPECT_TRUE(linkedGroup(f.project, Uuid::random()).empty());
}

TEST(LinkedClips, SourceRangeCheckAllowsOneSixHundredthOfASecond) {
    struct Case {
        const char* name;
        MediaKind kind;
        double assetDuration, duration, rate;
        const char* message;
    };
    const Case cases[] = {
        {"ends at the source end", MediaKind::video, 10, 2, 1, ""},
        {"one millisecond past", MediaKind::video, 10, 2.001, 1, ""},
        {"two milliseconds past", MediaKind::video, 10, 2.002, 1, kLinkedSourceRangeMessage},
        {"double speed", MediaKind::video, 10, 1.001, 2, kLinkedSourceRangeMessage},
        {"still picture of any length", MediaKind::image, 0, 500, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(c.kind, c.assetDuration);
        // The video starts at source second 8 of 10, so two seconds fit exactly. A duration of
        // 2.001 overshoots by 1 ms, under the 1/600 s (about 1.67 ms) allowed, and 2.002
        // overshoots by 2 ms. At double speed, 1.001 s reads 2.002 s of source and fails in the
        // same way.
        const Uuid id = f.clip(media, TimelineMediaRole::video, 0, 0, c.duration, c.kind == MediaKind::image ? 0 : 8);
        if (c.rate != 1) f.edit(id).playbackRate = c.rate;
        EXPECT_EQ(refusal([&] { validateLinkedSourceRanges(f.project, f.project.clips); }), c.message);
    }
    // Overlap on one track is refused before the range test.
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 10);
    // This clip wants 20 s of a 10 s source and would fail the range test by itself. Getting the
    // overlap message instead shows which test runs first.
    f.clip(media, TimelineMediaRole::video, 0, 0, 20, 0);
    f.clip(media, TimelineMediaRole::video, 0, 1, 2, 0);
    EXPECT_EQ(refusal([&] { validateLinkedSourceRanges(f.project, f.project.clips); }), kTrackOverlapMessage);
}

TEST(LinkedClips, CheckingAnEditedListGivesTheVerdictOfTheFullCheck) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 10);
    // Four clips stand end to end at 0, 2, 4 and 6 s, so lengthening or moving one can easily
    // collide with a neighbour.
    for (int i = 0; i < 4; ++i) f.clip(media, TimelineMediaRole::video, 0, 2.0 * i, 2, 0);
    const StudioProject& base = f.project;
    struct Case {
        const char* name;
        std::function<void(CowList<TimelineClip>&)> edit;
    };
    // Each edit is meant to break one rule. The repeated identifier goes to track 3 so that it
    // does not overlap its original, the longer clip 1 runs to 5 s into the clip at 4 s, and a
    // source start of 9 s plus 2 s of duration passes the 10 s source.
    const Case cases[] = {
        {"unchanged", [](CowList<TimelineClip>&) {}},
        {"valid move", [](CowList<TimelineClip>& c) { c.mutableAt(3).start = 20; }},
        {"negative start", [](CowList<TimelineClip>& c) { c.mutableAt(2).start = -1; }},
        {"repeated identifier", [](CowList<TimelineClip>& c) { c.push_back(c[1]); c.mutableAt(4).track = 3; }},
        {"overlap", [](CowList<TimelineClip>& c) { c.mutableAt(1).duration = 3; }},
        {"past the source", [](CowList<TimelineClip>& c) { c.mutableAt(0).sourceIn = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit works on a copy, because base must keep the state from which the check is
        // built.
        CowList<TimelineClip> clips = base.clips;
        c.edit(clips);
        EXPECT_EQ(refusal([&] { const EditedClipsCheck check(base); check(base, clips); }),
                  refusal([&] { validateLinkedSourceRanges(base, clips); }));
    }
    CowList<TimelineClip> negative = base.clips;
    negative.mutableAt(2).start = -1;
    // Equal verdicts would also result if both checks accepted everything, so this demands that a
    // negative start is really refused.
    EXPECT_NE(refusal([&] { const EditedClipsCheck check(base); check(base, negative); }), "");
}

TEST(LinkedClips, ClipsMarkedAsMovedInTimeStillMeetTheTimeAndTrackChecks) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    for (int i = 0; i < 4; ++i) f.clip(media, TimelineMediaRole::video, 0, 2.0 * i, 2, 0);
    const StudioProject& base = f.project;
    // One check serves all the cases, so a call may not leave anything behind that changes the
    // next verdict.
    const EditedClipsCheck check(base);
    struct Case {
        const char* name;
        double start;
        const char* message;
    };
    const Case cases[] = {
        {"later, in the clear", 20, ""},
        {"onto the clip before", 3, kTrackOverlapMessage},
        {"before zero", -1, ""},  // the full check's own message, compared below
        {"not a number", std::nan(""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CowList<TimelineClip> clips = base.clips;
        // The last clip moves from 6 s. At 20 it stands alone; at 3 it covers 3 to 5 s and runs
        // into the clips at 2 and 4 s.
        clips.mutableAt(3).start = c.start;
        const std::string full = refusal([&] { validateLinkedSourceRanges(base, clips); });
        // The extra argument lists the positions of the clips that moved in time, here only index
        // 3. Marking a clip may spare work but must not let a bad start or an overlap through.
        EXPECT_EQ(refusal([&] { check(base, clips, {3}); }), full);
        if (*c.message) { EXPECT_EQ(full, c.message); }
    }
}

TEST(LinkedClips, RenewingLinksDividesOnlyGroupsWithMembersOnBothSides) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid divided = Uuid::random(), whole = Uuid::random(), unmapped = Uuid::random(), fresh = Uuid::random();
    const Uuid leftPicture = f.clip(media, TimelineMediaRole::video, 0, 0, 1, 0, divided);
    const Uuid rightPicture = f.clip(media, TimelineMediaRole::video, 0, 1, 1, 0, divided);
    const Uuid rightSound = f.clip(media, TimelineMediaRole::audio, 0, 1, 1, 0, divided);
    const Uuid wholeA = f.clip(media, TimelineMediaRole::video, 1, 0, 1, 0, whole);
    const Uuid wholeB = f.clip(media, TimelineMediaRole::audio, 1, 0, 1, 0, whole);
    const Uuid unmappedLeft = f.clip(media, TimelineMediaRole::video, 2, 0, 1, 0, unmapped);
    const Uuid unmappedRight = f.clip(media, TimelineMediaRole::video, 2, 1, 1, 0, unmapped);
    // The first list names the clips on the new side and the second maps old links to new ones.
    // The divided group leaves its left picture behind, so the two on the right take the fresh
    // link. The whole group is listed completely and keeps its link in spite of its mapping. The
    // unmapped group is divided but has no new link to take, so it keeps the old one.
    const auto renewed = renewDividedLinks(f.project.clips, {rightPicture, rightSound, wholeA, wholeB, unmappedRight},
                                           {{divided, fresh}, {whole, Uuid::random()}});
    EXPECT_EQ(findClip(renewed, leftPicture)->linkID, divided);
    EXPECT_EQ(findClip(renewed, rightPicture)->linkID, fresh);
    EXPECT_EQ(findClip(renewed, rightSound)->linkID, fresh);
    EXPECT_EQ(findClip(renewed, wholeA)->linkID, whole);
    EXPECT_EQ(findClip(renewed, wholeB)->linkID, whole);
    EXPECT_EQ(findClip(renewed, unmappedLeft)->linkID, unmapped);
    EXPECT_EQ(findClip(renewed, unmappedRight)->linkID, unmapped);
}

TEST(LinkedClips, AdvancingTheAnimationOriginMovesTimedContentWhenItWouldFallBelowZero) {
    TimelineClip still;
    EditorEffect ranged(EffectKind::gaussianBlur);
    ranged.timeRange = EffectTimeRange{0.5, 1.5};
    EditorEffect grain(EffectKind::filmGrain);
    still.effects = std::vector<EditorEffect>{ranged, grain};
    LayerMask mask;
    MaskComponent component;
    component.animation = MaskAnimation{};
    component.animation->shapeKeyframes.push_back(MaskShapeKeyframe{});
    component.animation->shapeKeyframes.back().time = 1;
    mask.components.push_back(component);
    still.masks = CowList<LayerMask>{mask};

    TimelineClip unchanged = still;
    advanceAnimationOrigin(unchanged, 0);
    EXPECT_EQ(unchanged, still);

    TimelineClip later = still;
    // A move forward fits into the offset alone: it becomes 2 and the mask keyframes stay
    // untouched.
    advanceAnimationOrigin(later, 2);
    EXPECT_EQ(later.maskTimeOffset, 2.0);
    EXPECT_EQ(later.masks, still.masks);

    TimelineClip earlier = still;
    // Going back by 2 would make the offset -2, so the content moves the other way instead. The
    // keyframe goes from 1 to 3 and the blur range from 0.5–1.5 to 2.5–3.5. Grain has no time
    // range to move and takes a procedural offset of 2, which the blur does not get.
    advanceAnimationOrigin(earlier, -2);
    EXPECT_EQ(earlier.maskTimeOffset, std::nullopt);
    EXPECT_EQ((*earlier.masks)[0].components[0].animation->shapeKeyframes[0].time, 3);
    EXPECT_EQ((*earlier.effects)[0].timeRange, (EffectTimeRange{2.5, 3.5}));
    EXPECT_EQ((*earlier.effects)[1].proceduralTimeOffset, 2.0);
    EXPECT_EQ((*earlier.effects)[0].proceduralTimeOffset, std::nullopt);

    TimelineClip offset = still;
    // Here -2 and 2 cancel out. The offset is then removed rather than stored as zero, so the clip
    // compares equal to one that never had an offset.
    offset.maskTimeOffset = -2;
    advanceAnimationOrigin(offset, 2);
    EXPECT_EQ(offset.maskTimeOffset, std::nullopt);
}

TEST(LinkedClips, ShiftingZoomClocksMovesOnlyZoomSettingsAndOnlyByAFiniteAmount) {
    EditorEffect zoom(EffectKind::zoomTransition);
    zoom.zoomTransition->clockStart = 2;
    EditorEffect bare(EffectKind::zoomTransition);
    // A zoom effect can lack its settings; the shift has to pass over it without reading a clock
    // that isn't there.
    bare.zoomTransition.reset();
    EditorEffect blur(EffectKind::gaussianBlur);
    blur.timeRange = EffectTimeRange{0.5, 1.5};
    blur.zoomTransition = zoom.zoomTransition;  // settings of another kind are not its clock
    const std::optional<CowList<EditorEffect>> effects = CowList<EditorEffect>{zoom, bare, blur};

    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case { double seconds; double clockStart; const char* why; };
    // Amounts that aren't finite leave the clock at 2, since adding them would destroy it for
    // good. A shift of -3 gives -1: unlike the mask offset above, this clock may go below zero.
    for (const Case& c : {Case{0.0, 2, "no move"}, Case{-0.0, 2, "negative zero"}, Case{kInfinity, 2, "infinity"},
                          Case{-kInfinity, 2, "minus infinity"},
                          Case{std::numeric_limits<double>::quiet_NaN(), 2, "not a number"},
                          Case{1.5, 3.5, "later"}, Case{-3, -1, "earlier, past zero"}}) {
        SCOPED_TRACE(c.why);
        const auto shifted = shiftZoomTransitionClocks(effects, c.seconds);
        ASSERT_TRUE(shifted);
        ASSERT_EQ(shifted->size(), 3u);
        ASSERT_TRUE((*shifted)[0].zoomTransition);
        EXPECT_EQ((*shifted)[0].zoomTransition->clockStart, c.clockStart);
        EditorEffect moved = zoom;
        moved.zoomTransition->clockStart = c.clockStart;
        EXPECT_TRUE((*shifted)[0] == moved) << "only the clock start moves";
        EXPECT_TRUE((*shifted)[1] == bare && (*shifted)[2] == blur) << "the other effects stay as they were";
    }
    // An absent list and an empty one remain distinct, so shifting never turns one into the other.
    EXPECT_EQ(shiftZoomTransitionClocks(std::nullopt, 1.5), std::nullopt);
    EXPECT_EQ(shiftZoomTransitionClocks(CowList<EditorEffect>{}, 1.5), CowList<EditorEffect>{});
}

}  // namespace
}  // namespace kavri
