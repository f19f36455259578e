#include <gtest/gtest.h>

#include "Store/StudioStorePhotoCulling.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

MediaAsset asset(std::string name, MediaKind kind, std::optional<MediaAssetPurpose> purpose = std::nullopt) {
    MediaAsset a;
    a.name = name;
    a.path = "/m/" + name;
    a.kind = kind;
    a.width = 6000;
    a.height = 4000;
    a.purpose = purpose;
    return a;
}

TEST(PhotoCullingSessions, OpenOnTheSelectedPhotoOrTheFirstAndNeverWithoutPhotos) {
    StoreHarness h;
    const MediaAsset caption = asset("자막.png", MediaKind::image, MediaAssetPurpose::captionRender);
    const MediaAsset movie = asset("shot.mov", MediaKind::video);
    const MediaAsset still = asset("still.jpg", MediaKind::image);
    const MediaAsset raw = asset("raw.dng", MediaKind::raw);
    StudioProject p;
    p.workspace = Workspace::image;
    p.assets = {caption, movie};
    h.store->project = p;
    EXPECT_FALSE(hasCullablePhotos(*h.store));
    EXPECT_EQ(makePhotoCullingSession(*h.store), std::nullopt) << "a rendered caption is no photo to cull";

    p.assets = {caption, movie, still, raw};
    h.store->project = p;
    EXPECT_TRUE(hasCullablePhotos(*h.store));
    struct Case {
        const char* why;
        std::optional<Uuid> selected;
        Uuid initial;
    };
    for (const Case& c : {Case{"the selected photo", raw.id, raw.id}, Case{"a selected movie: the first photo", movie.id, still.id},
                          Case{"nothing selected: the first photo", std::nullopt, still.id}}) {
        SCOPED_TRACE(c.why);
        h.store->selectedAsset = c.selected;
        const std::optional<PhotoCullingSession> culling = makePhotoCullingSession(*h.store);
        ASSERT_TRUE(culling.has_value());
        EXPECT_EQ(culling->initialAssetID, c.initial);
        EXPECT_EQ(culling->sessionID, h.store->session);
        EXPECT_EQ(culling->projectID, p.id);
        EXPECT_EQ(culling->workspace, Workspace::image);
    }

    h.store->beginEditing();
    ASSERT_TRUE(makePhotoCullingSession(*h.store).has_value());
    EXPECT_FALSE(h.store->editing) << "an open gesture ends first";

    h.store->isBusy = true;
    EXPECT_EQ(makePhotoCullingSession(*h.store), std::nullopt) << "busy";
    h.store->isBusy = false;
    p.workspace = Workspace::video;
    h.store->project = p;
    EXPECT_EQ(makePhotoCullingSession(*h.store), std::nullopt) << "a timeline workspace";
}

}  // namespace
}  // namespace kavri::test
