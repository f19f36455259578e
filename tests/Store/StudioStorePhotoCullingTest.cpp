/*
 * Checks culling sessions: when one may be opened, which photo it starts on, and how changes made
 * through it reach the project. A session is a snapshot of the store's session id, project id and
 * workspace, and the culling calls take it along so that the store can refuse one that no longer
 * matches. The first test sets the store up by hand; the later ones use a harness that opens a
 * project and takes a session from it at once. They then compare the photos' culling state, the
 * layers and the undo count before and after a call.
 */
#include <gtest/gtest.h>

#include "Store/StudioStorePhotoCulling.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// The id is left as a default MediaAsset makes it. The tests find photos by id and expect each
// asset to have its own. Every asset gets the same 6000 by 4000 size, so size cannot be what tells
// two of them apart.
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
    // The asset order makes these cases meaningful. The raw photo is the second photo, so the
    // first case fails if the selection is ignored. The still comes third in the list, so the
    // fallback has to step over the caption and the movie to reach it.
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

    // Making a session is more than a query: with an edit open, it closes that edit and still
    // returns a session.
    h.store->beginEditing();
    ASSERT_TRUE(makePhotoCullingSession(*h.store).has_value());
    EXPECT_FALSE(h.store->editing) << "an open gesture ends first";

    h.store->isBusy = true;
    EXPECT_EQ(makePhotoCullingSession(*h.store), std::nullopt) << "busy";
    // Busy is switched off again so that the next refusal can come from the workspace alone.
    h.store->isBusy = false;
    p.workspace = Workspace::video;
    h.store->project = p;
    EXPECT_EQ(makePhotoCullingSession(*h.store), std::nullopt) << "a timeline workspace";
}


// A photo project with a RAW file and its JPEG in one folder, and a second JPEG.
struct CullingHarness {
    StoreHarness h;
    MediaAsset raw = asset("IMG_1.CR3", MediaKind::raw);
    MediaAsset jpeg = asset("IMG_1.JPG", MediaKind::image);
    MediaAsset other = asset("IMG_2.jpg", MediaKind::image);
    PhotoCullingSession culling;

    // The project must be open before the session is taken, because the session copies the store's
    // ids. The dereference relies on an image workspace that holds photos and a store that is not
    // busy.
    CullingHarness() {
        StudioProject p;
        p.workspace = Workspace::image;
        p.assets = {raw, jpeg, other};
        h.open(p);
        culling = *makePhotoCullingSession(*h.store);
    }
    StudioStore& store() { return *h.store; }
    // Looks the photo up in the store's current project, so a call made after an edit sees its
    // result. The raw, jpeg and other members are copies from before the project was opened and
    // never show a change.
    const std::optional<PhotoCullingMetadata>& stateOf(const MediaAsset& a) {
        return h.store->project->asset(a.id)->culling;
    }
    std::size_t undoCount() { return h.undoCount(Workspace::image); }
};

