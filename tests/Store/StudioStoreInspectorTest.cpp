#include <gtest/gtest.h>

#include <cmath>

#include "InspectorRows/InspectorEdits.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Gives the first clip a colour graph built from neutral adjustments and hands back, through
// nodeID, the id of the node of the wanted kind. With several such nodes the last one wins; with
// none, nodeID keeps the value it came with.
StudioProject graphProject(VideoColorNodeKind selectedKind, Uuid& nodeID) {
    StudioProject p = makeVideoProject();
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    for (const VideoColorNode& node : graph.nodes)
        if (node.kind == selectedKind) nodeID = node.id;
    p.clips.mutableAt(0).colorGraph = graph;
    return p;
}

TEST(StudioStoreInspector, ProjectEditsAreOneUndoStepAndUnchangedEditsRecordNothing) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    const Uuid id = s.project->layers[0].id;
    s.applyProjectEdit([&](StudioProject& p) { setLayerBlendMode(p, id, BlendMode::multiply); });
    EXPECT_EQ(s.project->layers[0].blendMode, BlendMode::multiply);
    // The modification time comes from the harness's clock, which lets the test compare it
    // exactly.
    EXPECT_EQ(s.project->modified, Date(h.clockSeconds));
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    EXPECT_TRUE(*s.isDirty);
    s.applyProjectEdit([&](StudioProject& p) { setLayerBlendMode(p, id, BlendMode::multiply); });
    EXPECT_EQ(h.undoCount(Workspace::image), 1u) << "the mode it already has";
    // The argument false means undo, as the return to the normal blend mode shows.
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->layers[0].blendMode, BlendMode::normal);
}

TEST(StudioStoreInspector, ADragOfManyStepsIsOneUndoStepThatRestoresTheValueBeforeIt) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    s.beginEditing();
    // Four values arrive, but the step that closes the gesture spans from 0 to 2.5. Undo therefore
    // goes back to 0 and not to 1.5, the value before the last one.
    for (double v : {0.5, 1.0, 1.5, 2.5}) s.setActiveAdjustment(AdjustmentField::exposure, v);
    EXPECT_EQ(s.project->layers[0].adjustments.exposure, 2.5) << "the project follows the drag";
    EXPECT_EQ(h.undoCount(Workspace::image), 0u);
    s.finishSliderEditing();
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->layers[0].adjustments.exposure, 0);

    s.finishSliderEditing();  // an end without a beginning still closes and commits
    EXPECT_FALSE(s.editing);
    EXPECT_FALSE(s.carouselEditSession.has_value());
}

TEST(StudioStoreInspector, ActiveAdjustmentsGoToTheColourTargetUnclamped) {
    {
        SCOPED_TRACE("photo layer");
        StoreHarness h;
        h.open(makePhotoProject());
        StudioStore& s = *h.store;
        s.selectedLayer = std::nullopt;
        s.setActiveAdjustment(AdjustmentField::contrast, 2);
        EXPECT_EQ(h.undoCount(Workspace::image), 0u) << "no layer selected";
        s.selectedLayer = s.project->layers[1].id;
        s.setActiveAdjustment(AdjustmentField::contrast, 2);
        s.setActiveAdjustment(AdjustmentField::vibrance, 0.4);
        // NaN is dropped and exposure stays 0. Contrast 2 was kept although it lies beyond the
        // slider, so only the value that is no number is refused.
        s.setActiveAdjustment(AdjustmentField::exposure, NAN);
        EXPECT_EQ(s.project->layers[1].adjustments.contrast, 2) << "outside the slider's range, kept";
        // Vibrance is not stored beside contrast and exposure but as the third value of
        // localDetail.
        EXPECT_EQ(s.project->layers[1].adjustments.localDetail, (LocalDetailSettings{0, 0, 0.4}));
        EXPECT_EQ(s.project->layers[1].adjustments.exposure, 0);
        EXPECT_EQ(s.project->layers[0].adjustments, Adjustments{});
    }
    {
        SCOPED_TRACE("clip");
        StoreHarness h;
        h.open(makeVideoProject());
        StudioStore& s = *h.store;
        s.selectedClip = s.project->clips[1].id;
        s.setActiveAdjustment(AdjustmentField::temperature, 5000);
        s.applyFilmLook("teal-orange");
        EXPECT_EQ(s.project->clips[1].adjustments.temperature, 5000);
        EXPECT_EQ(s.project->clips[1].adjustments.look, "teal-orange");
        // Outside a gesture each call commits by itself: one step for the temperature, one for the
        // look.
        EXPECT_EQ(h.undoCount(Workspace::video), 2u);
    }
}

