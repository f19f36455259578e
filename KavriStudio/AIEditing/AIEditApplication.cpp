/*
 * Commits a plan to the open window. The executor works on a copy, so a refused or empty plan
 * returns before editing ends or playback pauses.
 */
#include "AIEditing/AIEditApplication.hpp"

#include <algorithm>

#include "AIEditing/AIEditExecutor.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

int applyAIEditPlan(StudioStore& store, const std::string& message, const std::vector<AIEditAction>& actions,
                    const StudioProject& requestedProject) {
    if (!(*store.project == requestedProject)) throw AIEditError(kAIEditProjectChangedMessage);
    if (*store.isBusy) throw AIEditError(kAIEditBusyMessage);
    AIEditExecutor::Result result = AIEditExecutor::apply(message, actions, *store.project);
    if (result.actionCount < 1) return 0;
    // Read before the edit and limited afterwards: a playhead at 12 s on a timeline cut to 9 s
    // lands on 9.
    const double playhead = *store.playheadTime;
    store.endEditing();
    store.editorTransport().pause();
    // Raises the schema version, stamps the date and records the one undo entry.
    store.applyDocumentEdit(std::move(result.project));
    store.editorTransport().seek(std::min(playhead, store.project->timelineDuration()), true);
    store.status = "AI 편집 " + std::to_string(result.actionCount) + "개 적용 · 실행 취소 한 번으로 복원";
    return result.actionCount;
}

}  // namespace kavri
