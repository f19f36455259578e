/*
 * Exercises the colour node graph of a selected video clip, from starting it to adding,
 * connecting, moving, renaming and deleting nodes. The fixture opens a project whose first clip
 * has a source, a correction and an output node, and edits go through a commit that validates the
 * graph and records one undo step. Colour edits made elsewhere in the store land on the graph's
 * correction node when the clip has a graph, and on the clip itself when it has none. The tests
 * look nodes up again by id after each edit, since the stored graph may have changed.
 */
#include <gtest/gtest.h>

#include "Store/FaceAdjustmentControls.hpp"
#include "Store/StudioStoreColorGraph.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Returns a reference into the graph passed in, so that graph must outlive the result. A missing
// kind throws, which fails the test at once instead of handing back a null.
const VideoColorNode& nodeOfKind(const VideoColorGraph& graph, VideoColorNodeKind kind) {
    for (const VideoColorNode& node : graph.nodes)
        if (node.kind == kind) return node;
    throw std::logic_error("no node of that kind");
}

// Searches the graph of the selected clip, so the answer depends on the current selection. It
// gives null when there is no graph or no such node. Look the node up again after an edit and do
// not keep the pointer.
const VideoColorNode* nodeWithID(const StudioStore& s, const Uuid& id) {
    const VideoColorGraph* graph = s.selectedClipColorGraph();
    if (!graph) return nullptr;
    for (const VideoColorNode& node : graph->nodes)
        if (node.id == id) return &node;
    return nullptr;
}

// The video project with a graph started on its first clip, that clip selected.
struct GraphStore {
    // The harness must stay declared before the reference, because members are initialized in this
    // order and the reference is bound to the harness's store.
    StoreHarness h;
    StudioStore& s = *h.store;
    Uuid source, correction, output;

    explicit GraphStore(Adjustments clipAdjustments = {}) {
        StudioProject p = makeVideoProject();
        p.clips.mutableAt(0).adjustments = clipAdjustments;
        // The graph is built from the same adjustments as the clip, and the ids are read before it
        // is copied into the project. The copy keeps those ids, so they name the stored nodes as
        // well.
        VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(clipAdjustments, false);
        source = nodeOfKind(graph, VideoColorNodeKind::source).id;
        correction = nodeOfKind(graph, VideoColorNodeKind::correction).id;
        output = nodeOfKind(graph, VideoColorNodeKind::output).id;
        p.clips.mutableAt(0).colorGraph = graph;
        h.open(p);
        s.selectedClip = s.project->clips[0].id;
        h.settle();
    }
    // Reads the first clip whatever is selected, while commit below works on the selected clip.
    // The two agree only as long as the first clip is selected.
    const VideoColorGraph& graph() const { return *s.project->clips[0].colorGraph; }
    std::size_t undos() const { return h.undoCount(Workspace::video); }
    void commit(const std::function<void(VideoColorGraph&)>& m) { commitSelectedClipColorGraph(s, m); }
};

TEST(StudioStoreColorGraph, TheEffectiveNodeFallsBackToTheFirstCorrectionNode) {
    GraphStore g;
    StudioStore& s = g.s;
    s.selectedColorNode = Uuid::random();  // another clip's node, or nothing at all
    ASSERT_NE(s.selectedVideoColorNode(), nullptr);
    EXPECT_EQ(s.selectedVideoColorNode()->id, g.correction);
    EXPECT_TRUE(s.canApplyClipColorEdits());
    // A selected output is returned as it is, without falling back to the correction node, but
    // colour edits are refused for it.
    s.selectedColorNode = g.output;
    EXPECT_EQ(s.selectedVideoColorNode()->id, g.output);
    EXPECT_FALSE(s.canApplyClipColorEdits());

    // Source straight into the output: no node to edit.
    g.commit([&](VideoColorGraph& graph) { removeNode(graph, g.correction, g.source); });
    // With the correction node removed and nothing selected there is no node left to fall back to,
    // so the result is null.
    s.selectedColorNode = std::nullopt;
    EXPECT_EQ(s.selectedVideoColorNode(), nullptr);
    EXPECT_FALSE(s.canApplyClipColorEdits());

    // The image workspace has no clip graph even with a clip still selected.
    StudioProject image = *s.project;
    image.workspace = Workspace::image;
    s.project = image;
    // Selected again after the project changes, so that the null graph below comes from the
    // workspace and not from a lost selection. Edits are allowed there because no clip graph
    // stands in the way.
    s.selectedClip = image.clips[0].id;
    EXPECT_EQ(s.selectedClipColorGraph(), nullptr);
    EXPECT_TRUE(s.canApplyClipColorEdits());
}

