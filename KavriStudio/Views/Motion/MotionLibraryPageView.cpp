/*
 * Builds the effect library's page: a row of four tabs above one body that is swapped as the page
 * changes. A tab click just writes the page name to the store; the subscription then runs arrange,
 * which marks the tabs and picks the body. A page set elsewhere through the store therefore takes
 * the same path as a click.
 */
#include "MotionLibraryPageView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QToolButton>
#include <QLabel>
#include <QVBoxLayout>

#include "MotionQuickPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

MotionLibraryPageView::MotionLibraryPageView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("MotionLibraryPage"));
    fillBackground(*this, StudioPalette::surface());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    // The library's pages; only the motion page has its panel in this window.
    auto* tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("effectLibraryTabs"));
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(4);
    for (const char* page : {"효과", "모션", "색상", "자막"}) {
        auto* tab = new QToolButton(tabs);
        tab->setText(QString::fromUtf8(page));
        tab->setAccessibleName(QString::fromUtf8(page));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFont(studioFont(12.5, QFont::Medium));
        connect(tab, &QToolButton::clicked, this, [this, page = std::string(page)] {
            store_->effectLibraryPage = page;
        });
        tabs_.push_back(tab);
        row->addWidget(tab);
    }
    row->addStretch(1);
    column_->addWidget(tabs);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20);"));
    column_->addWidget(rule);
    connections_.push_back(store_->effectLibraryPage.subscribe([this](const std::string&) { arrange(); }));
    arrange();
}

// The subscribed handler captures this, so the connection is let go before the members it uses are
// torn down.
MotionLibraryPageView::~MotionLibraryPageView() { connections_.clear(); }

// Spontaneous hides come from the window system, such as minimising, and leave an open edit alone;
// a hide from within the program closes it.
void MotionLibraryPageView::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) store_->endEditing();
    QWidget::hideEvent(event);
}

void MotionLibraryPageView::arrange() {
    for (QToolButton* tab : tabs_) tab->setChecked(tab->text().toStdString() == *store_->effectLibraryPage);
    const bool motion = *store_->effectLibraryPage == "모션";
    // Only the change between motion and non-motion swaps the body: going from "효과" to "색상" keeps
    // the same note. built_ lets the first call through, when showsMotion_ is still false.
    if (built_ && motion == showsMotion_) return;
    built_ = true;
    showsMotion_ = motion;
    // hide() comes first so that a visible quick panel gets its hideEvent, closing its edit and
    // clearing its comparison, while it is still part of the page.
    if (body_) {
        column_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    if (motion) {
        body_ = new MotionQuickPanel(store_, {}, this);
    } else {
        auto* note = new QWidget(this);
        auto* rows = new QVBoxLayout(note);
        rows->setContentsMargins(12, 12, 12, 12);
        QLabel* text = studioLabel(QStringLiteral("이 도구의 패널은 아직 이 창에 없습니다."), 12.5, QFont::Normal,
                                   StudioPalette::secondaryText(), note);
        text->setWordWrap(true);
        rows->addWidget(text);
        rows->addStretch(1);
        body_ = note;
    }
    column_->addWidget(body_, 1);
}

}  // namespace kavri
