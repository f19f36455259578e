#include "App/StudioEditorAreaView.hpp"

#include "App/VideoProgramMonitorView.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

namespace {

constexpr double kMargin = 36;
constexpr double kHeaderHeight = 26;
constexpr double kCaptionHeight = 30;

// Hours, minutes, seconds and frames of a time at the frame rate.
QString timecode(double seconds, int frameRate) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    int rate = std::max(frameRate, 1);
    auto frames = static_cast<long long>(std::floor(seconds * rate + 1e-9));
    long long totalSeconds = frames / rate;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(totalSeconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % rate, 2, 10, QLatin1Char('0'));
}

// The checkerboard photo editors show where a canvas has no picture.
void paintCheckerboard(QPainter& p, const QRectF& area) {
    constexpr int cell = 12;
    p.save();
    p.setClipRect(area);
    p.fillRect(area, StudioPalette::grey(0.16));
    for (int y = 0; y * cell < area.height(); ++y)
        for (int x = (y % 2); x * cell < area.width(); x += 2)
            p.fillRect(QRectF(area.left() + x * cell, area.top() + y * cell, cell, cell), StudioPalette::grey(0.12));
    p.restore();
}

}  // namespace

StudioEditorAreaView::StudioEditorAreaView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setMinimumWidth(320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        showMonitorOfWorkspace();
        update();
    }));
    showMonitorOfWorkspace();
    connections_.push_back(store_->playheadTime.subscribe([this](double) { update(); }));
}

void StudioEditorAreaView::setMonitorView(QWidget* view) {
    if (monitor_) monitor_->deleteLater();
    monitor_ = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
    update();
}

void StudioEditorAreaView::showMonitorOfWorkspace() {
    const bool timeline = usesTimeline(store_->project->workspace);
    const bool showingProgram = dynamic_cast<VideoProgramMonitorView*>(monitor_.data()) != nullptr;
    if (timeline && !showingProgram) setMonitorView(new VideoProgramMonitorView(store_));
    else if (!timeline && showingProgram) setMonitorView(nullptr);
}

void StudioEditorAreaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (monitor_) monitor_->setGeometry(rect());
}

QRectF StudioEditorAreaView::canvasFrame() const {
    const StudioProject& project = *store_->project;
    QRectF room = QRectF(rect()).adjusted(kMargin, kMargin + kHeaderHeight, -kMargin, -kMargin - kCaptionHeight);
    if (room.width() <= 0 || room.height() <= 0 || project.canvasWidth <= 0 || project.canvasHeight <= 0) return {};
    double scale = std::min(room.width() / project.canvasWidth, room.height() / project.canvasHeight);
    QSizeF size(project.canvasWidth * scale, project.canvasHeight * scale);
    QRectF frame(QPointF(0, 0), size);
    frame.moveCenter(room.center());
    return frame;
}

QString StudioEditorAreaView::title() const {
    return usesTimeline(store_->project->workspace) ? QStringLiteral("프로그램 모니터") : QStringLiteral("캔버스");
}

QString StudioEditorAreaView::caption() const {
    const StudioProject& project = *store_->project;
    QString size = QStringLiteral("%1 × %2").arg(project.canvasWidth).arg(project.canvasHeight);
    if (!usesTimeline(project.workspace)) return size;
    return timecode(*store_->playheadTime, project.frameRate) + QStringLiteral("   ·   ") + size +
           QStringLiteral(" · %1 fps").arg(project.frameRate);
}

void StudioEditorAreaView::paintEvent(QPaintEvent*) {
    if (monitor_) return;
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::grey(0.058));
    QRectF frame = canvasFrame();
    if (frame.isEmpty()) return;
    if (usesTimeline(store_->project->workspace)) p.fillRect(frame, Qt::black);
    else paintCheckerboard(p, frame);
    p.setPen(QPen(StudioPalette::white(0.08), 1));
    p.drawRect(frame.adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setFont(studioFont(12, QFont::Medium));
    p.setPen(StudioPalette::secondaryText());
    p.drawText(QRectF(frame.left(), frame.top() - kHeaderHeight, frame.width(), kHeaderHeight - 8),
               Qt::AlignLeft | Qt::AlignBottom, title());
    p.setFont(studioFont(11.5));
    p.setPen(StudioPalette::mutedText());
    p.drawText(QRectF(frame.left(), frame.bottom() + 10, frame.width(), kCaptionHeight - 10),
               Qt::AlignHCenter | Qt::AlignTop, caption());
}

}  // namespace kavri
