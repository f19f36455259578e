/*
 * Shows a drop zone that lights up under an acceptable drag and hands an accepted drop to the
 * subclass's land. The subclass's accepts is asked on entering, on moving and on dropping.
 * Painting reads targeted_, which is set on entering and cleared on leaving or on an accepted
 * drop.
 */
#include "Platform/Interface/DockDropTargetView.hpp"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

DockDropTargetView::DockDropTargetView(QString title, Tint tint, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), tint_(tint) {
    setAcceptDrops(true);
    setAccessibleName(title_);
}

bool DockDropTargetView::performDrop(const QMimeData& data) {
    if (!accepts(data)) return false;
    // Qt sends no leave event after a drop, so the highlight has to be cleared here.
    targeted_ = false;
    land();
    update();
    return true;
}

void DockDropTargetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it from being
    // clipped at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.fillPath(shape, StudioPalette::accent(targeted_ ? tint_.targetedFill : tint_.fill));
    p.setPen(QPen(StudioPalette::accent(targeted_ ? 1 : 0.6), 1));
    p.drawPath(shape);
    // The zone lies over a panel whose own heading shows through its tint: the title gets an
    // opaque backing so that the two never read as one.
    const QFont font = studioFont(12.5, QFont::Medium);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(title_), metrics.height());
    const QRectF backing(QPointF(width() / 2.0 - text.width() / 2 - 8, height() / 2.0 - text.height() / 2 - 3),
                         QSizeF(text.width() + 16, text.height() + 6));
    QPainterPath pill;
    // In a zone smaller than its title, the clipping keeps the backing off the outline.
    pill.addRoundedRect(backing.intersected(QRectF(rect()).adjusted(2, 2, -2, -2)), 5, 5);
    p.fillPath(pill, StudioPalette::background());
    p.setPen(StudioPalette::primaryText());
    p.drawText(rect(), Qt::AlignCenter, title_);
}

void DockDropTargetView::dragEnterEvent(QDragEnterEvent* event) {
    if (!accepts(*event->mimeData())) return event->ignore();
    targeted_ = true;
    update();
    // A plain accept keeps the move action just set; acceptProposedAction would replace it with
    // the one the source proposed.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void DockDropTargetView::dragMoveEvent(QDragMoveEvent* event) {
    if (!accepts(*event->mimeData())) return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void DockDropTargetView::dragLeaveEvent(QDragLeaveEvent*) {
    targeted_ = false;
    update();
}

void DockDropTargetView::dropEvent(QDropEvent* event) {
    if (!performDrop(*event->mimeData())) return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

}  // namespace kavri
