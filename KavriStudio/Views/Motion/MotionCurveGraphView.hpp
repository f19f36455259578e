#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "Motion/MotionCurveDrag.hpp"

namespace kavri {

// A timing curve drawn as progress over time, 180 points high, whose two control points can be
// dragged. The curve is read and written through the owner's functions; every drag that changes
// the curve is bracketed by onEditing(true) before its first write and onEditing(false) after its
// last, so the owner can make the whole drag one undo step. A drag ends early (keeping what it
// wrote, refusing the rest of the press) when the cancellation revision changes, the graph is
// disabled, hidden or resized, or the application stops being the active one.
class MotionCurveGraph : public QWidget {
public:
    MotionCurveGraph(std::function<MotionTimingCurve()> read, std::function<void(const MotionTimingCurve&)> write,
                     int cancellationRevision, std::function<void(bool)> onEditing, QWidget* parent = nullptr);
    ~MotionCurveGraph() override;

    static constexpr int kHeight = 180;
    static constexpr double kInset = 16;
    static constexpr double kHandleHitSide = 26;

    // The owner's counter: any change cancels a drag in progress.
    void setCancellationRevision(int revision);

    // The plot rectangle inside the graph, and where a (time, progress) point is drawn.
    QRectF plotRect() const;
    MotionCurveDrag::Range valueRange() const;
    QPointF mapped(double t, double value) const;
    // The handle (1 or 2) whose hit square holds the point; handle 2 lies on top.
    std::optional<int> handleAt(QPointF point) const;

    // The drag steps, with the translation since the press.
    void handleDragChanged(int handle, QPointF translation, QSizeF size);
    void handleDragEnded(int handle, QPointF translation, QSizeF size);
    void cancelDrag();
    const MotionCurveDrag& drag() const { return drag_; }

    QSize sizeHint() const override { return {260, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void resetDrag();
    void setPointerActive(bool active);

    std::function<MotionTimingCurve()> read_;
    std::function<void(const MotionTimingCurve&)> write_;
    int cancellationRevision_;
    std::function<void(bool)> onEditing_;
    MotionCurveDrag drag_;
    bool pointerActive_ = false;
    std::optional<int> pressedHandle_;
    QPointF pressPoint_;
    QMetaObject::Connection applicationState_;
};

}  // namespace kavri
