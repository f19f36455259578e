#pragma once

#include <QByteArray>
#include <QWidget>

#include <optional>

class QPainter;

namespace kavri {

// The brand mark: the application's moon picture, or the letter "K" when the picture is missing
// or unreadable (it is looked up once per process).
class StudioBrandMark : public QWidget {
public:
    explicit StudioBrandMark(int size, QWidget* parent = nullptr);

    // Draws the mark into the square: the picture scaled to fit, or the letter in `letterColour`.
    static void paint(QPainter& painter, const QRectF& square, const QColor& letterColour);
    static bool hasPicture();
    static constexpr const char* kPictureResource = "KavriMoon.svg";

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kavri
