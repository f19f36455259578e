#include "Workspace/EditorShortcutContext.hpp"

namespace kavri {

bool EditorShortcutContext::allows(EditorShortcutAction action) const {
    using A = EditorShortcutAction;
    if (!isServedKeyWindow || textInputFocused || modalPresented || menuTracking || showingHome) return false;
    if (isSourceMonitorWindow) return !isBusy && isSourceMonitorAction(action);
    switch (action) {
    case A::sourceIn:
    case A::sourceOut:
    case A::clearSourceRange: return false;
    case A::selectionTool:
    case A::handTool:
    case A::zoomTool: return !isBusy;
    case A::rippleTrimPrevious:
    case A::rippleTrimNext: return !mouseButtonDown && usesTimeline && !isBusy;
    case A::exportMovie:
    case A::compare:
    case A::deleteClip: return !isBusy && !photoToolActive;
    default: return usesTimeline && !isBusy && !photoToolActive;
    }
}

}  // namespace kavri