TEST(StudioStoreInspector, ClipsWithAColourGraphTakeEditsOnlyInTheSelectedCorrectionNode) {
    struct Case { VideoColorNodeKind kind; bool edits; };
    // Once a clip has a graph, the selected node decides where an edit goes. A correction node
    // takes 1.5; with a source or output node selected the edit is lost, and that node stays at
    // the neutral 1.0.
    for (const Case& c : {Case{VideoColorNodeKind::correction, true}, Case{VideoColorNodeKind::source, false},
                          Case{VideoColorNodeKind::output, false}}) {
        SCOPED_TRACE(std::string(toString(c.kind)));
        StoreHarness h;
        Uuid node;
        h.open(graphProject(c.kind, node));
        StudioStore& s = *h.store;
        s.selectedClip = s.project->clips[0].id;
        s.selectedColorNode = node;
        s.setActiveAdjustment(AdjustmentField::saturation, 1.5);
        // Starts at 0, which matches neither expected value, so the check also fails if the node
        // is no longer in the graph.
        double stored = 0;
        for (const VideoColorNode& n : s.project->clips[0].colorGraph->nodes)
            if (n.id == node) stored = n.adjustments.saturation;
        EXPECT_EQ(stored, c.edits ? 1.5 : 1.0);
        EXPECT_EQ(s.project->clips[0].adjustments.saturation, 1) << "the clip's own adjustments stay";
    }
}

TEST(StudioStoreInspector, LutsAreRemovedAndTheColourResetDropsEveryOptionalPart) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    Adjustments& a = p.layers.mutableAt(0).adjustments;
    a.lutPath = Text("/luts/Teal.cube");
    a.look = Text("milk-film");
    a.advancedColor = AdvancedColorSettings{};
    a.skinSmoothing = 0.3;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // Only the LUT path is cleared here; the look is a separate field and survives until the full
    // reset.
    s.removeLUT();
    EXPECT_FALSE(s.project->layers[0].adjustments.lutPath.has_value());
    EXPECT_EQ(s.project->layers[0].adjustments.look, "milk-film");
    s.resetColorAndPortrait();
    // Comparing with default adjustments covers the look, the advanced colour and the skin
    // smoothing in one check, along with any other field that takes part in the comparison.
    EXPECT_EQ(s.project->layers[0].adjustments, Adjustments{});
    EXPECT_EQ(h.undoCount(Workspace::image), 2u);
    s.resetColorAndPortrait();
    EXPECT_EQ(h.undoCount(Workspace::image), 2u) << "nothing left to reset";
}

TEST(StudioStoreInspector, LoadingALutKeepsTheOldPathWhenTheParserRefusesTheFile) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // Stands in for the LUT parser: it throws for one file name and accepts the rest, so no real
    // file is needed.
    h.imageEngine->cube = [](const std::filesystem::path& path) {
        if (path.filename() == "bad.cube") throw StudioError("LUT 파일을 읽을 수 없습니다.");
        return true;
    };
    h.interface->openChoice = {"/luts/Teal.cube"};
    s.importLUT();
    EXPECT_EQ(s.project->layers[0].adjustments.lutPath, "/luts/Teal.cube");
    h.interface->openChoice = {"/luts/bad.cube"};
    s.importLUT();
    // The parser's message reaches the error as it is. The path is replaced only after parsing
    // succeeds, so the failed load adds no undo step to the first one.
    EXPECT_EQ(*s.error, "LUT 파일을 읽을 수 없습니다.");
    EXPECT_EQ(s.project->layers[0].adjustments.lutPath, "/luts/Teal.cube");
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
}

TEST(StudioStoreInspector, RenamesTrimAndIgnoreWhatTheyCannotName) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.schemaVersion = 4;
    // The project gets a layer besides its clips, so that an id from one list can be tried against
    // the other.
    p.layers = {makeLayer(p.assets[0], "L")};
    h.open(p);
    StudioStore& s = *h.store;
    const Uuid clip = s.project->clips[0].id;
    const Uuid layer = s.project->layers[0].id;
    // The last argument picks the list to search: true for clips, false for layers. Spaces and
    // line breaks are cut from both ends before the name is stored.
    s.renameLayerOrClip(clip, "  인트로 \n", true);
    EXPECT_EQ(s.project->clips[0].name, "인트로");
    EXPECT_EQ(s.project->modified, Date(h.clockSeconds));
    EXPECT_EQ(s.project->schemaVersion, 4) << "never lowered";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    // The first case is the name already stored. The blank one is empty after trimming, and 241
    // characters are over the length limit. The last two carry a good name but an id the chosen
    // list doesn't hold.
    for (const auto& [id, name, clips] : {std::tuple{clip, std::string("인트로"), true},
                                          std::tuple{clip, std::string(" \n"), true},
                                          std::tuple{clip, std::string(241, 'x'), true},
                                          std::tuple{layer, std::string("다른 이름"), true},
                                          std::tuple{clip, std::string("다른 이름"), false}}) {
        s.renameLayerOrClip(id, name, clips);
    }
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "same name, blank, too long, or an id of the other list";
    EXPECT_EQ(s.project->layers[0].name, "L");
    s.renameLayerOrClip(layer, "배경", false);
    EXPECT_EQ(s.project->layers[0].name, "배경");
}

