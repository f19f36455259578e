/*
 * Gives three kinds of button their own look: a text button with an optional second text, an icon
 * button for toolbars and a wide row with icon, title and chevron. Each one paints itself
 * completely in `paintEvent` from its current state, without the platform style, while clicks,
 * toggling and keys stay with the Qt base classes. Layouts learn the sizes from `sizeHint`, so
 * setters that change the text or font width also call `updateGeometry`.
 */
#include "Platform/Interface/StudioButtons.hpp"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

namespace {

constexpr int kActionPadding = 8;
constexpr int kSecondarySpacing = 18;
constexpr int kControlHeight = 28;

}  // namespace

StudioActionButton::StudioActionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFont(studioFont(12.5));
    setCursor(Qt::PointingHandCursor);
}

void StudioActionButton::setSecondaryText(const QString& text) {
    secondary_ = text;
    updateGeometry();
    update();
}

void StudioActionButton::setFontPoints(double points) {
    setFont(studioFont(points));
    updateGeometry();
}

QSize StudioActionButton::sizeHint() const {
    QFontMetrics metrics(font());
    // Must add up the same parts as `paintEvent`. A text of 60 with a second text of 20 gives 60 +
    // 16 + 18 + 20 = 114.
    int width = metrics.horizontalAdvance(text()) + 2 * kActionPadding;
    if (!secondary_.isEmpty()) width += kSecondarySpacing + metrics.horizontalAdvance(secondary_);
    // The height stays at 28 until the font is more than 18 high, then grows with it.
    return {width, std::max(kControlHeight, metrics.height() + 10)};
}

void StudioActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    QRectF bounds = QRectF(rect());
    // Checked shows in the colour and pressed in the strength, so a checked button still reacts to
    // a press.
    p.fillRect(bounds, isChecked() ? StudioPalette::accent(isDown() ? 0.5 : 0.35) : StudioPalette::white(isDown() ? 0.16 : 0.065));
    p.setPen(QPen(StudioPalette::white(0.075), 0.5));
    // Half the pen's width inwards, so the whole stroke lies inside the widget and is not cut off
    // at its edge. The focus frame below does the same with its pen of 1.
    p.drawRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25));
    if (hasFocus()) {
        p.setPen(QPen(StudioPalette::accent(), 1));
        p.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    QFontMetrics metrics(font());
    int contentWidth = metrics.horizontalAdvance(text());
    if (!secondary_.isEmpty()) contentWidth += kSecondarySpacing + metrics.horizontalAdvance(secondary_);
    // Centres both texts as one group, but never starts left of the padding: with a width of 200
    // and contents of 98, x is 51; with a width of 100 it is 8.
    int x = std::max(kActionPadding, (width() - contentWidth) / 2);
    QRect line(x, 0, width() - x - kActionPadding, height());
    p.setFont(font());
    p.setPen(isEnabled() ? StudioPalette::primaryText() : StudioPalette::secondaryText());
    p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text(), Qt::ElideRight, line.width()));
    if (!secondary_.isEmpty()) {
        // Only the left edge moves, the right one stays. With x at 51 and a first text of 60, the
        // second starts at 51 + 60 + 18 = 129.
        line.setLeft(x + metrics.horizontalAdvance(text()) + kSecondarySpacing);
        p.setPen(StudioPalette::secondaryText());
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, secondary_);
    }
}

StudioToolbarButton::StudioToolbarButton(std::string_view symbol, const QString& name, const QString& toolTip,
                                         QWidget* parent)
    : QToolButton(parent) {
    setIcon(symbolIcon(symbol));
    setIconSize(QSize(16, 16));
    setAccessibleName(name);
    setToolTip(toolTip);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}

QSize StudioToolbarButton::sizeHint() const { return {kControlHeight + 2, kControlHeight}; }

void StudioToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The order sets which state wins: pressed or menu open, then checked, then hovered. An open
    // menu counts as pressed, so the button stays lit while its menu shows.
    if (isDown() || (menu() && menu()->isVisible())) p.fillRect(rect(), StudioPalette::white(0.14));
    else if (isChecked()) p.fillRect(rect(), StudioPalette::accent(0.3));  // a toggle that is on
    else if (underMouse()) p.fillRect(rect(), StudioPalette::white(0.06));
    QRect iconRect(QPoint(0, 0), iconSize());
    iconRect.moveCenter(rect().center());
    // Only the icon is drawn, so a button with a menu shows no arrow.
    icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

StudioHomeRowButton::StudioHomeRowButton(std::string_view symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), icon_(symbolIcon(symbol)), chevron_(symbolIcon("chevron.right")) {
    setText(title);
    setAccessibleName(title);
    setFont(studioFont(15.5, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QSize StudioHomeRowButton::sizeHint() const { return {400, 78}; }

void StudioHomeRowButton::enterEvent(QEnterEvent* event) {
    // Kept in a field for `paintEvent`, with a repaint as the look depends on it.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StudioHomeRowButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StudioHomeRowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered; at 0 the row has no background and what lies behind it shows.
    double fill = isDown() ? 0.1 : (hovered_ ? 0.045 : 0.0);
    if (fill > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(shape, StudioPalette::white(fill));
    }
    if (hasFocus()) {
        p.setPen(QPen(StudioPalette::accent(), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    constexpr int inset = 10;
    constexpr int iconFrame = 26;
    constexpr int spacing = 16;
    // The 20-wide icon is centred in a frame of 26, so it starts at 10 + 3 = 13. In a row 78 high
    // its top is at 29.
    QRect iconRect(inset + (iconFrame - 20) / 2, (height() - 20) / 2, 20, 20);
    icon_.paint(&p, iconRect);
    QRect chevronRect(width() - inset - 12, (height() - 12) / 2, 12, 12);
    // The disabled look is used on purpose for an enabled row too, which sets the chevron apart
    // from the main icon.
    chevron_.paint(&p, chevronRect, Qt::AlignCenter, QIcon::Disabled);
    int textLeft = inset + iconFrame + spacing;
    // The title takes what is left between icon and chevron. In a row 400 wide it starts at 10 +
    // 26 + 16 = 52, the chevron at 378, and the title gets 378 - 10 - 52 = 316 before it is
    // elided.
    QRect textRect(textLeft, 0, chevronRect.left() - 10 - textLeft, height());
    p.setFont(font());
    p.setPen(StudioPalette::primaryText());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace kavri
