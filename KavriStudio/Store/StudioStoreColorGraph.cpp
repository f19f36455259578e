/*
 * Turns requests on colour nodes into edits of the selected clip's graph. Structure edits, the
 * enable switch and renames all pass a mutation to commitSelectedClipColorGraph, which applies it
 * to a copy and stores that copy only if it validates. The commit returns nothing, so callers that
 * need the outcome look the node up again by ID before they move the selection or report success.
 * Commits replace the graph, which is why IDs and node values are copied beforehand instead of
 * keeping node pointers. The colour target edits at the end go through the store's
 * updateColorTargetAdjustments instead.
 */
#include "Store/StudioStoreColorGraph.hpp"

#include <algorithm>
#include <string>

#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr std::size_t kMaxNodeNameLength = 80;

VideoColorNode newCorrectionNode(Text name, NormalizedPoint position, std::vector<VideoColorInput> inputs) {
    return VideoColorNode{Uuid::random(), std::move(name), VideoColorNodeKind::correction, position,
                          std::move(inputs), true, Adjustments{}, std::nullopt};
}

// Null when the selected clip has no graph or the graph has no such node, so one call serves as
// both precondition and check after a commit.
const VideoColorNode* graphNode(const StudioStore& store, const Uuid& id) {
    const VideoColorGraph* graph = store.selectedClipColorGraph();
    return graph ? findByID(graph->nodes, std::optional<Uuid>(id)) : nullptr;
}

}  // namespace

void commitSelectedClipColorGraph(StudioStore& store, const std::function<void(VideoColorGraph&)>& mutation) {
    if (!store.selectedClip->has_value()) return;
    const VideoColorGraph* current = store.selectedClipColorGraph();
    if (!current || *store.isBusy) return;
    VideoColorGraph changed = *current;
    mutation(changed);
    if (changed == *current) return;
    // Only the refusal matters here, so the returned value is dropped. The project has not been
    // touched yet, and returning leaves the old graph in place.
    if (!store.runCommand([&] { (void)changed.validated(); })) return;
    StudioProject edited = *store.project;
    // The index is used unchecked: a graph was found for the selected clip above, so that clip is
    // expected in the project copy.
    edited.clips.mutableAt(*indexOfID(edited.clips, **store.selectedClip)).colorGraph = std::move(changed);
    store.applyDocumentEdit(std::move(edited));
}

void setSelectedClipColorGraphEnabled(StudioStore& store, bool enabled) {
    commitSelectedClipColorGraph(store, [enabled](VideoColorGraph& graph) { graph.isEnabled = enabled; });
}

void endColorNodeNameEditing(StudioStore& store) { store.services().editor->endColorNodeNameEditing(store); }

// Structure edits.

void addSerialColorNode(StudioStore& store) {
    // A name still being typed is committed first, because that commit may replace the graph; the
    // pointers below are fetched afterwards.
    endColorNodeNameEditing(store);
    const VideoColorGraph* graph = store.selectedClipColorGraph();
    if (!graph) {
        store.startVideoColorGraph();
        return;
    }
    const VideoColorNode* selected = store.selectedVideoColorNode();
    if (!selected) return;
    std::optional<Uuid> anchorID = selected->id;
    // Nothing can follow the output, so its first input becomes the anchor. With A feeding a
    // selected output, the new node takes A as its input; an output without inputs gives no anchor
    // and nothing happens.
    if (selected->kind == VideoColorNodeKind::output)
        anchorID = selected->inputs.empty() ? std::nullopt : std::optional<Uuid>(selected->inputs.front().nodeID);
    const VideoColorNode* anchor = findByID(graph->nodes, anchorID);
    if (!anchor) return;
    const auto corrections = std::count_if(graph->nodes.begin(), graph->nodes.end(), [](const VideoColorNode& n) {
        return n.kind == VideoColorNodeKind::correction;
    });
    // The number comes from how many correction nodes exist, not from their names: with two
    // present the new one is called "보정 3".
    VideoColorNode node = newCorrectionNode(Text("보정 " + std::to_string(corrections + 1)),
                                            {anchor->position.x + 200, anchor->position.y + 100}, {{anchor->id, 1}});
    const Uuid anchorKey = anchor->id;
    const Uuid nodeID = node.id;
    commitSelectedClipColorGraph(store, [&](VideoColorGraph& g) { insertSerialNode(g, anchorKey, node); });
    // A refused commit leaves the new ID out of the graph, and the selection then stays where it
    // was.
    if (graphNode(store, nodeID)) selectColorNode(store, nodeID);
}

