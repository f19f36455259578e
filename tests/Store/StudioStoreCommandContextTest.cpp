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
    c = commandContext(s);
    EXPECT_TRUE(c.selectedClipIsVideo);
    EXPECT_TRUE(c.isBusy);
    EXPECT_TRUE(c.hasSaveURL);

    StudioProject audioOnly = makeVideoProject();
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

}  // namespace
}  // namespace kavri::test
