/*
 * Keeps the colour node comparison in the store and applies it to a preview project. Setting a
 * choice records the session, project, workspace, clip and node it was made for. Reading it back
 * tests that record against the store, so a changed selection makes the choice final without
 * anything being cleared. Applying it rewires the output node in a graph copy, which reaches the
 * project only after validation.
 */
#include "Store/ColorNodePreview.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

ColorNodePreviewChoice choiceOf(ColorNodePreviewMode mode) {
    return mode == ColorNodePreviewMode::input ? ColorNodePreviewChoice::before : ColorNodePreviewChoice::through;
}

}  // namespace

const char* colorNodePreviewChoiceTitle(ColorNodePreviewChoice choice) {
    switch (choice) {
        case ColorNodePreviewChoice::final: return "최종";
        case ColorNodePreviewChoice::before: return "노드 전";
        case ColorNodePreviewChoice::through: return "노드까지";
    }
    return "최종";
}

bool canCompareSelectedColorNode(const StudioStore& store) {
    const VideoColorNode* node = store.selectedVideoColorNode();
    const VideoColorGraph* graph = store.selectedClipColorGraph();
    return node && node->kind == VideoColorNodeKind::correction && graph && graph->isEnabled;
}

bool isColorNodeComparisonCurrent(const StudioStore& store, const ColorNodeComparison& c) {
    const StudioProject& project = *store.project;
    if (c.sessionID != store.session || c.projectID != project.id || c.workspace != project.workspace) return false;
    if (!editsVideo(project.workspace)) return false;
    // Tested before the node, so a node is compared only while its own clip is selected.
    if (!store.selectedClip->has_value() || **store.selectedClip != c.clipID) return false;
    const VideoColorNode* node = store.selectedVideoColorNode();
    if (!node || node->id != c.nodeID) return false;
    return canCompareSelectedColorNode(store);
}

ColorNodePreviewChoice colorNodePreviewMode(const StudioStore& store) {
    // The before-and-after view wins over a stored comparison, which stays in the store untouched.
    if (*store.compareOriginal) return ColorNodePreviewChoice::final;
    const std::optional<ColorNodeComparison>& c = *store.colorNodeComparison;
    if (c && isColorNodeComparisonCurrent(store, *c)) return choiceOf(c->mode);
    return ColorNodePreviewChoice::final;
}

void setColorNodePreviewMode(StudioStore& store, ColorNodePreviewChoice choice) {
    // Comes first, so the selection and node below are read after editing has ended.
    store.finishInteractiveEditing();
    if (choice != ColorNodePreviewChoice::final && editsVideo(store.project->workspace) && store.selectedClip->has_value() &&
        canCompareSelectedColorNode(store)) {
        // Must be turned off, or colorNodePreviewMode would go on returning final.
        if (*store.compareOriginal) store.compareOriginal = false;
        store.colorNodeComparison =
            ColorNodeComparison{store.session, store.project->id, store.project->workspace, **store.selectedClip,
                                store.selectedVideoColorNode()->id,
                                choice == ColorNodePreviewChoice::before ? ColorNodePreviewMode::input : ColorNodePreviewMode::output};
        return;
    }
    // Reached for the final choice and for a selection that cannot be compared.
    store.colorNodeComparison = std::nullopt;
}

void applyColorNodeComparison(const StudioStore& store, StudioProject& project) {
    const ColorNodePreviewChoice mode = colorNodePreviewMode(store);
    if (mode == ColorNodePreviewChoice::final) return;
    const std::optional<ColorNodeComparison>& c = *store.colorNodeComparison;
    if (!c) return;
    std::optional<std::size_t> clipIndex;
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (project.clips[i].id == c->clipID) {
            clipIndex = i;
            break;
        }
    if (!clipIndex || !project.clips[*clipIndex].colorGraph) return;
    // Changes go to this copy; the pointers found below point into it and hold because no node is
    // added or removed.
    VideoColorGraph graph = *project.clips[*clipIndex].colorGraph;
    const VideoColorNode* compared = nullptr;
    for (const VideoColorNode& n : graph.nodes)
        if (n.id == c->nodeID) {
            compared = &n;
            break;
        }
    VideoColorNode* output = nullptr;
    for (VideoColorNode& n : graph.nodes)
        if (n.id == graph.outputID) {
            output = &n;
            break;
        }
    // A node without inputs is refused for both choices, not just for the picture before it.
    if (!compared || !output || compared->inputs.empty()) return;
    // For A, B, output with B compared, before links the output to A and through links it to B.
    // Only the first input counts as the picture before.
    const Uuid source = mode == ColorNodePreviewChoice::before ? compared->inputs.front().nodeID : compared->id;
    // Replaces the whole input list, so nothing else feeds the output.
    output->inputs = {VideoColorInput{source, 1.0}};
    try {
        graph.validated();
    } catch (const StudioError&) {
        return;  // the preview keeps the stored graph
    }
    project.clips.mutableAt(*clipIndex).colorGraph = std::move(graph);
}

}  // namespace kavri
