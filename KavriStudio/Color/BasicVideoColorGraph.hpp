/*
 * Holds a clip's colour grade as nodes that name their inputs by id, and decides whether such a
 * graph is legal. startingFromClipCorrection and the JSON readers fill a graph without checking
 * it, so validated() has to pass before the graph is evaluated. It tests counts and ids first,
 * then runs checkNode on the nodes, then the depth-first visit that yields the order; each stage
 * relies on what the one before has proved. serialSwapPlan starts from the same check, and
 * moveCorrectionNode rewires a copy that replaces the graph once it validates again.
 */
#pragma once

// The colour node graph of a timeline clip, written over the types of a node's correction and mask
// (the project's Adjustments and LayerMask; see Model/VideoColorGraph.hpp), so that the graph rules
// stand on their own.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Platform/Foundation/ClosedRange.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

enum class VideoColorNodeKind { source, correction, parallel, output };
// These strings are separate from the labels in displayName, so a label can be reworded without
// touching them.
KAVRI_ENUM(VideoColorNodeKind, {VideoColorNodeKind::source, "source"},
           {VideoColorNodeKind::correction, "correction"}, {VideoColorNodeKind::parallel, "parallel"},
           {VideoColorNodeKind::output, "output"})

// The name the graph panel and the inspector give a kind.
inline std::string_view displayName(VideoColorNodeKind kind) {
    // There is no default case, so a compiler can warn when a new kind is left out; a value
    // outside the enumerators ends at the empty view below.
    switch (kind) {
        case VideoColorNodeKind::source: return "소스";
        case VideoColorNodeKind::correction: return "색보정";
        case VideoColorNodeKind::parallel: return "병렬 혼합";
        case VideoColorNodeKind::output: return "출력";
    }
    return {};
}

// One incoming connection; the weight (0…1) is used only by parallel nodes.
struct VideoColorInput {
    Uuid nodeID;
    // checkNode tests the range for every kind of node, so a correction's unused weight must still
    // lie within 0…1.
    double weight = 1;
    friend bool operator==(const VideoColorInput&, const VideoColorInput&) = default;
};

// White balance used when the clip's RAW photo is developed for the source node.
struct VideoRAWDevelopment {
    // These defaults are also the neutral values startingFromClipCorrection gives a correction
    // whose white balance has moved here.
    double temperature = 6500;  // kelvin, 2,000…50,000
    double tint = 0;            // -150…150
    friend bool operator==(const VideoRAWDevelopment&, const VideoRAWDevelopment&) = default;
};

inline void to_json(Json& j, const VideoColorInput& v) {
    j = Json::object();
    json::put(j, "nodeID", v.nodeID);
    json::put(j, "weight", v.weight);
}

// Reads the values as they stand; the weight range and the existence of the named node depend on
// the whole graph and are tested by checkNode.
inline void from_json(const Json& j, VideoColorInput& v) {
    json::requireObject(j);
    v.nodeID = json::required<Uuid>(j, "nodeID");
    v.weight = json::required<double>(j, "weight");
}

inline void to_json(Json& j, const VideoRAWDevelopment& v) {
    j = Json::object();
    json::put(j, "temperature", v.temperature);
    json::put(j, "tint", v.tint);
}

inline void from_json(const Json& j, VideoRAWDevelopment& v) {
    json::requireObject(j);
    v.temperature = json::required<double>(j, "temperature");
    v.tint = json::required<double>(j, "tint");
}

// The field order matters: startingFromClipCorrection fills nodes by position in a braced list.
// Equality takes in the name and canvas position too, so dragging a node makes two graphs differ.
template <class NodeAdjustments, class NodeMask>
struct BasicVideoColorNode {
    Uuid id;
    Text name;  // 1…80 characters, not only white space
    VideoColorNodeKind kind = VideoColorNodeKind::correction;
    NormalizedPoint position;  // canvas points of the graph panel, not picture fractions
    // The first input is the picture a correction or output node works on; for an enabled
    // parallel node the list order is the mixing order.
    std::vector<VideoColorInput> inputs;
    // Correction and parallel nodes may be switched off; checkNode refuses a disabled source or
    // output.
    bool isEnabled = true;
    NodeAdjustments adjustments;   // the grade of a correction node
    std::optional<NodeMask> mask;  // correction nodes only

