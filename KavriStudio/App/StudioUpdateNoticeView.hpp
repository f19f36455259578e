#pragma once

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Updates/StudioUpdateController.hpp"

class QLabel;
class QPushButton;

namespace kavri {

// The alert that tells the user what an update check found, shown as a sheet on a window. Its
// texts are plain text: release notes come from the network. The clicked button decides the
// choice (the first downloads, the third skips the release, anything else is "later").
class StudioUpdateNoticeView : public QMessageBox {
public:
    StudioUpdateNoticeView(const StudioUpdateNotice& notice, QWidget* window);

    const std::vector<QPushButton*>& noticeButtons() const { return buttons_; }
    // The choice the user's answer stands for; "later" until a button was clicked.
    StudioUpdateChoice choice() const;

private:
    std::vector<QPushButton*> buttons_;
};

// The window side of the update controller: when a notice may appear (the application active,
// a window in front without a sheet or a pressed mouse button, and for automatic notices nobody
// typing), how it appears (a notice sheet on that window) and how a link opens (the browser).
StudioUpdateLinks studioUpdateWindowLinks();

// The update settings: what this build checks, when it last asked, the skipped release, and a
// manual check. Shows "이 빌드는 업데이트를 확인하지 않습니다" when the build names no update host.
class StudioUpdateSettingsView : public QDialog {
public:
    StudioUpdateSettingsView(StudioUpdateController& controller, UserDefaults& defaults, QString version,
                             QWidget* parent = nullptr);
    ~StudioUpdateSettingsView() override;

    QPushButton* checkButton() const { return check_; }
    QPushButton* clearSkipButton() const { return clearSkip_; }
    // The value texts of the rows, in order: version, server, last check, skipped release.
    QStringList values() const;

private:
    void refresh();

    StudioUpdateController& controller_;
    UserDefaults& defaults_;
    QString version_;
    std::vector<QLabel*> values_;
    QPushButton* check_ = nullptr;
    QPushButton* clearSkip_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
