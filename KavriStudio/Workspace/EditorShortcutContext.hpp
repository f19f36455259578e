#pragma once

#include "Workspace/EditorShortcuts.hpp"

namespace kavri {

// The conditions, taken per key press, that decide whether a shortcut may act in a window.
struct EditorShortcutContext {
    bool isServedKeyWindow = false;  // an editor window (or one of its own) and the active one
    bool textInputFocused = false;
    bool modalPresented = false;     // a modal window or sheet is up
    bool menuTracking = false;
    bool usesTimeline = false;       // the project's workspace has a timeline
    bool showingHome = false;
    bool isBusy = false;
    bool photoToolActive = false;    // liquify, retouch, retouch-source picking or mask editing
    bool isSourceMonitorWindow = false;
    bool mouseButtonDown = false;

    // Whether the action may run: never while typing, under a sheet or menu, or on the home
    // screen; in the source monitor only its own actions; elsewhere by the action's needs.
    bool allows(EditorShortcutAction action) const;
};

}  // namespace kavri