    friend bool operator==(const BasicVideoColorNode&, const BasicVideoColorNode&) = default;
};

// The grade limits a colour node accepts (all bounds inclusive).
template <class A>
bool isValidForColorNode(const A& a) {
    // Temperature and tint have the same bounds as the RAW development in validated(), so a valid
    // white balance can move from one to the other and stay valid.
    if (!within(a.exposure, -8, 8) || !within(a.contrast, 0, 4) || !within(a.saturation, 0, 3) ||
        !within(a.temperature, 2000, 50000) || !within(a.tint, -150, 150) || !within(a.highlights, 0, 1) ||
        !within(a.shadows, -1, 1) || !within(a.sharpness, 0, 2) || !within(a.noiseReduction, 0, 1) ||
        !within(a.skinSmoothing, 0, 1) || !within(a.eyeEnhancement, 0, 1) || !within(a.jawSlimming, 0, 1) ||
        !within(a.bloom, 0, 2) || !within(a.vignette, 0, 2))
        return false;
    // The look is measured in characters as a reader sees them: 100 pass, 101 fail.
    if (graphemeCount(a.look) > 100) return false;
    if (a.lutPath && a.lutPath->size() > 4096) return false;
    // An absent settings group is valid; this check and those below apply to groups that are set.
    if (a.advancedColor && !a.advancedColor->isValid()) return false;
    if (const auto& d = a.localDetail;
        d && !(within(d->texture, -1, 1) && within(d->clarity, -1, 1) && within(d->vibrance, -1, 1)))
        return false;
    if (const auto& n = a.noiseReductionSettings;
        n && !(within(n->luminance, 0, 1) && within(n->color, 0, 1) && within(n->detail, 0, 1)))
        return false;
    if (a.portraitSettings) {
        // The portrait settings report a bad value by throwing. Turning that into false lets
        // checkNode raise its own node message; exceptions of other types still pass through.
        try {
            a.portraitSettings->validate();
        } catch (const StudioError&) {
            return false;
        }
    }
    return true;
}

// Links are ids, so the order of `nodes` does not affect who feeds whom, though it does count for
// equality and settles the order of otherwise independent nodes in validated().
template <class NodeAdjustments, class NodeMask>
struct BasicVideoColorGraph {
    using Node = BasicVideoColorNode<NodeAdjustments, NodeMask>;

    // Positions in `nodes` of the two correction nodes that trade places and of the node after them.
    struct SwapPlan {
        // In X → U → D → C these are the positions of U, D and C. X is not kept, as U's first
        // input names it. A plan holds until `nodes` is reordered or resized.
        std::size_t upstream = 0;
        std::size_t downstream = 0;
        std::size_t consumer = 0;
        friend bool operator==(const SwapPlan&, const SwapPlan&) = default;
    };

    bool isEnabled = true;  // a disabled graph is kept but not rendered
    std::vector<Node> nodes;
    // Must name the graph's one output node; checkNode refuses this id as an input, so nothing can
    // read from the output.
    Uuid outputID;
    std::optional<VideoRAWDevelopment> rawDevelopment;

    // Source → correction (holding the clip's grade) → output. With RAW development the white
    // balance moves into the development and the correction starts neutral in temperature and tint.
    static BasicVideoColorGraph startingFromClipCorrection(const NodeAdjustments& clipAdjustments, bool developsRAW);

    // Checks every rule and returns the evaluation order (every node after its inputs); throws
    // StudioError with the message of the first rule broken.
    std::vector<Uuid> validated() const;

    std::vector<std::size_t> consumerIndices(const Uuid& nodeID) const;

    // The swap that moves a correction node one step along a plain chain (+1 later, -1 earlier):
    //   X → U → D → C   becomes   X → D → U → C
    std::optional<SwapPlan> serialSwapPlan(const Uuid& nodeID, int direction) const;
    bool moveCorrectionNode(const Uuid& nodeID, int direction);

