#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Store/VideoMonitorDragSession.hpp"

namespace kavri {

class NativeVideoMonitorInput;
class StudioStore;

// Lies exactly over the monitor's picture: outlines the selected clip where its picture lies at
// the playhead, and lets the user drag any visible picture clip to a new position.
class VideoMonitorTransformOverlay : public QWidget {
public:
    explicit VideoMonitorTransformOverlay(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VideoMonitorTransformOverlay() override;

    // The part of the overlay that takes presses (the picture's visible part); empty means all.
    void setInteractiveRect(std::optional<QRectF> rect);
    NativeVideoMonitorInput* input() const { return input_; }
    VideoMonitorTransformDrag& drag() { return drag_; }
    std::optional<Rect> outlineRect() const;

    static QColor outlineColor();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refreshInput();

    std::shared_ptr<StudioStore> store_;
    VideoMonitorTransformDrag drag_;
    NativeVideoMonitorInput* input_ = nullptr;
    std::optional<QRectF> interactiveRect_;
    std::vector<Connection> connections_;
    QMetaObject::Connection applicationState_;
};

}  // namespace kavri
