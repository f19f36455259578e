#pragma once

#include <QFont>
#include <QString>

#include <string_view>

class QColor;
class QLabel;
class QWidget;

namespace kavri {

// UTF-8 text of the system as Qt text.
inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A label of the kit: plain text (never markup, since names come from files) in the interface
// font at a size in points, in one of the palette's text colours.
QLabel* studioLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour, QWidget* parent);

}  // namespace kavri
