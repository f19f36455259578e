/*
 * Builds the header line of one effect as a snapshot: the constructor reads the row once, and
 * nothing here updates the widgets later. User actions leave through the panel together with the
 * target the line was built for, so the panel can judge whether they still apply. The only state
 * kept for later is isCurrent_, which paintEvent() reads.
 */
#include "EffectRowView.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "EffectsPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The callbacks keep a reference to the panel, which must therefore outlive the line, but copy the
// target, effect id and index, because the row argument need not survive the constructor.
EffectRowView::EffectRowView(EffectsPanel& panel, const EffectControlList::Row& row, bool isCurrent, bool isExpanded,
                             bool canEdit, const EffectPanelTarget& built, QWidget* parent)
    : QWidget(parent), isCurrent_(isCurrent) {
    setObjectName(QStringLiteral("effectRow"));
    setFixedHeight(36);
    const EditorEffect effect = row.effect;
    // The index counts from 0 and the shown number from 1, so index 2 is labelled "3. " followed
    // by the effect's title.
    const QString number = QString::number(static_cast<qlonglong>(row.index) + 1);
    const QString label = number + QStringLiteral(". ") + toQString(title(effect.kind));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(8);

    auto* enabled = new QCheckBox(this);
    enabled->setAccessibleName(label + QStringLiteral(" 사용"));
    // Comes before the connection below: setChecked() emits toggled when the state changes, and an
    // enabled effect would then be written to the store while its line is being built.
    enabled->setChecked(effect.isEnabled);
    // canEdit governs only this check box; the title stays clickable, so a row can still be
    // selected and folded when editing is not possible.
    enabled->setEnabled(canEdit);
    QObject::connect(enabled, &QCheckBox::toggled, this, [&panel, built, id = effect.id](bool on) {
        if (panel.beginAction(built)) panel.store().setEffectEnabled(id, on);
    });
    line->addWidget(enabled);

    auto* titleButton = new QPushButton(this);
    titleButton->setObjectName(QStringLiteral("effectTitle"));
    titleButton->setFlat(true);
    titleButton->setMinimumHeight(32);
    titleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // The button has no text of its own, only labels laid out inside it, so its accessible name
    // has to be given explicitly.
    titleButton->setAccessibleName(label + QStringLiteral(" 설정"));
    titleButton->setAccessibleDescription(isExpanded ? QStringLiteral("펼쳐짐") : QStringLiteral("접힘"));
    titleButton->setProperty("selected", isCurrent);
    auto* inner = new QHBoxLayout(titleButton);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(7);
    QFont digits = studioFont(11);
    digits.setStyleHint(QFont::Monospace);
    QLabel* index = studioLabel(number, 11, QFont::Normal, StudioPalette::secondaryText(), titleButton);
    index->setFont(digits);
    inner->addWidget(index);
    QLabel* name = studioLabel(toQString(title(effect.kind)), 12.5, QFont::Normal, StudioPalette::primaryText(), titleButton);
    name->setObjectName(QStringLiteral("effectName"));
    inner->addWidget(name);
    inner->addStretch(1);
    auto* chevron = new QLabel(titleButton);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setProperty("symbol", isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    chevron->setPixmap(symbolIcon(isExpanded ? "chevron.down" : "chevron.right").pixmap(9, 9));
    inner->addWidget(chevron);
    // Sends the mouse straight through to the button, so that a press on the number, name or
    // chevron is a press on the title.
    for (QLabel* l : {index, name, chevron}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(titleButton, &QPushButton::clicked, this, [&panel, built, id = effect.id] { panel.toggleRow(built, id); });
    line->addWidget(titleButton, 1);

    auto* menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("effectMenu"));
    menuButton->setIcon(symbolIcon("ellipsis"));
    menuButton->setAutoRaise(true);
    menuButton->setFixedSize(22, 24);
    menuButton->setAccessibleName(label + QStringLiteral(" 작업"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Filled once, here. QToolButton::setMenu() does not take ownership, so the button is made the
    // menu's parent and deletes it.
    auto* menu = new QMenu(menuButton);
    panel.fillEffectMenu(*menu, effect, row.index, built);
    menuButton->setMenu(menu);
    line->addWidget(menuButton);

    setContextMenuPolicy(Qt::CustomContextMenu);
    // Unlike the button's menu, this one is filled anew at each request and lives only while
    // exec() runs. It still uses the effect and index copied at construction.
    QObject::connect(this, &QWidget::customContextMenuRequested, this,
                     [this, &panel, effect, at = row.index, built](const QPoint& point) {
                         QMenu context(this);
                         panel.fillEffectMenu(context, effect, at, built);
                         context.exec(mapToGlobal(point));
                     });
}

void EffectRowView::paintEvent(QPaintEvent*) {
    // Children paint after their parent, so both fills lie behind the controls. The bar is drawn
    // second to stay on top of the tint and covers the first 2 pixels of the 36-pixel-high line.
    if (!isCurrent_) return;
    QPainter painter(this);
    painter.fillRect(rect(), StudioPalette::white(0.065));
    painter.fillRect(QRect(0, 0, 2, height()), StudioPalette::accent());
}

}  // namespace kavri