TEST(StudioStoreColorGraph, TheGraphCommitStoresOnlyValidChangesAsOneStep) {
    GraphStore g;
    StudioStore& s = g.s;
    const VideoColorGraph before = g.graph();

    // The graph is enabled from the start, so this writes the value it already has.
    g.commit([](VideoColorGraph& graph) { graph.isEnabled = true; });
    EXPECT_EQ(g.undos(), 0u) << "nothing changed";
    EXPECT_FALSE(*s.isDirty);

    // The correction node fed by the output would close a cycle.
    g.commit([&](VideoColorGraph& graph) {
        updateNode(graph, g.correction, [&](VideoColorNode& n) { setInputSource(n, 0, g.output); });
    });
    // The output already reads from the correction node, so the reverse link would form a loop.
    // The commit must report it and keep the stored graph.
    EXPECT_EQ(*s.error, std::string(colorgraph::kInputMessage));
    EXPECT_EQ(g.graph(), before);
    EXPECT_EQ(g.undos(), 0u);

    s.isBusy = true;
    bool ran = false;
    g.commit([&](VideoColorGraph&) { ran = true; });
    EXPECT_FALSE(ran) << "a busy store does not even run the mutation";
    s.isBusy = false;

    // This goes through the same commit: one step, a dirty document, and an undo that enables the
    // graph again.
    setSelectedClipColorGraphEnabled(s, false);
    EXPECT_FALSE(g.graph().isEnabled);
    EXPECT_EQ(g.undos(), 1u);
    EXPECT_TRUE(*s.isDirty);
    EXPECT_FALSE(s.project->clips[1].colorGraph.has_value()) << "only the selected clip changes";
    s.applyUndoRedo(false);
    EXPECT_TRUE(g.graph().isEnabled);

    // Inside an editing gesture the edits wait for its end to become one step.
    s.beginEditing();
    g.commit([&](VideoColorGraph& graph) { updateNode(graph, g.correction, [](VideoColorNode& n) { n.adjustments.exposure = 1; }); });
    g.commit([&](VideoColorGraph& graph) { updateNode(graph, g.correction, [](VideoColorNode& n) { n.adjustments.exposure = 2; }); });
    // Read while the gesture is still open, so the check below asks for exactly one more step at
    // its end, with the second value, 2, stored.
    const std::size_t during = g.undos();
    s.endEditing();
    EXPECT_EQ(g.undos(), during + 1);
    EXPECT_EQ(nodeWithID(s, g.correction)->adjustments.exposure, 2);
}

