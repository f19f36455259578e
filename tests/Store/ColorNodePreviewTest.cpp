/*
 * Tests the comparison that shows a clip's picture as it enters or leaves one colour node.
 * Choosing a mode stores a comparison for the selected node, and the preview applies it to a copy
 * of the project by rewiring the output node's input. The tests therefore check two things side by
 * side: what the copy's output takes, and that the store's own graph stays as it was. The others
 * cover when a choice is refused, dropped, suspended or ignored.
 */
#include <gtest/gtest.h>

#include "Store/ColorNodePreview.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Gives each node a random id, so a node has to be built before another can name it as an input.
// An input pairs a node's id with its weight.
VideoColorNode makeNode(const char* name, VideoColorNodeKind kind, std::vector<VideoColorInput> inputs) {
    VideoColorNode n;
    n.id = Uuid::random();
    n.name = Text(name);
    n.kind = kind;
    n.inputs = std::move(inputs);
    return n;
}

// Source → A → B → output, or source → C and D → parallel P → output, on the first clip, selected.
struct ComparisonStore {
    StoreHarness h;
    // Bound to the harness's store, so h must stay declared above it: members are initialised in
    // the order of their declaration.
    StudioStore& s = *h.store;
    VideoColorGraph graph;
    Uuid a, b, c, d, parallel, source, output;

    explicit ComparisonStore(bool withParallel = false) {
        VideoColorNode src = makeNode("소스", VideoColorNodeKind::source, {});
        source = src.id;
        graph.nodes.push_back(src);
        // The node that feeds the output, B in the chain or P in the parallel shape, so the output
        // can be built once for both.
        Uuid last;
        if (!withParallel) {
            VideoColorNode na = makeNode("A", VideoColorNodeKind::correction, {{source, 1}});
            VideoColorNode nb = makeNode("B", VideoColorNodeKind::correction, {{na.id, 1}});
            a = na.id;
            b = nb.id;
            last = b;
            graph.nodes.insert(graph.nodes.end(), {na, nb});
        } else {
            VideoColorNode nc = makeNode("C", VideoColorNodeKind::correction, {{source, 1}});
            VideoColorNode nd = makeNode("D", VideoColorNodeKind::correction, {{source, 1}});
            VideoColorNode np = makeNode("P", VideoColorNodeKind::parallel, {{nc.id, 0.5}, {nd.id, 0.5}});
            c = nc.id;
            d = nd.id;
            parallel = np.id;
            last = parallel;
            graph.nodes.insert(graph.nodes.end(), {nc, nd, np});
        }
        VideoColorNode out = makeNode("출력", VideoColorNodeKind::output, {{last, 1}});
        output = out.id;
        graph.outputID = output;
        graph.nodes.push_back(out);
        graph.validated();
        StudioProject p = makeVideoProject();
        p.clips.mutableAt(0).colorGraph = graph;
        h.open(p);
        s.selectedClip = s.project->clips[0].id;
        h.settle();
    }

    // The output node's inputs in the preview copy of the project.
    std::vector<VideoColorInput> previewOutputInputs() const {
        StudioProject copy = *s.project;
        applyColorNodeComparison(s, copy);
        for (const VideoColorNode& n : copy.clips[0].colorGraph->nodes)
            if (n.id == output) return n.inputs;
        return {};
    }
    // The node is selected first, because the mode applies to whichever node is selected at that
    // moment.
    void compare(const Uuid& node, ColorNodePreviewChoice choice) {
        s.selectedColorNode = node;
        setColorNodePreviewMode(s, choice);
    }
};

TEST(ColorNodePreview, TheOutputTakesThePictureEnteringOrLeavingTheComparedNode) {
    struct Case {
        const char* name;
        bool parallel;
        // Node ids are random in each store, so the table can't hold them. It names the field
        // instead, and g.*k.node reads the id from the store built for that case.
        Uuid ComparisonStore::*node;
        ColorNodePreviewChoice choice;
        Uuid ComparisonStore::*shown;
    };
    const std::vector<Case> cases{
        {"B before: the picture after A", false, &ComparisonStore::b, ColorNodePreviewChoice::before, &ComparisonStore::a},
        {"B through: the picture after B", false, &ComparisonStore::b, ColorNodePreviewChoice::through, &ComparisonStore::b},
        {"A through: B bypassed", false, &ComparisonStore::a, ColorNodePreviewChoice::through, &ComparisonStore::a},
        {"A before: the source", false, &ComparisonStore::a, ColorNodePreviewChoice::before, &ComparisonStore::source},
        {"C through: C alone, without D and the mix", true, &ComparisonStore::c, ColorNodePreviewChoice::through, &ComparisonStore::c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ComparisonStore g(k.parallel);
        // Copied before the comparison is made, to have something to compare the store's graph
        // with afterwards.
        const VideoColorGraph stored = *g.s.project->clips[0].colorGraph;
        g.compare(g.*k.node, k.choice);
        EXPECT_EQ(colorNodePreviewMode(g.s), k.choice);
        const std::vector<VideoColorInput> inputs = g.previewOutputInputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].nodeID, g.*k.shown);
        // The rewrite replaces the input list and doesn't reuse the mix weights: C enters P at 0.5
        // but must reach the output at 1, or it would appear at half strength.
        EXPECT_EQ(inputs[0].weight, 1.0);
        EXPECT_EQ(*g.s.project->clips[0].colorGraph, stored) << "the stored graph never changes";
        EXPECT_EQ(*g.s.renderableProject(false).clips[0].colorGraph, stored) << "saving and export use the whole graph";
    }
}

