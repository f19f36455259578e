/*
 * Lays out the editor's content and the timeline panel by hand, without a Qt layout: arrange()
 * reads the placement, sizes and drag flag from the store and sets every geometry. Store signals,
 * resizes and the setters all end in arrange(), so it must give the same picture when run
 * repeatedly. The single panel is moved between this view and a separate floating window. The
 * divider writes the new size to the store, and the signal brings it back into the layout.
 * Dropping on a dock target likewise changes the store, not the widgets.
 */
#include "TimelineWorkspaceView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QMimeData>
#include <QVBoxLayout>

#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "TimelinePanel.hpp"
#include "Timeline/TimelineWorkspaceLayout.hpp"
#include "Workspace/CreativePanelLayout.hpp"

namespace kavri {

namespace {

TimelineWindowFrame frameOf(const QWidget& window) {
    const QRect r = window.geometry();
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

// The stored frame of the floating timeline kept on the screens, when it is usable for a timeline
// window; the fitting itself is the panel windows'.
std::optional<QRect> fittedTimelineFrame(const std::optional<TimelineWindowFrame>& stored) {
    // normalized() decides whether the stored frame is usable; a frame it drops, or one that
    // cannot be fitted to the screens, gives no value and the caller centres the window instead.
    TimelineWorkspacePreferences usable;
    usable.floatingFrame = stored;
    usable = usable.normalized();
    if (!usable.floatingFrame) return std::nullopt;
    std::vector<CreativePanelFrame> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        screens.push_back({static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
                           static_cast<double>(r.height())});
    }
    const TimelineWindowFrame& f = *usable.floatingFrame;
    std::optional<CreativePanelFrame> fitted = fittedCreativePanelFrame({f.x, f.y, f.width, f.height}, screens);
    if (!fitted) return std::nullopt;
    return QRectF(fitted->x, fitted->y, fitted->width, fitted->height).toAlignedRect();
}

QString floatingTitle(const StudioProject& project) {
    return QStringLiteral("타임라인 · ") + toQString(std::string(project.name));
}

}  // namespace

TimelineDockTargetView::TimelineDockTargetView(StudioStore& store, TimelinePlacement placement, QWidget* parent)
    : DockDropTargetView(toQString(TimelineWorkspaceLayout::targetTitle(placement)), {}, parent),
      store_(store),
      placement_(placement) {}

bool TimelineDockTargetView::accepts(const QMimeData& data) const {
    // Both conditions count: the format identifies the payload, and the store's flag says that a
    // timeline drag is under way.
    return *store_.timelineDragging && data.hasFormat(QString::fromUtf8(TimelinePanel::kDockMimeType));
}

void TimelineDockTargetView::land() {
    store_.placeTimeline(placement_);
    // Cleared after the placement is handed over; the flag's signal runs arrange(), which hides
    // the targets again.
    store_.timelineDragging = false;
}

TimelineWorkspaceView::TimelineWorkspaceView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content) {
    content_->setParent(this);
    panel_ = new TimelinePanel(store_, this);
    divider_ = new NativePanelDivider(this);
    overlay_ = new QWidget(this);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    for (TimelinePlacement placement : {TimelinePlacement::left, TimelinePlacement::right, TimelinePlacement::bottom})
        targets_.push_back(new TimelineDockTargetView(*store_, placement, overlay_));
    overlay_->hide();
    auto rearrange = [this](const auto&) { arrange(); };
    connections_.push_back(store_->timelinePlacement.subscribe(rearrange));
    connections_.push_back(store_->timelineDragging.subscribe(rearrange));
    connections_.push_back(store_->timelineBottomHeight.subscribe(rearrange));
    connections_.push_back(store_->timelineSideWidth.subscribe(rearrange));
    connections_.push_back(store_->scopesVisible.subscribe(rearrange));
    // The lambda keeps its own copy of the last workspace, which is why it is mutable. Project
    // changes that leave the workspace alone update the floating title but cause no new layout.
    Workspace shown = store_->project->workspace;
    connections_.push_back(store_->project.subscribe([this, shown](const StudioProject& p) mutable {
        if (floating_) floating_->setWindowTitle(floatingTitle(p));
        if (p.workspace == shown) return;
        shown = p.workspace;
        arrange();
    }));
    arrange();
}

