#pragma once

#include <QDialog>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Modules/MogrtBridge.hpp"
#include "Platform/Foundation/Signal.hpp"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace kavri {

class StudioStore;

// The sheet that connects a window's project to Premiere Pro through the template bridge: the
// plug-in installer, the template list, the export preset and exchange folder, creating or
// linking a job, and the job's answer and rendered movie. Each presentation makes its own bridge
// over the store's settings; every outcome ends as the bridge's one status line. A job being made
// or a render being added disables the whole sheet and keeps the bridge and the store alive until
// it ends, also when the sheet has closed.
class MogrtConnectionView : public QDialog {
public:
    static constexpr const char* kPluginResource = "MogrtBridge/KAVRI MOGRT Bridge.ccx";
    static constexpr const char* kHelpAddress = "https://developer.adobe.com/premiere-pro/uxp/plugins/";

    MogrtConnectionView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~MogrtConnectionView() override;

    MogrtBridge& bridge() const { return *bridge_; }
    // Opens a file or address with the desktop's handler; true when it was handed over.
    std::function<bool(const QUrl&)> openExternal;

    QWidget* content() const { return content_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* installButton() const { return install_; }
    QComboBox* templatePicker() const { return picker_; }
    QPushButton* addTemplatesButton() const { return addTemplates_; }
    QLabel* presetLabel() const { return presetName_; }
    QPushButton* presetButton() const { return choosePreset_; }
    QLabel* exchangeFolderLabel() const { return folderName_; }
    QPushButton* exchangeFolderButton() const { return chooseFolder_; }
    QPushButton* newJobButton() const { return newJob_; }
    QPushButton* openJobButton() const { return openJob_; }
    QWidget* jobRow() const { return jobRow_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* addToMediaButton() const { return addToMedia_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* statusLabel() const { return status_; }

private:
    void openPluginInstaller();
    void chooseTemplates();
    void choosePreset();
    void chooseExchangeFolder();
    void openJob();
    void revealJobFolder();
    void checkConnection();
    void startNewJob();
    void addRenderToMedia();
    // The linked job folder, resolved; throws when there is none or it has gone.
    std::filesystem::path linkedJobFolder() const;
    // Runs a long operation with the bridge busy; it calls `finished` once, on the main thread.
    void runBusy(std::function<void(std::function<void(std::exception_ptr)> finished)> operation);
    void showFailure(std::exception_ptr failure);
    void showConfiguration();
    void showBusy();

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<MogrtBridge> bridge_;
    QWidget* content_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* install_ = nullptr;
    QComboBox* picker_ = nullptr;
    QPushButton* addTemplates_ = nullptr;
    QLabel* presetName_ = nullptr;
    QPushButton* choosePreset_ = nullptr;
    QLabel* folderName_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    QPushButton* newJob_ = nullptr;
    QPushButton* openJob_ = nullptr;
    QWidget* jobRow_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* addToMedia_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
