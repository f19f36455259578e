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
    // The transport only moves the playhead: it goes on beside a canvas tool (in a timeline
    // workspace that is the video mask tool, which edits the mask at the playhead's frame).
    case A::playPause:
    case A::shuttleBack:
    case A::stop:
    case A::shuttleForward:
    case A::frameBack:
    case A::frameForward:
    case A::fiveFramesBack:
    case A::fiveFramesForward:
    case A::previousCut:
    case A::nextCut:
    case A::sequenceStart:
    case A::sequenceEnd: return usesTimeline && !isBusy;
    default: return usesTimeline && !isBusy && !photoToolActive;
    }
}

}  // namespace kavri