TEST(PhotoCullingStore, AChangeIsOneUndoStepForThePairAndRefusalsLeaveEverything) {
    CullingHarness c;
    StudioStore& s = c.store();
    const std::size_t before = c.undoCount();
    // The last argument asks for the pair to be kept in step. IMG_1.CR3 and IMG_1.JPG share a name
    // up to the extension, so both get the rating, while IMG_2.jpg keeps no culling state at all.
    ASSERT_TRUE(applyPhotoCulling(s, c.culling, c.raw.id, PhotoCullingChange(PhotoCullingKeyCommand::Rating{3}), true));
    EXPECT_EQ(c.stateOf(c.raw)->rating, 3);
    EXPECT_EQ(c.stateOf(c.jpeg)->rating, 3) << "its JPEG follows";
    EXPECT_FALSE(c.stateOf(c.other).has_value());
    EXPECT_EQ(c.undoCount(), before + 1);
    EXPECT_GE(s.project->schemaVersion, 2);

    // The same rating again: accepted, nothing changes, no step.
    EXPECT_TRUE(applyPhotoCulling(s, c.culling, c.raw.id, PhotoCullingChange(PhotoCullingKeyCommand::Rating{3}), true));
    EXPECT_EQ(c.undoCount(), before + 1);

    // Without synchronising only the photo itself.
    ASSERT_TRUE(applyPhotoCulling(s, c.culling, c.jpeg.id, PhotoCullingChange(PhotoCullingFlag::reject), false));
    EXPECT_EQ(c.stateOf(c.jpeg)->flag, PhotoCullingFlag::reject);
    // The RAW has metadata to read here because the rating created it; its flag is still the
    // default.
    EXPECT_EQ(c.stateOf(c.raw)->flag, PhotoCullingFlag::undecided);

    // The whole project and the step count are kept, so a refused change that altered the document
    // in part would show.
    const StudioProject kept = *s.project;
    const std::size_t steps = c.undoCount();
    EXPECT_FALSE(applyPhotoCulling(s, c.culling, c.raw.id, PhotoCullingChange(PhotoCullingKeyCommand::Rating{7}), true));
    EXPECT_EQ(*s.error, std::optional<std::string>("별점은 0~5 사이로 설정해 주세요."));
    EXPECT_EQ(*s.project, kept);
    EXPECT_EQ(c.undoCount(), steps);
    // Cleared so that the check at the end of the test proves the stale session set no message of
    // its own.
    s.error = std::nullopt;

    // One undo of the first change restores both photos of the pair.
    s.stepCulling(c.culling, false);
    // Two steps exist by now: the reject on the JPEG, then below it the rating of the pair. The
    // repeated rating and the refused 7 added none, so two undos reach the start, where the
    // metadata is absent again rather than present with a rating of 0.
    s.stepCulling(c.culling, false);
    EXPECT_FALSE(c.stateOf(c.raw).has_value());
    EXPECT_FALSE(c.stateOf(c.jpeg).has_value());

    // A stale session (another workspace) is refused silently.
    s.switchWorkspace(Workspace::raw);
    // The session recorded the image workspace and the store is now in the raw one, so the two no
    // longer match.
    EXPECT_FALSE(isCullingSessionCurrent(s, c.culling));
    EXPECT_FALSE(applyPhotoCulling(s, c.culling, c.raw.id, PhotoCullingChange(PhotoCullingKeyCommand::Rating{1}), true));
    EXPECT_EQ(*s.error, std::nullopt);
}

TEST(PhotoCullingStore, OpeningAPhotoForAdjustmentAddsAHiddenLayerOnlyWhenItHasNone) {
    {
        CullingHarness c;
        StudioStore& s = c.store();
        // This project starts without layers, so the call has to create one for the JPEG, select
        // it and move to the raw workspace.
        ASSERT_TRUE(openPhotoForAdjustment(s, c.culling, c.jpeg.id));
        EXPECT_EQ(s.project->workspace, Workspace::raw);
        ASSERT_EQ(s.project->layers.size(), 1u);
        EXPECT_TRUE(s.project->layers[0].isVisible) << "the first layer of the project shows";
        EXPECT_EQ(*s.selectedLayer, std::optional<Uuid>(s.project->layers[0].id));
        EXPECT_EQ(*s.selectedAsset, std::optional<Uuid>(c.jpeg.id));
        EXPECT_FALSE(openPhotoForAdjustment(s, c.culling, c.raw.id)) << "the session went stale with the switch";
    }
    {
        CullingHarness c;
        StudioStore& s = c.store();
        StudioProject p = *s.project;
        ImageLayer shown;
        // The only layer belongs to IMG_2.jpg. The RAW opened below therefore needs a new layer,
        // while IMG_2.jpg can later reuse this one.
        shown.assetID = c.other.id;
        p.layers = {shown};
        s.applyDocumentEdit(p);
        c.culling = *makePhotoCullingSession(s);
        ASSERT_TRUE(openPhotoForAdjustment(s, c.culling, c.raw.id));
        ASSERT_EQ(s.project->layers.size(), 2u);
        EXPECT_FALSE(s.project->layers[1].isVisible) << "added to a project that has layers: hidden";
        EXPECT_EQ(s.project->layers[1].name, Text("IMG_1.CR3"));

        // The previous call moved the store to the raw workspace, which made the old session
        // stale. A new one can be taken there, so culling is open to the raw workspace as well as
        // the image one.
        PhotoCullingSession again = *makePhotoCullingSession(s);
        const std::size_t layers = s.project->layers.size();
        ASSERT_TRUE(openPhotoForAdjustment(s, again, c.other.id));
        EXPECT_EQ(s.project->layers.size(), layers) << "a photo with a layer is only selected";
        EXPECT_EQ(*s.selectedLayer, std::optional<Uuid>(shown.id));
    }
}

}  // namespace
}  // namespace kavri::test
