/*
 * Runs studio commands against a store and checks both halves of the path they take.
 * commandContext first reduces the store to plain facts such as the workspace, the kind of
 * selected clip and the busy state, and those facts decide which commands a search finds and which
 * are available. performCommand then acts on the store: it changes tool flags, tabs, panels and
 * sheets, or drops the command when it is unavailable or has a reason to be unsupported. Each test
 * opens a project before it sets the selection, and some read the harness log to see whether a
 * command got as far as ending text editing.
 */
#include "Store/StudioStoreCommandContext.hpp"

#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

TEST(StudioStoreCommandContext, SnapshotsTheSelectionClipsSaveLocationAndBusyState) {
    StoreHarness h;
    StudioProject video = makeVideoProject();
    h.open(video);
    StudioStore& s = *h.store;
    s.selectedClip = video.clips[2].id;  // the audio clip
    StudioCommandContext c = commandContext(s);
    EXPECT_EQ(c.workspace, Workspace::video);
    EXPECT_FALSE(c.selectedClipIsVideo);
    EXPECT_TRUE(c.hasClips);
    EXPECT_TRUE(c.hasVideoClip);
    EXPECT_FALSE(c.hasSaveURL);
    EXPECT_FALSE(c.showingHome);

    s.selectedClip = video.clips[0].id;
    s.isBusy = true;
    s.saveURL = std::filesystem::path("/tmp/a.kavri");
    // The context is taken again after each change to the store, so every block of expectations
    // describes the state at its own call.
    c = commandContext(s);
    EXPECT_TRUE(c.selectedClipIsVideo);
    EXPECT_TRUE(c.isBusy);
    EXPECT_TRUE(c.hasSaveURL);

    StudioProject audioOnly = makeVideoProject();
    // Only clip 2, the audio clip, is kept, which makes hasClips true and hasVideoClip false. That
    // pair shows which commands need a video clip and which are still found without one.
    audioOnly.clips = {audioOnly.clips[2]};
    h.open(audioOnly);
    s.isBusy = false;
    c = commandContext(s);
    EXPECT_TRUE(c.hasClips);
    EXPECT_FALSE(c.hasVideoClip);
    EXPECT_EQ(searchCommands("스코프", c), std::vector<StudioCommand>{}) << "scopes need a video clip";
    EXPECT_EQ(searchCommands("레이어", c), std::vector<StudioCommand>{StudioCommand::layers});

    StudioProject photo = makePhotoProject();
    h.open(photo);
    s.selectedLayer = photo.layers[0].id;
    c = commandContext(s);
    EXPECT_EQ(c.workspace, Workspace::image);
    EXPECT_TRUE(c.hasSelectedLayer);
    s.selectedLayer = std::nullopt;
    EXPECT_FALSE(commandContext(s).hasSelectedLayer);
}

TEST(StudioStoreCommandContext, PerformingCropEndsTheToolsOpensTheTabAndShowsAdjustments) {
    StoreHarness h;
    StudioProject photo = makePhotoProject();
    h.open(photo);
    StudioStore& s = *h.store;
    s.selectedLayer = photo.layers[0].id;
    s.maskEditingEnabled = true;
    s.liquifyEnabled = true;
    s.pickingRetouchSource = true;
    s.compareOriginal = true;
    s.setInspectorVisible(false);
    h.settle();
    performCommand(s, StudioCommand::crop);
    EXPECT_EQ(h.log->front(), "endTextEditing") << "typed text is committed before the command acts";
    EXPECT_FALSE(*s.maskEditingEnabled);
    EXPECT_FALSE(*s.liquifyEnabled);
    EXPECT_FALSE(*s.retouchEnabled);
    EXPECT_FALSE(*s.pickingRetouchSource);
    EXPECT_FALSE(*s.compareOriginal);
    EXPECT_EQ(*s.inspectorTab, "자르기");
    EXPECT_TRUE(s.creativePanelLayout->state(CreativePanelKind::adjustments).visible);

    // Cropping has just cleared the flag, so it is raised again to show that a colour command
    // leaves it alone.
    s.compareOriginal = true;
    performCommand(s, StudioCommand::color);
    EXPECT_EQ(*s.inspectorTab, "색상");
    EXPECT_TRUE(*s.compareOriginal) << "only cropping ends the comparison";
}

