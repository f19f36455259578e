/*
 * Lays out the home screen as two fixed-width columns centred in the window, with project actions
 * on the left and workspaces on the right. Clicks call the store or set one of its values; the
 * view itself opens no document and switches no workspace. The recent projects are the only part
 * that changes after construction: a subscription rebuilds the whole list and puts it back at the
 * same place in the left column.
 */
#include "App/StudioHomeView.hpp"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Interface/StudioBrandMark.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

namespace {

// One recent project: its workspace's symbol and its name on one line; the path as tool tip.
class RecentProjectRow : public QAbstractButton {
public:
    // QAbstractButton supplies the clicks and keyboard handling, and the row draws itself. The
    // name is stored as the button's text, so painting and accessibility read the same string.
    RecentProjectRow(const RecentProject& project, QWidget* parent)
        : QAbstractButton(parent), icon_(symbolIcon(workspaceLabel(project.workspace).symbol)) {
        setText(QString::fromStdString(project.name.str()));
        setToolTip(QString::fromStdString(project.url));
        setAccessibleName(text());
        setFont(studioFont(13.5));
        setCursor(Qt::PointingHandCursor);
        // Asks Qt for a repaint when the pointer enters or leaves; without it the underMouse()
        // highlight in paintEvent() could stay stale.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The height follows the font set in the constructor, and the fixed vertical policy holds the
    // row to it. The width is only a preference, as the row may stretch.
    QSize sizeHint() const override { return {230, QFontMetrics(font()).height() + 6}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (underMouse() || isDown()) p.fillRect(rect(), StudioPalette::white(isDown() ? 0.1 : 0.045));
        QRect iconRect(0, (height() - 16) / 2, 16, 16);
        icon_.paint(&p, iconRect);
        // The text starts 8 points after the 16-point icon. A name too long for the rest ends in
        // an ellipsis.
        QRect textRect = rect().adjusted(24, 0, 0, 0);
        p.setFont(font());
        p.setPen(StudioPalette::primaryText());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    QIcon icon_;
};

// The hairline between two workspace rows.
QFrame* rowDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    fillBackground(*line, StudioPalette::white(0.04));
    return line;
}

}  // namespace

StudioHomeView::StudioHomeView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 0, 40, 0);
    // Equal stretches above and below, and at both sides of the columns, keep the content centred
    // as the window grows. The fixed spacings keep 36 points above and below in a small window.
    outer->addStretch(1);
    outer->addSpacing(36);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(64);
    columns->addStretch(1);
    outer->addLayout(columns);
    outer->addSpacing(36);
    outer->addStretch(1);

    auto* left = new QWidget(this);
    left->setFixedWidth(230);
    leftColumn_ = new QVBoxLayout(left);
    leftColumn_->setContentsMargins(0, 0, 0, 0);
    leftColumn_->setSpacing(20);
    leftColumn_->addWidget(new StudioBrandMark(76, left));

    auto* titleBlock = new QVBoxLayout();
    titleBlock->setSpacing(7);
    titleBlock->addWidget(studioLabel(QStringLiteral("KAVRI Studio"), 25, QFont::Medium, StudioPalette::primaryText(), left));
    // The application version is empty when the program has not set one, and the constant stands
    // in for it.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QString::fromLatin1(kFallbackVersion);
    titleBlock->addWidget(studioLabel(version, 12.5, QFont::Normal, StudioPalette::secondaryText(), left));
    leftColumn_->addLayout(titleBlock);

    openButton_ = new StudioActionButton(QStringLiteral("프로젝트 열기…"), left);
    openButton_->setFontPoints(13.5);
    // Only shows the platform's shortcut for opening, in its native notation; no shortcut is
    // installed here.
    openButton_->setSecondaryText(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
    openButton_->setMinimumHeight(34);
    leftColumn_->addWidget(openButton_);
    newButton_ = new StudioActionButton(QStringLiteral("새 프로젝트…"), left);
    newButton_->setFontPoints(13.5);
    leftColumn_->addWidget(newButton_);
    connect(openButton_, &QPushButton::clicked, this, [this] { store_->chooseAndOpenProject(); });
    connect(newButton_, &QPushButton::clicked, this, [this] { store_->showingNewProject = true; });
    // This stretch has to remain the last item of the left column, because showRecentProjects()
    // inserts its list directly before the last item.
    leftColumn_->addStretch(1);

    auto* right = new QWidget(this);
    right->setFixedWidth(400);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addWidget(studioLabel(QStringLiteral("작업 공간"), 13.5, QFont::DemiBold, StudioPalette::secondaryText(), right));
    rightColumn->addSpacing(12);
    for (const WorkspaceLabel& w : kWorkspaceLabels) {
        auto* row = new StudioHomeRowButton(w.symbol, toQString(w.title), right);
        row->setFixedHeight(78);
        // Copied so that the click handler holds the value itself.
        Workspace workspace = w.workspace;
        connect(row, &QAbstractButton::clicked, this, [this, workspace] { store_->switchWorkspace(workspace); });
        rightColumn->addWidget(row);
        workspaceRows_.push_back(row);
        // The line is left out by workspace and not by position, so lines fall only between rows
        // as long as audio is the last entry of the table.
        if (workspace != Workspace::audio) rightColumn->addWidget(rowDivider(right));
    }
    rightColumn->addStretch(1);

    columns->addWidget(left, 0, Qt::AlignTop);
    columns->addWidget(right, 0, Qt::AlignTop);
    columns->addStretch(1);

    connections_.push_back(store_->recentProjects.subscribe([this](const auto&) { showRecentProjects(); }));
    // Shows the projects the store already has, without relying on the subscription to report
    // them.
    showRecentProjects();
}

std::vector<QWidget*> StudioHomeView::recentRows() const {
    std::vector<QWidget*> rows;
    if (!recentList_) return rows;
    // The list's children also include its layout and its heading, which the cast filters out. Qt
    // keeps children in the order they were created, which here is top to bottom.
    for (QObject* child : recentList_->children())
        if (auto* row = dynamic_cast<RecentProjectRow*>(child)) rows.push_back(row);
    return rows;
}

// Rebuilds the list from the store's current value instead of updating rows. With no recent
// projects neither the rows nor the heading exist, and recentList_ stays null.
void StudioHomeView::showRecentProjects() {
    delete recentList_;
    recentList_ = nullptr;
    const std::vector<RecentProject>& recent = *store_->recentProjects;
    if (recent.empty()) return;
    recentList_ = new QWidget(this);
    auto* list = new QVBoxLayout(recentList_);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(10);
    list->addWidget(studioLabel(QStringLiteral("최근 프로젝트"), 12.5, QFont::Normal, StudioPalette::secondaryText(), recentList_));
    // The store's order is kept: with eight projects the first five get a row.
    for (std::size_t i = 0; i < recent.size() && i < kRecentLimit; ++i) {
        auto* row = new RecentProjectRow(recent[i], recentList_);
        // The path is copied because recent refers to the store's own list, which can change while
        // the row is still on screen.
        std::filesystem::path url = recent[i].url;
        connect(row, &QAbstractButton::clicked, this, [this, url] { store_->openProject(url, false); });
        list->addWidget(row);
    }
    // Without the list the column holds five items: mark, titles, two buttons and the stretch. The
    // list therefore goes in at index 4, under the buttons, and the layout moves it from this view
    // into the left column's widget.
    leftColumn_->insertWidget(leftColumn_->count() - 1, recentList_);
}

}  // namespace kavri