TimelineWorkspaceView::~TimelineWorkspaceView() {
    // The subscriptions go first, so no store change can call arrange() during destruction. The
    // floating window is a child of the editor window, not of this view, so it has to be deleted
    // here; a panel inside it goes with it.
    connections_.clear();
    if (floating_) floating_->deleteLater();
}

bool TimelineWorkspaceView::showsTimeline() const { return showTimeline_ && usesTimeline(store_->project->workspace); }

void TimelineWorkspaceView::setShowTimeline(bool show) {
    if (show == showTimeline_) return;
    showTimeline_ = show;
    arrange();
}

void TimelineWorkspaceView::setContentMinimumHeight(std::function<double()> minimum) {
    contentMinimum_ = std::move(minimum);
    arrange();
}

void TimelineWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The floating window's moves are kept in the store; its close button docks the timeline at the
// bottom, which then hides the window.
bool TimelineWorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != floating_.data()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Sizes and positions given before the window is visible are not recorded, so
            // preparing it does not replace the frame the user left behind.
            if (floating_->isVisible()) store_->timelineFloatingFrame = frameOf(*floating_);
            return false;
        case QEvent::Close:
            // Ignoring the event keeps the window from closing, and returning true keeps the event
            // from reaching it. Docking then takes the panel out, and the editor comes to the
            // front.
            event->ignore();
            store_->placeTimeline(TimelinePlacement::bottom);
            window()->raise();
            window()->activateWindow();
            return true;
        default: return false;
    }
}

