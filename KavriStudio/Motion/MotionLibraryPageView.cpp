/*
 * Shows one body widget at a time, chosen by the store's effectLibraryPage: the motion panel for
 * one page name, a short notice for every other. The constructor subscribes to that value and then
 * calls arrange once itself, and each later change runs arrange again, which swaps the body only
 * when the choice differs.
 */
#include "Motion/MotionLibraryPageView.hpp"

#include <QHideEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "Motion/MotionQuickPanel.hpp"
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
    // The callback captures a bare this, so the connection is kept in connections_, which the
    // destructor empties before the members go.
    connections_.push_back(store_->effectLibraryPage.subscribe([this](const std::string&) { arrange(); }));
    arrange();
}

MotionLibraryPageView::~MotionLibraryPageView() { connections_.clear(); }

void MotionLibraryPageView::hideEvent(QHideEvent* event) {
    // Spontaneous hides come from the window system, such as minimising; only hides made by the
    // application end the editing.
    if (!event->spontaneous()) store_->endEditing();
    QWidget::hideEvent(event);
}

void MotionLibraryPageView::arrange() {
    const bool motion = *store_->effectLibraryPage == "모션";
    // Moving between two pages that both show the notice keeps the body; built_ lets the first
    // call through whatever showsMotion_ holds.
    if (built_ && motion == showsMotion_) return;
    built_ = true;
    showsMotion_ = motion;
    if (body_) {
        column_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        // Deletion waits for the event loop, so a handler of the old body that is still running
        // can return first.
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
