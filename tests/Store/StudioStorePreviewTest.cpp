/*
 * Drives preview refreshes on a store and checks what reaches the recording photo and video
 * renderers as requests, cancels and clears. Tests open a project in a fresh harness, change store
 * state and then read the latest request or the published state. Some state changes are followed
 * by an explicit refreshPreview, while others lead to a request by themselves. The photo results
 * also travel the other way, through presentPhotoPreview, where their revision decides whether the
 * store takes them.
 */
#include <gtest/gtest.h>

#include "Store/StoreImageServices.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

TEST(StudioStorePreview, TheHomeScreenRendersNothing) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.showingHome.setQuietly(true);
    // Raised by hand so that the check at the end proves the refresh lowers it again.
    s.isRendering = true;
    // Sampled after the setup, so the expected increase of one comes from refreshPreview alone.
    int photoCancels = h.photo->cancels, videoCancels = h.video->cancels;
    s.refreshPreview();
    EXPECT_TRUE(h.photo->requests.empty());
    EXPECT_TRUE(h.video->requests.empty());
    EXPECT_EQ(h.photo->cancels, photoCancels + 1);
    EXPECT_EQ(h.video->cancels, videoCancels + 1);
    EXPECT_FALSE(*s.isRendering);
}

TEST(StudioStorePreview, AnEmptyTimelineEmptiesThePlayerAndTheScopes) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.clear();
    h.open(p);
    StudioStore& s = *h.store;
    s.isRendering = true;
    int generation = s.scopeGeneration();
    int clears = h.video->clears;
    s.refreshPreview();
    EXPECT_EQ(h.video->clears, clears + 1);
    // A start of 5 has to reach at least 7; a single raise to 6 fails.
    EXPECT_GT(s.scopeGeneration(), generation + 1) << "the refresh and the cleared scope results each raise it";
    EXPECT_TRUE(h.video->requests.empty());
    EXPECT_FALSE(*s.isRendering);
}

TEST(StudioStorePreview, APhotoWorkspaceWithoutLayersClearsThePicture) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    p.layers.clear();
    h.open(p);
    // A picture has to be in place first, or the null check below would pass without anything
    // being cleared.
    h.store->photoPreviewImage = fakePicture();
    h.store->isRendering = true;
    h.store->refreshPreview();
    EXPECT_EQ(*h.store->photoPreviewImage, nullptr);
    EXPECT_FALSE(*h.store->isRendering);
    EXPECT_TRUE(h.photo->requests.empty());
}

TEST(StudioStorePreview, ThePictureSizeIsClampedByTheFitMode) {
    struct Case {
        int requested;
        bool actualPixels;
        int expected;
    };
    // Fitted sizes are held between 256 and 8192, so 100 rises and 20000 falls. With actual pixels
    // 100 passes unchanged and the ceiling is 16384.
    for (const Case& c : {Case{100, false, 256}, Case{20000, false, 8192}, Case{1800, false, 1800},
                          Case{100, true, 100}, Case{20000, true, 16384}}) {
        SCOPED_TRACE(std::to_string(c.requested) + (c.actualPixels ? " actual" : " fitted"));
        StoreHarness h;
        h.open(makePhotoProject());
        h.store->previewMaxDimension = c.requested;
        // Set quietly because exactly one request is expected below, and it has to be the one from
        // refreshPreview.
        h.store->photoActualPixels.setQuietly(c.actualPixels);
        h.store->refreshPreview();
        ASSERT_EQ(h.photo->requests.size(), 1u);
        EXPECT_EQ(h.photo->requests[0].maxDimension, c.expected);
        EXPECT_EQ(h.photo->requests[0].context.actualPixels, c.actualPixels);
    }
}

// A rendered picture coming back for a request, as the photo renderer hands it over.
bool present(StudioStore& store, const PhotoPreviewRequest& request, std::shared_ptr<const PhotoPreviewImage> image) {
    PhotoPreviewResult result;
    result.image = std::move(image);
    // The returned flag tells whether the store took the picture, which is what the revision tests
    // check.
    return store.presentPhotoPreview(request, dispatch::Outcome<PhotoPreviewResult>::success(std::move(result)), 0);
}

TEST(StudioStorePreview, StaleResultsAreDroppedByRevision) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.refreshPreview();
    s.refreshPreview();
    ASSERT_EQ(h.photo->requests.size(), 2u);
    // Both requests are copied, because a later refresh appends to the vector and could invalidate
    // references into it.
    const PhotoPreviewRequest older = h.photo->requests[0];
    const PhotoPreviewRequest newer = h.photo->requests[1];
    EXPECT_EQ(newer.revision, older.revision + 1);

    auto stale = fakePicture();
    EXPECT_FALSE(present(s, older, stale));
    EXPECT_NE(*s.photoPreviewImage, stale);
    auto fresh = fakePicture();
    EXPECT_TRUE(present(s, newer, fresh));
    EXPECT_EQ(*s.photoPreviewImage, fresh);
    EXPECT_EQ(s.photoPreviewRequestedAt(), newer.requestedAt);

    // During a gesture every step's picture is shown, even an older one.
    s.beginEditing();
    // This refresh makes the second request outdated too, so its acceptance on the next line is
    // due to the open gesture.
    s.refreshPreview();
    EXPECT_TRUE(present(s, newer, stale));
    s.endEditing();
    // Once the gesture has ended, the revision that was just accepted is refused again.
    EXPECT_FALSE(s.acceptsPreviewResult(newer.revision));
}

