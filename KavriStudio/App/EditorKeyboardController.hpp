#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Workspace/EditorShortcutContext.hpp"
#include "Workspace/EditorShortcutSettings.hpp"

namespace kavri {

class StudioStore;

// Turns key presses into editor actions on the store of the active editor window. The window
// system hands it each key press with the conditions of the window it belongs to (the host
// view's event filter does that); the application's menus call performFromMenu. One controller
// lives for the whole application. Main thread only.
class EditorKeyboardController {
public:
    explicit EditorKeyboardController(EditorShortcutSettings& settings);

    EditorShortcutSettings& settings() const { return settings_; }
    // The store of the active editor window; none while no editor window is active.
    void setStore(StudioStore* store);
    StudioStore* store() const;

    struct KeyEvent {
        KeyPressFacts press;
        bool isKeyDown = true;
        bool isAutoRepeat = false;
    };
    enum class Outcome {
        passOn,         // the window and its focused control get the event
        consumed,       // the shortcut acted (or was swallowed)
        leaveToMenu,    // a menu command carries this key: the menu performs it
    };
    // A history the key window keeps of its own, apart from the project's (a sheet's field edits):
    // while the window has one, it alone decides what the undo keys do.
    struct WindowHistory {
        std::function<bool(bool redo)> canStep;
        std::function<void(bool redo)> step;
    };
    // Decides and, where allowed, performs. A binding with Ctrl is left to the menu command that
    // carries it when `menuCarries` says one does. The undo keys step `windowHistory` when given,
    // else the store's history.
    Outcome handleKey(const KeyEvent& event, const EditorShortcutContext& context,
                      const std::function<bool(EditorShortcutAction)>& menuCarries = {},
                      const WindowHistory* windowHistory = nullptr);
    // A menu command of an action: `keyContext` is the context of the key press that fired it,
    // absent when it was chosen with the pointer. Fired by its key while typing or a canvas tool
    // would refuse the key, it ends them first and runs.
    void performFromMenu(EditorShortcutAction action, const std::optional<EditorShortcutContext>& keyContext,
                         bool isAutoRepeat = false);
    void dispatch(EditorShortcutAction action, bool isAutoRepeat);
    void perform(EditorShortcutAction action);

    // The application stopped being the active one (or the last window closed).
    void applicationResigned();
    void menuBeganTracking() { stopHeld_ = false; }
    bool stopHeld() const { return stopHeld_; }

    // The store's undo and redo, for the undo keys and the Edit menu, when nothing in front of the
    // editor keeps its own history: false on the home screen, while busy or under a sheet.
    bool canUndoRedo(bool redo, bool modalPresented) const;
    void undoRedo(bool redo, bool modalPresented);

    static constexpr double kZoomStep = 1.25;
    static constexpr double kMinimumZoom = 0.000001;
    static constexpr double kMaximumZoom = 8;

private:
    EditorShortcutSettings& settings_;
    std::weak_ptr<StudioStore*> store_;
    StudioStore* storePointer_ = nullptr;
    bool stopHeld_ = false;
};

}  // namespace kavri