void TimelineWorkspaceView::arrange() {
    // content_ is a QPointer and reads null once its widget has been destroyed elsewhere.
    if (!content_) return;
    const TimelinePlacement placement = *store_->timelinePlacement;
    const bool show = showsTimeline();
    const double W = width();
    const double H = height();

    // The floating timeline lives in a window of its own; the content fills the container.
    if (show && placement == TimelinePlacement::floating) {
        if (!floating_) {
            // A window of the editor window's own, so that keys pressed in it reach its store; of the
            // dialog type, since X11 marks only such windows (not plain ones) transient for the editor.
            floating_ = new QWidget(window(), Qt::Dialog);
            floating_->setObjectName(QStringLiteral("KAVRI.Timeline"));
            floating_->setAttribute(Qt::WA_DeleteOnClose, false);
            floating_->setMinimumSize(560, 220);
            auto* layout = new QVBoxLayout(floating_);
            layout->setContentsMargins(0, 0, 0, 0);
            floating_->resize(850, 320);
            floating_->installEventFilter(this);
        }
        floating_->setWindowTitle(floatingTitle(*store_->project));
        // Read before show(). The stored frame is applied just when the window comes up; applying
        // it on later passes would pull the window about while the user moves it.
        const bool appearing = !floating_->isVisible();
        if (appearing) {
            if (std::optional<QRect> frame = fittedTimelineFrame(store_->timelineFloatingFrame)) floating_->setGeometry(*frame);
            else if (QScreen* screen = window()->screen()) floating_->move(screen->availableGeometry().center() - floating_->rect().center());
        }
        if (panel_->parentWidget() != floating_) {
            panel_->setParent(floating_);
            floating_->layout()->addWidget(panel_);
        }
        // Qt hides a widget when its parent changes, so the panel needs an explicit show() after
        // the move.
        panel_->show();
        floating_->show();
        // A window that comes up takes the keyboard in front of the editor (it stays transient for
        // it); one already shown is neither moved nor raised.
        if (appearing) {
            floating_->raise();
            floating_->activateWindow();
        }
    } else if (panel_->parentWidget() != this) {
        panel_->setParent(this);
        if (floating_) {
            if (floating_->isVisible()) store_->timelineFloatingFrame = frameOf(*floating_);
            floating_->hide();
        }
    }

    // Hidden by default on each pass; the two docked branches show it again once it has a place.
    divider_->hide();
    if (!show || placement == TimelinePlacement::floating) {
        if (panel_->parentWidget() == this) panel_->hide();
        content_->setGeometry(0, 0, static_cast<int>(W), static_cast<int>(H));
    } else if (placement == TimelinePlacement::bottom) {
        TimelineWorkspaceLayout::Bottom b =
            TimelineWorkspaceLayout::bottom(H, *store_->timelineBottomHeight, *store_->scopesVisible,
                                            contentMinimum_ ? contentMinimum_() : 0);
        content_->setGeometry(0, 0, static_cast<int>(W), static_cast<int>(std::lround(b.contentHeight)));
        divider_->setGeometry(0, static_cast<int>(std::lround(b.contentHeight)), static_cast<int>(W),
                              static_cast<int>(b.dividerThickness));
        panel_->setGeometry(0, static_cast<int>(std::lround(b.contentHeight + b.dividerThickness)), static_cast<int>(W),
                            static_cast<int>(std::lround(b.timelineHeight)));
        // Configured anew on each pass because the current height and its limits depend on the
        // container. Writing the value to the store triggers the next pass, which moves the
        // divider and both neighbours.
        divider_->configure({NativePanelDivider::Axis::height, b.timelineHeight, b.minimumTimelineHeight,
                             b.maximumTimelineHeight, 1, TimelineWorkspaceLayout::kBottomResetHeight,
                             QStringLiteral("타임라인 높이 조절"),
                             [this](double value) { store_->timelineBottomHeight = value; }});
        divider_->show();
        panel_->show();
    } else {
        double side = TimelineWorkspaceLayout::sideWidth(W, *store_->timelineSideWidth);
        double divider = TimelineWorkspaceLayout::kDividerThickness;
        bool left = placement == TimelinePlacement::left;
        // Were the divider 6 wide, W 1200 and side 400, the content would get 794. On the right
        // the divider stands at 794 and the panel at 800; on the left the panel is at 0, the
        // divider at 400 and the content at 406. A container too narrow leaves the content 0, not
        // a negative width.
        double contentWidth = std::max(W - side - divider, 0.0);
        int panelX = left ? 0 : static_cast<int>(std::lround(contentWidth + divider));
        int dividerX = left ? static_cast<int>(std::lround(side)) : static_cast<int>(std::lround(contentWidth));
        int contentX = left ? static_cast<int>(std::lround(side + divider)) : 0;
        panel_->setGeometry(panelX, 0, static_cast<int>(std::lround(side)), static_cast<int>(H));
        divider_->setGeometry(dividerX, 0, static_cast<int>(divider), static_cast<int>(H));
        content_->setGeometry(contentX, 0, static_cast<int>(std::lround(contentWidth)), static_cast<int>(H));
        // The sign differs because the same divider movement widens a left column and narrows a
        // right one.
        divider_->configure({NativePanelDivider::Axis::width, side, TimelineWorkspaceLayout::kMinimumSideWidth,
                             TimelineWorkspaceLayout::sideWidthLimit(W), left ? 1.0 : -1.0,
                             TimelineWorkspaceLayout::kSideResetWidth, QStringLiteral("타임라인 너비 조절"),
                             [this](double value) { store_->timelineSideWidth = value; }});
        divider_->show();
        panel_->show();
    }

    // The dock targets: left and right columns above a bottom strip, inset by 8 points.
    bool targets = show && *store_->timelineDragging;
    overlay_->setVisible(targets);
    if (targets) {
        overlay_->setGeometry(rect());
        // Raised on each pass with a drag, since a panel newly given this view as parent would
        // otherwise lie above the overlay and cover the targets.
        overlay_->raise();
        QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
        for (TimelineDockTargetView* target : targets_) {
            QRectF frame;
            switch (target->placement()) {
            // In a container of 1000 by 500 the inner area runs from 8 to 992 and 8 to 492. The
            // side targets end at 432 and the bottom strip begins at 440, which leaves a gap of 8
            // between them.
            case TimelinePlacement::left: frame = QRectF(inner.left(), inner.top(), 70, inner.height() - 60); break;
            case TimelinePlacement::right: frame = QRectF(inner.right() - 70, inner.top(), 70, inner.height() - 60); break;
            default: frame = QRectF(inner.left(), inner.bottom() - 52, inner.width(), 52); break;
            }
            target->setGeometry(frame.toRect());
            target->show();
        }
    }
}

}  // namespace kavri