void addParallelColorBranch(StudioStore& store) {
    endColorNodeNameEditing(store);
    const VideoColorNode* selected = store.selectedVideoColorNode();
    if (!selected || selected->kind != VideoColorNodeKind::correction || selected->inputs.empty()) return;
    const VideoColorNode s = *selected;
    // The branch reads the same first input as the selected node, so both work on the same source,
    // and the mix node takes the two as its inputs. For a node at (400, 100) the branch lands at
    // (400, 240) and the mix at (620, 170), halfway between them in height.
    VideoColorNode branch = newCorrectionNode(Text("병렬 보정"), {s.position.x, s.position.y + 140}, {s.inputs.front()});
    VideoColorNode mix{Uuid::random(),
                       Text("병렬 혼합"),
                       VideoColorNodeKind::parallel,
                       {s.position.x + 220, s.position.y + 70},
                       {{s.id, 1}, {branch.id, 1}},
                       true,
                       Adjustments{},
                       std::nullopt};
    const Uuid branchID = branch.id;
    commitSelectedClipColorGraph(store, [&](VideoColorGraph& g) { insertParallelBranch(g, s.id, mix, branch); });
    if (graphNode(store, branchID)) selectColorNode(store, branchID);
}

void deleteColorNode(StudioStore& store, const Uuid& nodeID) {
    const VideoColorNode* node = graphNode(store, nodeID);
    // Input and output nodes cannot be deleted, nor can a node without an input, since its first
    // input is the node that takes its place. Deleting B in A, B, C makes A the replacement.
    if (!node || (node->kind != VideoColorNodeKind::correction && node->kind != VideoColorNodeKind::parallel) ||
        node->inputs.empty())
        return;
    // The parameter is a reference and may point at an ID inside the graph about to be replaced;
    // the copy stays valid for the check after the commit.
    const Uuid removed = nodeID;
    const Uuid replacement = node->inputs.front().nodeID;
    store.endEditing();
    commitSelectedClipColorGraph(store, [&](VideoColorGraph& g) { removeNode(g, removed, replacement); });
    if (!graphNode(store, removed)) selectColorNode(store, replacement);
}

void connectColorNodeInput(StudioStore& store, const Uuid& sourceID, const Uuid& targetID, std::size_t inputIndex) {
    if (sourceID == targetID) return;
    const VideoColorNode* source = graphNode(store, sourceID);
    const VideoColorNode* target = graphNode(store, targetID);
    // Only an input slot that already exists can be given another source; this never adds a slot.
    // Further rules on the graph's shape are left to the validation in the commit.
    if (!source || source->kind == VideoColorNodeKind::output || !target || inputIndex >= target->inputs.size()) return;
    const Uuid from = sourceID;
    const Uuid to = targetID;
    commitSelectedClipColorGraph(store, [&](VideoColorGraph& g) {
        updateNode(g, to, [&](VideoColorNode& n) { setInputSource(n, inputIndex, from); });
    });
}

void moveColorNode(StudioStore& store, const VideoColorNodeTarget& target, int direction) {
    if (*store.isBusy || !isCurrentColorNodeTarget(store, target)) return;
    const VideoColorGraph* graph = store.selectedClipColorGraph();
    // The swap is planned before anything changes, so a move that is not possible returns without
    // ending the edit in progress.
    if (!graph || !graph->serialSwapPlan(target.nodeID, direction)) return;
    const Uuid nodeID = target.nodeID;
    store.endEditing();
    commitSelectedClipColorGraph(store, [&](VideoColorGraph& g) { g.moveCorrectionNode(nodeID, direction); });
}

// Selection and names.

void selectColorNode(StudioStore& store, const Uuid& nodeID) {
    if (!graphNode(store, nodeID)) return;
    const Uuid id = nodeID;
    const VideoColorNode* effective = store.selectedVideoColorNode();
    // Choosing the node that is already in effect leaves its name field open.
    if (!effective || effective->id != id) endColorNodeNameEditing(store);
    store.endEditing();
    store.selectedColorNode = id;
    if (store.videoMaskNodeID->has_value()) {
        // The node is looked up again because ending the edits above may have replaced the graph.
        // Mask editing is only redirected when it was already on, and a node that is not a
        // correction turns it off.
        const VideoColorNode* node = graphNode(store, id);
        store.videoMaskNodeID =
            node && node->kind == VideoColorNodeKind::correction ? std::optional<Uuid>(id) : std::nullopt;
        store.videoMaskFrameEditing = false;
    }
    store.selectedMask = std::nullopt;
    store.selectedMaskComponent = std::nullopt;
    store.placeCreativePanel(CreativePanelKind::adjustments, TimelinePlacement::right);
    store.showInspectorTab("색상");
}

