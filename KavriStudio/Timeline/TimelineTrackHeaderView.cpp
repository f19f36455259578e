/*
 * Paints the column of track names and their on/off switches beside the lanes, and handles clicks
 * and tooltips on those switches. Lane rows come from the shared geometry in document coordinates,
 * and the vertical scroll offset is subtracted to place them in the widget. Painting and hit
 * testing use the same switch rectangle, so the button drawn is the button clicked. Changes to the
 * project or the busy state request a repaint.
 */
#include "Timeline/TimelineTrackHeaderView.hpp"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineLaneLooks.hpp"

namespace kavri {

TimelineTrackHeaderView::TimelineTrackHeaderView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedWidth(kWidth);
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connections_.push_back(store_->project.subscribe([this](const auto&) { update(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { update(); }));
}

void TimelineTrackHeaderView::setGeometryValue(const TimelineGeometry& geometry) {
    geometry_ = geometry;
    update();
}

void TimelineTrackHeaderView::setScrollOffset(double y) {
    if (y == offset_) return;
    offset_ = y;
    update();
}

QRectF TimelineTrackHeaderView::switchRect(const TimelineLane& lane) const {
    Rect row = geometry_.laneFrame(lane.role, lane.track, kWidth);
    // Must stay the font paintEvent uses for the label, since the label's width decides where the
    // switch sits.
    QFont font = studioFont(13.5, QFont::Medium);
    double labelWidth = QFontMetricsF(font).horizontalAdvance(toQString(lane.label()));
    double contentWidth = labelWidth + 9 + 25;
    // Label, 9-point gap and 25-point switch are centred as one group; a 40-point label makes the
    // group 74 wide and starts the switch 49 points into it.
    double left = (kWidth - contentWidth) / 2 + labelWidth + 9;
    return {left, row.y + row.height / 2 - 12.5 - offset_, 25, 25};
}

std::optional<TimelineLane> TimelineTrackHeaderView::laneAtSwitch(QPointF point) const {
    for (const TimelineLane& lane : geometry_.lanes)
        if (switchRect(lane).contains(point)) return lane;
    return std::nullopt;
}

void TimelineTrackHeaderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::surface());
    p.setPen(StudioPalette::secondaryText());
    p.setFont(studioFont(12.5, QFont::Medium));
    p.drawText(QRectF(0, -offset_, kWidth, TimelineLaneLooks::kRulerHeight), Qt::AlignCenter, QStringLiteral("트랙"));
    const StudioProject& project = *store_->project;
    for (const TimelineLane& lane : geometry_.lanes) {
        Rect r = geometry_.laneFrame(lane.role, lane.track, kWidth);
        QRectF row(r.x, r.y - offset_, r.width, r.height);
        // Rows wholly outside the widget are skipped; partly visible ones are still drawn.
        if (row.bottom() < 0 || row.top() > height()) continue;
        p.fillRect(row, lane.role == TimelineMediaRole::audio ? QColor::fromRgbF(0.07f, 0.11f, 0.09f)
                                                                : StudioPalette::white(0.035));
        QRectF button = switchRect(lane);
        p.setFont(studioFont(13.5, QFont::Medium));
        p.setPen(StudioPalette::primaryText());
        p.drawText(QRectF(row.left(), row.top(), button.left() - 9 - row.left(), row.height()),
                   Qt::AlignRight | Qt::AlignVCenter, toQString(lane.label()));
        bool enabled = project.isTrackEnabled(lane.role, lane.track);
        if (!enabled) p.fillRect(button, StudioPalette::accent(0.12));
        // Fades only the eye or M while the store is busy; the opacity is reset below so the next
        // row is not faded too.
        p.setOpacity(*store_->isBusy ? 0.4 : 1);
        if (lane.role == TimelineMediaRole::audio) {
            p.setFont(studioFont(12.5, QFont::DemiBold));
            p.setPen(enabled ? StudioPalette::secondaryText() : StudioPalette::accent());
            p.drawText(button, Qt::AlignCenter, QStringLiteral("M"));
        } else {
            QPixmap icon = symbolIcon(enabled ? "eye" : "eye.slash").pixmap(16, 16);
            if (!enabled) {
                QPainter tint(&icon);
                // SourceIn keeps the icon's transparency and replaces its colour. The inner block
                // ends this painter before the pixmap is drawn.
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(icon.rect(), StudioPalette::accent());
            }
            p.drawPixmap(QRectF(button.center().x() - 8, button.center().y() - 8, 16, 16), icon, QRectF(icon.rect()));
        }
        p.setOpacity(1);
    }
}

void TimelineTrackHeaderView::mousePressEvent(QMouseEvent* event) {
    std::optional<TimelineLane> lane = laneAtSwitch(event->position());
    if (!lane || *store_->isBusy) return;
    // Nothing is repainted here; that comes through the project subscription.
    store_->toggleTrackEnabled(lane->role, lane->track);
}

bool TimelineTrackHeaderView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (std::optional<TimelineLane> lane = laneAtSwitch(help->pos())) {
            // Read when the tooltip is asked for, so the text matches the track's present state,
            // even while the store is busy.
            bool enabled = store_->project->isTrackEnabled(lane->role, lane->track);
            QToolTip::showText(help->globalPos(), toQString(TimelineLaneLooks::trackSwitchText(*lane, enabled).help), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kavri
