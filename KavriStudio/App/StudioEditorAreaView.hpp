#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QToolButton;

namespace kavri {

class CanvasViewportController;
class VideoScopesPanel;
class MonitorWindowController;
class StudioStore;

// The editor row's area beside the navigation rail. Its centre is the monitor slot: the program
// monitor in timeline workspaces, the photo canvas in the image and raw workspaces. While the
// program monitor has a window of its own, the slot shows the sequence as an empty black frame
// of the canvas size with the playhead's timecode. In the image workspace the photo tools stand
// in a column on the slot's right. The media sidebar, the panel docks and the
// timeline dock nest around the slot as their views arrive.
class StudioEditorAreaView : public QWidget {
public:
    explicit StudioEditorAreaView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    // Places the view that shows the program or the photo in the monitor slot.
    void setMonitorView(QWidget* view);
    QWidget* monitorView() const { return monitor_; }
    // The photo tool column right of the canvas (image workspace only), else null.
    QWidget* photoToolColumn() const { return photoTools_; }
    // The empty canvas frame as drawn for the current size, in widget coordinates.
    QRectF canvasFrame() const;
    // The slot's label above the frame and the line under it (timecode and format, or size).
    QString title() const;
    QString caption() const;
    // Keeps the separate monitor window while the monitor is detached.
    MonitorWindowController* monitorWindow() const { return monitorWindow_; }
    // Beside the title while the monitor is in its own window (video and motion).
    QToolButton* dockingMenuButton() const { return docking_; }
    // Under the monitor while the store's scopes are on (null otherwise), with the message of a
    // failed analysis below the panel.
    VideoScopesPanel* scopesPanel() const { return scopesPanel_; }
    QWidget* scopesArea() const { return scopes_; }
    // Under the program monitor in the motion workspace: the keyframe page of the selected clip.
    QWidget* keyframeArea() const { return keyframes_; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Timeline workspaces show the program monitor in the slot.
    void showMonitorOfWorkspace();
    void placeDockingMenu();
    void layOutSlot();
    void showScopes();

    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> monitor_;
    MonitorWindowController* monitorWindow_ = nullptr;
    // The photo canvas's zoom and scroll, kept while the area lives.
    std::shared_ptr<CanvasViewportController> photoViewport_;
    QToolButton* docking_ = nullptr;
    QPointer<QWidget> photoTools_;
    QPointer<QWidget> scopes_;
    QPointer<QWidget> keyframes_;
    VideoScopesPanel* scopesPanel_ = nullptr;
    QLabel* scopeError_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
