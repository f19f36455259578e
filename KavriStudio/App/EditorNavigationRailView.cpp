/*
 * Shows the current workspace's categories as a column of buttons, with the command search button
 * at its foot. The store holds the selection: a click asks it to select a category, and its signal
 * marks the matching button. The buttons are rebuilt only when the project's workspace changes,
 * and the workspace they were built for is remembered to tell.
 */
#include "App/EditorNavigationRailView.hpp"

#include <QKeySequence>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspacePresentationLists.hpp"

namespace kavri {

namespace {

constexpr int kSymbolSize = 19;
constexpr int kSymbolFrame = 23;
constexpr int kSymbolTitleSpacing = 5;

}  // namespace

NavigationCategoryButton::NavigationCategoryButton(EditorNavigationCategory category, QWidget* parent)
    : QAbstractButton(parent), category_(category), icon_(symbolIcon(navigationCategorySymbolName(category))) {
    setText(toQString(navigationCategoryTitle(category)));
    setObjectName(toQString(toString(category)));
    setToolTip(text());
    setAccessibleName(text() + QStringLiteral(" 카테고리"));
    setFixedSize(58, 58);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Also sets the font and makes the button checkable, so a new button is complete before the
    // rail marks any selection.
    setSelected(false);
}

void NavigationCategoryButton::setSelected(bool selected) {
    selected_ = selected;
    setFont(studioFont(10, selected ? QFont::DemiBold : QFont::Normal));
    // Assistive tools read the selection from the checked state.
    setCheckable(true);
    // Qt ignores setChecked on a button that is not checkable, so the order of these two calls
    // matters.
    setChecked(selected);
    update();
}

void NavigationCategoryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        p.fillRect(rect(), StudioPalette::white(0.075));
        p.fillRect(QRect(0, 0, 2, height()), StudioPalette::accent());
    }
    QFontMetrics metrics(font());
    // Centres symbol and title as one block. With a title 14 high the block is 23 + 5 + 14 = 42,
    // so in a button of 58 it starts at 8, the symbol at 10 and the title at 36.
    int contentHeight = kSymbolFrame + kSymbolTitleSpacing + metrics.height();
    int top = (height() - contentHeight) / 2;
    QRect symbol((width() - kSymbolSize) / 2, top + (kSymbolFrame - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
    // The disabled look only dims the icon of an unselected category; the button itself still
    // takes clicks.
    icon_.paint(&p, symbol, Qt::AlignCenter, selected_ ? QIcon::Normal : QIcon::Disabled);
    p.setFont(font());
    p.setPen(selected_ ? StudioPalette::primaryText() : StudioPalette::secondaryText());
    p.drawText(QRect(0, top + kSymbolFrame + kSymbolTitleSpacing, width(), metrics.height()), Qt::AlignHCenter,
               text());
}

EditorNavigationRailView::EditorNavigationRailView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground, false);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 8, 0, 6);
    column_->setSpacing(4);
    // The stretch goes in first and the category buttons are later inserted ahead of it, which
    // keeps the search button at the bottom.
    column_->addStretch(1);
    search_ = new QToolButton(this);
    search_->setIcon(symbolIcon("magnifyingglass"));
    search_->setIconSize(QSize(18, 18));
    search_->setFixedSize(58, 36);
    search_->setAutoRaise(true);
    search_->setCursor(Qt::PointingHandCursor);
    search_->setToolTip(QStringLiteral("명령 검색 · ") +
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText));
    search_->setAccessibleName(QStringLiteral("명령 검색"));
    // The layout adds its own gap of 4 to these 8, making 12 above the search button.
    column_->addSpacing(12 - column_->spacing());
    column_->addWidget(search_, 0, Qt::AlignHCenter);
    connect(search_, &QToolButton::clicked, this, [this] { store_->showingCommandSearch = true; });

    // Other project changes leave the buttons alone, and with them any keyboard focus they hold.
    connections_.push_back(store_->project.subscribe([this](const StudioProject& p) {
        if (p.workspace != shownWorkspace_) rebuild();
    }));
    connections_.push_back(store_->navigationCategory.subscribe([this](EditorNavigationCategory) { showSelection(); }));
    rebuild();
}

void EditorNavigationRailView::rebuild() {
    // Deletion waits for the event loop, so a button still handling an event is not destroyed
    // under it. The list is cleared at once, so the old buttons get no more selection updates.
    for (NavigationCategoryButton* button : buttons_) button->deleteLater();
    buttons_.clear();
    shownWorkspace_ = store_->project->workspace;
    int index = 0;
    for (EditorNavigationCategory category : navigationCategories(shownWorkspace_)) {
        auto* button = new NavigationCategoryButton(category, this);
        connect(button, &QAbstractButton::clicked, this, [this, category] {
            store_->selectNavigationCategory(category);
            showSelection();  // an unchanged category publishes nothing, but the click toggled the button
        });
        // Counting from 0 puts the new buttons in category order, ahead of the stretch and of old
        // buttons still awaiting deletion.
        column_->insertWidget(index++, button, 0, Qt::AlignHCenter);
        buttons_.push_back(button);
    }
    showSelection();
}

void EditorNavigationRailView::showSelection() {
    // Goes through every button, so the former selection is cleared in the same pass. If the
    // store's category is not in this workspace's list, none is marked.
    for (NavigationCategoryButton* button : buttons_) button->setSelected(button->category() == *store_->navigationCategory);
}

void EditorNavigationRailView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::surface());
    // A line one pixel wide along the right edge, painted over the background and so after it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), StudioPalette::white(0.06));
}

}  // namespace kavri
