#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QLabel;
class QToolButton;

namespace kavri {

class CanvasViewportController;
class NativePanelDivider;
class VideoScopesPanel;
class MonitorWindowController;
class StudioStore;
class TimelineToolPaletteView;

// The editor row's area beside the navigation rail. Its centre is the monitor slot: the program
// monitor in timeline workspaces, the photo canvas in the image and raw workspaces. While the
// scopes are on they take the slot's bottom, under a divider that sets their height. While the
// program monitor has a window of its own, the slot shows the sequence as an empty black frame
// of the canvas size with the playhead's timecode. In the image workspace the photo tools stand
// in a column on the slot's right, in video and motion the timeline tools once the user has put
// them "모니터 오른쪽". Each document session (another project, or the same one opened again)
// leaves a tone or texture band for the plain picture and fits the photo. The media sidebar, the
// panel docks and the timeline dock nest around the slot as their views arrive.
class StudioEditorAreaView : public QWidget {
public:
    // `scopeHeight` is the height the user asked of the scopes (the window's, so that it outlives
    // the area); without one the area keeps its own, starting at 220.
    explicit StudioEditorAreaView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr,
                                  std::shared_ptr<double> scopeHeight = nullptr);

    // Places the view that shows the program or the photo in the monitor slot.
    void setMonitorView(QWidget* view);
    QWidget* monitorView() const { return monitor_; }
    // The photo tool column right of the canvas (image workspace only), else null.
    QWidget* photoToolColumn() const { return timelineTools_ ? nullptr : tools_.data(); }
    // The timeline tools right of the monitor (video and motion, placed "monitorRight"), else null.
    TimelineToolPaletteView* timelineToolColumn() const { return timelineTools_; }
    QWidget* toolColumn() const { return tools_; }
    // The empty canvas frame as drawn for the current size, in widget coordinates.
    QRectF canvasFrame() const;
    // The height a docked program monitor needs to keep a picture of the monitor's minimum height
    // besides its rows, with the scopes' minimum under it while they are shown; 0 otherwise.
    double contentMinimumHeight() const;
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
    // The bar between the monitor and the scopes that sets the scopes' height (null without scopes).
    NativePanelDivider* scopesDivider() const { return scopesDivider_; }
    double requestedScopeHeight() const { return *scopeHeight_; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Timeline workspaces show the program monitor in the slot.
    void showMonitorOfWorkspace();
    void showToolColumn();
    void placeDockingMenu();
    void layOutSlot();
    void showScopes();
    void startDocumentSession();

    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> monitor_;
    MonitorWindowController* monitorWindow_ = nullptr;
    // The photo canvas's zoom and scroll, kept while the area lives.
    std::shared_ptr<CanvasViewportController> photoViewport_;
    // The document session and project the area shows; a change of either starts a new session.
    Uuid shownSession_;
    Uuid shownProject_;
    QToolButton* docking_ = nullptr;
    QPointer<QWidget> tools_;
    TimelineToolPaletteView* timelineTools_ = nullptr;  // inside tools_ while it holds the timeline tools
    QPointer<QWidget> scopes_;
    VideoScopesPanel* scopesPanel_ = nullptr;
    QLabel* scopeError_ = nullptr;
    NativePanelDivider* scopesDivider_ = nullptr;
    std::shared_ptr<double> scopeHeight_;
    bool followingDivider_ = false;  // the divider's own change: its range stays as configured
    std::vector<Connection> connections_;
};

}  // namespace kavri
