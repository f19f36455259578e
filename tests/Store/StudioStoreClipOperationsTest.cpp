/*
 * Runs the clip commands of the timeline on small video projects and checks the clips, the
 * playhead, the selection and the number of undo steps. Some refusals surface as a thrown message
 * and others through the store's error, and in both cases the project must stay equal to a
 * snapshot taken before. Linked clips are treated as a group, so a command given the sound also
 * reaches its picture.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"
#include "support/StudioErrorText.hpp"
#include "Timeline/ClipOperations.hpp"
#include "Timeline/ClipSpeed.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri::test {
namespace {

// Picture V1 (0–5 s) linked to its sound S1 (0–5 s), then V2 (5–10 s) on the same picture track.
StudioProject linkedProject() {
    // Clips 0 and 1 are the pictures and clip 2 is the sound. Sharing a link id is what makes
    // clips 0 and 2 a group, and the sound is cut to 5 s so that both cover the same span.
    StudioProject p = makeVideoProject();
    const Uuid link = Uuid::random();
    p.clips.mutableAt(0).linkID = link;
    p.clips.mutableAt(2).linkID = link;
    p.clips.mutableAt(2).duration = 5;
    p.clips.mutableAt(2).assetID = p.assets[0].id;
    p.clips.mutableAt(2).mediaRole = TimelineMediaRole::audio;
    return p;
}

TEST(StudioStoreClipOperations, SpeedChangeIsOneUndoStepAndKeepsThePlayheadOnTheTimeline) {
    StoreHarness h;
    h.open(linkedProject());
    StudioStore& s = *h.store;
    const Uuid later = s.project->clips[1].id;
    s.playheadTime = 9.5;
    // Five seconds at speed 4 last 5 / 4 = 1.25 s, so the clip runs from 5 to 6.25 s. The playhead
    // at 9.5 would lie past the end of the timeline and is pulled back to 6.25.
    s.setClipSpeed(later, true, 4);  // V2 now ends at 6.25 s
    EXPECT_DOUBLE_EQ(s.project->clips[1].duration, 1.25);
    EXPECT_DOUBLE_EQ(*s.playheadTime, 6.25);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    EXPECT_EQ(h.count("pause"), 1);

    s.playheadTime = 1;
    // The same five seconds at half speed last 10 s. The playhead at 1 s is still on the timeline,
    // so it has no reason to move.
    s.setClipSpeed(later, true, 0.5);  // longer, playhead stays
    EXPECT_DOUBLE_EQ(*s.playheadTime, 1);
    s.setClipSpeed(later, true, 0.5);  // unchanged: no step
    EXPECT_EQ(h.undoCount(Workspace::video), 2u);

    // Taken after the two accepted changes. All four refusals below must leave the project equal
    // to it.
    const StudioProject before = *s.project;
    // Half speed would stretch V1 from 5 to 10 s, across V2, which starts at 5 s on the same
    // track.
    EXPECT_EQ(testing::studioErrorText([&] { s.setClipSpeed(s.project->clips[0].id, true, 0.5); }), kTrackOverlapMessage);
    EXPECT_EQ(testing::studioErrorText([&] { s.setClipSpeed(later, true, 11); }), kClipSpeedRangeMessage);
    EXPECT_EQ(testing::studioErrorText([&] { s.setClipSpeed(Uuid::random(), true, 2); }), "속도를 조정할 영상·음원 클립을 선택하세요.");
    // A busy store answers with the same message as an unknown clip.
    s.isBusy = true;
    EXPECT_FALSE(s.canChangeSpeed(later));
    EXPECT_EQ(testing::studioErrorText([&] { s.setClipSpeed(later, true, 2); }), "속도를 조정할 영상·음원 클립을 선택하세요.");
    EXPECT_EQ(*s.project, before);
}

TEST(StudioStoreClipOperations, ARippleDeleteThatMovesAClipTheVideoEngineRefusesIsRefused) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.erase(p.clips.begin() + 2);  // V1 and V2 alone, so a ripple delete of V1 pulls V2 back
    p.clips.mutableAt(1).volume = 5;  // beyond the engine's limit; the project rules allow it
    p.clips.mutableAt(1).name = "큰소리";
    h.open(p);
    StudioStore& s = *h.store;
    const StudioProject before = *s.project;
    s.rippleDeleteClip(s.project->clips[0].id);  // pulls the loud clip back
    // The message ends with the name of the refused clip, which is the one that would be moved and
    // not the one being deleted.
    EXPECT_EQ(*s.error, std::optional<std::string>(std::string(videoengine::kClipValuesMessagePrefix) + "큰소리"));
    EXPECT_EQ(*s.project, before);
}

TEST(StudioStoreClipOperations, RenameTakesThePromptsTrimmedTextAsOneStep) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        bool switchesDocument;
        const char* expected;  // the clip's name afterwards
        std::size_t steps;
    };
    // One character over the limit and exactly at it. Both strings have to outlive the table,
    // because a row keeps a raw pointer into the longest one.
    const std::string tooLong(241, 'a');
    const std::string longest(240, 'a');
    const Case cases[] = {
        {"new name", std::string("  인터뷰 \n"), false, "인터뷰", 1},
        {"same name", std::string("V1"), false, "V1", 0},
        {"white space only", std::string("  \n"), false, "V1", 0},
        {"cancelled", std::nullopt, false, "V1", 0},
        {"too long", tooLong, false, "V1", 0},
        {"longest allowed", longest, false, longest.c_str(), 1},
        {"document switched meanwhile", std::string("인터뷰"), true, "V1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness h;
        h.open(makeVideoProject());
        StudioStore& s = *h.store;
        const Uuid id = s.project->clips[0].id;
        h.interface->promptAnswer = c.answer;
        // Runs while the prompt is open and gives the store another session, so the answer comes
        // back to a different document and must be dropped.
        if (c.switchesDocument) h.interface->duringPrompt = [&] { s.session = Uuid::random(); };
        s.promptRenameClip(id);
        ASSERT_EQ(h.interface->prompts.size(), 1u);
        // The prompt receives a title and the clip's current name.
        EXPECT_EQ(h.interface->prompts[0], (std::pair<std::string, std::string>{"클립 이름", "V1"}));
        EXPECT_EQ(s.project->clips[0].name, c.expected);
        EXPECT_EQ(h.undoCount(Workspace::video), c.steps);
    }
    StoreHarness h;
    h.open(makeVideoProject());
    h.store->isBusy = true;
    h.store->promptRenameClip(h.store->project->clips[0].id);
    // A busy store must not even ask.
    EXPECT_TRUE(h.interface->prompts.empty());
}

TEST(StudioStoreClipOperations, DuplicateLabelRevealAndSelectActOnTheLinkGroup) {
    StoreHarness h;
    h.open(linkedProject());
    StudioStore& s = *h.store;
    const Uuid picture = s.project->clips[0].id;
    const Uuid sound = s.project->clips[2].id;

    s.selectClip(picture);
    EXPECT_EQ(**s.selectedClip, picture);
    EXPECT_EQ(**s.selectedAsset, s.project->clips[0].assetID);
    EXPECT_EQ(h.count("endTextEditing"), 1);

    // The label is given to the sound, and the linked picture takes it too, in one step. V2 is
    // outside the group and keeps none.
    s.setClipLabel(TimelineClipLabel::violet, sound);
    EXPECT_EQ(s.project->clips[0].labelColor, std::optional(TimelineClipLabel::violet));
    EXPECT_EQ(s.project->clips[2].labelColor, std::optional(TimelineClipLabel::violet));
    EXPECT_FALSE(s.project->clips[1].labelColor);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    s.setClipLabel(TimelineClipLabel::violet, picture);
    s.setClipLabel(std::nullopt, s.project->clips[1].id);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "nothing to change, no step";

    // Copying the sound copies its picture as well, so three clips become five. The copies start
    // at 10 s, where V2 ends, and the selection goes to the copy of the clip that was named.
    s.duplicateClipAtEnd(sound);
    ASSERT_EQ(s.project->clips.size(), 5u);
    EXPECT_EQ(**s.selectedClip, s.project->clips[4].id);
    EXPECT_EQ(s.project->clips[4].name, "S1 복사");
    EXPECT_DOUBLE_EQ(s.project->clips[3].start, 10);
    EXPECT_EQ(h.undoCount(Workspace::video), 2u);

    s.selectedAsset = std::nullopt;
    s.navigationCategory = EditorNavigationCategory::effects;
    s.revealClipInMedia(s.project->clips[1].id);
    EXPECT_EQ(**s.selectedAsset, s.project->clips[1].assetID);
    EXPECT_EQ(*s.navigationCategory, EditorNavigationCategory::media);
    // The clip now points to an asset id that is not in the project, so revealing it must leave
    // the asset selection empty.
    StudioProject orphan = *s.project;
    orphan.clips.mutableAt(1).assetID = Uuid::random();
    s.project = orphan;
    s.selectedAsset = std::nullopt;
    s.revealClipInMedia(s.project->clips[1].id);
    EXPECT_FALSE(s.selectedAsset->has_value());
}

TEST(StudioStoreClipOperations, RippleDeleteRemovesTheGroupAndPutsThePlayheadAtTheSpan) {
    StoreHarness h;
    StudioProject p = linkedProject();
    TimelineClip blocker = makeClip(p.assets[0], 3, 4, "B");
    blocker.track = 1;
    blocker.mediaRole = TimelineMediaRole::video;
    h.open(p);
    StudioStore& s = *h.store;
    const Uuid picture = s.project->clips[0].id;

    // The blocker exists only in this copy. The project p stays without it and is opened again for
    // the accepted delete.
    StudioProject blocked = *s.project;
    blocked.clips.push_back(blocker);
    s.project = blocked;
    s.rippleDeleteClip(picture);
    EXPECT_EQ(*s.error, std::optional<std::string>(kRippleDeleteOverlapMessage));
    EXPECT_EQ(*s.project, blocked);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);

    h.open(p);
    s.playheadTime = 8;
    // Removes V1 and S1 together. V2 moves from 5 s to 0, and the playhead goes from 8 s to 0, the
    // start of the removed span.
    s.rippleDeleteClip(picture);
    ASSERT_EQ(s.project->clips.size(), 1u);
    EXPECT_DOUBLE_EQ(s.project->clips[0].start, 0);
    EXPECT_DOUBLE_EQ(*s.playheadTime, 0);
    EXPECT_NE(*s.selectedClip, std::optional<Uuid>(picture));
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

}  // namespace
}  // namespace kavri::test
