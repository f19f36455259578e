/*
 * Checks when a selection can take a video mask and what adding a shape mask changes in the
 * project, the undo history and the playhead. A test first edits MaskStore::p, then calls open(),
 * which hands the project to the harness's store and selects a clip. From there it acts on store()
 * and reads the result back through clip(). Masks go to the selected clip, or to one colour node
 * when the store is pointed at it, and both routes are covered.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StoreHarness.hpp"
#include "Store/ListLookup.hpp"

namespace kavri::test {
namespace {

// The video project with V1 (0–5 s) selected; `correctionNode` is V2's graded node when V2 has a graph.
struct MaskStore {
    StoreHarness h;
    StudioProject p = makeVideoProject();

    StudioStore& store() { return *h.store; }
    // Changes to p belong before this call, since the tests act on the store's project from here
    // on. The selection is set after the project is open, and settle() runs last so that checks
    // see the state after the selection change.
    void open(const Uuid& selected) {
        h.open(p);
        store().selectedClip = selected;
        h.settle();
    }
    // Looks the clip up in the store's current project at each call, so call it again after an
    // edit instead of keeping the reference.
    const TimelineClip& clip(std::size_t i) { return store().project->clips[i]; }
    static LayerMask shapeMask(MaskTool tool) {
        LayerMask mask;
        mask.components = {MaskComponent::defaultVideoShape(tool)};
        return mask;
    }
    // Gives the first correction node in graph order, or a default Uuid when the graph has none.
    static Uuid correctionNode(const VideoColorGraph& graph) {
        for (const VideoColorNode& node : graph.nodes)
            if (node.kind == VideoColorNodeKind::correction) return node.id;
        return {};
    }
};

TEST(StudioStoreVideoMasks, ATargetIsASizedPictureClipOrAnAdjustmentLayerInATimelineWorkspace) {
    using Edit = std::function<void(MaskStore&)>;
    struct Case {
        Edit edit;
        bool target;
        const char* why;
    };
    // Each row changes one condition of an otherwise valid target, except the adjustment layer
    // row. That one also breaks the asset reference, so against the row before it only
    // isAdjustmentLayer can explain the different answer.
    const Case cases[] = {
        {[](MaskStore&) {}, true, "a picture clip of a video"},
        {[](MaskStore& m) { m.p.workspace = Workspace::audio; }, true, "the audio workspace uses the timeline too"},
        {[](MaskStore& m) { m.p.workspace = Workspace::image; }, false, "a photo workspace"},
        {[](MaskStore& m) { m.p.assets.mutableAt(0).width = 0; }, false, "an asset without a size"},
        {[](MaskStore& m) { m.p.clips.mutableAt(0).assetID = Uuid::random(); }, false, "a missing asset"},
        {[](MaskStore& m) {
             m.p.clips.mutableAt(0).assetID = Uuid::random();
             m.p.clips.mutableAt(0).isAdjustmentLayer = true;
         },
         true, "an adjustment layer needs no media"},
        {[](MaskStore& m) { m.p.clips.mutableAt(0).mediaRole = TimelineMediaRole::audio; }, false, "a sound clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new store per row keeps one row's edit from reaching the next.
        MaskStore m;
        c.edit(m);
        m.open(m.p.clips[0].id);
        EXPECT_EQ(m.store().hasVideoMaskTarget(), c.target);
    }

    MaskStore m;
    // The graph gives clip 0 both a correction node and a source node, which the node checks below
    // need.
    m.p.clips.mutableAt(0).colorGraph = VideoColorGraph::startingFromClipCorrection({}, false);
    m.open(m.p.clips[0].id);
    StudioStore& s = m.store();
    s.isBusy = true;
    EXPECT_FALSE(s.hasVideoMaskTarget()) << "busy";
    // Busy is cleared again so that the next answers depend on the node alone.
    s.isBusy = false;
    s.videoMaskNodeID = MaskStore::correctionNode(*m.clip(0).colorGraph);
    EXPECT_TRUE(s.hasVideoMaskTarget()) << "a correction node";
    s.videoMaskNodeID = m.clip(0).colorGraph->nodes.front().id;
    EXPECT_FALSE(s.hasVideoMaskTarget()) << "the source node holds no mask";
    s.selectedClip = std::nullopt;
    EXPECT_FALSE(s.hasVideoMaskTarget()) << "nothing selected";
}

TEST(StudioStoreVideoMasks, AddsANumberedEnabledShapeMaskAsOneUndoStep) {
    MaskStore m;
    // Two masks are already there, so the added one is third in the list and gets the number 3 in
    // its name.
    m.p.clips.mutableAt(0).masks = CowList<LayerMask>{MaskStore::shapeMask(MaskTool::linear),
                                                      MaskStore::shapeMask(MaskTool::radial)};
    m.open(m.p.clips[0].id);
    StudioStore& s = m.store();
    // 2 s lies within V1's 0–5 s, so adding has no reason to move the playhead.
    s.playheadTime = 2;

    const std::optional<Uuid> added = s.addVideoShapeMask(MaskTool::rectangle, MaskEffect::visibility);
    ASSERT_TRUE(added);
    ASSERT_EQ(m.clip(0).masks->size(), 3u);
    const LayerMask& mask = m.clip(0).masks->back();
    EXPECT_EQ(mask.id, *added);
    EXPECT_EQ(mask.name, "사각형 마스크 3");
    EXPECT_TRUE(mask.isEnabled);
    EXPECT_EQ(mask.effect, MaskEffect::visibility);
    EXPECT_EQ(mask.adjustments, MaskAdjustments{});
    ASSERT_EQ(mask.components.size(), 1u);
    const MaskComponent& shape = mask.components[0];
    EXPECT_EQ(shape.tool, MaskTool::rectangle);
    EXPECT_EQ(shape.points, (std::vector<NormalizedPoint>{{0.5, 0.5}, {0.8, 0.8}}));
    EXPECT_EQ(shape.hardness, 1);
    EXPECT_EQ(m.h.undoCount(Workspace::video), 1u);
    // The star reads the store's field, whose value is itself an optional id; it does not unwrap
    // that optional.
    EXPECT_EQ(*s.selectedMask, added);
    EXPECT_EQ(*s.selectedMaskComponent, std::optional<Uuid>(shape.id));
    EXPECT_TRUE(*s.showMaskOverlay);
    EXPECT_TRUE(*s.maskEditingEnabled);
    EXPECT_EQ(*s.playheadTime, 2) << "the playhead was inside the clip";
    EXPECT_GE(m.h.count("pause"), 1);

    // V2 has no masks yet, so its numbering starts at 1 although V1 now holds three.
    s.selectedClip = m.clip(1).id;
    // 12 s is outside V2, so adding moves the playhead to 5 s, where V1 ends and V2 takes over.
    s.playheadTime = 12;
    s.addVideoShapeMask(MaskTool::polygon, MaskEffect::adjustments);
    EXPECT_EQ(m.clip(1).masks->front().name, "다각형 마스크 1");
    EXPECT_EQ(m.clip(1).masks->front().components[0].points.size(), 4u);
    EXPECT_EQ(*s.playheadTime, 5) << "the monitor takes mask input only inside the clip";
    // One step per added mask: changing the selection and the playhead in between records nothing.
    EXPECT_EQ(m.h.undoCount(Workspace::video), 2u);
}

TEST(StudioStoreVideoMasks, AddsNothingForTheBrushOrWithoutATarget) {
    MaskStore m;
    m.open(m.p.clips[2].id);  // the sound clip
    StudioStore& s = m.store();
    EXPECT_FALSE(s.addVideoShapeMask(MaskTool::rectangle, MaskEffect::visibility));
    s.selectedClip = m.clip(0).id;
    m.h.settle();
    EXPECT_FALSE(s.addVideoShapeMask(MaskTool::brush, MaskEffect::visibility));
    // The count covers the sound clip attempt above as well, so neither refusal has paused the
    // player.
    EXPECT_EQ(m.h.count("pause"), 0) << "a refused brush leaves playback running";
    s.isBusy = true;
    EXPECT_FALSE(s.addVideoShapeMask(MaskTool::radial, MaskEffect::visibility));
    // The optional list itself must stay unset; a refusal may not leave an empty list behind.
    EXPECT_FALSE(m.clip(0).masks);
    EXPECT_EQ(m.h.undoCount(Workspace::video), 0u);
}

TEST(StudioStoreVideoMasks, AColourNodeKeepsOneMaskAndGainsShapesInIt) {
    MaskStore m;
    m.p.clips.mutableAt(0).colorGraph = VideoColorGraph::startingFromClipCorrection({}, false);
    // The id is taken from p before opening and still finds the node in the store's project
    // afterwards.
    const Uuid node = MaskStore::correctionNode(*m.p.clips[0].colorGraph);
    m.open(m.p.clips[0].id);
    StudioStore& s = m.store();
    // From here new shapes go to this node's mask instead of the clip's mask list.
    s.editColorNodeMask(node);

    const std::optional<Uuid> first = s.addVideoShapeMask(MaskTool::radial, MaskEffect::adjustments);
    const VideoColorNode* graded = findByID(m.clip(0).colorGraph->nodes, node);
    ASSERT_TRUE(graded && graded->mask);
    EXPECT_EQ(graded->mask->id, first);
    EXPECT_EQ(graded->mask->name, "방사형 마스크 1");
    EXPECT_FALSE(m.clip(0).masks) << "the clip's own masks stay as they were";

    // A different effect is passed on purpose: the node still keeps its first mask, and the call
    // returns that mask's id, not the new component's.
    const std::optional<Uuid> second = s.addVideoShapeMask(MaskTool::rectangle, MaskEffect::visibility);
    EXPECT_EQ(second, first) << "the node's one mask gets the new shape";
    // The node is looked up again because the pointer found earlier belongs to the graph as it was
    // before this edit.
    graded = findByID(m.clip(0).colorGraph->nodes, node);
    ASSERT_EQ(graded->mask->components.size(), 2u);
    EXPECT_EQ(graded->mask->components[1].tool, MaskTool::rectangle);
    EXPECT_EQ(graded->mask->components[1].operation, MaskOperation::add);
    EXPECT_EQ(*s.selectedMaskComponent, std::optional<Uuid>(graded->mask->components[1].id));
    EXPECT_EQ(m.h.undoCount(Workspace::video), 2u);
}

}  // namespace
}  // namespace kavri::test