std::optional<VideoColorNodeTarget> videoColorNodeTarget(const StudioStore& store, const Uuid& nodeID) {
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip || !graphNode(store, nodeID)) return std::nullopt;
    return VideoColorNodeTarget{store.session, store.project->id, store.project->workspace, clip->id, nodeID};
}

// Every part has to match, so a target taken for one clip goes stale once another clip, document
// or workspace is current, or once the node is deleted.
bool isCurrentColorNodeTarget(const StudioStore& store, const VideoColorNodeTarget& target) {
    return target.sessionID == store.session && target.projectID == store.project->id &&
           target.workspace == store.project->workspace && store.selectedClip->has_value() &&
           **store.selectedClip == target.clipID && graphNode(store, target.nodeID);
}

std::optional<VideoColorNodeNameDraft> colorNodeNameDraft(const StudioStore& store, const Uuid& nodeID) {
    const std::optional<VideoColorNodeTarget> target = videoColorNodeTarget(store, nodeID);
    if (!target) return std::nullopt;
    const VideoColorNode* node = graphNode(store, nodeID);
    // The name is stored twice: one copy stays as the original to compare against at commit, the
    // other is the text being edited.
    return VideoColorNodeNameDraft{*target, *store.editingCancellationRevision, node->name, node->name};
}

bool commitColorNodeNameDraft(StudioStore& store, const VideoColorNodeNameDraft& draft) {
    // A changed cancellation revision means the draft was made before a cancellation, and its text
    // must not be applied any more.
    if (*store.isBusy || draft.cancellationRevision != *store.editingCancellationRevision ||
        !isCurrentColorNodeTarget(store, draft.target))
        return false;
    const Uuid nodeID = draft.target.nodeID;
    const auto nameNow = [&]() -> std::optional<Text> {
        const VideoColorNode* node = graphNode(store, nodeID);
        return node ? std::optional<Text>(node->name) : std::nullopt;
    };
    const std::optional<Text> current = nameNow();
    // If the node was renamed after the draft was taken, the draft is refused and the newer name
    // stays.
    if (!current || *current != draft.originalName) return false;
    // Trimming comes before the cut, so three leading spaces and 85 letters keep the first 80
    // letters. A name of blanks alone ends up empty and is refused.
    const Text name(graphemePrefix(trimmedWhitespace(draft.name), kMaxNodeNameLength));
    if (name.empty()) return false;
    if (name == *current) return true;
    store.endEditing();
    commitSelectedClipColorGraph(store, [&](VideoColorGraph& g) {
        updateNode(g, nodeID, [&](VideoColorNode& n) { rename(n, name); });
    });
    // Read back from the store, because a refused commit leaves the old name without telling this
    // function.
    return nameNow() == name;
}

// Colour target edits.

void resetColorTargetNoiseReduction(StudioStore& store) {
    store.updateColorTargetAdjustments([](Adjustments& a) {
        a.noiseReduction = 0;
        a.noiseReductionSettings = std::nullopt;
    });
}

void setColorTargetNoiseReduction(StudioStore& store, bool isEnabled, double luminance, double color, double detail) {
    // The settings are replaced as a whole, while the separate noiseReduction value keeps what it
    // had; only the reset clears both.
    store.updateColorTargetAdjustments([&](Adjustments& a) {
        a.noiseReductionSettings = NoiseReductionSettings{isEnabled, luminance, color, detail};
    });
}

void applyOwnColorRecipe(StudioStore& store, std::vector<float> controls, std::vector<std::vector<float>> curves,
                         double strength, const std::string& modelID) {
    OwnColorRecipe recipe;
    recipe.controls = std::move(controls);
    recipe.curves = std::move(curves);
    recipe.strength = strength;
    recipe.modelID = Text(modelID);
    // The whole recipe is replaced, so controls, curves, strength and model ID always come from
    // the same call.
    store.updateColorTargetAdjustments([&](Adjustments& a) { a.ownColor = recipe; });
}

}  // namespace kavri
