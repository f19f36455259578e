/*
 * Turns presses on media rows into selection, reordering or timeline drops, and holds the state
 * that all such drags share: the active flag, the drop target callbacks and the registry of live
 * rows. A gesture starts in beginGesture(), becomes a drag in track() once the pointer has gone
 * far enough, and is taken down by endGesture(). While dragging, track() first looks for another
 * row through reorderTarget() and turns to the timeline callbacks only when there is none. Actions
 * and drops run after endGesture(), so they find no gesture under way.
 */
#include "MediaDragSourceView.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

namespace {

// Holds plain pointers to the live views: the constructor adds one and the destructor must remove
// it, since reorderTarget() and clearInsertionMarks() dereference each entry.
std::vector<MediaDragSourceView*>& registry() {
    static std::vector<MediaDragSourceView*> views;
    return views;
}

double distance(const QPoint& a, const QPoint& b) { return std::hypot(double(a.x() - b.x()), double(a.y() - b.y())); }

void clearTimelinePlacements() {
    if (nativeDropTargets().clearPlacements) nativeDropTargets().clearPlacements();
}

bool isShownOnScreen(const QWidget& widget) { return widget.isVisible() && widget.window()->isVisible(); }

}  // namespace

bool& isNativeDragActive() {
    static bool active = false;
    return active;
}

NativeDropTargets& nativeDropTargets() {
    static NativeDropTargets targets;
    return targets;
}

void addStoreMenuItems(QMenu& menu, const std::vector<StoreMenuItem>& items) {
    for (const StoreMenuItem& item : items) {
        // An item with a submenu becomes a menu of its own; its action and tooltip are not used.
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(toQString(item.title));
            sub->setEnabled(item.enabled);
            addStoreMenuItems(*sub, item.submenu);
            continue;
        }
        QAction* action = menu.addAction(toQString(item.title));
        action->setEnabled(item.enabled);
        if (item.toolTip) action->setToolTip(toQString(*item.toolTip));
        // The action is captured by copy because the item list may be gone by the time the entry
        // is chosen; buildMenu() passes a temporary one.
        if (item.action) QObject::connect(action, &QAction::triggered, &menu, [run = item.action] { run(); });
    }
    menu.setToolTipsVisible(true);
}

// The ghost.

MediaDragGhost::MediaDragGhost(const QString& title) {
    panel_ = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                      Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel_->setWindowOpacity(0.9);
    panel_->resize(220, 34);
    fillBackground(*panel_, StudioPalette::grey(0.2));
    label_ = new QLabel(panel_);
    label_->setGeometry(10, 8, 200, 18);
    label_->setFont(studioFont(12));
    // Measured with the label's own font, so the font must be set first. The 200 matches the
    // label's width.
    label_->setText(QFontMetrics(label_->font()).elidedText(title, Qt::ElideRight, 200));
    label_->setTextFormat(Qt::PlainText);  // names come from files
}

// The label is a child of the panel and dies with it, so label_ may be used only while panel_ is
// not null; follow() checks this too.
MediaDragGhost::~MediaDragGhost() {
    if (panel_) {
        panel_->hide();
        delete panel_.data();
    }
}

void MediaDragGhost::follow(const QPoint& screen, bool accepted) {
    if (!panel_) return;
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, accepted ? StudioPalette::accent() : StudioPalette::secondaryText());
    label_->setPalette(palette);
    // Moved before it is first shown, so it appears beside the pointer. With the pointer at (300,
    // 200) the panel starts at (312, 212) and does not cover the spot being pointed at.
    panel_->move(screen + QPoint(12, 12));
    if (!panel_->isVisible()) panel_->show();
}

// The row layer.

