#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

namespace kavri {

class StudioStore;

// The editor row's area beside the navigation rail. Its centre is the monitor slot: the program
// monitor in timeline workspaces; until a photo canvas view is placed there, photo workspaces
// show the project's canvas as an empty frame of the canvas size. The media
// sidebar, the panel docks and the timeline dock nest around the slot as their views arrive.
// Photo workspaces draw the empty canvas as a checkerboard, timeline workspaces as black with the
// playhead's timecode.
class StudioEditorAreaView : public QWidget {
public:
    explicit StudioEditorAreaView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    // Places the view that shows the program or the photo in the monitor slot.
    void setMonitorView(QWidget* view);
    QWidget* monitorView() const { return monitor_; }
    // The empty canvas frame as drawn for the current size, in widget coordinates.
    QRectF canvasFrame() const;
    // The slot's label above the frame and the line under it (timecode and format, or size).
    QString title() const;
    QString caption() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Timeline workspaces show the program monitor in the slot.
    void showMonitorOfWorkspace();

    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> monitor_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