TEST(StudioStorePreview, ComparingTheOriginalInAVideoWorkspaceDropsPendingWorkAndNeutralisesTheLook) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    // The clip gets a value in each look field, even if only an empty list, so the checks below
    // can prove that they were reset.
    p.clips.mutableAt(0).adjustments.exposure = 1;
    p.clips.mutableAt(0).masks = std::vector<LayerMask>{LayerMask{}};
    p.clips.mutableAt(0).effects = std::vector<EditorEffect>{};
    p.clips.mutableAt(0).colorGraph = VideoColorGraph{};
    h.open(p);
    StudioStore& s = *h.store;
    s.refreshPreview();
    // Sampled after a first refresh, so that a pending request exists for the second one to
    // replace.
    int cancels = h.video->cancels;
    s.refreshPreview();
    EXPECT_EQ(h.video->cancels, cancels) << "a content refresh only replaces the pending request";

    // No refresh is called here: the assignment itself cancels the pending work and sends a new
    // request.
    s.compareOriginal = true;
    EXPECT_EQ(h.video->cancels, cancels + 1);
    const VideoPreviewRequest& request = h.video->requests.back();
    EXPECT_TRUE(request.context.original);
    EXPECT_EQ(request.revision, s.previewRevision());
    const TimelineClip& clip = request.project.clips[0];
    EXPECT_EQ(clip.adjustments, Adjustments{});
    EXPECT_FALSE(clip.masks.has_value());
    EXPECT_FALSE(clip.effects.has_value());
    EXPECT_FALSE(clip.colorGraph.has_value());
    // Only the look is neutralised; the clip keeps its place and length on the timeline.
    EXPECT_EQ(clip.start, p.clips[0].start);
    EXPECT_EQ(clip.duration, p.clips[0].duration);
    EXPECT_EQ(s.project->clips[0].adjustments.exposure, 1) << "the document keeps its look";
}

TEST(StudioStorePreview, TheLayoutFlagFollowsTheScheduler) {
    StoreHarness h;
    h.open(makeVideoProject());
    // Set before the refresh, because the store takes its layout flag from what the renderer
    // reports for that request.
    h.video->newLayout = false;
    h.store->refreshPreview();
    EXPECT_FALSE(h.store->isVideoLayoutPending);
    EXPECT_TRUE(*h.store->isRendering);
    h.video->newLayout = true;
    h.store->refreshPreview();
    EXPECT_TRUE(h.store->isVideoLayoutPending);
}

TEST(StudioStorePreview, AGestureOnAnUnchangedPhotoKeepsTheScopeGeneration) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.refreshPreview();
    s.beginEditing();
    // Sampled inside the gesture, so that neither the first refresh nor beginEditing counts
    // towards the comparison.
    int generation = s.scopeGeneration();
    for (double opacity : {0.9, 0.8}) {
        StudioProject edited = *s.project;
        edited.layers.mutableAt(0).opacity = opacity;
        s.applyDocumentEdit(edited);
    }
    EXPECT_EQ(s.scopeGeneration(), generation);
    EXPECT_TRUE(h.photo->requests.back().interactive);
    // Ending the gesture raises the generation once for both opacity steps together and sends a
    // final request that is no longer interactive.
    s.endEditing();
    EXPECT_EQ(s.scopeGeneration(), generation + 1);
    EXPECT_FALSE(h.photo->requests.back().interactive);
}

TEST(StudioStorePreview, AHiddenHistogramIsClearedAndNotAskedFor) {
    for (bool panelShown : {false, true}) {
        SCOPED_TRACE(panelShown ? "panel shown" : "panel hidden");
        StoreHarness h;
        h.open(makePhotoProject());
        h.editor->histogramPanelVisible = panelShown;
        // A stored snapshot makes the two cases differ: it has to survive with the panel shown and
        // disappear with it hidden.
        h.store->photoHistogram = PhotoHistogramSnapshot{};
        // Assigned last, because this sends the request, which has to see the panel state and the
        // snapshot set above.
        h.store->photoHistogramVisible = true;
        EXPECT_EQ(h.photo->requests.back().wantsHistogram, panelShown);
        EXPECT_EQ(h.store->photoHistogram->has_value(), panelShown);
    }
}

TEST(StudioStorePreview, ThePhotoRequestCarriesTheEditorState) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = p.layers[1].id;
    Uuid mask = Uuid::random();
    s.selectedMask = mask;
    s.scopesVisible = true;
    s.showMaskOverlay = true;
    // The latest request is read after all the assignments, so it has to combine the layer, mask,
    // scope and overlay state in one snapshot.
    const PhotoPreviewRequest& r = h.photo->requests.back();
    EXPECT_EQ(r.overlayID, mask);
    EXPECT_EQ(r.context.overlayID, mask);
    EXPECT_EQ(r.context.layerID, p.layers[1].id);
    EXPECT_EQ(r.context.session, s.session);
    EXPECT_TRUE(r.wantsScopes);
    EXPECT_FALSE(r.liquifyActive);
    EXPECT_EQ(r.project.layers.size(), 2u);
}

}  // namespace
}  // namespace kavri::test
