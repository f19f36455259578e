#pragma once

#include <QObject>

#include <optional>

#include "App/EditorKeyboardController.hpp"
#include "Masks/PhotoSelectionState.hpp"
#include "Workspace/EditorShortcutContext.hpp"
#include "Workspace/EditorShortcuts.hpp"

class QAction;
class QKeyEvent;
class QWidget;

namespace kavri {

class EditorKeyboardController;
class SheetHistoryView;
class StudioStore;
class WorkspaceDocuments;

// Watches every key press and release of the application and hands those of editor windows to
// the keyboard controller, with the conditions of the window they belong to. Installed once on
// the application object.
class EditorShortcutHostView : public QObject {
public:
    EditorShortcutHostView(EditorKeyboardController& controller, WorkspaceDocuments& documents, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The context of a key press in this window now.
    EditorShortcutContext context(QWidget* window) const;
    // The context of the key press that fired the menu item now, or none when the item was chosen
    // with the pointer or from an open menu.
    std::optional<EditorShortcutContext> menuKeyContext(const QAction* item);
    // The store an editor window (or the active one) works on.
    StudioStore* storeFor(QWidget* window) const;

    // The history of its own that the window keeps for the undo keys, or none (also while another
    // window is modal over it).
    static SheetHistoryView* windowHistory(const QWidget* window);
    static KeyPressFacts keyPressFacts(const QKeyEvent& event);
    // The press as the photo selection reads it: Escape, Backspace, Return and keypad Enter by
    // name, other keys by their binding's one character.
    static PhotoSelectionKeyPress photoSelectionKeyPress(const QKeyEvent& event,
                                                         const EditorKeyboardController::KeyEvent& keyEvent);
    static bool isTextInputWidget(const QWidget* widget);

    // Identifiers of the windows of an editor window that are not the window itself.
    static bool isServedWindowName(const QString& objectName);

private:
    EditorKeyboardController& controller_;
    WorkspaceDocuments& documents_;
    const QAction* keyFiredItem_ = nullptr;  // the menu item whose key the last shortcut event carried
};

}  // namespace kavri
