/*
 * Gives the whole application its look and supplies the font and background helpers for single
 * widgets. installStudioLook applies the icon theme, translation, style, palette, font and style
 * sheet in turn; the palette takes its colours from StudioPalette, while the style sheet repeats
 * some of them as plain numbers. Sizes passed to studioFont are logical pixels and are converted
 * to Qt points on the way.
 */
#include "Platform/Interface/StudioPalette.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include "Platform/Interface/QtKoreanTranslation.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

namespace {

// Qt lays text out at 96 logical dots per inch on X11 and offscreen, so a point of the design
// (one logical pixel) is three quarters of a Qt point; a desktop text scale still applies on top.
constexpr double kQtPointsPerLogicalPixel = 72.0 / 96.0;

QPalette studioQtPalette() {
    QPalette p;
    // Active and Inactive get the same colour, so a window looks the same after it loses the
    // focus.
    auto both = [&p](QPalette::ColorRole role, const QColor& colour) {
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
    };
    both(QPalette::Window, StudioPalette::background());
    both(QPalette::WindowText, StudioPalette::primaryText());
    both(QPalette::Base, StudioPalette::grey(0.13));
    both(QPalette::AlternateBase, StudioPalette::surface());
    both(QPalette::Text, StudioPalette::primaryText());
    both(QPalette::Button, StudioPalette::grey(0.16));
    both(QPalette::ButtonText, StudioPalette::primaryText());
    both(QPalette::BrightText, StudioPalette::grey(1.0));
    both(QPalette::Highlight, StudioPalette::accent());
    both(QPalette::HighlightedText, StudioPalette::grey(0.05));
    both(QPalette::ToolTipBase, StudioPalette::grey(0.16));
    both(QPalette::ToolTipText, StudioPalette::primaryText());
    both(QPalette::PlaceholderText, StudioPalette::secondaryText());
    both(QPalette::Link, StudioPalette::accent());
    both(QPalette::Light, StudioPalette::grey(0.22));
    both(QPalette::Midlight, StudioPalette::grey(0.18));
    both(QPalette::Mid, StudioPalette::grey(0.12));
    both(QPalette::Dark, StudioPalette::grey(0.05));
    both(QPalette::Shadow, StudioPalette::grey(0.0));
    // both() does not touch the Disabled group, which would keep the colours of Qt's default
    // palette. Surfaces copy their Active colour here, so that disabling a widget fades its text
    // and not its background.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                     QPalette::ToolTipBase, QPalette::Light, QPalette::Midlight, QPalette::Mid,
                                     QPalette::Dark, QPalette::Shadow, QPalette::Highlight})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    QColor disabledText = StudioPalette::secondaryText();
    disabledText.setAlphaF(0.55f);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, StudioPalette::grey(0.05));
    return p;
}

}  // namespace

QFont studioFont(double points, QFont::Weight weight) {
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    // 13 becomes 9.75 Qt points, which at 96 dots per inch is 9.75 * 96 / 72 = 13 pixels again.
    font.setPointSizeF(points * kQtPointsPerLogicalPixel);
    font.setWeight(weight);
    return font;
}

void installStudioLook(QApplication& app) {
    installSymbolIconTheme();
    installQtKoreanTranslation(app);
    // create() returns null when the style is not available, and the current style then stays.
    // QApplication takes ownership of the style it is given.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(studioQtPalette());
    QApplication::setFont(studioFont(13));
    // These numbers do not follow StudioPalette: 230 is grey(0.9), since 0.9 * 255 rounds to 230,
    // 179 is grey(0.7), 41 is grey(0.16), and the alpha of 140 is the 0.55 of disabled text. A
    // colour changed there has to be changed here as well.
    app.setStyleSheet(QStringLiteral(
        "QToolTip { color: rgb(230,230,230); background: rgb(41,41,41); border: 1px solid rgba(255,255,255,30);"
        " padding: 3px 6px; }"
        "QMenu { background: rgb(30,30,30); border: 1px solid rgba(255,255,255,28); padding: 4px 0; }"
        "QMenu::item { padding: 5px 28px 5px 14px; }"
        "QMenu::item:selected { background: rgba(255,255,255,26); }"
        "QMenu::item:disabled { color: rgba(179,179,179,140); }"
        "QMenu::separator { height: 1px; background: rgba(255,255,255,20); margin: 4px 8px; }"
        "QDialog { background: rgb(27,27,27); border: 1px solid rgba(255,255,255,26); }"
        "QLabel#qt_msgbox_label { font-weight: 600; }"
        "QLabel#qt_msgbox_informativelabel { min-width: 300px; }"
        "QMenuBar { background: transparent; }"
        "QMenuBar::item { padding: 4px 9px; background: transparent; color: rgb(179,179,179); }"
        "QMenuBar::item:selected, QMenuBar::item:pressed { background: rgba(255,255,255,26); color: rgb(230,230,230); }"));
}

// Both steps are needed: Qt paints the Window colour behind a child widget only when
// autoFillBackground is on. Children that set no Window colour of their own inherit this one.
void fillBackground(QWidget& widget, const QColor& colour) {
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, colour);
    widget.setPalette(p);
    widget.setAutoFillBackground(true);
}

}  // namespace kavri