TEST(StudioStoreInspector, ALayerRenameClosesAnOpenGestureWhileAClipRenameJoinsIt) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    s.beginEditing();
    s.setActiveAdjustment(AdjustmentField::exposure, 1);
    // The layer rename first commits the open exposure gesture and then records itself, which
    // makes two steps and leaves no gesture open.
    s.renameLayerOrClip(s.project->layers[0].id, "새 이름", false);
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(h.undoCount(Workspace::image), 2u) << "the gesture, then the rename";

    StoreHarness v;
    v.open(makeVideoProject());
    StudioStore& t = *v.store;
    t.selectedClip = t.project->clips[0].id;
    t.beginEditing();
    t.setActiveAdjustment(AdjustmentField::exposure, 1);
    // The clip rename leaves the gesture open and records nothing yet. Its change is part of the
    // step that finishSliderEditing commits, so one undo takes back both the name and the
    // exposure.
    t.renameLayerOrClip(t.project->clips[0].id, "새 클립", true);
    EXPECT_TRUE(t.editing);
    EXPECT_EQ(v.undoCount(Workspace::video), 0u);
    t.finishSliderEditing();
    EXPECT_EQ(v.undoCount(Workspace::video), 1u) << "one step holds both";
}

TEST(StudioStoreInspector, ApplyingToAllLayersIsOneStepAndNothingWhenTheyAlreadyMatch) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    s.setActiveAdjustment(AdjustmentField::exposure, 1.25);
    s.applyAdjustmentsToAllPhotoLayers();
    EXPECT_EQ(s.project->layers[1].adjustments.exposure, 1.25);
    EXPECT_EQ(h.undoCount(Workspace::image), 2u);
    // Lowered by hand so that a commit without a change would show up here as well as in the undo
    // count.
    s.isDirty = false;
    s.applyAdjustmentsToAllPhotoLayers();
    EXPECT_EQ(h.undoCount(Workspace::image), 2u);
    EXPECT_FALSE(*s.isDirty);
    // With nothing selected there are no adjustments to copy, so the defaults go to the layers and
    // the first one loses its 1.25.
    s.selectedLayer = std::nullopt;
    s.applyAdjustmentsToAllPhotoLayers();
    EXPECT_EQ(s.project->layers[0].adjustments, Adjustments{}) << "without a selection the defaults";
}

TEST(StudioStoreInspector, OpeningAPresetKeepsTheLayersOwnLut) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    p.layers.mutableAt(0).adjustments.lutPath = Text("/luts/Own.cube");
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // The preset names a LUT of its own. Exposure must come from the preset while the path must
    // not, so both fields carry values that differ from the layer's.
    h.editor->preset = [](const std::filesystem::path&) {
        Adjustments preset;
        preset.exposure = -1;
        preset.lutPath = Text("/elsewhere/Other.cube");
        return std::optional<Adjustments>(preset);
    };
    h.interface->openChoice = {"/presets/a.json"};
    s.importAdjustmentsPreset();
    EXPECT_EQ(s.project->layers[0].adjustments.exposure, -1);
    EXPECT_EQ(s.project->layers[0].adjustments.lutPath, "/luts/Own.cube");
}

