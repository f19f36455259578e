/*
 * Paints the photo canvas's backdrop and repaints whenever the settings or the board picture
 * change. Each paint reads the shared state afresh and keeps no copy, laying down the plain colour
 * first and the board over it when there is one.
 */
#include "Photo/PhotoBackdropView.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace kavri {

PhotoBackdropView::PhotoBackdropView(std::shared_ptr<PhotoBackdropState> backdrop, QWidget* parent)
    : QWidget(parent), backdrop_(std::move(backdrop)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then skips erasing the background, so paintEvent must cover the whole widget; its first
    // fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString());
    connections_.push_back(backdrop_->settings.subscribe([this](const auto&) { update(); }));
    connections_.push_back(backdrop_->boardImage.subscribe([this](const auto&) { update(); }));
}

PhotoBackdropView::~PhotoBackdropView() { connections_.clear(); }

bool PhotoBackdropView::showsBoard() const {
    return backdrop_->settings->mode == PhotoBackdropMode::board && *backdrop_->boardImage != nullptr;
}

void PhotoBackdropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const PanelRGB colour = backdrop_->backdropColor();
    painter.fillRect(rect(), QColor::fromRgbF(float(colour[0]), float(colour[1]), float(colour[2])));
    // Also guards the double dereference below, as the board pointer is null until a board exists.
    if (!showsBoard()) return;
    const imaging::Bitmap& board = **backdrop_->boardImage;
    if (board.format != imaging::PixelFormat::rgba8 || board.width <= 0 || board.height <= 0) return;
    // QImage wraps these bytes without copying them, so the bitmap must outlive it.
    const QImage picture(board.data.data(), board.width, board.height, qsizetype(board.bytesPerRow()),
                         board.premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    // Fill the area keeping the aspect ratio: the longer overhang is cut off on both sides.
    const double scale = std::max(double(width()) / board.width, double(height()) / board.height);
    // A 192 × 128 board in an 800 × 800 view scales by 6.25 to 1200 × 800 and starts at x -200.
    const QSizeF size(board.width * scale, board.height * scale);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

}  // namespace kavri