TEST(StudioStoreCommandContext, PerformingActsOnTheStoreOnlyWhenTheCommandIsAvailableNow) {
    StoreHarness h;
    StudioProject video = makeVideoProject();
    h.open(video);
    StudioStore& s = *h.store;
    s.selectedClip = video.clips[0].id;
    s.saveURL = std::filesystem::path("/tmp/a.kavri");

    performCommand(s, StudioCommand::scopes);
    EXPECT_TRUE(*s.scopesVisible);
    performCommand(s, StudioCommand::colorSettings);
    EXPECT_TRUE(*s.showingColorSettings);
    performCommand(s, StudioCommand::revealProject);
    EXPECT_EQ(h.interface->revealed, std::vector<std::filesystem::path>{"/tmp/a.kavri"});
    performCommand(s, StudioCommand::exportProject);
    EXPECT_TRUE(*s.showingExportSettings);
    performCommand(s, StudioCommand::effects);
    EXPECT_EQ(*s.effectsPage, "컨트롤");
    EXPECT_TRUE(s.creativePanelLayout->state(CreativePanelKind::effectLibrary).visible);

    // The export above raised this flag, so it is lowered and the log emptied; otherwise traces of
    // the earlier commands would hide whether a busy store let one through.
    s.showingExportSettings = false;
    s.isBusy = true;
    h.log->clear();
    for (StudioCommand busyOnly : {StudioCommand::exportProject, StudioCommand::importMedia, StudioCommand::color}) {
        SCOPED_TRACE(std::string(toString(busyOnly)));
        performCommand(s, busyOnly);
    }
    EXPECT_FALSE(*s.showingExportSettings);
    EXPECT_TRUE(h.interface->openPanels.empty());
    EXPECT_TRUE(h.log->empty()) << "an unavailable command is dropped before text editing ends";
}

TEST(StudioStoreCommandContext, CommandsWithoutTheirWindowAreRefusedWithAReason) {
    StoreHarness h;
    StudioProject video = makeVideoProject();
    h.open(video);
    StudioStore& s = *h.store;
    s.selectedClip = video.clips[0].id;
    // Multicam passes the context check here, so the empty log further down comes from the
    // unsupported reason and not from a missing clip.
    ASSERT_TRUE(isCommandAvailable(StudioCommand::multicam, commandContext(s)));
    std::optional<std::string> reason = commandUnsupportedReason(s, StudioCommand::multicam);
    ASSERT_TRUE(reason);
    // Just a fragment of the text is matched, which leaves the rest of the wording free to change.
    EXPECT_NE(reason->find("아직"), std::string::npos);
    performCommand(s, StudioCommand::multicam);
    EXPECT_TRUE(h.log->empty());
    EXPECT_EQ(commandUnsupportedReason(s, StudioCommand::scopes), std::nullopt);

    EXPECT_EQ(commandUnsupportedReason(s, StudioCommand::nodes), std::nullopt);
    performCommand(s, StudioCommand::nodes);
    EXPECT_TRUE(s.selectedTimelineClip()->colorGraph.has_value()) << "the node command starts the clip's graph";
    EXPECT_TRUE(s.creativePanelLayout->state(CreativePanelKind::adjustments).visible);
}

TEST(StudioStoreCommandContext, PerformingMaskNormalisesTheTargetOfTheWorkspace) {
    LayerMask mask;
    mask.components = {MaskComponent{}};
    StoreHarness h;
    StudioProject video = makeVideoProject();
    // The same mask goes into both projects of this test, so mask.id is the expected selection in
    // each half.
    video.clips.mutableAt(0).masks = CowList<LayerMask>{mask};
    h.open(video);
    StudioStore& s = *h.store;
    s.selectedClip = video.clips[0].id;
    s.inspectorTab = std::string("프리셋");
    performCommand(s, StudioCommand::mask);
    EXPECT_EQ(*s.selectedMask, mask.id);
    EXPECT_TRUE(*s.maskEditingEnabled);
    EXPECT_EQ(*s.inspectorTab, "프리셋") << "timeline workspaces keep the tab";

    StudioProject photo = makePhotoProject();
    photo.layers.mutableAt(1).masks = CowList<LayerMask>{mask};
    h.open(photo);
    s.selectedLayer = photo.layers[1].id;
    // The first half left mask.id selected, which could pass for a correct result here. A random
    // id matches no mask of the layer, so the command has to choose one again, and with it that
    // mask's first component.
    s.selectedMask = Uuid::random();
    performCommand(s, StudioCommand::mask);
    EXPECT_EQ(*s.inspectorTab, "마스크");
    EXPECT_EQ(*s.selectedMask, mask.id) << "a stale mask falls back to the layer's first";
    EXPECT_EQ(*s.selectedMaskComponent, mask.components[0].id);
}

}  // namespace
}  // namespace kavri::test
