#include "App/StudioToolsRowView.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "App/StudioMenusView.hpp"
#include "App/WorkspaceDocuments.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

namespace {

constexpr int kTabPadding = 10;
constexpr int kTabIconSize = 16;
constexpr int kTabIconSpacing = 6;

}  // namespace

WorkspaceTabButton::WorkspaceTabButton(Workspace workspace, QWidget* parent)
    : QAbstractButton(parent), workspace_(workspace), icon_(symbolIcon(workspaceLabel(workspace).symbol)) {
    const WorkspaceLabel& label = workspaceLabel(workspace);
    setText(toQString(label.title));
    setAccessibleName(text());
    setToolTip(toQString(label.number) + QStringLiteral(" · ") + text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSelected(false);
}

void WorkspaceTabButton::setSelected(bool selected) {
    selected_ = selected;
    setFont(studioFont(13.5, selected ? QFont::DemiBold : QFont::Normal));
    updateGeometry();
    update();
}

QSize WorkspaceTabButton::sizeHint() const {
    // Sized for the bold face so that selecting a tab does not move its neighbours.
    QFontMetrics bold(studioFont(13.5, QFont::DemiBold));
    return {2 * kTabPadding + kTabIconSize + kTabIconSpacing + bold.horizontalAdvance(text()) + 1, 32};
}

void WorkspaceTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (selected_) p.fillRect(rect(), StudioPalette::white(0.07));
    else if (underMouse()) p.fillRect(rect(), StudioPalette::white(0.035));
    QFontMetrics metrics(font());
    int contentWidth = kTabIconSize + kTabIconSpacing + metrics.horizontalAdvance(text());
    int x = (width() - contentWidth) / 2;
    icon_.paint(&p, QRect(x, (height() - kTabIconSize) / 2, kTabIconSize, kTabIconSize), Qt::AlignCenter,
                selected_ ? QIcon::Normal : QIcon::Disabled);
    p.setFont(font());
    p.setPen(selected_ ? StudioPalette::primaryText() : StudioPalette::secondaryText());
    p.drawText(QRect(x + kTabIconSize + kTabIconSpacing, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (selected_) p.fillRect(QRect(kTabPadding, height() - 2, width() - 2 * kTabPadding, 2), StudioPalette::accent());
    if (hasFocus()) {
        p.setPen(QPen(StudioPalette::accent(), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

StudioToolsRowView::StudioToolsRowView(std::shared_ptr<StudioStore> store, WorkspaceDocuments* documents, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), documents_(documents) {
    setFixedHeight(kHeight);
    fillBackground(*this, StudioPalette::surface());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);

    selector_ = new StudioToolbarButton("square.grid.2x2", QStringLiteral("작업 공간 선택"), QStringLiteral("작업 공간 선택"), this);
    connect(selector_, &QToolButton::clicked, this, [this] {
        store_->showingHome = true;
        store_->services().timeline->pause(*store_);
    });
    row->addWidget(selector_);

    auto* tabRow = new QHBoxLayout();
    tabRow->setSpacing(3);
    for (const WorkspaceLabel& label : kWorkspaceLabels) {
        auto* tab = new WorkspaceTabButton(label.workspace, this);
        Workspace workspace = label.workspace;
        connect(tab, &QAbstractButton::clicked, this, [this, workspace] { store_->switchWorkspace(workspace); });
        tab->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tab, &QWidget::customContextMenuRequested, this, [this, tab, workspace](const QPoint& at) {
            QMenu* menu = makeTabMenu(workspace, this);
            if (menu->isEmpty()) return delete menu;
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tab->mapToGlobal(at));
        });
        tabRow->addWidget(tab);
        tabs_.push_back(tab);
    }
    row->addLayout(tabRow);
    row->addSpacing(8);  // keeps the card-news button apart from the tabs
    // The card-news editor opens on the project's carousel; the window presents it on a click.
    cardNews_ = addProductionButton(row, "rectangle.stack", QStringLiteral("카드뉴스"),
                                    QStringLiteral("캐러셀 디자인 · 페이지 편집 · PNG 내보내기"));
    connections_.push_back(store_->isBusy.subscribe([this](bool busy) { cardNews_->setEnabled(!busy); }));
    cardNews_->setEnabled(!*store_->isBusy);
    row->addStretch(1);
    caption_ = addProductionButton(row, "captions.bubble", QStringLiteral("자막"), QStringLiteral("자막 추가 · SRT · VTT · MOGRT"));
    connect(caption_, &QToolButton::clicked, this, [this] { store_->focusCaptionUnderPlayhead(); });
    addMenuControls(row);

    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { showSelection(); }));
    showSelection();
}

// The command search, the view menu and the production tools menu, at the trailing end.
void StudioToolsRowView::addMenuControls(QHBoxLayout* row) {
    search_ = new StudioToolbarButton("magnifyingglass", QStringLiteral("명령 검색"),
                                      QStringLiteral("명령 검색 · ") +
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText),
                                      this);
    connect(search_, &QToolButton::clicked, this, [this] { store_->showingCommandSearch = true; });
    row->addWidget(search_);

    auto menuButton = [this, row](std::string_view symbol, const QString& name, const QString& toolTip,
                                  void (*fill)(QMenu&, StudioStore&)) {
        auto* button = new StudioToolbarButton(symbol, name, toolTip, this);
        auto* menu = new QMenu(button);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, fill] { fill(*menu, *store_); });
        fill(*menu, *store_);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        row->addWidget(button);
        return button;
    };
    viewMenu_ = menuButton("rectangle.3.group", QStringLiteral("보기"), QStringLiteral("보기"), &StudioMenus::fillViewMenu);
    productionMenu_ = menuButton("ellipsis", QStringLiteral("제작 도구"), QStringLiteral("AI · 모듈 · 연결"),
                                 &StudioMenus::fillProductionMenu);
}

// A production feature's button: its symbol and title, plain.
QToolButton* StudioToolsRowView::addProductionButton(QHBoxLayout* row, std::string_view symbol, const QString& title,
                                                     const QString& help) {
    auto* button = new QToolButton(this);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(15, 15));
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(help);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(studioFont(13.5));
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button);
    return button;
}

QMenu* StudioToolsRowView::makeTabMenu(Workspace workspace, QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (documents_) {
        WorkspaceDocuments* documents = documents_;
        menu->addAction(QStringLiteral("새 창 열기"), this, [documents, workspace] { documents->openNewWindow(workspace); });
    }
    return menu;
}

void StudioToolsRowView::showSelection() {
    const Workspace workspace = store_->project->workspace;
    for (WorkspaceTabButton* tab : tabs_) {
        bool selected = tab->workspace() == workspace;
        if (tab->isSelected() != selected) tab->setSelected(selected);
    }
    const bool photo = !usesTimeline(workspace);
    if (cardNews_->isHidden() == photo) cardNews_->setVisible(photo);
    const bool video = workspace == Workspace::video;
    if (caption_->isHidden() == video) caption_->setVisible(video);
}

}  // namespace kavri
