/*
 * Renders small ramp pictures through colour graphs and compares pixels with the same grade
 * applied directly by an image engine. The graphs start with a source, a correction and an output,
 * and are then changed by switching nodes off, inserting mixes, or adding masks and lookup tables.
 * Engine counts show that the renderer reuses an engine across frames and drops it once its node
 * is gone. A frame that can't be graded as the graph asks must throw instead of giving a partly
 * graded picture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Color/VideoColorGraphSteps.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "VideoEngine/VideoColorGraphRenderer.hpp"

namespace kavri::videoengine {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::expectNear;
using imaging::testing::pixelAt;

constexpr int kSide = 8;

Image picture() { return imaging::testing::rampImage(kSide, kSide); }

// The working space of the image engine: the renderer then converts nothing.
imaging::ColorSpace engineSpace() { return ImageEngine::make()->context().workingColorSpace(); }

// The reference picture: the adjustments are applied with no graph involved, by an engine obtained
// here and not from the renderer under test.
Image graded(const Image& input, const Adjustments& adjustments) {
    return ImageEngine::make()->applyAdjustments(input, adjustments, {}, std::nullopt, 0);
}

Adjustments brighter(double ev) {
    Adjustments a;
    a.exposure = ev;
    return a;
}

// Returns the first match as a reference into graph.nodes, so callers can edit the node in place.
// Adding or removing nodes may invalidate that reference, so the tests copy the id first or look
// the node up again. A missing kind throws, since there is nothing to refer to.
VideoColorNode& nodeOfKind(VideoColorGraph& graph, VideoColorNodeKind kind) {
    for (VideoColorNode& node : graph.nodes)
        if (node.kind == kind) return node;
    throw std::logic_error("no node of that kind");
}

// Passes no time and uses the engine's own working space for the output, so a difference in pixels
// comes from the graph and not from a colour conversion.
Image render(VideoColorGraphRenderer& renderer, const VideoColorGraph& graph, const Image& input = picture()) {
    return renderer.render(input, graph, std::nullopt, {}, 0, engineSpace());
}

// Samples x and y at 0, 3 and 6, nine pixels in all. The default tolerance allows for rounding in
// the grade; callers pass 0 where the picture must come through unchanged.
void expectSamePicture(const Image& a, const Image& b, float tolerance = 1e-4f) {
    EXPECT_EQ(a.extent(), b.extent());
    for (int y = 0; y < kSide; y += 3)
        for (int x = 0; x < kSide; x += 3) expectNear(pixelAt(a, x, y), pixelAt(b, x, y), tolerance);
}

TEST(VideoColorGraphRenderer, TheStartingGraphGradesLikeTheClipsOwnAdjustments) {
    VideoColorGraphRenderer renderer;
    const Adjustments clip = brighter(1);
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(clip, false);
    const Image result = render(renderer, graph);
    expectSamePicture(result, graded(picture(), clip));
    // Guards against both pictures being left ungraded, which would also compare equal. One EV
    // doubles linear light, so a factor of 1.5 leaves a margin.
    EXPECT_GT(pixelAt(result, 4, 4).r, pixelAt(picture(), 4, 4).r * 1.5f);
    EXPECT_EQ(renderer.engineCount(), 1u);

    // A disabled graph gives the picture back untouched, but a broken one still fails.
    graph.isEnabled = false;
    expectSamePicture(render(renderer, graph), picture(), 0);
    // The output is the last node, so this removes it. The graph is still disabled, which shows
    // that its structure is checked before the picture is passed through.
    graph.nodes.pop_back();
    try {
        render(renderer, graph);
        ADD_FAILURE() << "rendered a graph without output";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), colorgraph::kEndsMessage);
    }
}

TEST(VideoColorGraphRenderer, DisabledNodesPassTheirFirstInputOn) {
    VideoColorGraphRenderer renderer;
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(brighter(2), false);
    const Uuid correction = nodeOfKind(graph, VideoColorNodeKind::correction).id;
    nodeOfKind(graph, VideoColorNodeKind::correction).isEnabled = false;
    expectSamePicture(render(renderer, graph), picture(), 0);
    EXPECT_FALSE(renderer.hasEngine(correction)) << "no engine for a node that grades nothing";

    // A disabled mix yields its first input even when that input weighs nothing.
    nodeOfKind(graph, VideoColorNodeKind::correction).isEnabled = true;
    const Uuid source = nodeOfKind(graph, VideoColorNodeKind::source).id;
    // The weights are chosen to tell the two outcomes apart: enabled, this mix would give the
    // ungraded source, as the correction weighs 0. Disabled, it must hand on its first input, the
    // picture at +2 EV.
    VideoColorNode mix{Uuid::random(), Text("혼합"), VideoColorNodeKind::parallel, {}, {{correction, 0}, {source, 1}},
                       false, Adjustments{}, std::nullopt};
    insertSerialNode(graph, correction, mix);
    expectSamePicture(render(renderer, graph), graded(picture(), brighter(2)));
}

TEST(VideoColorGraphRenderer, AMixIsTheWeightedMeanOfItsInputsWithWeight) {
    const imaging::Rect extent{0, 0, 2, 2};
    // Flat colours make all pixels of a picture equal, so the single sample at 1, 1 below is
    // enough.
    const Image a = Image::constant({0.2f, 0.4f, 0.8f, 1}).cropped(extent);
    const Image b = Image::constant({0.6f, 0.0f, 0.4f, 1}).cropped(extent);
    const Image c = Image::constant({1.0f, 1.0f, 0.0f, 1}).cropped(extent);
    struct Case {
        const char* why;
        std::vector<std::pair<Image, double>> inputs;
        Color expected;
    };
    // Red in the first case is 0.2 × 0.25 + 0.6 × 0.75 = 0.5. In the second the weights add up to
    // 2 and red is (0.2 + 0.6) / 2 = 0.4, so the sum is divided by the total weight. In the third,
    // a drops out and red is 0.6 × 0.4 + 1.0 × 0.6 = 0.84.
    const Case cases[] = {
        {"a quarter and three quarters", {{a, 0.25}, {b, 0.75}}, {0.5f, 0.1f, 0.5f, 1}},
        {"equal weights give the mean", {{a, 1}, {b, 1}}, {0.4f, 0.2f, 0.6f, 1}},
        {"a zero weight is skipped", {{a, 0}, {b, 0.4}, {c, 0.6}}, {0.84f, 0.6f, 0.16f, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        const Image mixed = weightedColorMix(k.inputs, extent);
        EXPECT_EQ(mixed.extent(), extent);
        expectNear(pixelAt(mixed, 1, 1), k.expected, 1e-5f);
    }

    // Through a graph: source → A (+1 EV) → mix(A 0.25, source 0.75) → output.
    VideoColorGraphRenderer renderer;
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(brighter(1), false);
    const Uuid source = nodeOfKind(graph, VideoColorNodeKind::source).id;
    const Uuid correction = nodeOfKind(graph, VideoColorNodeKind::correction).id;
    VideoColorNode mix{Uuid::random(), Text("혼합"), VideoColorNodeKind::parallel, {}, {{correction, 0.25}, {source, 0.75}},
                       true, Adjustments{}, std::nullopt};
    insertSerialNode(graph, correction, mix);
    const Image result = render(renderer, graph);
    const Color brightened = pixelAt(graded(picture(), brighter(1)), 5, 2);
    const Color original = pixelAt(picture(), 5, 2);
    // If +1 EV doubles the value exactly, this is 0.25 × 2 + 0.75 = 1.25 times the original.
    expectNear(pixelAt(result, 5, 2), brightened * 0.25f + original * 0.75f, 1e-4f);
    EXPECT_EQ(result.extent(), picture().extent());
}

TEST(VideoColorGraphRenderer, EnginesLiveAsLongAsTheirNodes) {
    int made = 0;
    // The renderer takes its engines from this factory, so made counts those ever created, while
    // engineCount gives those held now. Rebuilding an engine for each frame would raise only the
    // first. The counter is declared before the renderer and so outlives the lambda that refers to
    // it.
    VideoColorGraphRenderer renderer([&made] {
        ++made;
        return ImageEngine::make();
    });
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(brighter(0.5), false);
    const Uuid first = nodeOfKind(graph, VideoColorNodeKind::correction).id;
    render(renderer, graph);
    render(renderer, graph);
    EXPECT_EQ(made, 1) << "kept across frames";

    VideoColorNode second{Uuid::random(), Text("보정 2"), VideoColorNodeKind::correction, {}, {{first, 1}}, true,
                          brighter(0.25), std::nullopt};
    insertSerialNode(graph, first, second);
    render(renderer, graph);
    EXPECT_EQ(made, 2);
    removeNode(graph, first, nodeOfKind(graph, VideoColorNodeKind::source).id);
    // removeNode is given only the graph and can't reach the renderer, so the old engine is
    // expected to be gone only after another frame has been rendered.
    render(renderer, graph);
    EXPECT_FALSE(renderer.hasEngine(first)) << "the deleted node's engine goes";
    EXPECT_TRUE(renderer.hasEngine(second.id));
    EXPECT_EQ(renderer.engineCount(), 1u);
}

TEST(VideoColorGraphRenderer, AnEnabledNodesUnreadableLutFailsTheFrameEvenWhenItFeedsNothing) {
    VideoColorGraphRenderer renderer;
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    Adjustments missing;
    missing.lutPath = (std::filesystem::temp_directory_path() / "kavri-no-such-table.cube").string();
    // The node reads the source, but no node reads it, because it is appended to the list and not
    // inserted into the chain. The output doesn't depend on it, yet its table must still load.
    VideoColorNode dangling{Uuid::random(), Text("LUT"), VideoColorNodeKind::correction, {},
                            {{nodeOfKind(graph, VideoColorNodeKind::source).id, 1}}, true, missing, std::nullopt};
    graph.nodes.push_back(dangling);
    EXPECT_THROW(render(renderer, graph), StudioError);
    // The dangling node was pushed last, so back() is that node. Switching it off is the only
    // change, so the enabled flag decides whether the bad path matters.
    graph.nodes.back().isEnabled = false;
    EXPECT_NO_THROW(render(renderer, graph));
}

TEST(VideoColorGraphRenderer, ANodeMaskLimitsTheGradeToWhereTheMaskIsWhite) {
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(brighter(1), false);
    LayerMask mask;
    // A default component is enough, as the callback below ignores the mask it is given and draws
    // its own.
    mask.components = {MaskComponent{}};
    nodeOfKind(graph, VideoColorNodeKind::correction).mask = mask;

    // Without a mask renderer an enabled mask cannot be drawn: the frame fails rather than grade it all.
    VideoColorGraphRenderer bare;
    try {
        render(bare, graph);
        ADD_FAILURE() << "rendered a masked node without its mask";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), kNodeMaskUnsupportedMessage);
    }

    std::optional<double> seenTime;
    VideoColorGraphRenderer renderer({}, [&](const LayerMask&, const Image&, std::optional<double> time,
                                             const std::map<Uuid, Image>&, const imaging::Rect& extent) {
        seenTime = time;
        // White on the left half, black on the right.
        return imaging::testing::makeImage(int(extent.width), int(extent.height), [](int x, int) {
            // With kSide at 8, x from 0 to 3 is white and from 4 to 7 black. The checks read x at
            // 1 and 6, away from the edge.
            return x < kSide / 2 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
        });
    });
    // Called directly because the render helper passes no time; 2.5 has to reach the mask callback
    // unchanged.
    const Image result = renderer.render(picture(), graph, 2.5, {}, 0, engineSpace());
    EXPECT_EQ(seenTime, 2.5);
    expectNear(pixelAt(result, 6, 3), pixelAt(picture(), 6, 3), 1e-5f, "black keeps the node's input");
    expectNear(pixelAt(result, 1, 3), pixelAt(graded(picture(), brighter(1)), 1, 3), 1e-4f, "white grades");

    // A switched-off mask grades the whole picture.
    nodeOfKind(graph, VideoColorNodeKind::correction).mask->isEnabled = false;
    // Uses the bare renderer that threw above: with the mask switched off, it no longer needs a
    // mask callback.
    expectSamePicture(render(bare, graph), graded(picture(), brighter(1)));
}

}  // namespace
}  // namespace kavri::videoengine
