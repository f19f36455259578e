#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace kavri {

// The draggable bar between two panels. It edits one size (a width or a height) that its owner
// keeps: every change goes to `onChange`, always within the range. A double click restores the
// reset size; with focus, the arrows step by 30 (5 with Shift), Home and End jump to the bounds
// and Escape lets go.
class NativePanelDivider : public QWidget {
public:
    enum class Axis {
        width,   // a vertical bar dragged left and right
        height,  // a horizontal bar dragged up and down
    };
    struct Configuration {
        Axis axis = Axis::width;
        double value = 0;
        double lower = 0;
        double upper = 1000;
        double direction = 1;  // 1: moving right or up grows the size; -1: the opposite
        double resetValue = 0;
        QString label;         // accessible name and tool tip
        std::function<void(double)> onChange;
    };

    explicit NativePanelDivider(QWidget* parent = nullptr);

    void configure(Configuration configuration);
    const Configuration& configuration() const { return c_; }
    double value() const { return c_.value; }
    bool isDragging() const { return dragOrigin_.has_value(); }

    // The one way the size changes: clamped to the range; nothing for a non-finite size or
    // bound, or for the current size.
    void applyValue(double size);

    static constexpr double kKeyStep = 30;
    static constexpr double kFineKeyStep = 5;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    struct DragOrigin {
        double coordinate;  // the pointer along the axis, screen coordinates with y growing upward
        double value;
    };
    double axisCoordinate(const QPointF& global) const;
    void continueDrag(const QPointF& global);

    Configuration c_;
    std::optional<DragOrigin> dragOrigin_;
};

}  // namespace kavri
