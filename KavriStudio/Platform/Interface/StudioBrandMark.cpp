/*
 * Draws the brand picture, or a letter in its place, into any square a caller gives or into the
 * widget itself. The file is read and checked once, and the static bytes serve every later
 * drawing. A missing, unreadable or invalid file leaves them empty, which `hasPicture` reports and
 * `paint` takes as the sign to draw the letter.
 */
#include "Platform/Interface/StudioBrandMark.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

// The picture's bytes, read on first use; empty when it cannot be found or is not a picture.
const QByteArray& brandPictureData() {
    // The result is kept even when it is empty, so a file that turns up later is not noticed until
    // the next start.
    static const QByteArray data = [] {
        auto file = StudioResourceAnchor::resourceURL(StudioBrandMark::kPictureResource);
        if (!file) return QByteArray();
        QFile in(QString::fromStdString(file->string()));
        if (!in.open(QIODevice::ReadOnly)) return QByteArray();
        QByteArray bytes = in.read(1'048'576);  // the mark is a few kilobytes
        return QSvgRenderer(bytes).isValid() ? bytes : QByteArray();
    }();
    return data;
}

}  // namespace

StudioBrandMark::StudioBrandMark(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    // Clicks on the mark go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool StudioBrandMark::hasPicture() { return !brandPictureData().isEmpty(); }

void StudioBrandMark::paint(QPainter& painter, const QRectF& square, const QColor& letterColour) {
    // The painter belongs to the caller, so its hints, font and pen are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasPicture()) {
        QSvgRenderer renderer(brandPictureData());
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, square);
    } else {
        // The letter grows with the square: a height of 50 asks for a font size of 36.
        QFont font = studioFont(square.height() * 0.72, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(letterColour);
        painter.drawText(square, Qt::AlignCenter, QStringLiteral("K"));
    }
    painter.restore();
}

void StudioBrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), StudioPalette::primaryText());
}

}  // namespace kavri
