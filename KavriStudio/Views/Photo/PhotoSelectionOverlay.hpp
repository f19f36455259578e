#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

#include "Masks/PhotoSelectionState.hpp"
#include "Store/StoreServices.hpp"

class QPainter;

namespace kavri {

// The photo selection drawn over the canvas picture: the outline of the held shape (rectangle,
// ellipse inscribed in its box, or closed polygon), the whole picture's border too while the
// selection is inverted, and the polygon being drawn with its vertex handles and a rubber band
// to the pointer. Everything is drawn in widget coordinates over the picture as shown, so lines
// and handles keep their size on screen at every zoom. It takes no input and changes nothing.
struct PhotoSelectionOverlay {
    PhotoSelectionState state;
    MaskCanvasGeometry geometry;  // canvas and the selected layer's frame, origin bottom left
    QRectF image;                 // the displayed picture in widget coordinates
    std::optional<QPointF> hover;  // the pointer in widget coordinates while a polygon is drawn

    // A point of the selected layer's normalised space (y up) in widget coordinates.
    QPointF viewPoint(NormalizedPoint point) const;
    // The held shape's outline; empty without a shape or points.
    QPainterPath shapePath() const;
    void paint(QPainter& painter) const;
};

}  // namespace kavri
