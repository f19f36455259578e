#include "Store/StudioStore.hpp"

namespace kavri {

void StudioStore::applyUndoRedo(bool redo, std::optional<WorkspaceHistory::StepScope> scope) {
    if (*isBusy) return;
    endEditing();  // a gesture in progress becomes its own entry before the step
    services_.editor->endColorSampling(*this);
    pointRangePreview = std::nullopt;
    refreshPreview();
    std::optional<std::pair<StudioProject, WorkspaceHistorySelection>> result;
    if (!runCommand([&] { result = workspaceHistory.step(*project, historySelection(), redo, scope); })) return;
    if (!result) return;
    editingCancellationRevision = *editingCancellationRevision + 1;
    editing = false;
    maskGesture_.reset();
    project = std::move(result->first);
    applyHistorySelection(result->second);
    // The step consumed the baseline, so this records nothing; it marks the document dirty.
    commitDocumentChange({.touchModified = true, .requestPreview = !scope.has_value()});
}

bool StudioStore::canStepCulling(const PhotoCullingSession& culling, bool redo) const {
    return culling.isCurrent(session, project->id, project->workspace) && !*isBusy &&
           workspaceHistory.canStep(*project, redo, WorkspaceHistory::StepScope::culling);
}

void StudioStore::stepCulling(const PhotoCullingSession& culling, bool redo) {
    if (canStepCulling(culling, redo)) applyUndoRedo(redo, WorkspaceHistory::StepScope::culling);
}

}  // namespace kavri
