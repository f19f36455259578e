#pragma once

#include <QDialog>

#include <map>

#include "Workspace/EditorShortcutSettings.hpp"

class QLabel;
class QLineEdit;
class QToolButton;

namespace kavri {

// The settings page of the keyboard shortcuts: a private draft of every action's binding, handed
// whole to the shortcut settings on "저장", so an invalid set never reaches the keyboard.
class ShortcutSettingsView : public QDialog {
public:
    explicit ShortcutSettingsView(EditorShortcutSettings& settings, QWidget* parent = nullptr);

    const EditorShortcutBindings& draft() const { return draft_; }
    QString message() const;
    QLineEdit* keyField(EditorShortcutAction action) const { return rows_.at(action).key; }
    // The toggle of one modifier bit (ShortcutModifiers::command, …) of an action's row.
    QToolButton* modifierToggle(EditorShortcutAction action, std::int64_t member) const;
    // The buttons "Premiere 기반 기본값" and "저장".
    void restoreDefaults();
    void save();

    static constexpr const char* kSavedMessage = "단축키를 저장했습니다.";
    static constexpr const char* kDefaultsMessage = "저장을 누르면 기본값을 적용합니다.";

private:
    struct Row {
        QLineEdit* key = nullptr;
        std::map<std::int64_t, QToolButton*> toggles;
    };
    void showDraft();

    EditorShortcutSettings& settings_;
    EditorShortcutBindings draft_;
    std::map<EditorShortcutAction, Row> rows_;
    QLabel* message_ = nullptr;
};

}  // namespace kavri
