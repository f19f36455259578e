#pragma once

#include <QRectF>

class QPainter;

namespace kavri {

class StudioStore;

// The crop frame over the photo in crop mode: the picture outside the frame darkened, the frame
// with its rule-of-thirds lines and a square on each corner. The canvas image draws it over the
// photo as shown; it takes no input, so every press reaches the canvas below. Lines and squares
// keep their size on screen at any zoom.
class PhotoCropOverlay {
public:
    // Draws the selected layer's crop (the full crop when it has none) over `photo`, the shown
    // photo's rectangle in the painter's coordinates; nothing without the layer's canvas geometry.
    static void paint(QPainter& painter, const StudioStore& store, const QRectF& photo);

    static constexpr double kCornerSquare = 8;  // points
};

}  // namespace kavri
