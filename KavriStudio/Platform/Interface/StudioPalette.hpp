#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

namespace kavri {

// The shared colours of the dark interface: greys and white at low opacities, one cool accent.
struct StudioPalette {
    static QColor background() { return grey(0.075); }    // windows and sheets
    static QColor surface() { return grey(0.105); }       // panels (the solid, non-transparent look)
    static QColor primaryText() { return grey(0.9); }     // enabled, selected, switched on
    static QColor secondaryText() { return grey(0.7); }   // disabled, unselected, switched off
    static QColor mutedText() { return grey(0.64); }
    static QColor accent() { return QColor::fromRgbF(0.48f, 0.64f, 0.80f); }  // selection marks
    static QColor accent(double opacity) { return QColor::fromRgbF(0.48f, 0.64f, 0.80f, static_cast<float>(opacity)); }
    static QColor selectedFill() { return white(0.1); }

    static QColor grey(double level) {
        float l = static_cast<float>(level);
        return QColor::fromRgbF(l, l, l);
    }
    // White at an opacity; the kit's hairlines, hovers and pressed fills.
    static QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
};

// The interface font, Noto Sans CJK KR, at a size in points; a point is one logical pixel.
QFont studioFont(double points, QFont::Weight weight = QFont::Normal);

// The look every window shares: Fusion style with the dark palette, the interface font, the
// Breeze icon theme and Qt's own texts in Korean. Call once after the application object exists
// (the widget tests too).
void installStudioLook(QApplication& app);

// Fills the widget's background with a colour of the kit.
void fillBackground(QWidget& widget, const QColor& colour);

}  // namespace kavri
