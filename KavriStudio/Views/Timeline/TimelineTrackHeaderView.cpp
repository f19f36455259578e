/*
 * Draws a fixed-width column of lane names and places a real button on each row to switch that
 * lane's track on or off. The geometry handed in decides the rows, and the scroll offset is
 * subtracted wherever a row or button is placed, so both move together. A click goes to the store;
 * the project and busy signals then make the buttons read their state again. switchRect() is
 * shared by the button layout and the painting, which keeps the names clear of the switches.
 */
#include "TimelineTrackHeaderView.hpp"

#include <QAbstractButton>
#include <QPainter>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineLaneLooks.hpp"

namespace kavri {

namespace {

// A lane's switch: "M" for sound, the eye for pictures; accent on a faint accent square while the
// track is off. Its texts say what it does for screen readers and in its help.
class TrackSwitchButton : public QAbstractButton {
public:
    TrackSwitchButton(StudioStore& store, TimelineLane lane, QWidget* parent)
        : QAbstractButton(parent), store_(store), lane_(lane) {
        setFixedSize(25, 25);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (!*store_.isBusy) store_.toggleTrackEnabled(lane_.role, lane_.track);
        });
        refresh();
    }
    const TimelineLane& lane() const { return lane_; }
    void refresh() {
        const bool on = store_.project->isTrackEnabled(lane_.role, lane_.track);
        const TimelineLaneLooks::TrackSwitchText text = TimelineLaneLooks::trackSwitchText(lane_, on);
        setToolTip(toQString(text.help));
        setAccessibleName(toQString(text.accessibilityLabel));
        setAccessibleDescription(toQString(text.accessibilityValue));
        setEnabled(!*store_.isBusy);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool on = store_.project->isTrackEnabled(lane_.role, lane_.track);
        const QRectF box(rect());
        if (!on) p.fillRect(box, StudioPalette::accent(0.12));
        // The opacity is set after the square is filled, so a disabled switch fades its letter or
        // eye but not the background that marks the track as off.
        p.setOpacity(isEnabled() ? 1 : 0.4);
        if (lane_.role == TimelineMediaRole::audio) {
            p.setFont(studioFont(12.5, QFont::DemiBold));
            p.setPen(on ? StudioPalette::secondaryText() : StudioPalette::accent());
            p.drawText(box, Qt::AlignCenter, QStringLiteral("M"));
            return;
        }
        QPixmap icon = symbolIcon(on ? "eye" : "eye.slash").pixmap(16, 16);
        if (!on) {
            QPainter tint(&icon);
            // SourceIn keeps the icon's alpha and replaces its colour, so the fill recolours the
            // eye and leaves the transparent part empty.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(icon.rect(), StudioPalette::accent());
        }
        // The whole pixmap is the source and 16 by 16 points the target, so an icon delivered with
        // more pixels on a dense screen still comes out at the same size.
        p.drawPixmap(QRectF(box.center().x() - 8, box.center().y() - 8, 16, 16), icon, QRectF(icon.rect()));
    }

private:
    StudioStore& store_;
    TimelineLane lane_;
};

}  // namespace

TimelineTrackHeaderView::TimelineTrackHeaderView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedWidth(kWidth);
    // With this attribute Qt does not clear the background first, so paintEvent has to cover the
    // whole widget; its opening fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto refresh = [this](const auto&) {
        for (QAbstractButton* b : switches_) static_cast<TrackSwitchButton*>(b)->refresh();
        update();
    };
    connections_.push_back(store_->project.subscribe(refresh));
    connections_.push_back(store_->isBusy.subscribe(refresh));
}

void TimelineTrackHeaderView::setGeometryValue(const TimelineGeometry& geometry) {
    // Compared before geometry_ is overwritten. With equal lanes the buttons stay and are just
    // moved, so a change of row sizes does not destroy a button that holds the keyboard focus.
    const bool sameLanes = geometry.lanes == geometry_.lanes;
    geometry_ = geometry;
    if (!sameLanes) {
        for (QAbstractButton* b : switches_) delete b;
        switches_.clear();
        for (const TimelineLane& lane : geometry_.lanes) {
            auto* button = new TrackSwitchButton(*store_, lane, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            button->show();
            switches_.push_back(button);
        }
    }
    layoutSwitches();
    update();
}

void TimelineTrackHeaderView::setScrollOffset(double y) {
    if (y == offset_) return;
    offset_ = y;
    layoutSwitches();
    update();
}

void TimelineTrackHeaderView::layoutSwitches() {
    for (QAbstractButton* b : switches_)
        b->move(switchRect(static_cast<TrackSwitchButton*>(b)->lane()).topLeft().toPoint());
}

// Name, gap of 9 and switch are centred as one group. A name 20 wide gives a content width of 54,
// so the group starts at 16, the switch at 45, and it ends at 70, leaving 16 on the right as well.
QRectF TimelineTrackHeaderView::switchRect(const TimelineLane& lane) const {
    Rect row = geometry_.laneFrame(lane.role, lane.track, kWidth);
    QFont font = studioFont(13.5, QFont::Medium);
    double labelWidth = QFontMetricsF(font).horizontalAdvance(toQString(lane.label()));
    double contentWidth = labelWidth + 9 + 25;
    double left = (kWidth - contentWidth) / 2 + labelWidth + 9;
    return {left, row.y + row.height / 2 - 12.5 - offset_, 25, 25};
}

void TimelineTrackHeaderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::surface());
    p.setPen(StudioPalette::secondaryText());
    p.setFont(studioFont(12.5, QFont::Medium));
    p.drawText(QRectF(0, -offset_, kWidth, TimelineLaneLooks::kRulerHeight), Qt::AlignCenter, QStringLiteral("트랙"));
    for (const TimelineLane& lane : geometry_.lanes) {
        Rect r = geometry_.laneFrame(lane.role, lane.track, kWidth);
        QRectF row(r.x, r.y - offset_, r.width, r.height);
        if (row.bottom() < 0 || row.top() > height()) continue;
        p.fillRect(row, lane.role == TimelineMediaRole::audio ? QColor::fromRgbF(0.07f, 0.11f, 0.09f)
                                                                : StudioPalette::white(0.035));
        QRectF button = switchRect(lane);
        p.setFont(studioFont(13.5, QFont::Medium));
        p.setPen(StudioPalette::primaryText());
        p.drawText(QRectF(row.left(), row.top(), button.left() - 9 - row.left(), row.height()),
                   Qt::AlignRight | Qt::AlignVCenter, toQString(lane.label()));
    }
}

}  // namespace kavri