TEST(StudioStoreColorGraph, StartingAGraphBuildsItFromTheClipOnce) {
    struct Case {
        const char* why;
        MediaKind kind;
        bool developsRAW;
    };
    // Both rows start from the same clip. Only the RAW kind must give the graph a raw development
    // part.
    for (const Case& c : {Case{"video", MediaKind::video, false}, Case{"RAW photo", MediaKind::raw, true}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        StudioProject p = makeVideoProject();
        p.assets.mutableAt(0).kind = c.kind;
        p.clips.mutableAt(0).adjustments.temperature = 5200;
        p.clips.mutableAt(0).adjustments.tint = 12;
        h.open(p);
        StudioStore& s = *h.store;
        s.selectedClip = p.clips[0].id;
        s.startVideoColorGraph();
        // A reference into the store's project, so it is read here before the second start and the
        // undo that follow.
        const TimelineClip& clip = s.project->clips[0];
        ASSERT_TRUE(clip.colorGraph);
        EXPECT_EQ(clip.colorGraph->rawDevelopment.has_value(), c.developsRAW);
        EXPECT_EQ(clip.adjustments, p.clips[0].adjustments) << "the clip keeps its own correction";
        EXPECT_EQ(*s.selectedColorNode, nodeOfKind(*clip.colorGraph, VideoColorNodeKind::correction).id);
        EXPECT_TRUE(s.isColorNodesPanelFloating());
        EXPECT_EQ(*s.inspectorTab, "색상");
        EXPECT_EQ(h.undoCount(Workspace::video), 1u);
        s.startVideoColorGraph();
        EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "a second start only shows the panels";
        s.applyUndoRedo(false);
        EXPECT_FALSE(s.project->clips[0].colorGraph);
    }

    // A sound clip or a busy store: nothing happens, not even the panels.
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    // Starting a graph normally floats the node panel, so an unchanged layout shows that the
    // refused calls stopped before that.
    const CreativePanelLayout layout = *s.creativePanelLayout;
    // Clip 2 is the sound clip. The next attempt uses a valid clip but a busy store, so each
    // refusal has one cause.
    s.selectedClip = s.project->clips[2].id;
    s.startVideoColorGraph();
    s.selectedClip = s.project->clips[0].id;
    s.isBusy = true;
    s.startVideoColorGraph();
    EXPECT_FALSE(s.project->clips[0].colorGraph);
    EXPECT_FALSE(s.project->clips[2].colorGraph);
    EXPECT_EQ(*s.creativePanelLayout, layout);
}

TEST(StudioStoreColorGraph, AddingASerialNodePlacesItAfterTheSelectedNode) {
    struct Case {
        const char* why;
        VideoColorNodeKind selected;  // correction also stands for "nothing selected"
        bool selectNothing;
    };
    for (const Case& c : {Case{"after the source", VideoColorNodeKind::source, false},
                          Case{"before the output", VideoColorNodeKind::output, false},
                          Case{"nothing selected: after the first correction", VideoColorNodeKind::correction, true}}) {
        SCOPED_TRACE(c.why);
        GraphStore g;
        StudioStore& s = g.s;
        // The node expected in front of the new one. Nothing can follow the output, so selecting
        // it places the new node after the correction that feeds it, and with no selection the
        // first correction is used.
        const Uuid anchor = c.selected == VideoColorNodeKind::source ? g.source : g.correction;
        s.selectedColorNode = c.selectNothing ? std::nullopt : std::optional<Uuid>(nodeOfKind(g.graph(), c.selected).id);
        const NormalizedPoint anchorAt = nodeWithID(s, anchor)->position;
        // Gathered before the insertion and stored as ids, since the consumers are about to be
        // rewired and their positions in the list are not a stable way to find them.
        const std::vector<Uuid> consumers = [&] {
            std::vector<Uuid> ids;
            for (std::size_t i : g.graph().consumerIndices(anchor)) ids.push_back(g.graph().nodes[i].id);
            return ids;
        }();
        addSerialColorNode(s);
        // New nodes are appended, so the last entry is the added one wherever it sits in the
        // signal path.
        const VideoColorNode& added = g.graph().nodes.back();
        EXPECT_EQ(added.name, Text("보정 2"));
        EXPECT_EQ(added.position, (NormalizedPoint{anchorAt.x + 200, anchorAt.y + 100}));
        ASSERT_EQ(added.inputs.size(), 1u);
        EXPECT_EQ(added.inputs[0].nodeID, anchor);
        // Whatever read from the anchor must now read from the new node. For the source this gives
        // source, 보정 2, 보정, output.
        for (const Uuid& id : consumers) EXPECT_EQ(nodeWithID(s, id)->inputs[0].nodeID, added.id);
        EXPECT_EQ(*s.selectedColorNode, added.id);
        EXPECT_EQ(g.undos(), 1u);
        EXPECT_GE(g.h.count("endColorNodeNameEditing"), 1);
    }

    // Without a graph the first press only starts one.
    StoreHarness h;
    h.open(makeVideoProject());
    h.store->selectedClip = h.store->project->clips[0].id;
    addSerialColorNode(*h.store);
    // The three nodes are the source, the correction and the output of a newly started graph. No
    // serial node is added on top.
    EXPECT_EQ(h.store->project->clips[0].colorGraph->nodes.size(), 3u);

    // The number counts correction nodes: with three the new one is "보정 4".
    GraphStore g;
    addSerialColorNode(g.s);
    addSerialColorNode(g.s);
    addSerialColorNode(g.s);
    EXPECT_EQ(g.graph().nodes.back().name, Text("보정 4"));
}

TEST(StudioStoreColorGraph, AParallelBranchMixesTheNodeWithACopyOfItsInput) {
    GraphStore g;
    StudioStore& s = g.s;
    // A weight other than 1 makes it visible that the branch copies the input's weight as well as
    // its source.
    g.commit([&](VideoColorGraph& graph) { updateNode(graph, g.correction, [](VideoColorNode& n) { n.inputs[0].weight = 0.5; }); });
    s.selectedColorNode = g.correction;
    addParallelColorBranch(s);
    // A copy, so the branch and mix ids stay usable while the stored graph is edited further down.
    const VideoColorGraph graph = g.graph();
    ASSERT_EQ(graph.nodes.size(), 5u);
    // The first three entries are the original nodes. The branch is appended before the mix, at 3
    // and 4.
    const VideoColorNode branch = graph.nodes[3];
    const VideoColorNode mix = graph.nodes[4];
    EXPECT_EQ(branch.name, Text("병렬 보정"));
    EXPECT_EQ(branch.inputs, (std::vector<VideoColorInput>{{g.source, 0.5}}));
    EXPECT_EQ(mix.name, Text("병렬 혼합"));
    EXPECT_EQ(mix.kind, VideoColorNodeKind::parallel);
    // The selected node and its branch enter the mix with weight 1 each. The 0.5 stays on the way
    // into the two nodes.
    EXPECT_EQ(mix.inputs, (std::vector<VideoColorInput>{{g.correction, 1}, {branch.id, 1}}));
    EXPECT_EQ(mix.position, (NormalizedPoint{440, 190}));
    // The output used to read the correction node and must now read the mix, otherwise the branch
    // would have no effect on the picture.
    EXPECT_EQ(nodeWithID(s, g.output)->inputs[0].nodeID, mix.id);
    EXPECT_EQ(*s.selectedColorNode, branch.id);

    // From the mix or the output nothing is added.
    for (const Uuid& id : {mix.id, g.output}) {
        s.selectedColorNode = id;
        addParallelColorBranch(s);
    }
    EXPECT_EQ(g.graph().nodes.size(), 5u);

    // Deleting the branch feeds the mix from the branch's input instead.
    deleteColorNode(s, branch.id);
    EXPECT_EQ(nodeWithID(s, mix.id)->kind, VideoColorNodeKind::parallel);
    // The second input changes its source but keeps the mix's own weight of 1. The branch's 0.5 is
    // not carried over.
    EXPECT_EQ(nodeWithID(s, mix.id)->inputs, (std::vector<VideoColorInput>{{g.correction, 1}, {g.source, 1}}));
    EXPECT_EQ(*s.selectedColorNode, g.source) << "the deleted node's input is selected";

    // Deleting the correction node too leaves the mix two inputs from the source: one is kept and
    // the mix becomes a plain correction node.
    deleteColorNode(s, g.correction);
    EXPECT_EQ(nodeWithID(s, mix.id)->kind, VideoColorNodeKind::correction);
    EXPECT_EQ(nodeWithID(s, mix.id)->name, Text("보정"));
    // The two source inputs, each with weight 1, collapse into one that still has weight 1, so the
    // weights are not added together.
    EXPECT_EQ(nodeWithID(s, mix.id)->inputs, (std::vector<VideoColorInput>{{g.source, 1}}));
}

TEST(StudioStoreColorGraph, DeletingAndConnectingKeepTheGraphWhole) {
    GraphStore g;
    StudioStore& s = g.s;
    addSerialColorNode(s);  // source → correction → 보정 2 → output
    // The appended node is remembered by id, because later edits change the graph.
    const Uuid second = g.graph().nodes.back().id;
    const VideoColorGraph before = g.graph();
    deleteColorNode(s, g.source);
    deleteColorNode(s, g.output);
    EXPECT_EQ(g.graph(), before) << "the ends cannot be deleted";

    struct Case {
        const char* why;
        Uuid source, target;
        std::size_t index;
        std::optional<std::string> message;
    };
    // The first three links are turned down without a message, and only the cycle reports one. The
    // output has a single input, so index 1 is already past its end. The last row feeds the
    // correction from the node that reads it.
    const Case refused[] = {
        {"a node into itself", g.correction, g.correction, 0, std::nullopt},
        {"from the output", g.output, second, 0, std::nullopt},
        {"past the last input", g.source, g.output, 1, std::nullopt},
        {"closing a cycle", second, g.correction, 0, std::string(colorgraph::kCycleMessage)},
    };
    const std::size_t undos = g.undos();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        // Cleared for each row, so that a message can only come from the call that follows.
        s.error = std::nullopt;
        connectColorNodeInput(s, c.source, c.target, c.index);
        EXPECT_EQ(g.graph(), before);
        EXPECT_EQ(g.undos(), undos);
        EXPECT_EQ(*s.error, c.message);
    }

    // The source straight into the output is a valid graph.
    connectColorNodeInput(s, g.source, g.output, 0);
    // The two correction nodes are now bypassed but still belong to the graph, which is why four
    // nodes remain for the delete below to reduce to three.
    EXPECT_EQ(nodeWithID(s, g.output)->inputs[0].nodeID, g.source);
    EXPECT_EQ(g.undos(), undos + 1);

    deleteColorNode(s, second);
    EXPECT_EQ(g.graph().nodes.size(), 3u);
    // The selection moves to the node that fed the deleted one, even though neither was connected
    // to the output any more.
    EXPECT_EQ(*s.selectedColorNode, g.correction) << "what fed the deleted node";
}

