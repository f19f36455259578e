#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "Platform/Foundation/CanvasPointerEvent.hpp"

namespace kavri {

// A transparent layer over a video monitor that turns left-button presses, drags and releases
// inside an optional rectangle into pointer events. Presses it does not take (input off, outside
// the rectangle, other buttons, Meta held, a modal window elsewhere) go on to the views beneath.
class NativeVideoMonitorInput : public QWidget {
public:
    using Handler = std::function<void(const CanvasPointerEvent&)>;

    explicit NativeVideoMonitorInput(QWidget* parent = nullptr);

    // Switching input off or changing the rectangle during a taken press cancels it first.
    void configure(bool enabled, std::optional<QRectF> interactiveRect, Handler onPointer);
    // Sends `cancelled` for a taken press; the rest of that press is then ignored.
    void cancelGesture();

    bool inputEnabled() const { return enabled_; }
    const std::optional<QRectF>& interactiveRect() const { return rect_; }

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void send(PointerPhase phase);

    bool enabled_ = false;
    std::optional<QRectF> rect_;
    Handler onPointer_;
    bool mouseIsDown_ = false;
    bool accepted_ = false;
    QPointF start_;
    QPointF last_;
};

}  // namespace kavri