    friend bool operator==(const BasicVideoColorGraph&, const BasicVideoColorGraph&) = default;

private:
    // Returns the first match, or null for an unknown id. The pointer goes into `nodes` and dies
    // when the vector reallocates.
    const Node* node(const Uuid& id) const {
        for (const auto& n : nodes)
            if (n.id == id) return &n;
        return nullptr;
    }
    // Gives a position instead of a pointer, so that a SwapPlan made on this graph can be applied
    // to the copy in moveCorrectionNode.
    std::optional<std::size_t> indexOf(const Uuid& id) const {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].id == id) return i;
        return std::nullopt;
    }
    // Throws at the first broken rule. The two totals run on across calls, because the mask data
    // limits apply to the graph as a whole.
    void checkNode(const Node& n, std::size_t& maskPoints, std::size_t& rasterBytes) const;
    // `visiting` holds the path from the starting node down to the current one, `finished` the
    // nodes already placed in `order`.
    void visit(const Uuid& id, std::unordered_set<Uuid>& visiting, std::unordered_set<Uuid>& finished,
               std::vector<Uuid>& order) const;
};

namespace colorgraph {
// Some texts repeat a limit (256 connections, 2–8 inputs), so they have to change together with
// kMaxConnections and the parallel case in checkNode.
inline constexpr const char* kRAWMessage = "색보정 노드: RAW 현상값이 올바르지 않습니다.";
inline constexpr const char* kCountMessage = "색보정 노드: 노드 수 또는 중복 ID가 올바르지 않습니다.";
inline constexpr const char* kEndsMessage = "색보정 노드: 소스와 출력은 각각 하나씩 필요합니다.";
inline constexpr const char* kConnectionsMessage = "색보정 노드: 연결은 256개 이하여야 합니다.";
inline constexpr const char* kNodeMessage = "색보정 노드: 이름, 위치 또는 보정값이 올바르지 않습니다.";
inline constexpr const char* kInputMessage = "색보정 노드: 연결 대상 또는 혼합 가중치가 올바르지 않습니다.";
inline constexpr const char* kSourceMessage = "색보정 노드: 소스에 입력을 연결하거나 비활성화할 수 없습니다.";
inline constexpr const char* kCorrectionMessage = "색보정 노드: 색보정 노드에는 하나의 입력이 필요합니다.";
inline constexpr const char* kParallelMessage = "색보정 노드: 병렬 혼합에는 2–8개의 입력과 양수 가중치 합이 필요합니다.";
inline constexpr const char* kOutputMessage = "색보정 노드: 출력에는 하나의 입력이 필요합니다.";
inline constexpr const char* kMaskMessage = "색보정 노드: 색보정 노드의 마스크가 올바르지 않습니다.";
inline constexpr const char* kMaskDataMessage = "색보정 노드: 마스크 데이터가 노드 그래프 한도를 넘었습니다.";
inline constexpr const char* kCycleMessage = "색보정 노드: 순환 연결은 사용할 수 없습니다.";

// Also bounds how deep visit can recurse.
inline constexpr std::size_t kMaxNodes = 64;
inline constexpr std::size_t kMaxConnections = 256;
// This limit is per mask, while the point and byte limits below are sums over all masks of the
// graph. The byte limit is 32 × 1024 × 1024.
inline constexpr std::size_t kMaxMaskComponents = 64;
inline constexpr std::size_t kMaxMaskPoints = 20000;
inline constexpr std::size_t kMaxMaskRasterBytes = 33554432;

// Size of a mask raster's PNG, whether the raster keeps its bytes in a field or behind an accessor.
template <class Raster>
std::size_t pngByteCount(const Raster& raster) {
    // The choice is made at compile time and the other branch is discarded, so a raster type needs
    // just one of the two forms.
    if constexpr (requires { raster.pngData(); }) return raster.pngData().size();
    else return raster.pngData.size();
}
}  // namespace colorgraph