TEST(StudioStoreColorGraph, MovingANodeSwapsItWithItsNeighbourWhileItsTargetIsCurrent) {
    GraphStore g;
    StudioStore& s = g.s;
    addSerialColorNode(s);
    const Uuid second = g.graph().nodes.back().id;
    const NormalizedPoint firstAt = nodeWithID(s, g.correction)->position;
    // The target records session, project, workspace and clip along with the node, so a later move
    // can check that it still applies.
    const std::optional<VideoColorNodeTarget> target = videoColorNodeTarget(s, g.correction);
    ASSERT_TRUE(target);

    // The neighbour in this direction is the source, so nothing moves, and the undo count stays at
    // the 1 left by adding the second node.
    moveColorNode(s, *target, -1);
    EXPECT_EQ(nodeWithID(s, g.correction)->inputs[0].nodeID, g.source) << "the source is not a correction node";
    EXPECT_EQ(g.undos(), 1u);

    // Another clip selected and this one again: the target still names the same node.
    s.selectedClip = s.project->clips[1].id;
    s.selectedClip = s.project->clips[0].id;
    // Read before the swap, because the two nodes exchange their positions as well as their links.
    const NormalizedPoint secondAt = nodeWithID(s, second)->position;
    moveColorNode(s, *target, 1);
    // The path was source, first, second, output and is now source, second, first, output. Three
    // links change together, so all three are checked.
    EXPECT_EQ(nodeWithID(s, second)->inputs[0].nodeID, g.source);
    EXPECT_EQ(nodeWithID(s, g.correction)->inputs[0].nodeID, second);
    EXPECT_EQ(nodeWithID(s, g.output)->inputs[0].nodeID, g.correction);
    EXPECT_EQ(nodeWithID(s, g.correction)->position, secondAt);

    // Each function spoils one field of the target. A mismatch in any one of them must be enough
    // to make it stale.
    for (auto stale : {std::function<void(VideoColorNodeTarget&)>([](VideoColorNodeTarget& t) { t.sessionID = Uuid::random(); }),
                       std::function<void(VideoColorNodeTarget&)>([](VideoColorNodeTarget& t) { t.projectID = Uuid::random(); }),
                       std::function<void(VideoColorNodeTarget&)>([](VideoColorNodeTarget& t) { t.workspace = Workspace::motion; }),
                       std::function<void(VideoColorNodeTarget&)>([&](VideoColorNodeTarget& t) { t.clipID = s.project->clips[1].id; })}) {
        // Works on a copy, so the original target is still current for the move back at the end.
        VideoColorNodeTarget changed = *target;
        stale(changed);
        EXPECT_FALSE(isCurrentColorNodeTarget(s, changed));
        const VideoColorGraph before = g.graph();
        moveColorNode(s, changed, -1);
        EXPECT_EQ(g.graph(), before);
    }

    moveColorNode(s, *target, -1);  // back again
    EXPECT_EQ(nodeWithID(s, g.output)->inputs[0].nodeID, second);
    EXPECT_EQ(nodeWithID(s, g.correction)->position, firstAt);
}

