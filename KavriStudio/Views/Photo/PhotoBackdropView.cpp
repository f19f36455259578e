/*
 * Paints the backdrop behind the photo and picks the fill of the side panels. Both functions read
 * PhotoBackdropState at the moment of the call and keep nothing, so a repaint is enough to show a
 * change.
 */
#include "PhotoBackdropView.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

bool showsBoard(const PhotoBackdropState& backdrop) {
    return backdrop.settings->mode == PhotoBackdropMode::board && *backdrop.boardImage != nullptr;
}

}  // namespace

void PhotoBackdropView::paint(QPainter& painter, const PhotoBackdropState& backdrop, const QRectF& area) {
    const PanelRGB colour = backdrop.backdropColor();
    // The plain colour goes down first, so it remains when there is no usable board and shows
    // through where the board is transparent.
    painter.fillRect(area, QColor::fromRgbF(float(colour[0]), float(colour[1]), float(colour[2])));
    if (!showsBoard(backdrop)) return;
    const imaging::Bitmap& board = **backdrop.boardImage;
    if (board.format != imaging::PixelFormat::rgba8 || board.width <= 0 || board.height <= 0) return;
    // This QImage wraps the board's own bytes without copying them, so the bitmap must outlive the
    // drawing below.
    const QImage picture(board.data.data(), board.width, board.height, qsizetype(board.bytesPerRow()),
                         board.premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    // Fill the area keeping the aspect ratio: the longer overhang is cut off on both sides.
    const double scale = std::max(area.width() / board.width, area.height() / board.height);
    // For an 800 × 600 area and a 400 × 200 board the scale is max(2, 3) = 3. The picture becomes
    // 1200 × 600 and starts 200 left of the area.
    const QSizeF size(board.width * scale, board.height * scale);
    const QRectF target(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size);
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.restore();
}

QColor panelSurfaceColor(const PhotoBackdropState& backdrop, bool isPhotoWorkspace) {
    if (!isPhotoWorkspace) return StudioPalette::surface();
    const PanelRGB tone = backdrop.panelColor();
    return QColor::fromRgbF(float(tone[0]), float(tone[1]), float(tone[2]));
}

}  // namespace kavri