template <class A, class M>
BasicVideoColorGraph<A, M> BasicVideoColorGraph<A, M>::startingFromClipCorrection(const A& clipAdjustments,
                                                                                  bool developsRAW) {
    A correction = clipAdjustments;
    BasicVideoColorGraph graph;
    // The development must take the values before they are reset. A clip at 5200 and 10 gives a
    // development of 5200 and 10 and a correction at 6500 and 0, so the white balance is not
    // applied twice.
    if (developsRAW) {
        graph.rawDevelopment = VideoRAWDevelopment{correction.temperature, correction.tint};
        correction.temperature = 6500;
        correction.tint = 0;
    }
    // Built in the direction of flow, because each later node needs the id of the one before.
    // Source and output get a default grade, and the clip's grade is copied unchecked: a value
    // outside the node limits makes validated() throw.
    Node source{Uuid::random(), Text("소스"), VideoColorNodeKind::source, {0, 120}, {}, true, A{}, std::nullopt};
    Node grade{Uuid::random(), Text("보정 1"), VideoColorNodeKind::correction, {220, 120},
               {VideoColorInput{source.id, 1.0}}, true, correction, std::nullopt};
    Node output{Uuid::random(), Text("출력"), VideoColorNodeKind::output, {440, 120},
                {VideoColorInput{grade.id, 1.0}}, true, A{}, std::nullopt};
    // Read the id before `output` is moved from on the next line.
    graph.outputID = output.id;
    graph.nodes = {std::move(source), std::move(grade), std::move(output)};
    return graph;
}

template <class A, class M>
std::vector<Uuid> BasicVideoColorGraph<A, M>::validated() const {
    using namespace colorgraph;
    if (rawDevelopment && !(within(rawDevelopment->temperature, 2000, 50000) && within(rawDevelopment->tint, -150, 150)))
        throw StudioError(kRAWMessage);
    // Two is the least that can work: a source wired straight to the output is a legal graph.
    if (nodes.size() < 2 || nodes.size() > kMaxNodes) throw StudioError(kCountMessage);
    // Duplicates must go before any lookup by id, since node() would silently settle on the first
    // of them.
    std::unordered_set<Uuid> ids;
    for (const auto& n : nodes)
        if (!ids.insert(n.id).second) throw StudioError(kCountMessage);
    const auto countKind = [&](VideoColorNodeKind k) {
        return std::count_if(nodes.begin(), nodes.end(), [k](const Node& n) { return n.kind == k; });
    };
    if (countKind(VideoColorNodeKind::source) != 1) throw StudioError(kEndsMessage);
    // Counting one output is not enough, as outputID could still name another node or none at all.
    const Node* out = node(outputID);
    if (countKind(VideoColorNodeKind::output) != 1 || !out || out->kind != VideoColorNodeKind::output)
        throw StudioError(kEndsMessage);
    // Limiting the connections first also limits the work in checkNode, which scans the node list
    // once for each input.
    std::size_t connections = 0;
    for (const auto& n : nodes) connections += n.inputs.size();
    if (connections > kMaxConnections) throw StudioError(kConnectionsMessage);

    std::size_t maskPoints = 0;
    std::size_t rasterBytes = 0;
    for (const auto& n : nodes) checkNode(n, maskPoints, rasterBytes);
    if (maskPoints > kMaxMaskPoints || rasterBytes > kMaxMaskRasterBytes) throw StudioError(kMaskDataMessage);

    std::unordered_set<Uuid> visiting;
    std::unordered_set<Uuid> finished;
    std::vector<Uuid> order;
    // Starting at the output puts what it needs first. The loop then adds nodes that do not feed
    // it, so that their cycles are found too. With S, A, B, O stored in that order, A and B both
    // reading S and O reading A, the result is S, A, O, B: the output need not come last.
    visit(outputID, visiting, finished, order);
    for (const auto& n : nodes) visit(n.id, visiting, finished, order);
    return order;
}

