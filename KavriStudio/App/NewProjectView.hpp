#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kavri {

class StudioStore;

// The sheet in which the user names a new project and picks the workspace it starts in. The
// store makes the project (trimming the name); the sheet closes once it reports success and
// stays open, with what was typed, when the store was told not to leave the current project.
class NewProjectView : public QDialog {
public:
    explicit NewProjectView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QComboBox* workspacePicker() const { return workspace_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool isCreating() const { return creating_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void create();
    void updateCreateButton();

    std::shared_ptr<StudioStore> store_;
    QLineEdit* name_ = nullptr;
    QComboBox* workspace_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool creating_ = false;
};

}  // namespace kavri