TEST(StudioStoreColorGraph, SelectingANodeMovesTheMaskEditorAndShowsItsColour) {
    GraphStore g;
    StudioStore& s = g.s;
    // Puts the mask editor on the correction node with a mask selected and a different inspector
    // tab open, so that each reset below can be seen.
    s.selectedColorNode = g.correction;
    s.videoMaskNodeID = g.correction;
    s.videoMaskFrameEditing = true;
    s.selectedMask = Uuid::random();
    s.inspectorTab = std::string("구성");
    g.h.settle();

    // Selecting the node that is already in effect does not end name editing, but it still leaves
    // frame editing, drops the selected mask and opens the colour tab.
    selectColorNode(s, g.correction);
    EXPECT_EQ(g.h.count("endColorNodeNameEditing"), 0) << "already the effective node";
    EXPECT_EQ(*s.videoMaskNodeID, g.correction);
    EXPECT_FALSE(*s.videoMaskFrameEditing);
    EXPECT_FALSE(s.selectedMask->has_value());
    EXPECT_EQ(*s.inspectorTab, "색상");

    selectColorNode(s, g.output);
    EXPECT_EQ(g.h.count("endColorNodeNameEditing"), 1);
    EXPECT_EQ(*s.selectedColorNode, g.output);
    EXPECT_FALSE(s.videoMaskNodeID->has_value()) << "the output has no mask";

    // Selecting the output emptied the mask node. Going back to a correction node does not fill it
    // in again.
    selectColorNode(s, g.correction);
    EXPECT_FALSE(s.videoMaskNodeID->has_value()) << "the clip's own masks stay the editor's target";
    // An id that is not in the graph is ignored, and the selection stays where it was.
    selectColorNode(s, Uuid::random());
    EXPECT_EQ(*s.selectedColorNode, g.correction);
}