template <class A, class M>
void BasicVideoColorGraph<A, M>::checkNode(const Node& n, std::size_t& maskPoints, std::size_t& rasterBytes) const {
    using namespace colorgraph;
    const auto bounded = [](double v) { return std::isfinite(v) && std::abs(v) <= 1000000; };
    // The grade is checked on every kind of node, including those that do not use it.
    if (isBlank(n.name) || graphemeCount(n.name) > 80 || !bounded(n.position.x) ||
        !bounded(n.position.y) || !isValidForColorNode(n.adjustments))
        throw StudioError(kNodeMessage);

    // A node may not list the same input twice, so a parallel node cannot mix one picture with
    // itself.
    std::unordered_set<Uuid> sources;
    for (const auto& input : n.inputs)
        if (!sources.insert(input.nodeID).second) throw StudioError(kInputMessage);
    // A node that names itself as input gets past this test, since its id exists; visit reports it
    // as a cycle.
    for (const auto& input : n.inputs)
        if (!node(input.nodeID) || input.nodeID == outputID || !std::isfinite(input.weight) || input.weight < 0 ||
            input.weight > 1)
            throw StudioError(kInputMessage);

    switch (n.kind) {
        case VideoColorNodeKind::source:
            if (!n.inputs.empty() || !n.isEnabled) throw StudioError(kSourceMessage);
            break;
        case VideoColorNodeKind::correction:
            // This holds for a disabled correction as well, so the chain stays connected when a
            // node is switched off.
            if (n.inputs.size() != 1) throw StudioError(kCorrectionMessage);
            break;
        case VideoColorNodeKind::parallel: {
            // Single weights may be zero as long as one is positive: 0 and 0.5 pass, 0 and 0 fail.
            // A disabled parallel node is held to the same rule.
            double sum = 0;
            for (const auto& input : n.inputs) sum += input.weight;
            if (n.inputs.size() < 2 || n.inputs.size() > 8 || !(sum > 0)) throw StudioError(kParallelMessage);
            break;
        }
        case VideoColorNodeKind::output:
            if (n.inputs.size() != 1 || !n.isEnabled) throw StudioError(kOutputMessage);
            break;
    }

    if (!n.mask) return;
    // A mask on any other kind is an error even if the mask itself is valid.
    if (n.kind != VideoColorNodeKind::correction || !n.mask->isValid() ||
        n.mask->components.size() > kMaxMaskComponents)
        throw StudioError(kMaskMessage);
    for (const auto& component : n.mask->components) {
        // Rasters count by their encoded PNG size, not by their pixels.
        maskPoints += component.points.size();
        if (component.raster) rasterBytes += colorgraph::pngByteCount(*component.raster);
    }
}

template <class A, class M>
void BasicVideoColorGraph<A, M>::visit(const Uuid& id, std::unordered_set<Uuid>& visiting,
                                       std::unordered_set<Uuid>& finished, std::vector<Uuid>& order) const {
    // Meeting a node that is still on the current path means a loop: with A reading B and B
    // reading A, the visit goes A, B, A and throws here.
    if (visiting.count(id)) throw StudioError(colorgraph::kCycleMessage);
    // Shared inputs end here. When two corrections read one source, the second arrival finds it
    // finished and does not list it twice.
    if (finished.count(id)) return;
    visiting.insert(id);
    // Earlier rules made sure every input names a node; depth is at most the 64 nodes.
    for (const auto& input : node(id)->inputs) visit(input.nodeID, visiting, finished, order);
    // The node leaves the path only after its inputs are done, and is appended last, which puts
    // inputs ahead of their readers.
    visiting.erase(id);
    finished.insert(id);
    order.push_back(id);
}

template <class A, class M>
std::vector<std::size_t> BasicVideoColorGraph<A, M>::consumerIndices(const Uuid& nodeID) const {
    // Positions come out in ascending order, one per reading node; an id nobody reads gives an
    // empty list. serialSwapPlan compares the result with one-element lists.
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& inputs = nodes[i].inputs;
        if (std::any_of(inputs.begin(), inputs.end(), [&](const VideoColorInput& in) { return in.nodeID == nodeID; }))
            result.push_back(i);
    }
    return result;
}

