/*
 * Checks where an AI colour adjustment is written. Without an enabled colour graph it goes to the
 * clip's own adjustments; with one it goes to a correction node placed just before the output,
 * which later plans find again through correctionNodeIndex and keep editing. Once the user has
 * renamed or disabled that node it is left alone and another is added. targetAdjustments reports
 * the values the next adjustment would build on.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIEditFixtures.hpp"

namespace kavri::test {
namespace {

// Source → correction (with a mask) → output.
StudioProject gradedProject(bool enabled = true) {
    StudioProject p = aiProject();
    Adjustments grade;
    grade.exposure = 0.3;
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(grade, false);
    // A disabled graph stays on the clip with its nodes, which is a different case from having no
    // graph.
    graph.isEnabled = enabled;
    p.clips.mutableAt(0).colorGraph = graph;
    return p;
}

// The graph must hold a node with its outputID, because the search result is dereferenced
// directly. The reference points into g and lives only as long as g does.
const VideoColorNode& outputOf(const VideoColorGraph& g) {
    return *std::find_if(g.nodes.begin(), g.nodes.end(), [&](const VideoColorNode& n) { return n.id == g.outputID; });
}

TEST(AICorrectionStage, EditsTheClipsOwnAdjustmentsWithoutAnEnabledGraph) {
    for (bool hasDisabledGraph : {false, true}) {
        SCOPED_TRACE(hasDisabledGraph ? "disabled graph" : "no graph");
        StudioProject p = hasDisabledGraph ? gradedProject(false) : aiProject();
        // A value the plan does not name, to show that adjustments are merged by name instead of
        // replaced as a set.
        p.clips.mutableAt(0).adjustments.contrast = 1.3;
        const TimelineClip out = runPlan(p, {{A::ClipAdjust{clipID(p, 0), {{"exposure", 1}}}}}).project.clips[0];
        EXPECT_EQ(out.adjustments.exposure, 1);
        EXPECT_EQ(out.adjustments.contrast, 1.3);
        // The graph must come through unchanged in both cases, whether absent or disabled.
        EXPECT_EQ(out.colorGraph, p.clips[0].colorGraph);
    }
}

TEST(AICorrectionStage, InsertsOneNodeBeforeTheOutputAndEditsItLater) {
    const StudioProject p = gradedProject();
    // A copy taken before the edit, to compare the old nodes with.
    const VideoColorGraph before = *p.clips[0].colorGraph;
    const StudioProject first = runPlan(p, {{A::ClipAdjust{clipID(p, 0), {{"contrast", 1.2}}}}}).project;
    const VideoColorGraph& g = *first.clips[0].colorGraph;
    ASSERT_EQ(g.nodes.size(), before.nodes.size() + 1);
    const auto stage = AIEditExecutor::correctionNodeIndex(g);
    ASSERT_TRUE(stage);
    // The new node starts from default adjustments: it holds only the contrast, not the 0.3
    // exposure of the existing grade node.
    Adjustments expected;
    expected.contrast = 1.2;
    EXPECT_EQ(g.nodes[*stage].adjustments, expected);
    // The node also sits directly before the output in the list, not only in the connections.
    EXPECT_EQ(g.nodes[*stage + 1].id, g.outputID);
    // The old feeding node is untouched and now feeds the new node.
    for (const VideoColorNode& n : before.nodes)
        if (n.id != before.outputID) { EXPECT_NE(std::find(g.nodes.begin(), g.nodes.end(), n), g.nodes.end()); }
    // The new node takes over what used to feed the output, so the existing grade still applies
    // ahead of it.
    EXPECT_EQ(g.nodes[*stage].inputs, outputOf(before).inputs);
    EXPECT_EQ(AIEditExecutor::targetAdjustments(first.clips[0]), expected);

    // The second plan starts from the first one's result and must reuse its node, otherwise the
    // graph would grow with every request. The clip id from p still fits, since edits keep it.
    const StudioProject second = runPlan(first, {{A::ClipAdjust{clipID(p, 0), {{"exposure", 0.5}}}}}).project;
    const VideoColorGraph& g2 = *second.clips[0].colorGraph;
    EXPECT_EQ(g2.nodes.size(), g.nodes.size());
    expected.exposure = 0.5;
    EXPECT_EQ(g2.nodes[*AIEditExecutor::correctionNodeIndex(g2)].adjustments, expected);

    // Setting what the node already holds changes nothing and counts nothing.
    const auto same = runPlan(second, {{A::ClipAdjust{clipID(p, 0), {{"exposure", 0.5}, {"contrast", 1.2}}}}});
    EXPECT_EQ(same.actionCount, 0);
}

// A renamed or disabled node counts as the user's own. Writing to it would overwrite their work
// or, if disabled, have no visible effect.
TEST(AICorrectionStage, AddsAnotherNodeWhenTheUserChangedTheFirst) {
    const StudioProject p = gradedProject();
    const StudioProject first = runPlan(p, {{A::ClipAdjust{clipID(p, 0), {{"contrast", 1.2}}}}}).project;
    struct Case { std::function<void(VideoColorNode&)> change; const char* why; };
    const Case cases[] = {
        {[](VideoColorNode& n) { n.name = "내 보정"; }, "renamed"},
        {[](VideoColorNode& n) { n.isEnabled = false; }, "disabled"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        StudioProject changed = first;
        VideoColorGraph g = *changed.clips[0].colorGraph;
        // The index is taken before the change, because afterwards the node is no longer
        // recognised as the correction node.
        const std::size_t old = *AIEditExecutor::correctionNodeIndex(g);
        k.change(g.nodes[old]);
        changed.clips.mutableAt(0).colorGraph = g;
        // The next adjustment starts from defaults again; the old node's contrast of 1.2 is not
        // carried over.
        EXPECT_EQ(AIEditExecutor::targetAdjustments(changed.clips[0]), Adjustments{});
        const VideoColorGraph out =
            *runPlan(changed, {{A::ClipAdjust{clipID(p, 0), {{"saturation", 0.5}}}}}).project.clips[0].colorGraph;
        EXPECT_EQ(out.nodes.size(), g.nodes.size() + 1);
        // The new node goes in further on, just before the output, so the old one keeps its index
        // and its content.
        EXPECT_EQ(out.nodes[old], g.nodes[old]);
    }
}

TEST(AICorrectionStage, PlacesTheNodeNearTheOutputAndRefusesAnUnclearOutput) {
    StudioProject p = gradedProject();
    VideoColorGraph g = *p.clips[0].colorGraph;
    // With the output at the origin, the position expected below is simply the new node's offset
    // from it.
    for (VideoColorNode& n : g.nodes)
        if (n.id == g.outputID) n.position = {0, 0};
    p.clips.mutableAt(0).colorGraph = g;
    const VideoColorGraph out = *runPlan(p, {{A::ClipAdjust{clipID(p, 0), {{"tint", 5}}}}}).project.clips[0].colorGraph;
    EXPECT_EQ(out.nodes[*AIEditExecutor::correctionNodeIndex(out)].position, (NormalizedPoint{-220, 160}));

    StudioProject noOutput = p;
    VideoColorGraph broken = g;
    // A fresh id matches no node, so there is no output to insert before.
    broken.outputID = Uuid::random();
    noOutput.clips.mutableAt(0).colorGraph = broken;
    StudioProject copy = noOutput;
    EXPECT_EQ(failureOf([&] { AIEditExecutor::apply(A{A::ClipAdjust{clipID(p, 0), {{"tint", 5}}}}, copy); }),
              kAIEditGraphOutputMessage);
    // The graph still has no output, yet the message is about the name: adjustment names are
    // checked before the output is looked up.
    EXPECT_EQ(failureOf([&] { AIEditExecutor::apply(A{A::ClipAdjust{clipID(p, 0), {{"bloom", 1}}}}, copy); }),
              kAIEditUnknownAdjustmentMessage);
}

}  // namespace
}  // namespace kavri::test
