/*
 * Builds the kit's labels, which the given parent owns.
 */
#include "Platform/Interface/StudioText.hpp"

#include <QLabel>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

QLabel* studioLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(studioFont(points, weight));
    // A copy, changed and set back; QLabel draws plain text in the WindowText role.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

}  // namespace kavri
