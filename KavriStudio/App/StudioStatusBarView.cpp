#include "App/StudioStatusBarView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Export/ExportProgressText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

StudioStatusBarView::StudioStatusBarView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedHeight(kHeight);
    setFont(studioFont(11));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(17, 0, 17, 0);
    row->setSpacing(8);

    status_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // gives way to the size
    status_->setMinimumWidth(0);
    renderingHint_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    renderingHint_->setText(QStringLiteral("미리보기 처리 중"));
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setFixedSize(100, 6);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,26); border: none; border-radius: 3px; }"
                                            "QProgressBar::chunk { background: rgb(122,163,204); border-radius: 3px; }"));
    cancel_ = new StudioToolbarButton("xmark", QString(), QString(), this);
    cancel_->setIconSize(QSize(12, 12));
    cancel_->setFixedSize(20, 20);
    size_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    size_->setFont(studioFont(11));  // the interface font's figures are all one width

    row->addWidget(status_, 1);
    row->addWidget(renderingHint_);
    exportProgress_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    row->addWidget(exportProgress_);
    row->addWidget(progress_);
    row->addWidget(cancel_);
    row->addWidget(size_);

    connect(cancel_, &QToolButton::clicked, this, [this] {
        if (*store_->exportInProgress) cancelExport();
        else if (store_->timelineImportOperationID->has_value()) store_->services().timeline->cancelTimelineImportOperation(*store_);
    });

    connections_.push_back(store_->status.subscribe([this](const std::string& text) {
        if (!text.empty()) {
            setStatusColour(StudioPalette::primaryText());
            announcing_ = true;
            announcingTimer_ = dispatch::MainQueue::shared()->startTimer(kAnnounceSeconds, [this] {
                announcing_ = false;
                setStatusColour(StudioPalette::secondaryText());
            });
        }
        refresh();
    }));
    connections_.push_back(store_->isRendering.subscribe([this](bool) { refresh(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    connections_.push_back(store_->progress.subscribe([this](double) { refresh(); }));
    connections_.push_back(store_->exportInProgress.subscribe([this](bool) { refresh(); }));
    connections_.push_back(store_->timelineImportOperationID.subscribe([this](const auto&) { refresh(); }));
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { refresh(); }));
    refresh();
}

void StudioStatusBarView::setStatusColour(const QColor& colour) {
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, colour);
    status_->setPalette(palette);
}

QString StudioStatusBarView::statusText() const { return QString::fromStdString(*store_->status); }

void StudioStatusBarView::cancelExport() {
    if (!*store_->exportInProgress) return;
    if (store_->exportTask) store_->exportTask->cancel();
    store_->status = std::string("내보내기 취소 중…");
}

void StudioStatusBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void StudioStatusBarView::refresh() {
    QString status = statusText();
    status_->setText(status_->fontMetrics().elidedText(status, Qt::ElideRight, std::max(0, status_->width())));
    status_->setToolTip(status_->text() == status ? QString() : status);
    renderingHint_->setVisible(*store_->isRendering);
    progress_->setVisible(*store_->isBusy);
    double fraction = std::clamp(std::isfinite(*store_->progress) ? *store_->progress : 0.0, 0.0, 1.0);
    progress_->setValue(static_cast<int>(fraction * 1000));

    bool exporting = *store_->exportInProgress;
    const double now = dispatch::MainQueue::shared()->now();
    if (exporting && !exportStarted_) exportStarted_ = now;
    if (!exporting) exportStarted_.reset();
    exportProgress_->setVisible(exporting);
    if (exporting) exportProgress_->setText(toQString(exportProgressText(fraction, now - *exportStarted_)));
    bool importing = store_->timelineImportOperationID->has_value();
    cancel_->setVisible(exporting || importing);
    QString cancelName = exporting ? QStringLiteral("내보내기 취소") : QStringLiteral("가져오기 취소");
    cancel_->setAccessibleName(cancelName);
    cancel_->setToolTip(cancelName);

    // A photo's canvas is the project's canvas until photo canvases have their own size.
    const StudioProject& project = *store_->project;
    size_->setText(QStringLiteral("%1 × %2").arg(project.canvasWidth).arg(project.canvasHeight));
}

}  // namespace kavri
