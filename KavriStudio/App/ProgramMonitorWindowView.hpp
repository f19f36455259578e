#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Values/Rect.hpp"

namespace kavri {

class StudioStore;
class VideoProgramMonitorView;

// The separate program monitor window of an editor window ("KAVRI.Monitor"), a window of its own
// owned by the editor window, so that keys pressed in it reach the editor's store. It reports its
// moves, resizes and close button; the controller below decides what they do.
class ProgramMonitorWindowView : public QWidget {
public:
    ProgramMonitorWindowView(std::shared_ptr<StudioStore> store, QWidget* editorWindow);
    VideoProgramMonitorView* monitor() const { return monitor_; }

    std::function<void()> frameChanged;
    std::function<void()> closeRequested;

protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    VideoProgramMonitorView* monitor_ = nullptr;
};

// Keeps the separate monitor window of one editor window in step with its store: shown while the
// monitor is detached in a timeline workspace, reshaped for portrait and landscape requests,
// titled with the project's name, maximised and restored on request. Bursts of changes are
// synchronised once, on the main queue. Main thread only.
class MonitorWindowController : public QObject {
public:
    explicit MonitorWindowController(QObject* parent = nullptr);
    ~MonitorWindowController() override;

    void attach(std::shared_ptr<StudioStore> store, QWidget* editorWindow);
    // Closes the separate window and lets go of the store.
    void detach();

    ProgramMonitorWindowView* window() const { return window_; }
    int synchronisations() const { return synchronisations_; }
    // The visible area of every screen, in screen order; replaceable for tests.
    std::function<std::vector<Rect>()> screens;

private:
    void schedule();
    void synchronise();
    void closeWindow();
    void recordFrame();

    QPointer<ProgramMonitorWindowView> window_;
    QPointer<QWidget> editorWindow_;
    std::weak_ptr<StudioStore> store_;
    std::vector<Connection> connections_;
    bool pendingZoom_ = false;
    bool scheduled_ = false;
    int synchronisations_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
