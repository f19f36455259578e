#pragma once

#include <QColor>
#include <QWidget>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// The border of the sequence canvas over the program monitor's picture area: where a picture of
// the canvas size lies at the monitor's stored view scale, outlined in dark grey one point inside
// its edges. Passive: pointer events go through to what lies beneath.
class SequenceCanvasBoundaryOverlay : public QWidget {
public:
    // Reads the view scale from `defaults` (the standard user defaults when null) at every paint.
    explicit SequenceCanvasBoundaryOverlay(QWidget* parent = nullptr, UserDefaults* defaults = nullptr);

    // The canvas size in pixels.
    void setCanvas(double width, double height);
    // The outlined rectangle in this widget; empty when the canvas or the widget has no size.
    Rect canvasRect() const;
    static QColor outlineColor();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    UserDefaults* defaults_;
    double canvasWidth_ = 0;
    double canvasHeight_ = 0;
};

}  // namespace kavri
