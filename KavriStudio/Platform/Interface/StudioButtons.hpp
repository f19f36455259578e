#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

#include <string_view>

namespace kavri {

// A framed text button: a faint fill, a hairline outline, the label in the primary text colour
// (secondary and the whole button faded when disabled). An optional second label, such as the
// command's key, follows in the secondary colour. A checkable one is filled with the accent
// colour while on.
class StudioActionButton : public QPushButton {
public:
    explicit StudioActionButton(const QString& text, QWidget* parent = nullptr);

    void setSecondaryText(const QString& text);
    const QString& secondaryText() const { return secondary_; }
    void setFontPoints(double points);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString secondary_;
};

// An icon-only button of the window's bars; its accessible name names it and its tool tip repeats
// the name with the command's key. A checkable one is a toggle, lit in the accent colour while on.
class StudioToolbarButton : public QToolButton {
public:
    StudioToolbarButton(std::string_view symbol, const QString& name, const QString& toolTip, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A row of the home screen: symbol, title, and a chevron at the far end; hovering and pressing
// light the whole row.
class StudioHomeRowButton : public QAbstractButton {
public:
    StudioHomeRowButton(std::string_view symbol, const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QIcon icon_;
    QIcon chevron_;
    bool hovered_ = false;
};

}  // namespace kavri
