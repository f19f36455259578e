/*
 * Keeps a line of text and an end button in step with the store's colour picking and range
 * preview. The store signals all lead to refresh(), which works out afresh whether to show the
 * strip and what it says. The button changes only the store; the strip itself reacts when those
 * changes are signalled.
 */
#include "Views/Color/ColorSamplingStripView.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

ColorSamplingStripView::ColorSamplingStripView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(8);
    auto* eyedropper = new QLabel(this);
    eyedropper->setPixmap(symbolIcon("eyedropper").pixmap(14, 14));
    row->addWidget(eyedropper);
    text_ = new QLabel(this);
    text_->setFont(studioFont(12.5));
    row->addWidget(text_);
    row->addStretch();
    auto* end = new StudioActionButton(QStringLiteral("끝내기"), this);
    end->setFontPoints(12.5);
    end_ = end;
    end_->setShortcut(QKeySequence(Qt::Key_Escape));
    row->addWidget(end_);
    connect(end_, &QPushButton::clicked, this, [this] {
        store_->services().editor->endColorSampling(*store_);
        store_->pointRangePreview = std::nullopt;
        store_->refreshPreview();
    });

    // The generic parameter lets one lambda serve signals of different value types. The value is
    // ignored because refresh() reads the store.
    auto follow = [this](const auto&) { refresh(); };
    connections_.push_back(store_->pointColorSampleTarget.subscribe(follow));
    connections_.push_back(store_->maskColorSampleTarget.subscribe(follow));
    connections_.push_back(store_->pointRangePreview.subscribe(follow));
    connections_.push_back(store_->compareOriginal.subscribe(follow));
    connections_.push_back(store_->frequencyPreviewMode.subscribe(follow));
    connections_.push_back(store_->selectedLayer.subscribe(follow));
    connections_.push_back(store_->selectedMask.subscribe(follow));
    connections_.push_back(store_->selectedMaskComponent.subscribe(follow));
    connections_.push_back(store_->project.subscribe(follow));
    refresh();
}

void ColorSamplingStripView::refresh() {
    const std::optional<ColorPreviewRequest> request = store_->services().editor->colorPreviewRequest(*store_);
    // Picking wins over the range text. A request for the range purpose does not show the strip by
    // itself; that takes a value in pointRangePreview.
    const bool picking = request && request->purpose != ColorPreviewPurpose::range;
    const bool shown = picking || store_->pointRangePreview->has_value();
    text_->setText(picking ? QStringLiteral("사진에서 색상 선택 · 보정 전 입력") : QStringLiteral("색상 범위 미리보기"));
    // isHidden() is the widget's own flag, whereas isVisible() is also false while a parent is
    // hidden. Comparing it with the wanted state skips needless setVisible() calls.
    if (isHidden() == shown) setVisible(shown);
    // Runs on every refresh, even one that altered nothing. It is still empty during the
    // constructor's own call, hence the test.
    if (changed) changed();
}

}  // namespace kavri
