/*
 * Copies one clip's attributes in an opened store, pastes them onto another clip, and checks
 * project, status, error and undo count after each call. The paste follows the link between a
 * picture and its sound, so aiming at one half changes both. Refused calls must leave the project,
 * the clipboard and the undo history as they were.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"
#include "Store/TimelineClipClipboard.hpp"

namespace kavri::test {
namespace {

// V1 (picture) linked to S1 (its sound), V2 alone with picture and sound in one; all of one video file.
StudioProject pairProject() {
    StudioProject p = makeVideoProject();
    const Uuid link = Uuid::random();
    p.clips.mutableAt(0).linkID = link;
    p.clips.mutableAt(2).linkID = link;
    p.clips.mutableAt(2).assetID = p.assets[0].id;
    p.clips.mutableAt(2).mediaRole = TimelineMediaRole::audio;
    // S1 runs 0–10 s in the base project; cut to 5 it covers the same span as V1.
    p.clips.mutableAt(2).duration = 5;
    p.clips.mutableAt(0).mediaRole = TimelineMediaRole::video;
    p.clips.mutableAt(1).mediaRole.reset();
    return p;
}

TEST(TimelineClipClipboard, PastingReachesTheLinkedPairAsOneStep) {
    StoreHarness h;
    StudioProject p = pairProject();
    // The opacity shows which half took the picture groups, the volume which took the sound.
    p.clips.mutableAt(1).opacity = 0.25;
    p.clips.mutableAt(1).volume = 2;
    h.open(p);
    StudioStore& s = *h.store;
    TimelineClipClipboard clipboard;
    copyClipAttributes(s, s.project->clips[1].id, clipboard);
    EXPECT_EQ(*s.status, "속성 복사됨");
    ASSERT_TRUE(clipboard.value->has_value());

    const std::set<TimelineAttributeGroup> all(std::begin(kAllAttributeGroups), std::end(kAllAttributeGroups));
    // Aimed at the sound half, index 2; index 0 changes as well through the shared linkID.
    EXPECT_TRUE(pasteClipAttributes(s, s.project->clips[2].id, all, clipboard));
    EXPECT_EQ(s.project->clips[0].opacity, 0.25) << "the picture half takes the picture groups";
    EXPECT_EQ(s.project->clips[2].volume, 2) << "the sound half takes the sound";
    EXPECT_EQ(s.project->clips[2].opacity, 1);
    EXPECT_EQ(*s.status, "속성 적용됨");
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    // The same attributes again change nothing: true, but no step.
    EXPECT_TRUE(pasteClipAttributes(s, s.project->clips[0].id, all, clipboard));
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

TEST(TimelineClipClipboard, RefusalsLeaveProjectAndClipboardAlone) {
    StoreHarness h;
    h.open(pairProject());
    StudioStore& s = *h.store;
    TimelineClipClipboard clipboard;
    EXPECT_FALSE(pasteClipAttributes(s, s.project->clips[0].id, {TimelineAttributeGroup::color}, clipboard))
        << "an empty clipboard";
    EXPECT_FALSE(s.error->has_value());

    copyClipAttributes(s, s.project->clips[1].id, clipboard);
    const StudioProject before = *s.project;
    StudioProject soundOnly = before;
    soundOnly.clips.mutableAt(2).linkID.reset();
    // With both links gone, the sound clip has no picture half that could take the colour group.
    soundOnly.clips.mutableAt(0).linkID.reset();
    s.project = soundOnly;
    EXPECT_FALSE(pasteClipAttributes(s, s.project->clips[2].id, {TimelineAttributeGroup::color}, clipboard));
    EXPECT_EQ(*s.error, std::optional<std::string>(kNothingToPasteMessage));
    EXPECT_EQ(*s.project, soundOnly);

    const auto kept = *clipboard.value;
    s.isBusy = true;
    copyClipAttributes(s, s.project->clips[0].id, clipboard);
    EXPECT_EQ(*clipboard.value, kept);
    // Assigning s.project directly, as above, records no step, so the count stays 0 to the end.
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);
}

}  // namespace
}  // namespace kavri::test
