#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "Modules/ResourceModuleManager.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kavri {

class StudioStore;

// The sheet in which the user installs, inspects, applies and removes resource modules and
// registers publishers' signing keys. It only shows the shared manager's state and calls its
// operations, so lists, texts and a running install outlive the sheet; closing it cancels nothing.
class ModuleManagerView : public QDialog {
public:
    ModuleManagerView(std::shared_ptr<StudioStore> store, ResourceModuleManager& manager, QWidget* parent = nullptr);
    ~ModuleManagerView() override;

    QPushButton* installFileButton() const { return installFile_; }
    QLineEdit* addressField() const { return address_; }
    QPushButton* downloadButton() const { return download_; }
    QToolButton* keysToggle() const { return keysToggle_; }
    QWidget* keysRow() const { return keysRow_; }
    QLineEdit* keyNameField() const { return keyID_; }
    QLineEdit* publicKeyField() const { return publicKey_; }
    QPushButton* registerKeyButton() const { return registerKey_; }
    QWidget* progressRow() const { return progressRow_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* emptyLabel() const { return empty_; }
    // The apply (or "미디어에 추가") button of one resource of one module; null when not listed.
    QPushButton* applyButton(const std::string& moduleID, const std::string& resourcePath) const;
    QToolButton* moduleMenuButton(const std::string& moduleID) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ApplyButton {
        QPushButton* button;
        std::string moduleID;
        std::string resourcePath;
        ResourceModuleManifest::Resource resource;
        InstalledResourceModule module;
    };

    void chooseArchive();
    void startDownload();
    void registerKey();
    void rebuildList();
    void updateStates();
    void updateMessage();

    std::shared_ptr<StudioStore> store_;
    ResourceModuleManager& manager_;
    QPushButton* installFile_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* download_ = nullptr;
    QToolButton* keysToggle_ = nullptr;
    QWidget* keysRow_ = nullptr;
    QLineEdit* keyID_ = nullptr;
    QLineEdit* publicKey_ = nullptr;
    QPushButton* registerKey_ = nullptr;
    QWidget* installRow_ = nullptr;
    QWidget* listContent_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* message_ = nullptr;
    std::vector<ApplyButton> applyButtons_;
    std::vector<std::pair<std::string, QToolButton*>> menuButtons_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
