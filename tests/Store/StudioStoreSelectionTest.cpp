/*
 * Pins down what StudioStore does when a selection is written: which dependent values it resets,
 * in what order, and which writes refresh the preview. The order tests compare one shared log that
 * holds both property writes and calls reaching the harness, so they clear it just before the
 * write under test. The reconcile tests change the project or a selection and check that anything
 * naming a vanished item is replaced or cleared, either by a direct call or through
 * applyDocumentEdit. Restoring a history snapshot ends in the same reconciliation.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Logs each write of a published value under a name, after its observers have run.
template <class P>
Connection logWrites(StoreHarness& h, P& property, std::string name) {
    // The lambda holds its own copy of the log pointer and of the name, so it does not refer to
    // the harness or to the argument. Tests keep the returned Connection while they expect
    // entries.
    return property.subscribe([log = h.log, name](const auto&) { log->push_back(name); });
}

LayerMask makeMask(int components = 1) {
    LayerMask mask;
    for (int i = 0; i < components; ++i) mask.components.push_back(MaskComponent{});
    return mask;
}

TEST(StudioStoreSelection, ReselectingTheSameClipOnlyClearsTheGap) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    h.open(p);
    StudioStore& s = *h.store;
    // The clip comes first because a change of clip clears the mask; the mask and the gap are set
    // up after it.
    s.selectedClip = p.clips[1].id;
    s.selectedMask = Uuid::random();
    s.selectedTimelineGap = TimelineGapSelection{};
    h.log->clear();
    s.selectedClip = p.clips[1].id;
    EXPECT_FALSE(s.selectedTimelineGap->has_value());
    EXPECT_TRUE(s.selectedMask->has_value());
    // A real change of clip logs this call first, as the next test shows. A count of 0 means the
    // reset was not entered at all.
    EXPECT_EQ(h.count("endColorNodeNameEditing"), 0);
}

TEST(StudioStoreSelection, ANewClipClearsWhatBelongedToTheOldOneInOrder) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    h.open(p);
    StudioStore& s = *h.store;
    // Selected before the values below, since selecting a clip afterwards would reset them during
    // the setup.
    s.selectedClip = p.clips[0].id;
    s.selectedEffectControlID = Uuid::random();
    s.quickMotionComparisonClipID = p.clips[0].id;
    s.colorNodeComparison = ColorNodeComparison{};
    s.videoMaskNodeID = Uuid::random();
    s.videoMaskFrameEditing = true;
    s.selectedMask = Uuid::random();
    s.selectedMaskComponent = Uuid::random();
    TimelineGapSelection gap;
    s.selectedTimelineGap = gap;
    // Subscribing after the setup and clearing the log below leaves only what the single write to
    // selectedClip causes.
    std::vector<Connection> c;
    c.push_back(logWrites(h, s.selectedEffectControlID, "effectControl"));
    c.push_back(logWrites(h, s.quickMotionComparisonClipID, "quickMotion"));
    c.push_back(logWrites(h, s.colorNodeComparison, "comparison"));
    c.push_back(logWrites(h, s.selectedColorNode, "node"));
    c.push_back(logWrites(h, s.videoMaskNodeID, "maskNode"));
    c.push_back(logWrites(h, s.videoMaskFrameEditing, "frameEditing"));
    c.push_back(logWrites(h, s.selectedMask, "mask"));
    c.push_back(logWrites(h, s.selectedMaskComponent, "component"));
    c.push_back(logWrites(h, s.selectedClip, "clip"));
    h.log->clear();

    s.selectedClip = std::nullopt;

    // A subscriber logs after the store's own handling, so a videoRequest stands before the name
    // of the write that caused it: quickMotion, comparison and mask each bring one. For the same
    // reason clip is last, because the whole reset runs inside its write.
    EXPECT_EQ(*h.log, (Log{"endColorNodeNameEditing", "effectControl", "videoRequest", "quickMotion", "videoRequest",
                           "comparison", "node", "maskNode", "frameEditing", "videoRequest", "mask", "component",
                           "clip"}));
    EXPECT_EQ(*s.selectedTimelineGap, gap) << "selecting no clip leaves the gap";
    EXPECT_FALSE(*s.videoMaskFrameEditing);
}

TEST(StudioStoreSelection, ANewLayerCommitsTheOpenGestureBeforeResettingItsTools) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    LayerMask mask = makeMask();
    // The mask is put into the layer before the project is opened, so the selections below name a
    // mask and a component that the project really holds.
    p.layers.mutableAt(0).masks = std::vector<LayerMask>{mask};
    h.open(p);
    StudioStore& s = *h.store;
    // The layer is chosen before its mask and tools are set, because a change of layer resets
    // them.
    s.selectedLayer = p.layers[0].id;
    s.selectedMask = mask.id;
    s.selectedMaskComponent = mask.components[0].id;
    s.frequencyPreviewMode = FrequencyPreviewMode::tone;
    s.retouchEnabled = true;
    s.pickingRetouchSource = true;
    s.retouchSource = NormalizedPoint{0.2, 0.3};
    // Opens a gesture that is never ended explicitly. The opacity edit made inside it becomes an
    // undo step only when the layer changes.
    s.beginEditing();
    StudioProject edited = *s.project;
    edited.layers.mutableAt(0).opacity = 0.5;
    s.applyDocumentEdit(edited);
    std::vector<Connection> c;
    c.push_back(logWrites(h, s.selectedEffectControlID, "effectControl"));
    c.push_back(logWrites(h, s.frequencyPreviewMode, "frequency"));
    c.push_back(logWrites(h, s.retouchSource, "retouchSource"));
    c.push_back(logWrites(h, s.pickingRetouchSource, "picking"));
    c.push_back(logWrites(h, s.selectedMask, "mask"));
    c.push_back(logWrites(h, s.selectedMaskComponent, "component"));
    h.log->clear();

    s.selectedLayer = p.layers[1].id;

    // The photoRequest entries just before frequency and mask belong to those writes, as
    // subscribers log last. The commit has no named entry here, so the checks on editing and on
    // the undo history cover it.
    EXPECT_EQ(*h.log, (Log{"effectControl", "clearPhotoSelection", "photoRequest", "frequency", "cancelLiquify",
                           "photoRequest", "cancelLiquify", "endColorSampling", "photoRequest", "photoRequest",
                           "retouchSource", "picking", "photoRequest", "mask", "component"}));
    EXPECT_FALSE(s.editing);
    // The gesture gives exactly one undo step, and its after state holds the opacity of 0.5. If
    // the reset ran without the commit, the edit would be missing from the history.
    ASSERT_EQ(h.undoCount(Workspace::image), 1u);
    EXPECT_EQ(s.workspaceHistory.undo[Workspace::image][0].after.layers[0].opacity, 0.5);
    EXPECT_FALSE(*s.pickingRetouchSource);
    EXPECT_TRUE(*s.retouchEnabled) << "the retouch tool itself stays";
    EXPECT_FALSE(s.retouchSource->has_value());

    h.log->clear();
    s.selectedLayer = p.layers[1].id;
    EXPECT_TRUE(h.log->empty()) << "the same layer again does nothing";
}

TEST(StudioStoreSelection, ANewLayerInTheRawWorkspaceClearsThePresentedPicture) {
    // Each workspace gets its own harness, so a picture left from the first case cannot influence
    // the second.
    for (Workspace w : {Workspace::image, Workspace::raw}) {
        StoreHarness h;
        StudioProject p = makePhotoProject();
        p.workspace = w;
        h.open(p);
        StudioStore& s = *h.store;
        s.selectedLayer = p.layers[0].id;
        // Set after the first layer is selected, so that only the change to the second layer can
        // remove it.
        s.photoPreviewImage = fakePicture();
        s.selectedLayer = p.layers[1].id;
        // Both sides are booleans: in image the picture stays and false equals false, in raw it is
        // null and true equals true.
        EXPECT_EQ(*s.photoPreviewImage == nullptr, w == Workspace::raw) << toString(w);
    }
}

TEST(StudioStoreSelection, ChangeChecksDecideWhichWritesRefreshThePreview) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    ColorNodeComparison comparison{s.session, s.project->id, Workspace::video, Uuid::random(), Uuid::random(),
                                   ColorNodePreviewMode::input};
    struct Step {
        std::function<void()> write;
        // How much previewRevision must grow through this one write; 0 means that the write was
        // seen as no change.
        int refreshes;
        const char* why;
    };
    Uuid mask = Uuid::random();
    // The steps share one store and build on each other: a repeated step writes the value the step
    // before it left. Comparison, mask and actual pixels are checked for change, so their repeats
    // give 0, while the overlay refreshes on each write, even of an equal value.
    for (const Step& step : {Step{[&] { s.colorNodeComparison = comparison; }, 1, "a comparison"},
                             Step{[&] { s.colorNodeComparison = comparison; }, 0, "an equal comparison"},
                             Step{[&] {
                                      auto changed = comparison;
                                      changed.mode = ColorNodePreviewMode::output;
                                      s.colorNodeComparison = changed;
                                  },
                                  1, "only the mode changed"},
                             Step{[&] { s.selectedMask = mask; }, 1, "a mask"},
                             Step{[&] { s.selectedMask = mask; }, 0, "the same mask"},
                             Step{[&] { s.showMaskOverlay = true; }, 1, "the overlay"},
                             Step{[&] { s.showMaskOverlay = true; }, 1, "the overlay again"},
                             Step{[&] { s.photoActualPixels = true; }, 1, "actual pixels"},
                             Step{[&] { s.photoActualPixels = true; }, 0, "actual pixels again"},
                             Step{[&] { s.selectedAsset = Uuid::random(); }, 0, "an asset"}}) {
        SCOPED_TRACE(step.why);
        // Only the difference is compared, so a step does not depend on how many refreshes came
        // before it.
        int revision = s.previewRevision();
        step.write();
        EXPECT_EQ(s.previewRevision() - revision, step.refreshes);
    }
}

TEST(StudioStoreReconcile, EmptySelectionsFallBackToTheLastLayerTheFirstClipAndTheFirstAsset) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    // The project is assigned directly instead of opened, which leaves filling the selections to
    // the explicit reconcileSelection call.
    h.store->project = p;
    h.store->reconcileSelection();
    // Layers fall back to the last entry, here index 1 of two, while clips fall back to the first,
    // index 0.
    EXPECT_EQ(*h.store->selectedLayer, p.layers[1].id);
    EXPECT_EQ(*h.store->selectedAsset, p.layers[1].assetID) << "the asset follows the layer";

    StoreHarness v;
    StudioProject q = makeVideoProject();
    v.store->project = q;
    v.store->reconcileSelection();
    EXPECT_EQ(*v.store->selectedClip, q.clips[0].id);
    EXPECT_EQ(*v.store->selectedAsset, q.clips[0].assetID) << "the asset follows the clip";
}

TEST(StudioStoreReconcile, DeletingTheSelectionPicksTheNextAndEmptiesWithTheList) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = p.layers[0].id;
    StudioProject edited = *s.project;
    edited.layers.erase(edited.layers.begin());
    s.applyDocumentEdit(edited);
    EXPECT_EQ(*s.selectedLayer, p.layers[1].id);
    // Each further edit starts from the store's present project; building on the older copy could
    // undo what the store itself changed.
    edited = *s.project;
    edited.layers.clear();
    s.applyDocumentEdit(edited);
    EXPECT_FALSE(s.selectedLayer->has_value());
    EXPECT_EQ(*s.selectedAsset, p.assets[0].id) << "without a layer the first asset is selected";
    edited = *s.project;
    edited.assets.clear();
    s.applyDocumentEdit(edited);
    EXPECT_FALSE(s.selectedAsset->has_value());
}

TEST(StudioStoreReconcile, AnEditWithAGapSelectedDropsTheGapTheClipAndTheAsset) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    h.open(p);
    StudioStore& s = *h.store;
    ASSERT_TRUE(s.selectedClip->has_value());
    // This default selection was not taken from the open document, so the edit finds it stale and
    // drops it.
    s.selectedTimelineGap = TimelineGapSelection{};
    int clipWrites = 0;
    // The connection and the counter live through both halves of the test: the count is 1 after
    // the edit and 2 after the second reconciliation.
    auto c = s.selectedClip.subscribe([&](const auto&) { ++clipWrites; });
    StudioProject edited = *s.project;
    edited.clips.mutableAt(0).opacity = 0.5;
    s.applyDocumentEdit(edited);
    EXPECT_FALSE(s.selectedTimelineGap->has_value());
    EXPECT_FALSE(s.selectedClip->has_value());
    EXPECT_FALSE(s.selectedAsset->has_value());
    // Exactly one write shows that the clip goes straight to none, without first falling back to
    // another clip.
    EXPECT_EQ(clipWrites, 1);

    // Even a gap that is still current is a reason to select no clip.
    TimelineGap gap{TimelineTrackKey{TimelineMediaRole::video, 0}, 10, 12, std::nullopt, Uuid()};
    // A selection is compared with the gap the timeline reports, so the harness timeline has to
    // return the same one.
    h.timeline->gap = gap;
    s.selectedTimelineGap =
        TimelineGapSelection{gap, s.project->id, s.session, Workspace::video, s.documentMutationRevision};
    s.reconcileSelection();
    EXPECT_TRUE(s.selectedTimelineGap->has_value());
    EXPECT_EQ(clipWrites, 2) << "the clip is assigned none again, with its observers";
}

TEST(StudioStoreReconcile, AGapSelectionIsCurrentOnlyForTheSameDocumentStateAndGap) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    TimelineGap gap{TimelineTrackKey{TimelineMediaRole::audio, 1}, 10, 12, std::nullopt, Uuid()};
    h.timeline->gap = gap;
    // Builds a selection that matches in all compared fields. It is made anew for each case, so
    // that a case spoils only the one field it names.
    auto current = [&] {
        return TimelineGapSelection{gap, s.project->id, s.session, s.project->workspace, s.documentMutationRevision};
    };
    struct Case {
        std::function<void(TimelineGapSelection&)> change;
        bool expected;
        const char* why;
    };
    // In the last case the selection ends at 13 while the timeline still reports 12, so all the
    // document fields match and the gap alone decides.
    for (const Case& c : {
             Case{[](TimelineGapSelection&) {}, true, "unchanged"},
             Case{[](TimelineGapSelection& g) { g.projectID = Uuid::random(); }, false, "another project"},
             Case{[](TimelineGapSelection& g) { g.documentSessionID = Uuid::random(); }, false, "another session"},
             Case{[](TimelineGapSelection& g) { g.workspace = Workspace::motion; }, false, "another workspace"},
             Case{[](TimelineGapSelection& g) { g.revision -= 1; }, false, "the document changed since"},
             Case{[](TimelineGapSelection& g) { g.gap.end = 13; }, false, "the gap is not where it was"},
         }) {
        SCOPED_TRACE(c.why);
        TimelineGapSelection selection = current();
        c.change(selection);
        EXPECT_EQ(s.isGapSelectionCurrent(selection), c.expected);
    }
    TimelineGapSelection selection = current();
    s.switchWorkspace(Workspace::image);
    // The switch made workspace and revision stale. Both are brought up to date, so that the
    // refusal can only come from the kind of workspace.
    selection.workspace = Workspace::image;
    selection.revision = s.documentMutationRevision;
    EXPECT_FALSE(s.isGapSelectionCurrent(selection)) << "a photo workspace has no timeline";
}

TEST(StudioStoreReconcile, MaskNodesMasksAndComponentsAreRepaired) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    VideoColorGraph graph;
    VideoColorNode source;
    source.id = Uuid::random();
    source.kind = VideoColorNodeKind::source;
    VideoColorNode correction;
    correction.id = Uuid::random();
    correction.kind = VideoColorNodeKind::correction;
    // Two components let the test select the second one, which a fallback to the first could not
    // produce by chance.
    LayerMask nodeMask = makeMask(2);
    correction.mask = nodeMask;
    graph.nodes = {source, correction};
    // Two masks on the clip, so that picking the first is a real choice.
    LayerMask first = makeMask(), second = makeMask();
    p.clips.mutableAt(0).colorGraph = graph;
    p.clips.mutableAt(0).masks = std::vector<LayerMask>{first, second};
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[0].id;

    s.reconcileSelection();
    EXPECT_EQ(*s.selectedMask, first.id) << "the first mask of the clip is selected";

    // Points mask editing at a node whose kind does not allow it. Reconciling must clear the node
    // and also switch off frame editing, which depends on it.
    s.videoMaskNodeID = source.id;
    s.videoMaskFrameEditing = true;
    s.reconcileSelection();
    EXPECT_FALSE(s.videoMaskNodeID->has_value()) << "a source node has no mask to edit";
    EXPECT_FALSE(*s.videoMaskFrameEditing);

    s.videoMaskNodeID = correction.id;
    // The component already belongs to the node's mask while selectedMask still names the clip's
    // first mask. Reconciling moves the mask and must not lose the component on the way.
    s.selectedMaskComponent = nodeMask.components[1].id;
    int revision = s.previewRevision();
    s.reconcileSelection();
    EXPECT_EQ(*s.selectedMask, nodeMask.id) << "the node's mask is the target now";
    // One refresh in total: the mask changed, and the component that stayed valid adds none.
    EXPECT_EQ(s.previewRevision(), revision + 1);
    EXPECT_EQ(*s.selectedMaskComponent, nodeMask.components[1].id);

    // An id that the node's mask does not contain. The mask itself stays selected, and only the
    // component is dropped.
    s.selectedMaskComponent = Uuid::random();
    s.reconcileSelection();
    EXPECT_FALSE(s.selectedMaskComponent->has_value()) << "a vanished component is cleared, not replaced";
}

TEST(StudioStoreReconcile, RestoringASnapshotSetsTheNodeAndMaskAfterTheClipHandlers) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    LayerMask mask = makeMask();
    VideoColorGraph graph;
    VideoColorNode node;
    node.id = Uuid::random();
    graph.nodes = {node};
    // The wanted mask is the second of the clip, so a fallback to the first mask would give a
    // different id and fail the check below.
    p.clips.mutableAt(1).masks = std::vector<LayerMask>{makeMask(), mask};
    p.clips.mutableAt(1).colorGraph = graph;
    h.open(p);
    StudioStore& s = *h.store;
    // Starts on the other clip, so that the restore really changes the clip. That change clears
    // node, mask and component, and a restore that set them before the clip would lose them.
    s.selectedClip = p.clips[0].id;
    WorkspaceHistorySelection snapshot;
    snapshot.clip = p.clips[1].id;
    snapshot.node = node.id;
    snapshot.mask = mask.id;
    snapshot.component = mask.components[0].id;
    snapshot.asset = p.assets[1].id;
    s.applyHistorySelection(snapshot);
    EXPECT_EQ(*s.selectedClip, p.clips[1].id);
    EXPECT_EQ(*s.selectedColorNode, node.id);
    EXPECT_EQ(*s.selectedMask, mask.id);
    EXPECT_EQ(*s.selectedMaskComponent, mask.components[0].id);
    EXPECT_EQ(*s.selectedAsset, p.clips[1].assetID) << "reconciliation makes the asset follow the clip";
    // Reading the selection back gives the same node, so a snapshot taken after a restore does not
    // lose it.
    EXPECT_EQ(s.historySelection().node, node.id);
}

}  // namespace
}  // namespace kavri::test
