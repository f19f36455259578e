#pragma once

// Edits of a colour node graph value, as the store's graph edits hand them to the graph commit.
// They rewire the graph so that it stays connected but do not validate it: the commit does.

#include <algorithm>
#include <vector>

#include "Color/BasicVideoColorGraph.hpp"

namespace kavri {

template <class A, class M>
void rename(BasicVideoColorNode<A, M>& node, Text name) {
    node.name = std::move(name);
}

// Feeds input `index` from another node; the weight stays. The index must lie inside `inputs`.
template <class A, class M>
void setInputSource(BasicVideoColorNode<A, M>& node, std::size_t index, const Uuid& source) {
    node.inputs.at(index).nodeID = source;
}

// Changes the first node with that id in place; nothing when there is none.
template <class A, class M, class Mutation>
void updateNode(BasicVideoColorGraph<A, M>& graph, const Uuid& nodeID, Mutation&& mutation) {
    for (auto& node : graph.nodes)
        if (node.id == nodeID) {
            mutation(node);
            return;
        }
}

namespace colorgraph {
template <class A, class M>
void repoint(BasicVideoColorGraph<A, M>& graph, const Uuid& from, const Uuid& to) {
    for (auto& node : graph.nodes)
        for (VideoColorInput& input : node.inputs)
            if (input.nodeID == from) input.nodeID = to;
}
}  // namespace colorgraph

// Every consumer of `anchor` is fed by `node` instead, and `node` is appended (its own inputs as
// the caller made them).
template <class A, class M>
void insertSerialNode(BasicVideoColorGraph<A, M>& graph, const Uuid& anchor, BasicVideoColorNode<A, M> node) {
    const Uuid from = anchor;  // `anchor` may live in the list that grows
    colorgraph::repoint(graph, from, node.id);
    graph.nodes.push_back(std::move(node));
}

// Every consumer of `anchor` is fed by `mix` instead; `branch`, then `mix`, are appended.
template <class A, class M>
void insertParallelBranch(BasicVideoColorGraph<A, M>& graph, const Uuid& anchor, BasicVideoColorNode<A, M> mix,
                          BasicVideoColorNode<A, M> branch) {
    const Uuid from = anchor;
    colorgraph::repoint(graph, from, mix.id);
    graph.nodes.push_back(std::move(branch));
    graph.nodes.push_back(std::move(mix));
}

// Drops the node; its consumers are fed by `replacement`, keep one input per feeding node, and a
// mix left with one input becomes a plain correction node "보정" with neutral adjustments.
template <class A, class M>
void removeNode(BasicVideoColorGraph<A, M>& graph, const Uuid& removed, const Uuid& replacement) {
    const Uuid gone = removed;
    const Uuid by = replacement;
    std::erase_if(graph.nodes, [&](const auto& n) { return n.id == gone; });
    colorgraph::repoint(graph, gone, by);
    for (auto& node : graph.nodes) {
        std::vector<VideoColorInput> kept;
        for (const VideoColorInput& input : node.inputs)
            if (std::none_of(kept.begin(), kept.end(), [&](const VideoColorInput& k) { return k.nodeID == input.nodeID; }))
                kept.push_back(input);
        node.inputs = std::move(kept);
        if (node.kind == VideoColorNodeKind::parallel && node.inputs.size() == 1) {
            node.kind = VideoColorNodeKind::correction;
            node.name = Text("보정");
            node.adjustments = A{};
        }
    }
}

}  // namespace kavri