TEST(ColorNodePreview, OnlyACorrectionNodeOfAnEnabledGraphInAVideoWorkspaceIsCompared) {
    ComparisonStore g;
    StudioStore& s = g.s;
    // The output, source or a missing graph: the choice is refused and shows final.
    for (const Uuid& node : {g.output, g.source}) {
        s.selectedColorNode = node;
        EXPECT_FALSE(canCompareSelectedColorNode(s));
        setColorNodePreviewMode(s, ColorNodePreviewChoice::before);
        EXPECT_FALSE(s.colorNodeComparison->has_value());
        EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::final);
    }

    // A stored comparison is dropped when another node is selected.
    g.compare(g.b, ColorNodePreviewChoice::through);
    ASSERT_TRUE(s.colorNodeComparison->has_value());
    // Assigning the selection is enough to drop the comparison; no mode call is needed.
    s.selectedColorNode = g.a;
    EXPECT_FALSE(s.colorNodeComparison->has_value());
    EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::final);

    // Switching the graph off drops it; editing the compared node's grade keeps it.
    g.compare(g.b, ColorNodePreviewChoice::through);
    StudioProject edited = *s.project;
    VideoColorGraph graph = *edited.clips[0].colorGraph;
    // Changes the node's content but keeps its id, so the comparison still has its target and
    // survives the assignment below.
    for (VideoColorNode& n : graph.nodes)
        if (n.id == g.b) n.adjustments.exposure = 1;
    edited.clips.mutableAt(0).colorGraph = graph;
    s.project = edited;
    EXPECT_TRUE(s.colorNodeComparison->has_value());
    graph.isEnabled = false;
    edited.clips.mutableAt(0).colorGraph = graph;
    s.project = edited;
    EXPECT_FALSE(s.colorNodeComparison->has_value());
    EXPECT_FALSE(canCompareSelectedColorNode(s));

    // Final always ends the comparison.
    graph.isEnabled = true;
    edited.clips.mutableAt(0).colorGraph = graph;
    s.project = edited;
    // The comparison has to be chosen again, since the earlier one was dropped when the graph was
    // switched off.
    g.compare(g.b, ColorNodePreviewChoice::before);
    ASSERT_TRUE(s.colorNodeComparison->has_value());
    setColorNodePreviewMode(s, ColorNodePreviewChoice::final);
    EXPECT_FALSE(s.colorNodeComparison->has_value());
}

TEST(ColorNodePreview, TheBeforeAndAfterViewTakesPrecedenceWhileItIsOn) {
    ComparisonStore g;
    StudioStore& s = g.s;
    s.compareOriginal = true;
    g.compare(g.b, ColorNodePreviewChoice::before);
    EXPECT_FALSE(*s.compareOriginal) << "choosing a comparison turns the before-and-after view off";
    EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::before);

    s.compareOriginal = true;
    // The reported mode and the stored comparison part ways here. While the view is on the mode
    // reads final and nothing is rewired, but the choice is kept and returns when the view goes
    // off.
    EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::final);
    EXPECT_TRUE(s.colorNodeComparison->has_value()) << "kept while the view is on";
    // B is the output's normal input in the chain. With the comparison active it would be A, as
    // the last check shows.
    EXPECT_EQ(g.previewOutputInputs()[0].nodeID, g.b) << "no rewrite while the view is on";
    s.compareOriginal = false;
    EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::before);
    EXPECT_EQ(g.previewOutputInputs()[0].nodeID, g.a);
}

TEST(ColorNodePreview, ChoicesOutsideTheVideoWorkspacesAndStaleComparisonsDoNothing) {
    ComparisonStore g;
    StudioStore& s = g.s;
    StudioProject audio = *s.project;
    audio.workspace = Workspace::audio;
    s.project = audio;
    // The clip and node are selected as in the accepted cases, which leaves the audio workspace as
    // the reason for the refusal.
    s.selectedClip = audio.clips[0].id;
    g.compare(g.b, ColorNodePreviewChoice::before);
    EXPECT_FALSE(s.colorNodeComparison->has_value());
    EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::final);

    // A comparison made for another session is never applied.
    StudioProject video = *s.project;
    video.workspace = Workspace::video;
    s.project = video;
    s.selectedClip = video.clips[0].id;
    s.selectedColorNode = g.b;
    // The project, workspace, clip and node match the present state, so the random first id alone
    // has to make the comparison stale. The output then keeps its normal input, B.
    s.colorNodeComparison.setQuietly(ColorNodeComparison{Uuid::random(), video.id, Workspace::video, video.clips[0].id, g.b,
                                                         ColorNodePreviewMode::input});
    EXPECT_EQ(colorNodePreviewMode(s), ColorNodePreviewChoice::final);
    EXPECT_EQ(g.previewOutputInputs()[0].nodeID, g.b);
}

}  // namespace
}  // namespace kavri::test