template <class A, class M>
std::optional<typename BasicVideoColorGraph<A, M>::SwapPlan> BasicVideoColorGraph<A, M>::serialSwapPlan(
    const Uuid& nodeID, int direction) const {
    // For S → A → B → O stored in that order, moving A by +1 and moving B by -1 give the same
    // plan, {1, 2, 3}.
    if (direction != 1 && direction != -1) return std::nullopt;
    std::vector<Uuid> order;
    // A broken graph offers no move rather than an error, and the tests below can count on a legal
    // graph.
    try {
        order = validated();
    } catch (const StudioError&) {
        return std::nullopt;
    }
    // The order lists every node of a valid graph, so this turns away unknown ids.
    if (std::find(order.begin(), order.end(), nodeID) == order.end()) return std::nullopt;
    const auto n = indexOf(nodeID);
    if (!n || nodes[*n].kind != VideoColorNodeKind::correction) return std::nullopt;

    std::size_t u = 0;
    std::size_t d = 0;
    // Moving earlier makes the node itself D and its input U.
    if (direction == -1) {
        if (nodes[*n].inputs.empty()) return std::nullopt;
        const auto upstream = indexOf(nodes[*n].inputs.front().nodeID);
        if (!upstream) return std::nullopt;
        u = *upstream;
        d = *n;
    } else {
        // Moving later makes the node U and its reader D; with several readers there is no single
        // next step.
        const auto consumers = consumerIndices(nodeID);
        if (consumers.size() != 1) return std::nullopt;
        u = *n;
        d = consumers.front();
    }
    const Node& U = nodes[u];
    const Node& D = nodes[d];
    // The first correction cannot move ahead of the source, nor the last one past the output or
    // into a parallel node.
    if (U.kind != VideoColorNodeKind::correction || D.kind != VideoColorNodeKind::correction) return std::nullopt;
    if (D.inputs.empty() || D.inputs.front().nodeID != U.id || U.inputs.empty()) return std::nullopt;
    // If something else also read U, the swap would change that branch's picture as well.
    if (consumerIndices(U.id) != std::vector<std::size_t>{d}) return std::nullopt;
    // X must feed U alone, so a chain that starts at a fork stays as it is.
    if (consumerIndices(U.inputs.front().nodeID) != std::vector<std::size_t>{u}) return std::nullopt;
    const auto consumersOfD = consumerIndices(D.id);
    // C must have one input, because the move rewires the first. It can be a correction or the
    // output, but not a parallel node.
    if (consumersOfD.size() != 1 || nodes[consumersOfD.front()].inputs.size() != 1) return std::nullopt;
    return SwapPlan{u, d, consumersOfD.front()};
}

template <class A, class M>
bool BasicVideoColorGraph<A, M>::moveCorrectionNode(const Uuid& nodeID, int direction) {
    const auto plan = serialSwapPlan(nodeID, direction);
    if (!plan) return false;
    // The edits go to a copy, so a false result leaves this graph untouched. Plan positions fit
    // the copy, whose nodes are in the same order.
    BasicVideoColorGraph moved = *this;
    Node& U = moved.nodes[plan->upstream];
    Node& D = moved.nodes[plan->downstream];
    Node& C = moved.nodes[plan->consumer];
    // Keep X before U's input is overwritten. From X → U → D → C, D then reads X, U reads D and C
    // reads U; weights stay with their nodes.
    const Uuid x = U.inputs.front().nodeID;
    D.inputs.front().nodeID = x;
    U.inputs.front().nodeID = D.id;
    C.inputs.front().nodeID = U.id;
    // Trading canvas places keeps the drawn chain in the order of flow; positions in `nodes` do
    // not change.
    std::swap(U.position, D.position);
    try {
        moved.validated();
    } catch (const StudioError&) {
        return false;
    }
    *this = std::move(moved);
    return true;
}

template <class A, class M>
void to_json(Json& j, const BasicVideoColorNode<A, M>& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "kind", v.kind);
    json::put(j, "position", v.position);
    json::put(j, "inputs", v.inputs);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "adjustments", v.adjustments);
    json::put(j, "mask", v.mask);
}

// The keys must match those written by to_json above. The mask is the one value read as optional.
template <class A, class M>
void from_json(const Json& j, BasicVideoColorNode<A, M>& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.kind = json::required<VideoColorNodeKind>(j, "kind");
    v.position = json::required<NormalizedPoint>(j, "position");
    v.inputs = json::required<std::vector<VideoColorInput>>(j, "inputs");
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.adjustments = json::required<A>(j, "adjustments");
    v.mask = json::optional<M>(j, "mask");
}

template <class A, class M>
void to_json(Json& j, const BasicVideoColorGraph<A, M>& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "nodes", v.nodes);
    json::put(j, "outputID", v.outputID);
    json::put(j, "rawDevelopment", v.rawDevelopment);
}

// Restores the stored values without applying the graph rules; those are left to validated().
template <class A, class M>
void from_json(const Json& j, BasicVideoColorGraph<A, M>& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.nodes = json::required<std::vector<BasicVideoColorNode<A, M>>>(j, "nodes");
    v.outputID = json::required<Uuid>(j, "outputID");
    v.rawDevelopment = json::optional<VideoRAWDevelopment>(j, "rawDevelopment");
}

}  // namespace kavri