TEST(StudioStoreColorGraph, ANameDraftCommitsOnlyWhileItStillFits) {
    GraphStore g;
    StudioStore& s = g.s;
    struct Case {
        const char* typed;
        bool accepted;
        const char* stored;  // nullptr: unchanged
    };
    // Typed at 100 characters and stored as the first 80: a long name is cut, not refused. Both
    // strings must outlive the loop, since its rows hold pointers into them.
    const std::string hundred(100, 'a');
    const std::string eighty(80, 'a');
    for (const Case& c : {Case{"  피부 보정 \n", true, "피부 보정"}, Case{hundred.c_str(), true, eighty.c_str()},
                          Case{" \n ", false, nullptr}}) {
        SCOPED_TRACE(c.typed);
        // A new draft is taken for every row, because an accepted name makes drafts opened earlier
        // stale.
        std::optional<VideoColorNodeNameDraft> draft = colorNodeNameDraft(s, g.correction);
        ASSERT_TRUE(draft);
        const Text before = draft->originalName;
        draft->name = c.typed;
        EXPECT_EQ(commitColorNodeNameDraft(s, *draft), c.accepted);
        EXPECT_EQ(nodeWithID(s, g.correction)->name, c.stored ? Text(c.stored) : before);
    }

    // Unchanged after trimming: true, and nothing recorded.
    const std::size_t undos = g.undos();
    VideoColorNodeNameDraft same = *colorNodeNameDraft(s, g.correction);
    // The padding is trimmed before the comparison, so this equals the stored name. The commit
    // reports success although no undo step is recorded.
    same.name = " " + same.name + " ";
    EXPECT_TRUE(commitColorNodeNameDraft(s, same));
    EXPECT_EQ(g.undos(), undos);

    // Two drafts of one node: the second is stale once the first renamed it.
    VideoColorNodeNameDraft first = *colorNodeNameDraft(s, g.correction);
    // Both copies carry the same original name. After the first commit that name no longer matches
    // the node, so the second must not overwrite 하나.
    VideoColorNodeNameDraft second = first;
    first.name = "하나";
    second.name = "둘";
    EXPECT_TRUE(commitColorNodeNameDraft(s, first));
    EXPECT_FALSE(commitColorNodeNameDraft(s, second));
    EXPECT_EQ(nodeWithID(s, g.correction)->name, Text("하나"));

    // An undo since the draft opened makes it stale; so does another selected clip.
    VideoColorNodeNameDraft afterUndo = *colorNodeNameDraft(s, g.correction);
    // Takes back the rename to 하나 after the draft was opened, so the draft was made for a state
    // that is gone.
    s.applyUndoRedo(false);
    afterUndo.name = "셋";
    EXPECT_FALSE(commitColorNodeNameDraft(s, afterUndo));
    EXPECT_NE(nodeWithID(s, g.correction)->name, Text("셋"));

    VideoColorNodeNameDraft otherClip = *colorNodeNameDraft(s, g.correction);
    otherClip.name = "넷";
    // The node still exists on the first clip, but the draft must not be committed once a
    // different clip is selected.
    s.selectedClip = s.project->clips[1].id;
    EXPECT_FALSE(commitColorNodeNameDraft(s, otherClip));
}

