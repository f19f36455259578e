#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "Platform/Foundation/Signal.hpp"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;

namespace kavri {

class StudioStore;
class StudioToolbarButton;

// The top row of an editor window: the brand, the menus, the project's name as an editable field
// with a mark for unsaved changes (editor only), and the five buttons: open (with the open menu on
// a secondary click), import media, save, settings and shortcuts, command search. A rename is an
// ordinary document edit, one undo step per change of the text; a name that would be empty is
// refused.
class StudioTitleBarView : public QWidget {
public:
    explicit StudioTitleBarView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    // Places the window's menu bar after the brand.
    void setMenuBar(QMenuBar* menuBar);

    QLineEdit* nameField() const { return nameField_; }
    QWidget* unsavedMark() const { return unsavedMark_; }
    StudioToolbarButton* openButton() const { return openButton_; }
    StudioToolbarButton* importButton() const { return importButton_; }
    StudioToolbarButton* saveButton() const { return saveButton_; }
    StudioToolbarButton* settingsButton() const { return settingsButton_; }
    StudioToolbarButton* searchButton() const { return searchButton_; }
    // What the settings button opens: the application's shortcut settings, given by the window.
    std::function<void()> openSettings;
    // The menu of the open button (secondary click), built afresh from the store.
    QMenu* makeOpenMenu(QWidget* parent);

    static constexpr int kHeight = 44;
    static constexpr int kNameWidthLimit = 260;

private:
    void renameProject(const QString& text);
    void showProjectName();
    void fitNameField();
    static constexpr int kNameFieldPadding = 10;  // the field's own padding and frame, each side
    void updateForState();

    std::shared_ptr<StudioStore> store_;
    QHBoxLayout* row_ = nullptr;
    QWidget* titleGroup_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QWidget* unsavedMark_ = nullptr;
    StudioToolbarButton* openButton_ = nullptr;
    StudioToolbarButton* importButton_ = nullptr;
    StudioToolbarButton* saveButton_ = nullptr;
    StudioToolbarButton* settingsButton_ = nullptr;
    StudioToolbarButton* searchButton_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
