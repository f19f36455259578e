#pragma once

#include "AIEditing/AIEditPlan.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

class StudioStore;

// Applies a plan to the window's project as one undo step, against the project the request was
// built from; returns the number of actions that changed clips (0: nothing happened at all).
// Throws when the project changed since, the window is busy, or the plan fails; then nothing
// changes. Keeps the playhead unless the timeline became shorter than it.
int applyAIEditPlan(StudioStore& store, const std::string& message, const std::vector<AIEditAction>& actions,
                    const StudioProject& requestedProject);

inline constexpr const char* kAIEditProjectChangedMessage = "AI 요청 후 프로젝트가 변경되었습니다. 현재 상태로 다시 요청하세요.";
inline constexpr const char* kAIEditBusyMessage = "진행 중인 작업이 끝난 뒤 AI 편집을 적용하세요.";

}  // namespace kavri