TEST(StudioStoreColorGraph, ColourEditsOfAGradedClipGoToItsSelectedCorrectionNode) {
    Adjustments clip;
    clip.exposure = 0.5;
    GraphStore g(clip);
    StudioStore& s = g.s;
    // An unknown id, so the edit has to find its node through the fallback to the first
    // correction.
    s.selectedColorNode = Uuid::random();
    // The node started with the clip's 0.5. Only the node may change to 1.5, or the correction
    // would exist in two places with different values.
    s.setActiveAdjustment(AdjustmentField::exposure, 1.5);
    EXPECT_EQ(nodeWithID(s, g.correction)->adjustments.exposure, 1.5);
    EXPECT_EQ(s.project->clips[0].adjustments.exposure, 0.5) << "the clip keeps its own adjustments";

    setSelectedClipColorGraphEnabled(s, false);
    s.updateColorTargetAdjustments([](Adjustments& a) { a.contrast = 1.25; });
    EXPECT_EQ(nodeWithID(s, g.correction)->adjustments.contrast, 1.25) << "a disabled graph still takes the edit";
    EXPECT_EQ(s.project->clips[0].adjustments.contrast, 1);

    // A selected source, output or no correction node at all: nothing changes.
    const std::size_t undos = g.undos();
    for (const Uuid& id : {g.source, g.output}) {
        s.selectedColorNode = id;
        // Two different kinds of colour edit are tried on each end node, and neither may record a
        // step.
        s.removeLUT();
        s.setActiveAdjustment(AdjustmentField::exposure, -1);
    }
    EXPECT_EQ(g.undos(), undos);

    // A value the node's limits refuse is reported and not stored.
    s.selectedColorNode = g.correction;
    s.updateColorTargetAdjustments([](Adjustments& a) { a.exposure = 9; });
    EXPECT_EQ(*s.error, std::string(colorgraph::kNodeMessage));
    // An exposure of 9 is refused as a whole, so the node keeps the 1.5 set at the start of the
    // test.
    EXPECT_EQ(nodeWithID(s, g.correction)->adjustments.exposure, 1.5);
}

