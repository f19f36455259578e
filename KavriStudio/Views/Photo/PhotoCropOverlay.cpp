/*
 * Draws the crop frame from the store's current selection on each call and holds no state. The
 * geometry is worked out relative to the photo, then moved to the photo's place in the painter.
 */
#include "PhotoCropOverlay.hpp"

#include <QPainter>
#include <QPainterPath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

void PhotoCropOverlay::paint(QPainter& painter, const StudioStore& store, const QRectF& photo) {
    const std::optional<MaskCanvasGeometry> geometry = store.maskCanvasGeometry();
    const ImageLayer* layer = store.selectedImageLayer();
    if (!geometry || !layer || photo.isEmpty()) return;
    const Rect f = photoCropFrame(*geometry, layer->crop.value_or(ImageCrop{}), photo.width(), photo.height());
    // The computed frame counts from the photo's own corner, so the photo's origin is added.
    const QRectF frame(photo.left() + f.x, photo.top() + f.y, f.width, f.height);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    // With the odd-even rule the area covered by both rectangles stays unfilled, so only the ring
    // around the frame darkens.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(photo);
    outside.addRect(frame);
    painter.fillPath(outside, QColor::fromRgbF(0, 0, 0, 0.55f));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(StudioPalette::white(0.45), 0.5));
    // In a frame 300 wide the upright lines stand 100 and 200 from its left edge.
    for (double third : {1.0 / 3, 2.0 / 3}) {
        const double x = frame.left() + frame.width() * third;
        const double y = frame.top() + frame.height() * third;
        painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    // Half the side is taken off, so each square is centred on its corner and reaches 4 outside
    // the frame.
    const double half = kCornerSquare / 2;
    for (const QPointF& corner : {frame.topLeft(), frame.bottomLeft(), frame.topRight(), frame.bottomRight()})
        painter.fillRect(QRectF(corner.x() - half, corner.y() - half, kCornerSquare, kCornerSquare), Qt::white);
    painter.restore();
}

}  // namespace kavri