MediaDragSourceView::MediaDragSourceView(QWidget* parent) : QWidget(parent) {
    registry().push_back(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    setToolTip(QString::fromUtf8(kToolTip));
    setAccessibleDescription(QString::fromUtf8(kAccessibleHelp));
}

MediaDragSourceView::~MediaDragSourceView() {
    if (dragging_ || gesture_) endGesture();
    auto& views = registry();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void MediaDragSourceView::configure(Configuration configuration) {
    c_ = std::move(configuration);
    setAccessibleName(c_.title);
}

void MediaDragSourceView::setReorderHoverAfter(std::optional<bool> after) {
    if (reorderHoverAfter_ == after) return;
    reorderHoverAfter_ = after;
    update();
}

// Goes through all the rows because the mark sits on the row under the pointer, not on the one
// being dragged.
void MediaDragSourceView::clearInsertionMarks() {
    for (MediaDragSourceView* view : registry())
        if (view->reorderHoverAfter_) view->setReorderHoverAfter(std::nullopt);
}

void MediaDragSourceView::paintEvent(QPaintEvent*) {
    if (!reorderHoverAfter_) return;
    QPainter p(this);
    // The bar is 2 high: in a row of height 40 the lower one starts at 38. The clamp keeps it at 0
    // in a row lower than the bar.
    const int y = *reorderHoverAfter_ ? std::max(height() - 2, 0) : 0;
    p.fillRect(QRect(0, y, width(), 2), StudioPalette::accent());
}

QMenu* MediaDragSourceView::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const auto add = [&](const char* title, bool enabled, std::function<void()> action) {
        QAction* item = menu->addAction(QString::fromUtf8(title));
        item->setEnabled(enabled);
        // The menu keeps its own copies of the actions, so a configure() while it is open does not
        // change what its entries do. An entry without an action is still listed and does nothing.
        QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] {
            if (action) action();
        });
    };
    if (c_.openSource) add("소스 열기", c_.enabled, c_.openSource);
    add("타임라인에 추가", c_.enabled, c_.addToTimeline);
    add("파일 관리자에서 보기", true, c_.showInFileManager);
    add("파일 다시 연결…", c_.enabled, c_.relink);
    if (c_.additionalMenu) {
        menu->addSeparator();
        addStoreMenuItems(*menu, c_.additionalMenu());
    }
    return menu;
}

void MediaDragSourceView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildMenu(this);
    // popup() returns at once, so the menu has to outlive this call and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Gestures. Qt hands the pressed widget every move and the release, so the gesture is followed
// through those events; Escape, the application losing focus and the window hiding end it.

void MediaDragSourceView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // No gesture can be followed in a window that is not visible, so the press itself selects.
    if (!window()->isVisible()) {
        if (c_.select) c_.select();
        return;
    }
    beginGesture(event->globalPosition().toPoint());
}

void MediaDragSourceView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && c_.enabled && c_.openSource) {
        // The second press arrives here instead of in mousePressEvent(), so no gesture is running
        // when the button comes up, and that release does nothing. The first click has already
        // selected the row.
        endGesture();
        c_.openSource();
        return;
    }
    mousePressEvent(event);  // without a source to open, a double click is two clicks
}

void MediaDragSourceView::mouseMoveEvent(QMouseEvent* event) {
    if (gesture_ || dragging_) track(event->globalPosition().toPoint(), false);
}

void MediaDragSourceView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (gesture_ || dragging_) track(event->globalPosition().toPoint(), true);
}

void MediaDragSourceView::hideEvent(QHideEvent* event) {
    if (gesture_ || dragging_) endGesture();
    QWidget::hideEvent(event);
}

bool MediaDragSourceView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (gesture_ || dragging_)) {
        endGesture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MediaDragSourceView::beginGesture(const QPoint& screen) {
    if (QWidget* focused = window()->focusWidget()) focused->clearFocus();  // ends text editing
    // A disabled row gets a gesture without a payload: it can be clicked but not dragged.
    gesture_ = Gesture{screen, c_.enabled ? c_.payload : std::nullopt};
    qApp->installEventFilter(this);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        applicationState_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                             [this](Qt::ApplicationState state) {
                                                 if (state != Qt::ApplicationActive) endGesture();
                                             });
    }
}

