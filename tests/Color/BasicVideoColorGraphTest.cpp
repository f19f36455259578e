/*
 * Exercises the video colour graph template with small record types in place of the real
 * correction and mask. Most tests begin with a four-node chain, source to A to B to output, change
 * one part of it and look at the result of validated(), which either returns an evaluation order
 * or throws a message. Further tests cover swapping neighbouring corrections, equality and JSON,
 * and the last group covers the editing steps that insert, remove and update nodes. Those steps
 * are followed by validated() where links change, because an edit must leave a graph that still
 * passes every rule. Nodes refer to each other by identifier, not by position in the list, so
 * reordering the list does not alter the links.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Color/BasicVideoColorGraph.hpp"
#include "Color/VideoColorGraphSteps.hpp"

namespace kavri::graphtest {

// Small stand-ins for the project's correction and mask records, with the fields the graph reads.
struct LocalDetail {
    double texture = 0, clarity = 0, vibrance = 0;
    friend bool operator==(const LocalDetail&, const LocalDetail&) = default;
};
struct NoiseReduction {
    double luminance = 0, color = 0, detail = 0;
    friend bool operator==(const NoiseReduction&, const NoiseReduction&) = default;
};
// Reports bad values by throwing, unlike Mask, which answers through isValid(). The graph is
// expected to turn this exception into its general node message, as the portrait row of the
// validation table shows.
struct Portrait {
    double smoothing = 0;
    void validate() const {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // rejected as well.
        if (!(smoothing >= 0 && smoothing <= 1)) throw StudioError("인물 보정 값이 범위를 벗어났습니다.");
    }
    friend bool operator==(const Portrait&, const Portrait&) = default;
};
// The defaults describe a correction that changes nothing: contrast, saturation and highlights sit
// at 1, temperature at 6500 and the rest at 0 or empty. Tests compare against Grade{} to show that
// a node carries no correction.
struct Grade {
    double exposure = 0, contrast = 1, saturation = 1, temperature = 6500, tint = 0, highlights = 1, shadows = 0,
           sharpness = 0, noiseReduction = 0;
    std::optional<NoiseReduction> noiseReductionSettings;
    double skinSmoothing = 0;
    std::optional<Portrait> portraitSettings;
    double eyeEnhancement = 0, jawSlimming = 0, bloom = 0, vignette = 0;
    Text look = "none";
    std::optional<std::string> lutPath;
    std::optional<AdvancedColorSettings> advancedColor;
    std::optional<LocalDetail> localDetail;
    friend bool operator==(const Grade&, const Grade&) = default;
};
// Writes just two of the fields. A JSON round trip in these tests can therefore only compare equal
// if every other field keeps its default.
void to_json(Json& j, const Grade& v) {
    j = Json::object();
    json::put(j, "exposure", v.exposure);
    json::put(j, "temperature", v.temperature);
}
void from_json(const Json& j, Grade& v) {
    json::requireObject(j);
    v.exposure = json::required<double>(j, "exposure");
    v.temperature = json::required<double>(j, "temperature");
}

struct Raster {
    std::vector<std::uint8_t> pngData;
    friend bool operator==(const Raster&, const Raster&) = default;
};
struct Component {
    std::vector<NormalizedPoint> points;
    std::optional<Raster> raster;
    friend bool operator==(const Component&, const Component&) = default;
};
// The flag lets a test choose the answer of isValid() directly, apart from the limits on
// components, points and raster bytes that the graph checks itself.
struct Mask {
    bool valid = true;
    std::vector<Component> components;
    bool isValid() const { return valid; }
    friend bool operator==(const Mask&, const Mask&) = default;
};
// Components are not written, so only a mask without any survives a round trip unchanged.
void to_json(Json& j, const Mask& v) {
    j = Json::object();
    json::put(j, "valid", v.valid);
}
void from_json(const Json& j, Mask& v) {
    json::requireObject(j);
    v.valid = json::required<bool>(j, "valid");
}

using Graph = BasicVideoColorGraph<Grade, Mask>;
using Node = Graph::Node;

// Messages shared by several rows of the validation table. The text is compared in full, so a
// change of wording in the graph has to be repeated here.
constexpr const char* kNodeMessage = "색보정 노드: 이름, 위치 또는 보정값이 올바르지 않습니다.";
constexpr const char* kInputMessage = "색보정 노드: 연결 대상 또는 혼합 가중치가 올바르지 않습니다.";
constexpr const char* kMaskMessage = "색보정 노드: 색보정 노드의 마스크가 올바르지 않습니다.";
constexpr const char* kCycleMessage = "색보정 노드: 순환 연결은 사용할 수 없습니다.";
constexpr const char* kEndsMessage = "색보정 노드: 소스와 출력은 각각 하나씩 필요합니다.";

// Gives the node a new random identifier and joins each input at full weight 1. Inputs must
// already have identifiers, so nodes are built from the source towards the output.
Node node(VideoColorNodeKind kind, std::vector<Uuid> inputs, const char* name = "노드") {
    Node n;
    n.id = Uuid::random();
    n.name = name;
    n.kind = kind;
    for (const Uuid& id : inputs) n.inputs.push_back({id, 1.0});
    return n;
}

// source → A → B → output, A and B correction nodes.
struct Chain {
    Graph graph;
    Uuid source, a, b, output;
};

// List positions are fixed at source 0, A 1, B 2 and output 3, and the index checks further down
// rely on this. A and B get different positions so that a swap can be seen. The identifiers are
// kept beside the graph because they stay usable after nodes are moved or added.
Chain chain() {
    Chain c;
    Node source = node(VideoColorNodeKind::source, {});
    Node a = node(VideoColorNodeKind::correction, {source.id});
    a.position = {100, 0};
    Node b = node(VideoColorNodeKind::correction, {a.id});
    b.position = {200, 0};
    Node output = node(VideoColorNodeKind::output, {b.id});
    c.source = source.id;
    c.a = a.id;
    c.b = b.id;
    c.output = output.id;
    c.graph.nodes = {source, a, b, output};
    c.graph.outputID = output.id;
    return c;
}

// Returns a reference into the node list, so it must not be used after a push_back or insert,
// which may move the nodes.
Node& find(Graph& g, const Uuid& id) {
    for (auto& n : g.nodes)
        if (n.id == id) return n;
    // A wrong identifier is a mistake in the test itself; this type is not the one failure()
    // catches, so it cannot pass for a validation message.
    throw std::logic_error("no such node");
}

// Adds valid parallel mixes (each of earlier nodes) until the graph holds `connections` inputs.
void addMixes(Chain& c, std::size_t connections) {
    std::vector<Uuid> candidates{c.source, c.a, c.b};
    // The chain already has three connections: one each into A, B and the output.
    std::size_t total = 3;
    while (total < connections) {
        // Each mix takes up to the eight newest candidates, the most a parallel node may have. For
        // a target of 257 the first six mixes take 3, 4, 5, 6, 7 and 8 inputs, bringing the total
        // to 36; 27 mixes of 8 make 252 and a last one takes 5. That is 34 mixes and 38 nodes,
        // below the node limit, so the connection rule is the one being tested.
        const std::size_t take = std::min({std::size_t{8}, candidates.size(), connections - total});
        Node mix = node(VideoColorNodeKind::parallel, {});
        for (std::size_t i = candidates.size() - take; i < candidates.size(); ++i) mix.inputs.push_back({candidates[i], 0.5});
        if (take < 2) mix.inputs.push_back({c.source, 0.5});  // keeps the last mix valid
        total += mix.inputs.size();
        candidates.push_back(mix.id);
        c.graph.nodes.push_back(mix);
    }
}

// Turns validation into a plain string comparison: the message when the graph is rejected, an
// empty string when it passes. Other exception types go through and fail the test.
std::string failure(const Graph& g) {
    try {
        g.validated();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(VideoColorGraph, StartsFromTheClipCorrection) {
    Grade clip;
    clip.exposure = 0.7;
    clip.temperature = 5200;
    clip.tint = 12;
    // With false, the clip's temperature and tint stay in the correction node and no RAW values
    // are set.
    const Graph video = Graph::startingFromClipCorrection(clip, false);
    ASSERT_EQ(video.nodes.size(), 3u);
    EXPECT_EQ(video.nodes[0].name, "소스");
    EXPECT_EQ(video.nodes[1].name, "보정 1");
    EXPECT_EQ(video.nodes[2].name, "출력");
    EXPECT_EQ(video.nodes[0].position, (NormalizedPoint{0, 120}));
    EXPECT_EQ(video.nodes[1].position, (NormalizedPoint{220, 120}));
    EXPECT_EQ(video.nodes[2].position, (NormalizedPoint{440, 120}));
    EXPECT_EQ(video.nodes[1].adjustments, clip);
    EXPECT_EQ(video.nodes[0].adjustments, Grade{});
    EXPECT_EQ(video.outputID, video.nodes[2].id);
    EXPECT_EQ(video.nodes[2].inputs, (std::vector<VideoColorInput>{{video.nodes[1].id, 1.0}}));
    EXPECT_FALSE(video.rawDevelopment);
    EXPECT_TRUE(video.isEnabled);
    EXPECT_EQ(video.validated().size(), 3u);

    const Graph raw = Graph::startingFromClipCorrection(clip, true);
    // With true, 5200 and 12 move to the RAW development and the correction node goes back to 6500
    // and 0, so each white balance value is held in one place only. The exposure of 0.7 stays in
    // the node.
    EXPECT_EQ(raw.rawDevelopment, (VideoRAWDevelopment{5200, 12}));
    Grade expected = clip;
    expected.temperature = 6500;
    expected.tint = 0;
    EXPECT_EQ(raw.nodes[1].adjustments, expected);
}

// Rules are checked in a fixed order and only the first one broken is reported. Each row therefore
// has to satisfy all rules that come before its own, or it would get an earlier message. The row
// with 79 letters between two spaces has 81 characters and fails, which shows that length is
// counted before trimming.
TEST(VideoColorGraph, ValidationReportsTheFirstRuleBroken) {
    struct Case { std::function<void(Chain&)> change; const char* message; const char* why; };
    const std::vector<Case> cases{
        {[](Chain& c) {
             // Breaks two rules at once, a temperature of 1999 and 65 nodes. Getting the RAW
             // message proves which check runs first.
             c.graph.rawDevelopment = VideoRAWDevelopment{1999, 0};
             while (c.graph.nodes.size() < 65) c.graph.nodes.push_back(node(VideoColorNodeKind::correction, {c.a}));
         },
         "색보정 노드: RAW 현상값이 올바르지 않습니다.", "RAW values come before the node count"},
        {[](Chain& c) {
             // The node count is again 65, but these RAW values are accepted, so the message moves
             // on to the count.
             c.graph.rawDevelopment = VideoRAWDevelopment{50000, -150};
             while (c.graph.nodes.size() < 65) c.graph.nodes.push_back(node(VideoColorNodeKind::correction, {c.a}));
         },
         "색보정 노드: 노드 수 또는 중복 ID가 올바르지 않습니다.", "65 nodes"},
        {[](Chain& c) { find(c.graph, c.b).id = c.a; }, "색보정 노드: 노드 수 또는 중복 ID가 올바르지 않습니다.",
         "duplicate identifier"},
        {[](Chain& c) { c.graph.outputID = c.b; }, kEndsMessage, "output identifier names a correction node"},
        {[](Chain& c) { find(c.graph, c.b).kind = VideoColorNodeKind::output; }, kEndsMessage, "two outputs"},
        {[](Chain& c) { find(c.graph, c.a).kind = VideoColorNodeKind::source; }, kEndsMessage, "two sources"},
        {[](Chain& c) { addMixes(c, 257); },
         "색보정 노드: 연결은 256개 이하여야 합니다.", "257 connections"},
        {[](Chain& c) { find(c.graph, c.a).name = std::string(81, 'a'); }, kNodeMessage, "81 characters"},
        {[](Chain& c) { find(c.graph, c.a).name = "   "; }, kNodeMessage, "spaces only"},
        {[](Chain& c) { find(c.graph, c.a).name = " " + std::string(79, 'a') + " "; }, kNodeMessage,
         "outer spaces count"},
        {[](Chain& c) { find(c.graph, c.a).position = {1000000.5, 0}; }, kNodeMessage, "position too far"},
        {[](Chain& c) { find(c.graph, c.a).adjustments.temperature = 1000; }, kNodeMessage, "temperature"},
        {[](Chain& c) { find(c.graph, c.a).adjustments.look = std::string(101, 'x'); }, kNodeMessage, "look text"},
        {[](Chain& c) { find(c.graph, c.a).adjustments.lutPath = std::string(4097, '/'); }, kNodeMessage, "LUT path"},
        {[](Chain& c) {
             AdvancedColorSettings bad;
             bad.mixer.pop_back();
             find(c.graph, c.a).adjustments.advancedColor = bad;
         },
         kNodeMessage, "advanced colour"},
        {[](Chain& c) { find(c.graph, c.a).adjustments.localDetail = LocalDetail{0, 1.5, 0}; }, kNodeMessage,
         "local detail"},
        {[](Chain& c) { find(c.graph, c.a).adjustments.noiseReductionSettings = NoiseReduction{0, 0, -1}; },
         kNodeMessage, "noise reduction settings"},
        {[](Chain& c) { find(c.graph, c.a).adjustments.portraitSettings = Portrait{2}; }, kNodeMessage,
         "portrait values"},
        {[](Chain& c) { find(c.graph, c.b).inputs[0].nodeID = c.output; }, kInputMessage, "input names the output"},
        {[](Chain& c) { find(c.graph, c.b).inputs[0].nodeID = Uuid::random(); }, kInputMessage,
         "input names nothing"},
        {[](Chain& c) { find(c.graph, c.b).inputs.push_back({c.a, 1}); }, kInputMessage, "same input twice"},
        {[](Chain& c) { find(c.graph, c.b).inputs[0].weight = 1.5; }, kInputMessage, "weight 1.5"},
        {[](Chain& c) { find(c.graph, c.b).inputs[0].weight = -0.1; }, kInputMessage, "weight -0.1"},
        {[](Chain& c) { find(c.graph, c.source).isEnabled = false; },
         "색보정 노드: 소스에 입력을 연결하거나 비활성화할 수 없습니다.", "disabled source"},
        {[](Chain& c) { find(c.graph, c.source).inputs.push_back({c.a, 1}); },
         "색보정 노드: 소스에 입력을 연결하거나 비활성화할 수 없습니다.", "source with an input"},
        {[](Chain& c) { find(c.graph, c.output).isEnabled = false; }, "색보정 노드: 출력에는 하나의 입력이 필요합니다.",
         "disabled output"},
        {[](Chain& c) { find(c.graph, c.b).inputs.clear(); }, "색보정 노드: 색보정 노드에는 하나의 입력이 필요합니다.",
         "correction without input"},
        {[](Chain& c) {
             // Two distinct inputs with legal weights, so the number of inputs is fine and only
             // their sum of 0 breaks the rule.
             Node& b = find(c.graph, c.b);
             b.kind = VideoColorNodeKind::parallel;
             b.inputs = {{c.a, 0}, {c.source, 0}};
         },
         "색보정 노드: 병렬 혼합에는 2–8개의 입력과 양수 가중치 합이 필요합니다.", "parallel weights all 0"},
        {[](Chain& c) {
             Node& b = find(c.graph, c.b);
             b.kind = VideoColorNodeKind::parallel;
         },
         "색보정 노드: 병렬 혼합에는 2–8개의 입력과 양수 가중치 합이 필요합니다.", "parallel with one input"},
        {[](Chain& c) { find(c.graph, c.output).mask = Mask{}; }, kMaskMessage, "mask on the output"},
        {[](Chain& c) { find(c.graph, c.a).mask = Mask{false, {}}; }, kMaskMessage, "invalid mask"},
        {[](Chain& c) { find(c.graph, c.a).mask = Mask{true, std::vector<Component>(65)}; }, kMaskMessage,
         "65 components"},
        {[](Chain& c) {
             // The limit applies to the whole graph, not to one mask: 10,001 points in each of two
             // masks give 20,002, while the accepting test passes with exactly 20,000.
             const Component heavy{std::vector<NormalizedPoint>(10001), std::nullopt};
             find(c.graph, c.a).mask = Mask{true, {heavy}};
             find(c.graph, c.b).mask = Mask{true, {heavy}};
         },
         "색보정 노드: 마스크 데이터가 노드 그래프 한도를 넘었습니다.", "20,002 mask points"},
        {[](Chain& c) {
             // Raster bytes are summed in the same way. Two rasters of 16,777,217 bytes come to
             // 33,554,434, two more than the total the accepting test allows.
             const Component raster{{}, Raster{std::vector<std::uint8_t>(16777217)}};
             find(c.graph, c.a).mask = Mask{true, {raster}};
             find(c.graph, c.b).mask = Mask{true, {raster}};
         },
         "색보정 노드: 마스크 데이터가 노드 그래프 한도를 넘었습니다.", "raster bytes over the limit"},
        {[](Chain& c) { find(c.graph, c.a).inputs[0].nodeID = c.a; }, kCycleMessage, "node feeding itself"},
        {[](Chain& c) {
             // Y is built from X's identifier and X gets its input afterwards, since neither can
             // name the other before both exist. Both are copied into the list only once the links
             // are complete. The output does not depend on them, so a search that walked back from
             // the output alone would miss this loop.
             Node x = node(VideoColorNodeKind::correction, {});
             Node y = node(VideoColorNodeKind::correction, {x.id});
             x.inputs.push_back({y.id, 1});
             c.graph.nodes.push_back(x);
             c.graph.nodes.push_back(y);
         },
         kCycleMessage, "two-node loop that does not feed the output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new chain for every row, because the change is applied in place.
        Chain g = chain();
        c.change(g);
        EXPECT_EQ(failure(g.graph), c.message);
    }
}

TEST(VideoColorGraph, AcceptsTheLimits) {
    // Counterpart of the table above: values at the edge of a rule must pass. The Korean name is
    // 79 letters plus one Hangul syllable, which takes three bytes in UTF-8, so it has 80
    // characters but 82 bytes and shows that the limit counts characters.
    struct Case { std::function<void(Chain&)> change; const char* why; };
    const std::vector<Case> cases{
        {[](Chain& c) { find(c.graph, c.a).name = std::string(80, 'a'); }, "80 characters"},
        {[](Chain& c) { find(c.graph, c.a).name = std::string(80 * 3 / 3, 'x').replace(0, 1, "가"); }, "Korean"},
        {[](Chain& c) { find(c.graph, c.a).position = {1000000, -1000000}; }, "position at the limit"},
        {[](Chain& c) { find(c.graph, c.b).inputs[0].weight = -0.0; }, "weight -0"},
        {[](Chain& c) { find(c.graph, c.a).isEnabled = false; }, "disabled correction"},
        {[](Chain& c) {
             Node& b = find(c.graph, c.b);
             b.kind = VideoColorNodeKind::parallel;
             b.inputs = {{c.a, 0}, {c.source, 0.2}};
         },
         "parallel with a positive weight sum"},
        {[](Chain& c) {
             // Both totals reach their limits together: 2 × 10,000 points and 2 × 16,777,216
             // bytes.
             const Component heavy{std::vector<NormalizedPoint>(10000),
                                   Raster{std::vector<std::uint8_t>(16777216)}};
             find(c.graph, c.a).mask = Mask{true, {heavy}};
             find(c.graph, c.b).mask = Mask{true, {heavy}};
         },
         "mask data exactly at the limits"},
        {[](Chain& c) { c.graph.nodes.push_back(node(VideoColorNodeKind::correction, {c.a})); }, "dangling node"},
        {[](Chain& c) { addMixes(c, 256); }, "256 connections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Chain g = chain();
        c.change(g);
        EXPECT_EQ(failure(g.graph), "");
    }
}

TEST(VideoColorGraph, EvaluationOrderPutsInputsFirstAndDanglingNodesLast) {
    Chain c = chain();
    // Reads from B but feeds nothing. Such a node is legal and still appears in the evaluation
    // order, after everything the output needs.
    Node dangling = node(VideoColorNodeKind::correction, {c.b});
    c.graph.nodes.insert(c.graph.nodes.begin(), dangling);
    // After the insert the list is dangling, source, A, B, output; the swap makes it dangling,
    // output, A, B, source. An order taken from the list would now be wrong, so the expected
    // result can only come from following the inputs.
    std::swap(c.graph.nodes[1], c.graph.nodes[4]);  // storage order no longer follows the chain
    EXPECT_EQ(c.graph.validated(), (std::vector<Uuid>{c.source, c.a, c.b, c.output, dangling.id}));
}

TEST(VideoColorGraph, MovesACorrectionNodeAlongAPlainChain) {
    Chain c = chain();
    const auto plan = c.graph.serialSwapPlan(c.a, +1);
    ASSERT_TRUE(plan);
    // The plan holds list indices: A at 1 and B at 2 change places, and the output at 3 reads from
    // the pair. Moving B back by one describes the same swap, hence the equal plan on the next
    // line.
    EXPECT_EQ(*plan, (Graph::SwapPlan{1, 2, 3}));
    EXPECT_EQ(c.graph.serialSwapPlan(c.b, -1), plan);
    EXPECT_EQ(c.graph.serialSwapPlan(c.a, -1), std::nullopt) << "its input is the source";
    EXPECT_EQ(c.graph.serialSwapPlan(c.a, 2), std::nullopt);
    EXPECT_EQ(c.graph.serialSwapPlan(c.source, 1), std::nullopt);

    Graph moved = c.graph;
    // The chain becomes source, B, A, output. Three inputs are repointed, and the two nodes also
    // trade positions, so the layout still reads in chain order.
    ASSERT_TRUE(moved.moveCorrectionNode(c.a, +1));
    EXPECT_EQ(find(moved, c.b).inputs[0].nodeID, c.source);
    EXPECT_EQ(find(moved, c.a).inputs[0].nodeID, c.b);
    EXPECT_EQ(find(moved, c.output).inputs[0].nodeID, c.a);
    EXPECT_EQ(find(moved, c.a).position, (NormalizedPoint{200, 0}));
    EXPECT_EQ(find(moved, c.b).position, (NormalizedPoint{100, 0}));
    Graph back = c.graph;
    ASSERT_TRUE(back.moveCorrectionNode(c.b, -1));
    EXPECT_EQ(back, moved);

    // A refused move must leave the graph as it was, not half relinked.
    Graph unchanged = c.graph;
    EXPECT_FALSE(unchanged.moveCorrectionNode(c.a, -1));
    EXPECT_EQ(unchanged, c.graph);
}

TEST(VideoColorGraph, NoMoveAcrossBranches) {
    Chain parallelAfter = chain();
    Node& b = find(parallelAfter.graph, parallelAfter.b);
    // B now feeds this mix, and the mix feeds the output in B's place. Moving B forward fails
    // because its consumer is not a correction, and moving A forward fails because B, its partner
    // in the swap, leads into a mix.
    Node mix = node(VideoColorNodeKind::parallel, {parallelAfter.b, parallelAfter.source});
    find(parallelAfter.graph, parallelAfter.output).inputs[0].nodeID = mix.id;
    (void)b;
    parallelAfter.graph.nodes.push_back(mix);
    // Confirms that the graph is valid first, so the missing plan comes from the branch and not
    // from a broken link.
    ASSERT_EQ(failure(parallelAfter.graph), "");
    EXPECT_EQ(parallelAfter.graph.serialSwapPlan(parallelAfter.b, +1), std::nullopt) << "consumer is a mix";
    EXPECT_EQ(parallelAfter.graph.serialSwapPlan(parallelAfter.a, +1), std::nullopt)
        << "downstream node feeds a mix";

    Chain twoConsumers = chain();
    twoConsumers.graph.nodes.push_back(node(VideoColorNodeKind::correction, {twoConsumers.a}));
    EXPECT_EQ(twoConsumers.graph.serialSwapPlan(twoConsumers.a, +1), std::nullopt);
    // A is read by B at index 2 and by the added node at index 4. With two consumers there is no
    // single neighbour to swap with.
    EXPECT_EQ(twoConsumers.graph.consumerIndices(twoConsumers.a), (std::vector<std::size_t>{2, 4}));
}

TEST(VideoColorGraph, EqualityIsMemberwiseAndOrdered) {
    Chain c = chain();
    Graph other = c.graph;
    EXPECT_EQ(other, c.graph);
    find(other, c.a).mask = Mask{};
    EXPECT_NE(other, c.graph) << "a mask differs";
    other = c.graph;
    std::swap(other.nodes[1], other.nodes[2]);
    EXPECT_NE(other, c.graph) << "list order counts";
    other = c.graph;
    // The two weights differ in their sign bit only. Comparison of doubles treats them as equal,
    // which a bytewise comparison would not.
    find(other, c.b).inputs[0].weight = -0.0;
    find(c.graph, c.b).inputs[0].weight = 0.0;
    EXPECT_EQ(other, c.graph) << "-0 equals 0";
}

TEST(VideoColorGraph, JsonRoundTripAndRequiredKeys) {
    Chain c = chain();
    c.graph.rawDevelopment = VideoRAWDevelopment{4800, -5};
    find(c.graph, c.a).mask = Mask{};
    // Exposure is one of the two correction fields that Grade writes, so this change can survive
    // the round trip.
    find(c.graph, c.a).adjustments.exposure = 1.5;
    const Json j = json::encode(c.graph);
    EXPECT_EQ(j["nodes"][0]["kind"], "source");
    EXPECT_FALSE(j["nodes"][0].contains("mask"));
    EXPECT_TRUE(j["nodes"][1].contains("mask"));
    EXPECT_EQ(j["rawDevelopment"]["temperature"], 4800);
    EXPECT_EQ(json::decode<Graph>(j), c.graph);

    Json noRAW = j;
    noRAW.erase("rawDevelopment");
    EXPECT_FALSE(json::decode<Graph>(noRAW).rawDevelopment);
    Json badKind = j;
    badKind["nodes"][2]["kind"] = "merge";
    // Checks the path as well as the type of the error, so that a bad entry deep in a document can
    // be located; the index counts from zero.
    try {
        json::decode<Graph>(badKind);
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.path(), "nodes[2].kind");
    }
    Json noWeight = j;
    noWeight["nodes"][1]["inputs"][0].erase("weight");
    EXPECT_THROW(json::decode<Graph>(noWeight), JsonDecodingError);
    Json broken = j;
    // A correction without input fails validated(), yet decoding accepts it. Code that loads a
    // graph has to call validated() itself.
    broken["nodes"][1]["inputs"] = Json::array();
    EXPECT_NO_THROW(json::decode<Graph>(broken)) << "reading does not validate";
    EXPECT_EQ(displayName(VideoColorNodeKind::parallel), "병렬 혼합");
}

TEST(VideoColorGraphSteps, InsertingRepointsEveryConsumerOfTheAnchor) {
    // A feeds both B and a mix; the new node takes over both.
    Chain c = chain();
    // Stored after the chain, so A has two consumers before the insert: B and this mix.
    Node mix = node(VideoColorNodeKind::parallel, {c.a, c.source});
    c.graph.nodes.push_back(mix);
    Node added = node(VideoColorNodeKind::correction, {c.a}, "새 노드");
    // The result is source → A → new node, which then feeds B and the mix. The new node's own
    // input must keep naming A; if it were repointed with the others it would feed itself. The
    // mix's second input, the source, is not touched.
    insertSerialNode(c.graph, c.a, added);
    EXPECT_EQ(find(c.graph, c.b).inputs.front().nodeID, added.id);
    EXPECT_EQ(find(c.graph, mix.id).inputs[0].nodeID, added.id);
    EXPECT_EQ(find(c.graph, mix.id).inputs[1].nodeID, c.source);
    EXPECT_EQ(c.graph.nodes.back().inputs.front().nodeID, c.a);
    // A has one consumer left, the new node, which sits at the end of the list.
    EXPECT_EQ(c.graph.consumerIndices(c.a), std::vector<std::size_t>{c.graph.nodes.size() - 1});
    EXPECT_NO_THROW(c.graph.validated());

    // A parallel branch at B, which the output consumes.
    Node branch = node(VideoColorNodeKind::correction, {c.a}, "병렬 보정");
    // The blend reads B and the branch, and the branch reads A. The blend's link to B has to
    // survive the repointing, otherwise the blend would become its own input.
    Node blend = node(VideoColorNodeKind::parallel, {c.b, branch.id}, "병렬 혼합");
    // A copy, not a reference, because the call below adds two nodes and may move the list in
    // memory; it also preserves B's old state for the comparison.
    const Node before = find(c.graph, c.b);
    insertParallelBranch(c.graph, c.b, blend, branch);
    EXPECT_EQ(find(c.graph, c.output).inputs.front().nodeID, blend.id);
    EXPECT_EQ(find(c.graph, c.b), before);
    ASSERT_GE(c.graph.nodes.size(), 2u);
    EXPECT_EQ(c.graph.nodes[c.graph.nodes.size() - 2].id, branch.id);
    EXPECT_EQ(c.graph.nodes.back().id, blend.id);
    EXPECT_NO_THROW(c.graph.validated());
}

TEST(VideoColorGraphSteps, RemovingReconnectsConsumersAndCollapsesAOneInputMix) {
    // Both rows remove X, which is fed by A, from a two-input mix. They differ in whether the
    // mix's other input is A itself or B.
    struct Case {
        const char* why;
        bool removeBranchFedLikeTheOther;  // the mix's other input comes from the removed node's input
    };
    for (const Case& c : {Case{"mix of P and X, X fed by P", true}, Case{"mix of S and B, both fed by P", false}}) {
        SCOPED_TRACE(c.why);
        Chain g = chain();  // source → A → B → output
        Node x = node(VideoColorNodeKind::correction, {g.a}, "X");
        Node mix = node(VideoColorNodeKind::parallel, {}, "혼합");
        mix.adjustments.exposure = 2;
        // When X goes, its entry is replaced by A. In the first row the mix already reads A at
        // 0.3, and a node may not name the same input twice, so one entry remains. In the second
        // row the inputs become B at 0.3 and A at 0.7, and the mix stays a mix.
        mix.inputs = {{c.removeBranchFedLikeTheOther ? g.a : g.b, 0.3}, {x.id, 0.7}};
        g.graph.nodes.push_back(x);
        g.graph.nodes.push_back(mix);
        find(g.graph, g.output).inputs = {{mix.id, 1}};
        if (!c.removeBranchFedLikeTheOther) find(g.graph, g.b).inputs = {{g.a, 1}};
        // The last argument names the node that takes over X's consumers, here the one X was
        // reading from.
        removeNode(g.graph, x.id, g.a);
        const Node& left = find(g.graph, mix.id);
        if (c.removeBranchFedLikeTheOther) {
            // One input is too few for a parallel node, so it turns into a correction. Its
            // exposure of 2 is dropped in favour of a default Grade, it gets a new name, and the
            // surviving input keeps its weight of 0.3.
            EXPECT_EQ(left.kind, VideoColorNodeKind::correction);
            EXPECT_EQ(left.name, Text("보정"));
            EXPECT_EQ(left.adjustments, Grade{});
            ASSERT_EQ(left.inputs.size(), 1u);
            EXPECT_EQ(left.inputs[0].nodeID, g.a);
            EXPECT_EQ(left.inputs[0].weight, 0.3);
        } else {
            EXPECT_EQ(left.kind, VideoColorNodeKind::parallel);
            ASSERT_EQ(left.inputs.size(), 2u);
            EXPECT_EQ(left.inputs[0].nodeID, g.b);
            EXPECT_EQ(left.inputs[1].nodeID, g.a);
            EXPECT_EQ(left.inputs[1].weight, 0.7);
        }
        EXPECT_NO_THROW(g.graph.validated());
    }

    // A serial node between A and B: B is fed by A with its old weight.
    Chain g = chain();
    // A weight other than 1 shows that inserting and removing change only the input's identifier;
    // a link rebuilt from scratch would come back with the default weight.
    find(g.graph, g.b).inputs.front().weight = 0.4;
    Node middle = node(VideoColorNodeKind::correction, {g.a});
    insertSerialNode(g.graph, g.a, middle);
    removeNode(g.graph, middle.id, g.a);
    EXPECT_EQ(find(g.graph, g.b).inputs.front().nodeID, g.a);
    EXPECT_EQ(find(g.graph, g.b).inputs.front().weight, 0.4);
    EXPECT_EQ(g.graph.nodes.size(), 4u);
}

TEST(VideoColorGraphSteps, NodeUpdatesChangeOnlyWhatTheyName) {
    Chain c = chain();
    Node mix = node(VideoColorNodeKind::parallel, {c.a, c.b});
    mix.inputs[1].weight = 0.25;
    c.graph.nodes.push_back(mix);
    // Inputs are addressed by position, so index 1 changes from B to the source. Its weight of
    // 0.25 belongs to the slot and stays.
    updateNode(c.graph, mix.id, [&](Node& n) { setInputSource(n, 1, c.source); });
    const Node& changed = find(c.graph, mix.id);
    EXPECT_EQ(changed.inputs[0].nodeID, c.a);
    EXPECT_EQ(changed.inputs[1].nodeID, c.source);
    EXPECT_EQ(changed.inputs[1].weight, 0.25);

    const Graph before = c.graph;
    // An unknown identifier is ignored without an exception, and the graph stays equal to the
    // earlier copy.
    updateNode(c.graph, Uuid::random(), [](Node& n) { rename(n, "없음"); });
    EXPECT_EQ(c.graph, before);
    updateNode(c.graph, c.a, [](Node& n) { rename(n, "피부"); });
    // Taken from the graph before the rename, then given the new name, so the comparison covers
    // every other field of the node. The extra copy is needed because find() takes a graph it
    // could modify, while the saved one is const.
    Graph original = before;
    Node expected = find(original, c.a);
    expected.name = "피부";
    EXPECT_EQ(find(c.graph, c.a), expected);
}

}  // namespace kavri::graphtest
