#include "App/CreativePanelHeaderView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ImageEngine/PhotoHistogramPanel.hpp"
#include "Inspector/InspectorPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

QString titleOf(CreativePanelKind kind) { return toQString(title(kind)); }

// The front tab: its title behind a grip, underlined in the accent colour.
QWidget* frontTab(CreativePanelKind kind, QWidget* parent) {
    auto* tab = new QWidget(parent);
    tab->setFixedHeight(32);
    tab->setMinimumWidth(84);
    tab->setToolTip(QStringLiteral("메뉴에서 패널 위치를 옮기세요"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(1, 0, 1, 0);
    column->setSpacing(0);
    column->addWidget(studioLabel(QStringLiteral("⠿  ") + titleOf(kind), 13.5, QFont::Medium, StudioPalette::primaryText(), tab), 1);
    auto* line = new QWidget(tab);
    line->setFixedHeight(1);
    fillBackground(*line, StudioPalette::accent());
    column->addWidget(line);
    tab->setAccessibleName(titleOf(kind) + QStringLiteral(" 패널"));
    return tab;
}

}  // namespace

CreativePanelHeaderView::CreativePanelHeaderView(std::shared_ptr<StudioStore> store, std::vector<CreativePanelKind> kinds,
                                                 CreativePanelKind active, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), active_(active) {
    fillBackground(*this, StudioPalette::surface());
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(10);
    for (CreativePanelKind kind : kinds) {
        if (kind == active) {
            row->addWidget(frontTab(kind, this));
            continue;
        }
        auto* tab = new QToolButton(this);
        tab->setAutoRaise(true);
        tab->setText(titleOf(kind));
        QFont font = tab->font();
        font.setPointSizeF(13.5);
        tab->setFont(font);
        QPalette palette = tab->palette();
        palette.setColor(QPalette::ButtonText, StudioPalette::secondaryText());
        tab->setPalette(palette);
        std::weak_ptr<StudioStore> weak = store_;
        connect(tab, &QToolButton::clicked, this, [weak, kind] {
            if (auto s = weak.lock()) s->showCreativePanel(kind);
        });
        tabs_.push_back(tab);
        row->addWidget(tab);
    }
    row->addStretch(1);

    auto* more = new QToolButton(this);
    more->setAutoRaise(true);
    more->setIcon(symbolIcon("ellipsis"));
    more->setFixedSize(18, 24);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    more->setToolTip(titleOf(active) + QStringLiteral(" 패널 위치"));
    more->setAccessibleName(more->toolTip());
    menu_ = new QMenu(more);
    more->setMenu(menu_);
    // Which panels the workspace offers can change between openings.
    connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    fillMenu();
    row->addWidget(more);

    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(symbolIcon("xmark"));
    close_->setIconSize(QSize(10, 10));
    close_->setFixedSize(16, 24);
    close_->setToolTip(titleOf(active) + QStringLiteral(" 패널 닫기"));
    close_->setAccessibleName(close_->toolTip());
    connect(close_, &QToolButton::clicked, this, [weak = std::weak_ptr<StudioStore>(store_), active] {
        if (auto s = weak.lock()) s->hideCreativePanel(active);
    });
    row->addWidget(close_);
}

void CreativePanelHeaderView::fillMenu() {
    menu_->clear();
    std::weak_ptr<StudioStore> weak = store_;
    const CreativePanelKind active = active_;
    for (const auto& entry : kTimelinePlacementRawValues) {
        const TimelinePlacement placement = entry.first;
        connect(menu_->addAction(toQString(menuTitle(placement))), &QAction::triggered, this, [weak, active, placement] {
            if (auto s = weak.lock()) s->placeCreativePanel(active, placement);
        });
    }
    menu_->addSeparator();
    for (const auto& entry : kCreativePanelKindRawValues) {
        const CreativePanelKind kind = entry.first;
        QAction* show = menu_->addAction(titleOf(kind) + QStringLiteral(" 표시"));
        show->setEnabled(isAvailable(kind, store_->project->workspace) && hasCreativePanelBody(kind));
        connect(show, &QAction::triggered, this, [weak, kind] {
            if (auto s = weak.lock()) s->showCreativePanel(kind);
        });
    }
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("작업 공간 배치 저장")), &QAction::triggered, this, [weak] {
        if (auto s = weak.lock()) s->savePanelLayout();
    });
}

bool hasCreativePanelBody(CreativePanelKind kind) {
    return kind == CreativePanelKind::adjustments || kind == CreativePanelKind::histogram;
}

QWidget* makeCreativePanelBody(const std::shared_ptr<StudioStore>& store, CreativePanelKind kind, QWidget* parent) {
    switch (kind) {
        case CreativePanelKind::adjustments: return new InspectorPanel(store, false, parent);
        case CreativePanelKind::histogram: {
            auto* scroll = new QScrollArea(parent);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            auto* padded = new QWidget(scroll);
            fillBackground(*padded, StudioPalette::surface());
            auto* column = new QVBoxLayout(padded);
            column->setContentsMargins(14, 14, 14, 14);
            column->addWidget(new PhotoHistogramPanel(store, padded));
            column->addStretch(1);
            scroll->setWidget(padded);
            return scroll;
        }
        default: return nullptr;
    }
}

}  // namespace kavri