// Before the threshold only a release matters; after it each move updates the hover marks. From
// (10, 10), a move to (12, 14) is about 4.5 away and still a click, while (13, 14) is exactly 5
// and starts the drag.
void MediaDragSourceView::track(const QPoint& screen, bool released) {
    if (!dragging_ && gesture_ && gesture_->payload && distance(gesture_->origin, screen) >= kDragDistance) {
        // The payload is the one taken at the press, so a configure() in mid-gesture does not
        // change what gets dropped.
        dragging_ = gesture_->payload;
        gesture_->payload.reset();
        isNativeDragActive() = true;
        ghost_ = std::make_unique<MediaDragGhost>(c_.title);
    }
    if (!dragging_) {
        if (!released) return;
        // Matters for rows that cannot be dragged: a release 30 points away but still inside the
        // row does not select it.
        const bool near = gesture_ && distance(gesture_->origin, screen) < kDragDistance;
        const bool inside = rect().contains(mapFromGlobal(screen));
        endGesture();
        if (near && inside && c_.select) c_.select();
        return;
    }
    // Copied because endGesture() resets dragging_ before the payload is handed on.
    const MediaTimelinePayload payload = *dragging_;
    clearInsertionMarks();
    const std::optional<ReorderTarget> target = reorderTarget(payload, screen);
    if (released) {
        if (target && target->view->c_.reorder) {
            // The function is copied out of the target row, since reordering may lead to that row
            // being configured again or destroyed while it runs.
            const auto reorder = target->view->c_.reorder;
            clearInsertionMarks();
            endGesture();
            reorder(payload, target->after);
            return;
        }
        clearInsertionMarks();
        endGesture();
        if (nativeDropTargets().performNativeDrop) nativeDropTargets().performNativeDrop(payload, screen);
        return;
    }
    bool accepted = false;
    if (target) {
        target->view->setReorderHoverAfter(target->after);
        // Removes a mark left on a lane, so only one place for the drop is shown.
        clearTimelinePlacements();
        accepted = true;
    } else if (nativeDropTargets().updateNativeHover) {
        accepted = nativeDropTargets().updateNativeHover(payload, screen);
    }
    if (ghost_) ghost_->follow(screen, accepted);
}

// May be called with no gesture under way, as mouseDoubleClickEvent() does: removing an absent
// filter or an empty connection has no effect. Whether a drag was running is noted before the
// reset, so that a mere click does not lower the shared flag.
void MediaDragSourceView::endGesture() {
    qApp->removeEventFilter(this);
    QObject::disconnect(applicationState_);
    ghost_.reset();
    const bool wasDragging = dragging_.has_value();
    gesture_.reset();
    dragging_.reset();
    clearTimelinePlacements();
    clearInsertionMarks();
    if (wasDragging) isNativeDragActive() = false;
}

std::optional<MediaDragSourceView::ReorderTarget> MediaDragSourceView::reorderTarget(const MediaTimelinePayload& payload,
                                                                                    const QPoint& screen) {
    if (payload.sourceRange) return std::nullopt;
    QWidget* hit = QApplication::widgetAt(screen);
    if (!hit) return std::nullopt;
    for (MediaDragSourceView* view : registry()) {
        const Configuration& c = view->c_;
        if (view->window() != hit->window() || !isShownOnScreen(*view) || !c.enabled || !c.reorder || !c.payload)
            continue;
        const MediaTimelinePayload& row = *c.payload;
        // Rows are compared by asset, so a second view of the dragged asset is passed over as
        // well. Project, session and workspace must all match.
        if (row.projectID != payload.projectID || row.assetID == payload.assetID ||
            row.documentSessionID != payload.documentSessionID || row.workspace != payload.workspace)
            continue;
        const QPoint local = view->mapFromGlobal(screen);
        // Leaves out the parts of a row that its parents clip, such as one scrolled partly out of
        // its list.
        if (!view->visibleRegion().contains(local)) continue;
        // The widget under the pointer must be the row or one inside it; anything else lying on
        // top of the row blocks the drop.
        if (hit != view && !view->isAncestorOf(hit)) continue;
        // Dividing by 2.0 keeps the half: in a row of height 41 the middle is 20.5, so 20 goes
        // before and 21 after.
        return ReorderTarget{view, local.y() >= view->height() / 2.0};
    }
    return std::nullopt;
}

}  // namespace kavri