TEST(StudioStoreInspector, TrackMovesCommitOnceAndRefusalsGoToTheStatus) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    const Uuid id = s.project->clips[0].id;
    s.moveClipToTrack(id, 0);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u) << "the track it is on";
    // Moves the clip for real, unlike the recording timeline. Tracks count from 0 here and from 1
    // in the message, so 15 is the last one accepted and 16 is refused, as is a move without a
    // track.
    struct Timeline : RecordingTimeline {
        CowList<TimelineClip> moveClip(const StudioProject& p, const Uuid& clip, std::optional<int> track, double) override {
            if (!track || *track > 15) throw StudioError("트랙 범위는 1–16입니다.");
            CowList<TimelineClip> clips = p.clips;
            for (std::size_t i = 0; i < clips.size(); ++i)
                if (clips[i].id == clip) clips.mutableAt(i).track = *track;
            return clips;
        }
    };
    h.timeline = std::make_shared<Timeline>();
    h.timeline->log = h.log;
    // The store has to be built again to work with the new timeline. The project is then opened
    // anew and reached through t, since s was bound to the store before this call.
    h.makeStore();
    h.open(makeVideoProject());
    StudioStore& t = *h.store;
    t.moveClipToTrack(t.project->clips[0].id, 3);
    EXPECT_EQ(t.project->clips[0].track, 3);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    EXPECT_EQ(h.count("pause"), 1);
    t.moveClipToTrack(t.project->clips[0].id, 16);
    // A refused move ends as a status message; the exception doesn't leave the store and the clip
    // stays on track 3.
    EXPECT_EQ(*t.status, "트랙 범위는 1–16입니다.");
    EXPECT_EQ(t.project->clips[0].track, 3);
}

TEST(StudioStoreInspector, RemovingTheSelectedMaskClearsTheMaskSelection) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    LayerMask a, b;
    p.clips.mutableAt(0).masks = CowList<LayerMask>{a, b};
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    s.selectedMask = a.id;
    s.selectedMaskComponent = Uuid::random();
    s.showMaskOverlay = true;
    // The third argument asks for removal. Without it, the last one sets whether the mask is
    // enabled, and an empty value there leaves that setting alone.
    s.updateSelectedClipMask(b.id, std::nullopt, true, std::nullopt);
    EXPECT_EQ(*s.selectedMask, a.id) << "another mask leaves the selection alone";
    s.updateSelectedClipMask(a.id, std::nullopt, false, false);
    // With b gone, a is the only mask left and sits at index 0.
    EXPECT_FALSE((*s.project->clips[0].masks)[0].isEnabled);
    s.updateSelectedClipMask(a.id, std::nullopt, true, std::nullopt);
    EXPECT_TRUE(s.project->clips[0].masks->empty());
    // The selection is an observable that holds an optional. The arrow reaches the optional
    // inside, so this asks whether a mask is selected and not whether the observable exists.
    EXPECT_FALSE(s.selectedMask->has_value());
    EXPECT_FALSE(s.selectedMaskComponent->has_value());
    EXPECT_FALSE(*s.showMaskOverlay);
    // One step each for removing b, disabling a and removing a. Clearing the selection adds none.
    EXPECT_EQ(h.undoCount(Workspace::video), 3u);
}

TEST(StudioStoreInspector, GeometryResetAndTrackingSwitchesAreSingleSteps) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(0).layerTracking = LayerTracking{};
    p.clips.mutableAt(0).scale = 2;
    p.clips.mutableAt(0).fadeIn = 1;
    h.open(p);
    StudioStore& s = *h.store;
    const Uuid id = s.project->clips[0].id;
    s.selectedClip = id;
    // The clip passed in must be the selected one. Here the first clip is selected and the second
    // is named, so neither the call nor its id has any effect on the first clip's scale.
    s.resetSelectedClipGeometry(s.project->clips[1].id);
    EXPECT_EQ(s.project->clips[0].scale, 2) << "not the clip the row was built for";
    s.resetSelectedClipGeometry(id);
    EXPECT_EQ(s.project->clips[0].scale, 1);
    // The fade is about time and not geometry, so the reset leaves it at 1.
    EXPECT_EQ(s.project->clips[0].fadeIn, 1);
    s.resetSelectedClipGeometry(id);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "already neutral";
    s.setLayerTrackingEnabled(true);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "already on";
    s.setLayerTrackingEnabled(false);
    EXPECT_FALSE(s.project->clips[0].layerTracking->isEnabled);
    s.removeLayerTracking();
    EXPECT_FALSE(s.project->clips[0].layerTracking.has_value());
    // Three real changes: the geometry reset, switching tracking off and removing it. Switching
    // off keeps the tracking data on the clip; only removal drops it.
    EXPECT_EQ(h.undoCount(Workspace::video), 3u);
}

