/*
 * Fills a menu with the named curves once and shows the name of whatever curve read_ returns. No
 * current choice is stored: choosePreset hands the curve to choose_ and then reads back, so the
 * text tells what the owner holds even if it did not take the choice. A curve changed elsewhere
 * shows only after refresh is called.
 */
#include "MotionCurvePresetMenuView.hpp"

#include <QMenu>

#include "Motion/QuickMotionPresets.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

MotionCurvePresetMenu::MotionCurvePresetMenu(const QString& accessibleName, std::function<MotionTimingCurve()> read,
                                             std::function<void(const MotionTimingCurve&)> choose, QWidget* parent)
    : QToolButton(parent), read_(std::move(read)), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("MotionCurvePresetMenu"));
    setAccessibleName(accessibleName);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setLayoutDirection(Qt::RightToLeft);  // the chevron follows the name
    setIcon(symbolIcon("chevron.down"));
    setIconSize(QSize(10, 10));
    setFont(studioFont(13));
    // Qt's own menu arrow is hidden because the icon already serves as the chevron.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(this);
    for (const auto& [preset, raw] : kMotionCurvePresetRawValues) {
        QAction* item = menu->addAction(toQString(displayName(preset)));
        connect(item, &QAction::triggered, this, [this, preset = preset] { choosePreset(preset); });
    }
    setMenu(menu);
    refresh();
}

void MotionCurvePresetMenu::refresh() { setText(toQString(motionCurveName(read_()))); }

void MotionCurvePresetMenu::choosePreset(MotionCurvePreset preset) {
    if (choose_) choose_(curve(preset));
    refresh();
}

}  // namespace kavri