TEST(StudioStoreColorGraph, FaceNoiseAndOwnColourEditsReachTheColourTarget) {
    struct Case {
        const char* why;
        std::function<void(StudioStore&)> edit;
        std::function<bool(const Adjustments&)> applied;
    };
    // The smoothing of 5 is out of range on purpose, and the first row compares with the clamped
    // values, not the ones passed in.
    PhotoFaceAdjustmentValues face;
    face.smoothing = 5;  // clamped
    // The same edits run against both kinds of target. The rows differ in the older single
    // amounts: face values and the noise reset set them to 0, while new noise settings leave the
    // 0.5 in place.
    const Case cases[] = {
        {"face values clamped, older amounts cleared", [&](StudioStore& s) { face_controls::applyFaceAdjustmentChange(s, face); },
         [&](const Adjustments& a) {
             return a.portraitSettings == face.clamped() && a.skinSmoothing == 0 && a.eyeEnhancement == 0;
         }},
        {"noise reduction settings, the older amount kept",
         [](StudioStore& s) { setColorTargetNoiseReduction(s, true, 0.2, 0.3, 0.4); },
         [](const Adjustments& a) {
             return a.noiseReductionSettings == NoiseReductionSettings{true, 0.2, 0.3, 0.4} && a.noiseReduction == 0.5;
         }},
        {"noise reduction reset clears both", [](StudioStore& s) { resetColorTargetNoiseReduction(s); },
         [](const Adjustments& a) { return !a.noiseReductionSettings && a.noiseReduction == 0; }},
        {"own colour recipe", [](StudioStore& s) { applyOwnColorRecipe(s, {0.1f, 0, 0, 0, 0}, {}, 0.7, "m"); },
         [](const Adjustments& a) { return a.ownColor && a.ownColor->strength == 0.7 && a.ownColor->modelID == Text("m"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The older amounts start above zero, so that clearing them and keeping them give
        // different results.
        Adjustments start;
        start.noiseReduction = 0.5;
        start.skinSmoothing = 0.3;
        start.noiseReductionSettings = NoiseReductionSettings{};
        GraphStore g(start);
        c.edit(g.s);
        EXPECT_TRUE(c.applied(nodeWithID(g.s, g.correction)->adjustments)) << "the graded clip's correction node";
        // The clip began with the same adjustments as its node, so an edit that reached both would
        // show up here.
        EXPECT_EQ(g.s.project->clips[0].adjustments, start) << "the clip keeps its own";
        EXPECT_EQ(g.undos(), 1u);

        // A clip without a graph is its own target.
        g.s.selectedClip = g.s.project->clips[1].id;
        StudioProject plain = *g.s.project;
        // Gives the second clip the same starting values, so the expectations written for the node
        // can be reused unchanged for a clip without a graph.
        plain.clips.mutableAt(1).adjustments = start;
        g.s.applyDocumentEdit(plain);
        c.edit(g.s);
        EXPECT_TRUE(c.applied(g.s.project->clips[1].adjustments));
    }
}

}  // namespace
}  // namespace kavri::test
