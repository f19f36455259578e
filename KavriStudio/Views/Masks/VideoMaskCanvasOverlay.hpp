#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Store/StudioStoreMaskCanvasVideo.hpp"

namespace kavri {

class StudioStore;

// The masks of the video-mask target over the program monitor's picture, as they stand at the
// playhead, with handles to drag. It lies over the whole picture and takes the pointer only while
// mask editing on the monitor is live; otherwise presses fall through to the monitor below.
class VideoMaskCanvasOverlay : public QWidget {
public:
    explicit VideoMaskCanvasOverlay(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VideoMaskCanvasOverlay() override;

    const VideoMaskPointerSession& pointer() const { return pointer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void hideEvent(QHideEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void refresh();
    // Something the drag depends on changed: what was dragged is kept, the rest of the press ignored.
    void interrupt();
    void send(VideoMaskPointerSession::Phase phase, const QPointF& at);

    std::shared_ptr<StudioStore> store_;
    VideoMaskPointerSession pointer_;
    Point pressLocation_;
    bool pressed_ = false;
    std::optional<Point> hover_;  // the pointer over the overlay; picks the context menu's target
    bool wasActive_ = false;
    std::vector<Connection> connections_;
};

}  // namespace kavri
