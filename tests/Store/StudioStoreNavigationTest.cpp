/*
 * Checks how choosing a category, a panel, a tab or a caption changes what the editor shows. The
 * tests set store state directly, make one navigation call and then read the related state:
 * category, inspector tab, panel layout, canvas tools and selection. The same call can act
 * differently or not at all depending on the workspace, so many tests walk a table of workspaces
 * with a new store for each row. Others open a second project in the same store and go on using
 * the reference they already hold.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using C = EditorNavigationCategory;
using K = CreativePanelKind;

// Timeline workspaces get the video project and the rest get the photo project, so clips or layers
// exist where a test indexes them. The workspace is then overwritten, because one project serves
// several workspaces.
StudioProject inWorkspace(Workspace workspace) {
    StudioProject p = usesTimeline(workspace) ? makeVideoProject() : makePhotoProject();
    p.workspace = workspace;
    return p;
}

// Puts two canvas tools in a state that differs from the off state, so a test can see whether a
// call reset them or left them alone.
void turnToolsOn(StudioStore& s) {
    s.liquifyEnabled = true;
    s.canvasNavigationTool = CanvasNavigationTool::hand;
}

TEST(StudioStoreNavigation, ACategoryTheWorkspaceDoesNotOfferChangesNothing) {
    struct Case { Workspace workspace; C category; };
    for (const Case& c : {Case{Workspace::video, C::layers}, Case{Workspace::image, C::motion},
                          Case{Workspace::motion, C::media}, Case{Workspace::raw, C::effects}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)) + " " + std::string(toString(c.category)));
        StoreHarness h;
        h.open(inWorkspace(c.workspace));
        StudioStore& s = *h.store;
        // Starting from a category that none of the rows asks for makes an unwanted change
        // visible.
        s.navigationCategory = C::adjustments;
        turnToolsOn(s);
        s.selectNavigationCategory(c.category);
        EXPECT_EQ(*s.navigationCategory, C::adjustments);
        EXPECT_EQ(*s.canvasNavigationTool, CanvasNavigationTool::hand) << "the canvas tools stay on";
    }
}

TEST(StudioStoreNavigation, AdjustmentsAndToolsPickATabOfTheirGroupAndTheOverview) {
    StoreHarness h;
    h.open(inWorkspace(Workspace::raw));
    StudioStore& s = *h.store;
    // This tab belongs to the adjustments group, so choosing tools has to leave it for the mask
    // tab. Choosing adjustments again leads back to the color tab, while a tab already in the
    // chosen group is kept, as the preset tab shows.
    s.inspectorTab = std::string("색상");
    turnToolsOn(s);
    s.selectNavigationCategory(C::tools);
    EXPECT_EQ(*s.inspectorTab, "마스크");
    EXPECT_EQ(*s.navigationCategory, C::tools);
    EXPECT_TRUE(*s.inspectorOverview);
    EXPECT_FALSE(*s.liquifyEnabled);
    EXPECT_EQ(*s.canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_TRUE(s.creativePanelLayout->state(K::adjustments).visible);

    s.selectNavigationCategory(C::adjustments);
    EXPECT_EQ(*s.inspectorTab, "색상");
    EXPECT_EQ(*s.navigationCategory, C::adjustments);

    s.inspectorTab = std::string("프리셋");
    s.selectNavigationCategory(C::adjustments);
    EXPECT_EQ(*s.inspectorTab, "프리셋") << "a tab of the group stays";

    h.open(inWorkspace(Workspace::audio));
    // Set to true beforehand, so the false below is the work of the call and not a leftover.
    s.inspectorOverview = true;
    s.selectNavigationCategory(C::adjustments);
    EXPECT_FALSE(*s.inspectorOverview) << "the audio inspector has no overview";
}

TEST(StudioStoreNavigation, MediaShowsTheLibraryAndHidesTheEffectLibraryInVideoWorkspaces) {
    StoreHarness h;
    h.open(inWorkspace(Workspace::video));
    StudioStore& s = *h.store;
    s.libraryVisible = false;
    s.openEffects("효과");
    ASSERT_TRUE(s.creativePanelLayout->state(K::effectLibrary).visible);
    EXPECT_EQ(s.creativePanelLayout->state(K::effectLibrary).placement, TimelinePlacement::left);
    // The user's setting is on again, yet the library stays hidden, because the effect library is
    // visible on the left. Both conditions are needed, as the two ways out below show: hiding that
    // panel or moving it right.
    s.libraryVisible = true;
    s.setFocusedPanels(false);
    EXPECT_FALSE(s.showsMediaLibrary()) << "the effect library takes the left column";

    s.selectNavigationCategory(C::media);
    EXPECT_TRUE(*s.libraryVisible);
    EXPECT_FALSE(s.creativePanelLayout->state(K::effectLibrary).visible);
    // Hiding the panel leaves its placement alone, so it comes back on the left when it is opened
    // next.
    EXPECT_EQ(s.creativePanelLayout->state(K::effectLibrary).placement, TimelinePlacement::left);
    EXPECT_TRUE(s.showsMediaLibrary());

    s.openEffects("효과");
    // The layout is changed on a copy and assigned back, so the store receives it as one new
    // value.
    CreativePanelLayout moved = *s.creativePanelLayout;
    moved.panels[K::effectLibrary].placement = TimelinePlacement::right;
    s.creativePanelLayout = moved;
    EXPECT_TRUE(s.showsMediaLibrary()) << "the library returns when the effect library moves away";
}

TEST(StudioStoreNavigation, ShowsTheMediaLibraryByTheFirstRuleThatApplies) {
    // The rows follow the order of the rules, and an early rule wins over later ones. Motion
    // refuses even with the library switched on, and a hidden library stays hidden even on the
    // media category. Focus mode then refuses every category tried here except media.
    struct Case { Workspace workspace; bool libraryVisible; bool focused; C category; bool shows; const char* why; };
    for (const Case& c : {Case{Workspace::motion, true, false, C::effects, false, "never in motion"},
                          Case{Workspace::image, false, false, C::media, false, "hidden by the user"},
                          Case{Workspace::image, true, true, C::adjustments, false, "focus mode on another category"},
                          Case{Workspace::image, true, true, C::media, true, "focus mode on media"},
                          Case{Workspace::raw, true, false, C::layers, true, "photo workspaces"},
                          Case{Workspace::video, true, false, C::controls, true, "no effect library shown"}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        h.open(inWorkspace(c.workspace));
        StudioStore& s = *h.store;
        s.libraryVisible = c.libraryVisible;
        s.setFocusedPanels(c.focused);
        s.navigationCategory = c.category;
        EXPECT_EQ(s.showsMediaLibrary(), c.shows);
    }
}

TEST(StudioStoreNavigation, FocusModeOnMediaDisablesEveryPanelButTheVideoEffectPanels) {
    for (Workspace workspace : {Workspace::video, Workspace::image}) {
        SCOPED_TRACE(std::string(toString(workspace)));
        StoreHarness h;
        h.open(inWorkspace(workspace));
        StudioStore& s = *h.store;
        s.setFocusedPanels(true);
        s.navigationCategory = C::media;
        for (K kind : {K::adjustments, K::layers, K::masks, K::effects, K::aiEditing, K::colorNodes, K::histogram,
                       K::effectLibrary}) {
            // These three kinds stay enabled in focus mode on media, but only in the video
            // workspace. In the image workspace all eight kinds are disabled.
            bool videoEffectPanel = kind == K::effects || kind == K::effectLibrary || kind == K::colorNodes;
            EXPECT_EQ(s.isCreativePanelEnabled(kind), workspace == Workspace::video && videoEffectPanel)
                << toString(kind);
        }
        EXPECT_FALSE(s.showsRightAdjustmentsPanel());
        s.setFocusedPanels(false);
        EXPECT_TRUE(s.showsRightAdjustmentsPanel());
        // With focus mode off nothing is filtered out, so the store's list equals that of the
        // layout for this side and workspace.
        EXPECT_EQ(s.visibleCreativePanels(TimelinePlacement::right),
                  s.creativePanelLayout->visibleKinds(TimelinePlacement::right, workspace));
    }
}

TEST(StudioStoreNavigation, OpenEffectsUsesKnownPagesInVideoAndOnlyShowsThePanelElsewhere) {
    StoreHarness h;
    h.open(inWorkspace(Workspace::video));
    StudioStore& s = *h.store;
    s.effectsPage = std::string("x");
    // This page is not known to the effect library, so it falls back to the effects page, while
    // the captions page opened further down is accepted as given. The unknown effectsPage set
    // above is replaced by the controls page too.
    s.openEffects("전환");
    EXPECT_EQ(*s.effectLibraryPage, "효과");
    EXPECT_EQ(*s.effectsPage, "컨트롤");
    EXPECT_FALSE(s.creativePanelLayout->state(K::adjustments).visible);
    EXPECT_TRUE(s.creativePanelLayout->state(K::effects).visible);
    EXPECT_EQ(*s.navigationCategory, C::effects);
    s.openEffects("자막");
    EXPECT_EQ(*s.effectLibraryPage, "자막");

    h.open(inWorkspace(Workspace::image));
    // Both pages are set to values the call would not choose, so finding them unchanged proves
    // that outside video the title is ignored and only the panel is shown.
    s.effectLibraryPage = std::string("모션");
    s.effectsPage = std::string("효과");
    s.openEffects("색상");
    EXPECT_EQ(*s.effectLibraryPage, "모션");
    EXPECT_EQ(*s.effectsPage, "효과");
    EXPECT_TRUE(s.creativePanelLayout->state(K::effects).visible);
}

TEST(StudioStoreNavigation, ShowInspectorTabNormalisesMasksByWorkspace) {
    // One mask with one component is reused in all three projects below, so the expected ids stay
    // the same while the workspace varies.
    MaskComponent component;
    LayerMask mask;
    mask.components = {component};

    StoreHarness h;
    StudioProject photo = inWorkspace(Workspace::image);
    photo.layers.mutableAt(0).masks = CowList<LayerMask>{mask};
    h.open(photo);
    StudioStore& s = *h.store;
    s.selectedLayer = photo.layers[0].id;
    s.inspectorOverview = true;
    // Showing the mask tab leaves the overview and fills in the missing selection with the layer's
    // mask and its component.
    s.showInspectorTab("마스크");
    EXPECT_EQ(*s.inspectorTab, "마스크");
    EXPECT_FALSE(*s.inspectorOverview);
    EXPECT_EQ(*s.selectedMask, mask.id);
    EXPECT_EQ(*s.selectedMaskComponent, component.id);

    StudioProject audio = inWorkspace(Workspace::audio);
    audio.clips.mutableAt(0).masks = CowList<LayerMask>{mask};
    h.open(audio);
    s.selectedClip = audio.clips[0].id;
    // Cleared because the photo part above selected the same mask id, which would hide whether
    // this call selects anything.
    s.selectedMask = std::nullopt;
    s.showInspectorTab("마스크");
    EXPECT_EQ(*s.selectedMask, std::nullopt) << "the audio workspace normalises no mask selection";

    StudioProject video = inWorkspace(Workspace::video);
    video.clips.mutableAt(0).masks = CowList<LayerMask>{mask};
    h.open(video);
    s.selectedClip = video.clips[0].id;
    ASSERT_TRUE(s.hasVideoMaskTarget());
    // In video the tab also turns mask editing on, besides selecting the mask of the chosen clip.
    s.showInspectorTab("마스크");
    EXPECT_EQ(*s.selectedMask, mask.id);
    EXPECT_TRUE(*s.maskEditingEnabled);
    s.selectedClip = video.clips[2].id;
    EXPECT_FALSE(s.hasVideoMaskTarget()) << "an audio clip";
}

TEST(StudioStoreNavigation, FocusingAPanelSelectsItsCategoryByWorkspace) {
    // The same panel can lead to different categories: masks gives effects in video but masks in
    // motion, and effects gives controls in video but effects in image.
    struct Case { Workspace workspace; K kind; C category; };
    for (const Case& c : {Case{Workspace::video, K::masks, C::effects}, Case{Workspace::motion, K::masks, C::masks},
                          Case{Workspace::video, K::effects, C::controls}, Case{Workspace::image, K::effects, C::effects},
                          Case{Workspace::raw, K::histogram, C::tools}, Case{Workspace::video, K::effectLibrary, C::effects}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)) + " " + std::string(toString(c.kind)));
        StoreHarness h;
        h.open(inWorkspace(c.workspace));
        h.store->focusCreativePanel(c.kind);
        EXPECT_EQ(*h.store->navigationCategory, c.category);
    }
}

TEST(StudioStoreNavigation, ResettingTheCanvasToolsEndsEveryModeAndPreviewsAgain) {
    StoreHarness h;
    h.open(inWorkspace(Workspace::image));
    StudioStore& s = *h.store;
    // The modes are set directly, without their usual entry calls, so one reset has to end them
    // whatever way they were started.
    s.maskEditingEnabled = true;
    s.showMaskOverlay = true;
    s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    s.retouchEnabled = true;
    s.canvasNavigationTool = CanvasNavigationTool::zoom;
    h.settle();
    s.resetCanvasTools();
    EXPECT_FALSE(*s.maskEditingEnabled);
    EXPECT_FALSE(*s.showMaskOverlay);
    EXPECT_FALSE(*s.retouchEnabled);
    EXPECT_FALSE(*s.pickingRetouchSource);
    EXPECT_EQ(*s.pointRangePreview, std::nullopt);
    EXPECT_EQ(*s.canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_EQ(h.count("endColorSampling"), 1);
    // The queue is run until it is idle before the photo requests are read, so work the reset left
    // there has been done.
    h.queue->runUntilIdle();
    EXPECT_FALSE(h.photo->requests.empty());
}

// Caption clips on the video project: "낮은" on track 0 from 1 to 4, "위" and "나중" on track 2
// from 1 to 4 and from 2 to 3, and a title on track 5 over everything.
StudioProject withCaptions() {
    StudioProject p = makeVideoProject();
    // The reference stays valid while captions are added, because only the clip list grows and the
    // asset list is not touched.
    const MediaAsset& picture = p.assets[0];
    auto caption = [&](const char* name, std::int64_t track, double start, double duration, bool title = false) {
        TimelineClip clip = makeClip(picture, start, duration, name);
        clip.track = track;
        clip.caption = CaptionStyle{};
        clip.caption->text = Text(name);
        // The title also carries a caption style, so it can be told from a caption clip only by
        // this flag. Lying on the highest track for the whole time, it would win every search if
        // the flag were ignored.
        if (title) clip.isTitle = true;
        p.clips.push_back(clip);
    };
    caption("낮은", 0, 1, 3);
    caption("위", 2, 1, 3);
    caption("나중", 2, 2, 1);
    caption("타이틀", 5, 0, 10, true);
    return p;
}

// Returns the first clip with that name. A missing name records a test failure and gives a default
// id, so the test goes on and reports instead of stopping.
Uuid clipNamed(const StudioStore& s, const std::string& name) {
    for (const TimelineClip& clip : s.project->clips)
        if (clip.name == name) return clip.id;
    ADD_FAILURE() << name;
    return {};
}

TEST(StudioStoreNavigation, FocusingTheCaptionUnderThePlayheadPicksTheTopmostLatestAndShowsItsTab) {
    // At 2.5 both clips on track 2 cover the playhead, and the one starting at 2 beats the one
    // starting at 1. At 3.0 the later one, from 2 to 3, is already over, so the clip from 1 to 4
    // is chosen. At 8.0 only the title is left, and the earlier selection stays.
    struct Case { double t; std::string selectedBefore; std::string expected; const char* why; };
    for (const Case& c : {Case{2.5, "V1", "나중", "the topmost track, then the later start; titles do not count"},
                          Case{1.5, "V1", "위", "the later clip has not begun"},
                          Case{3.0, "V1", "위", "a clip's end is outside it"},
                          Case{2.5, "낮은", "낮은", "a selected caption clip stays selected"},
                          Case{8.0, "V2", "V2", "no caption under the playhead keeps the selection"}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        h.open(withCaptions());
        StudioStore& s = *h.store;
        // The selection matters to the outcome: a selected caption clip is kept even though a
        // higher track has another one at the same time.
        s.selectClip(clipNamed(s, c.selectedBefore));
        turnToolsOn(s);
        h.timeline->transportTime = c.t;
        s.focusCaptionUnderPlayhead();
        EXPECT_EQ(*s.selectedClip, clipNamed(s, c.expected));
        EXPECT_EQ(*s.selectedAsset, s.project->assets[0].id);
        // The caption tab and the category are set in every row, even at 8.0, where no caption is
        // found.
        EXPECT_EQ(*s.inspectorTab, "자막");
        EXPECT_EQ(*s.navigationCategory, C::adjustments);
        EXPECT_EQ(*s.canvasNavigationTool, CanvasNavigationTool::edit) << "the canvas tools are off";
    }
}

TEST(StudioStoreNavigation, FocusingACaptionDoesNothingOutsideTheVideoAndMotionWorkspaces) {
    for (Workspace workspace : {Workspace::audio, Workspace::image, Workspace::raw}) {
        SCOPED_TRACE(toString(workspace));
        StoreHarness h;
        StudioProject p = withCaptions();
        p.workspace = workspace;
        h.open(p);
        StudioStore& s = *h.store;
        s.navigationCategory = C::media;
        s.inspectorTab = "색상";
        // A caption does lie under the playhead at this time, so only the workspace can be what
        // stops the call.
        h.timeline->transportTime = 2.5;
        s.focusCaptionUnderPlayhead();
        EXPECT_EQ(*s.inspectorTab, "색상");
        EXPECT_EQ(*s.navigationCategory, C::media);
    }
    StoreHarness h;
    StudioProject p = withCaptions();
    // The same project and time now work in motion and pick the same clip as in video.
    p.workspace = Workspace::motion;
    h.open(p);
    h.timeline->transportTime = 2.5;
    h.store->focusCaptionUnderPlayhead();
    EXPECT_EQ(*h.store->selectedClip, clipNamed(*h.store, "나중"));
}

}  // namespace
}  // namespace kavri::test