TEST(StudioStoreInspector, VideoMasksOpenForEditingOnTheClipOrItsCorrectionNode) {
    StoreHarness h;
    Uuid correction;
    StudioProject p = graphProject(VideoColorNodeKind::correction, correction);
    LayerMask a, b, nodeMask;
    a.components = {MaskComponent{}};
    b.components = {MaskComponent{}, MaskComponent{}};
    p.clips.mutableAt(0).masks = CowList<LayerMask>{a, b};
    // The node's mask is left without components, unlike the clip's two masks, to cover the case
    // where there is no component to select.
    for (VideoColorNode& node : p.clips.mutableAt(0).colorGraph->nodes)
        if (node.id == correction) node.mask = nodeMask;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    // Nothing is selected yet, so the clip's first mask and that mask's first component are chosen
    // and mask editing is switched on. The empty node id means the masks being edited are the
    // clip's own.
    s.normalizeVideoMaskSelection();
    EXPECT_EQ(*s.selectedMask, a.id);
    EXPECT_EQ(*s.selectedMaskComponent, a.components[0].id);
    EXPECT_TRUE(*s.maskEditingEnabled);
    EXPECT_FALSE(s.videoMaskNodeID->has_value());

    s.selectVideoMask(b.id, std::nullopt);
    EXPECT_EQ(*s.selectedMaskComponent, b.components[0].id) << "its first component";
    // The id is looked up among the clip's masks while no node is being edited, so this one isn't
    // found and the selection stays on b.
    s.selectVideoMask(nodeMask.id, std::nullopt);
    EXPECT_EQ(*s.selectedMask, b.id) << "a node's mask is not the clip's";

    // Editing moves from the clip to the node: the node becomes the selected one and its mask
    // replaces b. The component chosen in b must be cleared, as it doesn't belong to the new mask.
    s.editColorNodeMask(correction);
    EXPECT_EQ(*s.videoMaskNodeID, correction);
    EXPECT_EQ(*s.selectedColorNode, correction);
    EXPECT_EQ(*s.selectedMask, nodeMask.id);
    EXPECT_FALSE(s.selectedMaskComponent->has_value()) << "the node's mask has no component";
    const Uuid source = s.project->clips[0].colorGraph->nodes[0].id;
    s.editColorNodeMask(source);
    EXPECT_EQ(*s.videoMaskNodeID, correction) << "only correction nodes carry masks";
    EXPECT_EQ(h.undoCount(Workspace::video), 0u) << "selection only";
}

TEST(StudioStoreInspector, StartingTheColourGraphBuildsItOnceFromTheClipsCorrection) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(0).adjustments.exposure = 0.75;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    // Starts on another tab, so that the switch to the colour tab can be seen.
    s.inspectorTab = std::string("구성");
    s.startVideoColorGraph();
    ASSERT_TRUE(s.project->clips[0].colorGraph.has_value());
    // Starting the graph also selects its correction node, so the next colour edit has somewhere
    // to go.
    const VideoColorNode* node = s.selectedVideoColorNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, VideoColorNodeKind::correction);
    EXPECT_EQ(node->adjustments.exposure, 0.75) << "the graph starts from the clip's correction";
    EXPECT_TRUE(s.isColorNodesPanelFloating());
    EXPECT_EQ(*s.inspectorTab, "색상");
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    s.startVideoColorGraph();
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "a clip with a graph keeps it";
    // A sound clip has no picture to correct, so the call leaves it without a graph.
    s.selectedClip = s.project->clips[2].id;  // a sound clip
    s.startVideoColorGraph();
    EXPECT_FALSE(s.project->clips[2].colorGraph.has_value());
}

TEST(StudioStoreInspector, ThePhotoMaskSelectionFallsBackToTheLayersFirstMask) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    LayerMask a, b;
    a.components = {MaskComponent{}};
    b.components = {MaskComponent{}};
    p.layers.mutableAt(0).masks = CowList<LayerMask>{a, b};
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // b is chosen because it is not the first mask: if normalizing reset the selection each time,
    // it would jump to a.
    s.selectedMask = b.id;
    s.selectedMaskComponent = b.components[0].id;
    s.normalizeMaskSelection();
    EXPECT_EQ(*s.selectedMask, b.id) << "a mask the layer holds stays";
    // A random id stands for a mask the layer doesn't hold, such as one left over from another
    // layer. Both the mask and its component then fall back to the first ones of the layer.
    s.selectedMask = Uuid::random();
    s.normalizeMaskSelection();
    EXPECT_EQ(*s.selectedMask, a.id);
    EXPECT_EQ(*s.selectedMaskComponent, a.components[0].id);
    // The second layer was given no masks, so there is nothing to fall back to and both selections
    // are emptied.
    s.selectedLayer = s.project->layers[1].id;
    s.normalizeMaskSelection();
    EXPECT_FALSE(s.selectedMask->has_value());
    EXPECT_FALSE(s.selectedMaskComponent->has_value());
}

}  // namespace
}  // namespace kavri::test
