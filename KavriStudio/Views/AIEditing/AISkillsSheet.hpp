#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AIEditing/AIEditingStore.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kavri {

// The editing skills: the list with its enable boxes and an editor for one skill at a time. The
// editor changes only the sheet until "스킬 저장"; saving, deleting and enabling go through the
// assisted-editing store.
class AISkillsSheet : public QDialog {
public:
    // `chooseMarkdown` asks for the file to import; the open panel when empty.
    AISkillsSheet(std::shared_ptr<AIEditingStore> assistant,
                  std::function<std::optional<std::filesystem::path>()> chooseMarkdown = {}, QWidget* parent = nullptr);
    ~AISkillsSheet() override;

    void loadEditor(const AIEditingSkill* skill);
    void saveEditor();
    void deleteSelected();
    void toggleRow(const Uuid& id);
    void importMarkdown();

    const std::optional<Uuid>& selected() const { return selected_; }
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* instructionsField() const { return instructions_; }
    QLabel* sourceLabel() const { return source_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    void rebuildList();
    void showSource();
    void setStatus(const QString& text);
    void refreshButtons();

    std::shared_ptr<AIEditingStore> assistant_;
    std::function<std::optional<std::filesystem::path>()> chooseMarkdown_;
    std::optional<Uuid> selected_;
    std::string sourceText_;
    bool enabled_ = true;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* instructions_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
