/*
 * Lets the user choose which stage of the selected colour node the preview shows, through a row of
 * exclusive buttons. A click writes the choice to the store, and the row is then set again from
 * what the store reports. Store signals lead to the same refresh, so the row also follows a
 * choice, clip, node or project that changes elsewhere.
 */
#include "ColorNodePreviewControlView.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

ColorNodePreviewControlView::ColorNodePreviewControlView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setMaximumWidth(260);
    setAccessibleName(QStringLiteral("노드 미리보기"));
    setToolTip(QStringLiteral("선택 노드의 입력·출력을 비교합니다. 저장과 내보내기에는 최종 보정이 적용됩니다."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    const QString style = QStringLiteral(
        "QToolButton { border: 1px solid rgba(255,255,255,0.14); padding: 3px 10px; color: rgb(200,200,200); }"
        "QToolButton:checked { background: rgba(255,255,255,0.16); color: white; }"
        "QToolButton:disabled { color: rgb(110,110,110); }");
    // A choice's numeric value is its index in segments_, so the values must stay within the
    // array's three slots. refresh() looks a button up by choice, so it may run only once this
    // loop has filled the slots.
    for (ColorNodePreviewChoice choice : kAllColorNodePreviewChoices) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(colorNodePreviewChoiceTitle(choice)));
        b->setCheckable(true);
        b->setFont(studioFont(12));
        b->setStyleSheet(style);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(b);
        row->addWidget(b);
        segments_[static_cast<std::size_t>(choice)] = b;
        connect(b, &QToolButton::clicked, this, [this, choice] {
            setColorNodePreviewMode(*store_, choice);
            refresh();  // the store may have refused the choice
        });
    }
    const auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->colorNodeComparison.subscribe(changed));
    connections_.push_back(store_->compareOriginal.subscribe(changed));
    connections_.push_back(store_->selectedColorNode.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->project.subscribe(changed));
    refresh();
}

ColorNodePreviewChoice ColorNodePreviewControlView::shownChoice() const {
    for (ColorNodePreviewChoice choice : kAllColorNodePreviewChoices)
        if (segment(choice)->isChecked()) return choice;
    return ColorNodePreviewChoice::final;
}

void ColorNodePreviewControlView::refresh() {
    setEnabled(canCompareSelectedColorNode(*store_));
    // Checking one button unchecks the others through the exclusive group. setChecked() does not
    // emit clicked(), so this never writes back to the store.
    segment(colorNodePreviewMode(*store_))->setChecked(true);
}

}  // namespace kavri
