/*
 * Checks what the store does when the user moves between workspaces, and which project it hands to
 * the renderer. The first group calls switchWorkspace() and looks at the logged steps, the
 * selection, the inspector state and the undo counts kept per workspace. The second calls
 * renderableProject(), where true asks for the preview and false for the export. Both start from
 * projects built by the harness helpers, changed before they are opened, and compare the store's
 * state or the returned project with them.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Photos with layers plus a timeline: two video clips and an audio clip.
StudioProject makeMixedProject() {
    // The photo project is the base, so the result keeps its workspace and its asset positions.
    // The video assets are appended because the copied clips refer to them by id.
    StudioProject p = makePhotoProject();
    StudioProject v = makeVideoProject();
    for (const auto& asset : v.assets) p.assets.push_back(asset);
    p.clips = v.clips;
    return p;
}

TEST(StudioStoreWorkspaceSwitch, RunsItsStepsInOrder) {
    StoreHarness h;
    StudioProject p = makeMixedProject();
    h.open(p);
    h.store->switchWorkspace(Workspace::video);
    // The whole log is compared, so an extra, lost or moved step fails, and so does a change in
    // how often the repeated steps run. The order matters most at capture:image before
    // apply:video: the state of the workspace being left must be saved before the target's state
    // replaces it.
    EXPECT_EQ(*h.log, (Log{"cancelImport", "closeSourceMonitor", "closeMulticam", "endColorSampling", "photoRequest",
                           "stopScopes", "pause", "stopScopes", "cancelLiquify", "photoRequest", "capture:image",
                           "apply:video", "videoRequest", "stopScopes"}));
    EXPECT_EQ(h.store->project->workspace, Workspace::video);
    // The project's workspace value has changed, yet the switch counts neither as an unsaved
    // change nor as an undo step.
    EXPECT_FALSE(*h.store->isDirty);
    EXPECT_TRUE(h.store->workspaceHistory.undo.empty());
}

TEST(StudioStoreWorkspaceSwitch, EachWorkspaceKeepsItsOwnSelection) {
    StoreHarness h;
    StudioProject p = makeMixedProject();
    LayerMask mask;
    mask.components.push_back(MaskComponent{});
    // The mask to be remembered is second in the list, so merely picking the first mask on return
    // would not pass.
    p.layers.mutableAt(0).masks = std::vector<LayerMask>{LayerMask{}, mask};
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = p.layers[0].id;
    s.selectedMask = mask.id;

    s.switchWorkspace(Workspace::video);
    EXPECT_EQ(*s.selectedClip, p.clips[0].id) << "a workspace entered for the first time is reconciled";
    s.selectedClip = p.clips[1].id;
    // The layer selection is changed while in the video workspace. Back in the image workspace,
    // layer 0 must return, which shows that the value saved on leaving wins over the current one.
    s.selectedLayer = p.layers[1].id;

    s.switchWorkspace(Workspace::image);
    EXPECT_EQ(*s.selectedLayer, p.layers[0].id);
    EXPECT_EQ(*s.selectedMask, mask.id);
    s.switchWorkspace(Workspace::video);
    EXPECT_EQ(*s.selectedClip, p.clips[1].id);
}

TEST(StudioStoreWorkspaceSwitch, KeepsOnlyTabsAndCategoriesTheTargetOffers) {
    struct Case {
        Workspace from, to;
        std::string tab;
        EditorNavigationCategory category;
        std::string tabAfter;
        EditorNavigationCategory categoryAfter;
    };
    using C = EditorNavigationCategory;
    // Tab and category are decided separately: in the second row the tab falls back to "색상" while
    // the category effects stays. In the fourth row both fall back, the category to media.
    for (const Case& c : {Case{Workspace::image, Workspace::raw, "마스크", C::tools, "마스크", C::tools},
                          Case{Workspace::image, Workspace::video, "유동화", C::effects, "색상", C::effects},
                          Case{Workspace::image, Workspace::motion, "효과", C::media, "효과", C::media},
                          Case{Workspace::image, Workspace::motion, "정밀", C::layers, "색상", C::media},
                          Case{Workspace::video, Workspace::audio, "자막", C::controls, "색상", C::media}}) {
        SCOPED_TRACE(std::string(toString(c.from)) + " → " + std::string(toString(c.to)) + " " + c.tab);
        StoreHarness h;
        StudioProject p = makeMixedProject();
        p.workspace = c.from;
        h.open(p);
        h.store->inspectorTab.setQuietly(c.tab);
        h.store->navigationCategory = c.category;
        h.store->switchWorkspace(c.to);
        EXPECT_EQ(*h.store->inspectorTab, c.tabAfter);
        EXPECT_EQ(*h.store->navigationCategory, c.categoryAfter);
    }
}

TEST(StudioStoreWorkspaceSwitch, TheAudioWorkspaceSelectsAnAudioClip) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[1].id;
    s.switchWorkspace(Workspace::audio);
    EXPECT_EQ(*s.selectedClip, p.clips[2].id) << "the first audio clip replaces a video clip";
    // The second visit to the audio workspace starts from its own earlier selection, so the sound
    // clip must still be selected.
    s.switchWorkspace(Workspace::video);
    s.switchWorkspace(Workspace::audio);
    EXPECT_EQ(*s.selectedClip, p.clips[2].id) << "an audio clip is kept";

    StoreHarness silent;
    StudioProject q = makeVideoProject();
    // Removes the project's one sound clip, so the audio workspace has nothing to select.
    q.clips.pop_back();
    silent.open(q);
    silent.store->switchWorkspace(Workspace::audio);
    EXPECT_FALSE(silent.store->selectedClip->has_value());
}

TEST(StudioStoreWorkspaceSwitch, AnOpenGestureBecomesOneEntryOfTheWorkspaceItBeganIn) {
    StoreHarness h;
    h.open(makeMixedProject());
    StudioStore& s = *h.store;
    // Opens a gesture that is deliberately not closed here; the switch has to close it. The edit
    // must be credited to the image workspace, so the entry has to be made before the video
    // workspace becomes current.
    s.beginEditing();
    StudioProject edited = *s.project;
    edited.layers.mutableAt(0).opacity = 0.3;
    s.applyDocumentEdit(edited);
    s.switchWorkspace(Workspace::video);
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);
    s.switchWorkspace(Workspace::image);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u) << "the switch itself records nothing";
}

TEST(StudioStoreWorkspaceSwitch, ChoosingTheCurrentWorkspaceOnTheHomeScreenLeavesIt) {
    StoreHarness h;
    h.open(makeMixedProject());
    StudioStore& s = *h.store;
    s.scopesVisible = true;
    s.liquifyEnabled = true;
    s.showingHome = true;
    // Set again after showingHome, so the scopes are on when the switch runs, whatever entering
    // the home screen did to them.
    s.scopesVisible = true;
    // Clears what opening logged, so the counts below concern only the switch.
    h.log->clear();
    s.switchWorkspace(Workspace::image);
    EXPECT_FALSE(*s.showingHome);
    EXPECT_FALSE(*s.scopesVisible);
    EXPECT_FALSE(*s.liquifyEnabled);
    // Leaving the home screen for the same workspace is not a full switch: no state is captured
    // and no import is cancelled.
    EXPECT_EQ(h.count("capture:image"), 0);
    EXPECT_EQ(h.count("cancelImport"), 0);

    s.scopesVisible = true;
    s.switchWorkspace(Workspace::image);
    EXPECT_TRUE(*s.scopesVisible) << "without the home screen the same workspace keeps the scopes";
}

TEST(StudioStoreRenderableProject, TheImageCanvasSizesTheImageWorkspace) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    p.imageCanvas = ImageCanvas{640, 480};
    h.open(p);
    StudioProject r = h.store->renderableProject(false);
    EXPECT_EQ(r.canvasWidth, 640);
    EXPECT_EQ(r.canvasHeight, 480);
    // The canvas setting changes only the output size; the layers pass through as they are.
    EXPECT_EQ(r.layers, p.layers);
}

TEST(StudioStoreRenderableProject, TheRawWorkspaceRendersOneLayerAtItsCroppedSize) {
    StoreHarness h;
    StudioProject p = makePhotoProject();  // assets 400 × 200 and 300 × 300
    p.workspace = Workspace::raw;
    ImageCrop crop;
    crop.x = 0;
    crop.y = 0;
    crop.width = 0.5;
    crop.height = 0.5;
    p.layers.mutableAt(0).crop = crop;
    p.layers.mutableAt(1).isVisible = false;
    // Assigning the project directly skips open(), which keeps the selection empty and lets the
    // case without a selected layer be tested.
    h.store->project = p;  // no reconciliation: nothing selected
    StudioProject r = h.store->renderableProject(false);
    EXPECT_EQ(r.layers.size(), 2u);
    // Without a selection both layers stay and the first one sets the size: 400 × 0.5 = 200 wide
    // and 200 × 0.5 = 100 high.
    EXPECT_EQ(r.canvasWidth, 200) << "the first layer's crop";
    EXPECT_EQ(r.canvasHeight, 100);

    // Selecting the hidden second layer narrows the result to that layer. It has no crop, so its
    // full width of 300 is used.
    h.store->selectedLayer = p.layers[1].id;
    r = h.store->renderableProject(false);
    ASSERT_EQ(r.layers.size(), 1u);
    EXPECT_EQ(r.layers[0].id, p.layers[1].id);
    EXPECT_TRUE(r.layers[0].isVisible) << "shown even though hidden";
    EXPECT_EQ(r.canvasWidth, 300);
}

TEST(StudioStoreRenderableProject, TheCropToolShowsTheWholeImageOnlyInThePreview) {
    for (Workspace w : {Workspace::image, Workspace::raw}) {
        SCOPED_TRACE(toString(w));
        StoreHarness h;
        StudioProject p = makePhotoProject();
        p.workspace = w;
        ImageCrop crop;
        crop.width = 0.5;
        crop.height = 0.5;
        p.layers.mutableAt(0).crop = crop;
        h.open(p);
        h.store->selectedLayer = p.layers[0].id;
        h.store->inspectorTab = std::string("자르기");
        // The rest means something only while the crop tool is active, which here takes a selected
        // layer and the "자르기" tab.
        ASSERT_TRUE(h.store->isPhotoCropActive());
        StudioProject preview = h.store->renderableProject(true);
        StudioProject exported = h.store->renderableProject(false);
        EXPECT_FALSE(preview.layers[0].crop.has_value());
        EXPECT_TRUE(exported.layers[0].crop.has_value());
        // The width is compared only for the raw workspace, where it follows the layer's crop: 400
        // for the whole image in the preview, 400 × 0.5 = 200 in the export.
        if (w == Workspace::raw) {
            EXPECT_EQ(preview.canvasWidth, 400);
            EXPECT_EQ(exported.canvasWidth, 200);
        }
    }
}

TEST(StudioStoreRenderableProject, TheAudioWorkspaceRendersOnlyAudioClips) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    TimelineClip roleAudio = makeClip(p.assets[0], 0, 1, "role audio");
    roleAudio.mediaRole = TimelineMediaRole::audio;
    TimelineClip roleVideo = makeClip(p.assets[1], 0, 1, "role video");
    roleVideo.mediaRole = TimelineMediaRole::video;
    // This asset is created on the spot and not added to p.assets, so the clip's reference finds
    // nothing and the clip is left out.
    TimelineClip missing = makeClip(makeAsset(MediaKind::audio), 0, 1, "missing asset");
    p.clips.push_back(roleAudio);
    p.clips.push_back(roleVideo);
    p.clips.push_back(missing);
    p.workspace = Workspace::audio;
    h.open(p);
    StudioProject r = h.store->renderableProject(false);
    std::vector<Text> names;
    for (const auto& clip : r.clips) names.push_back(clip.name);
    // The order of the timeline is kept: the project's own sound clip comes first, then the
    // appended one.
    EXPECT_EQ(names, (std::vector<Text>{"S1", "role audio"}));
    std::vector<Text> visible;
    for (const auto& clip : h.store->visibleTimelineClips()) visible.push_back(clip.name);
    // The timeline and the renderer must agree on which clips belong to the audio workspace.
    EXPECT_EQ(visible, names);
}

TEST(StudioStoreRenderableProject, AQuickMotionComparisonShowsTheClipWithoutItsMotionInThePreview) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(1).quickMotion = ClipQuickMotion{};
    h.open(p);
    h.store->quickMotionComparisonClipID = p.clips[1].id;
    EXPECT_FALSE(h.store->renderableProject(true).clips[1].quickMotion.has_value());
    EXPECT_TRUE(h.store->renderableProject(false).clips[1].quickMotion.has_value());
    // The motion is dropped only from the returned copy for the preview; the stored project keeps
    // it, so a comparison cannot lose the user's setting.
    EXPECT_TRUE(h.store->project->clips[1].quickMotion.has_value());
}

}  // namespace
}  // namespace kavri::test
