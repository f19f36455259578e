/*
 * Follows a single pointer gesture from press to release and turns it into a click that applies an
 * effect or a drag that drops it. A press stores the payload and origin, track() handles the moves
 * and the release, and every way out goes through endGesture(), which undoes the application
 * filter, the ghost and the marks on the targets. The drag flag and the target callbacks are
 * shared with MediaDragSourceView, so both kinds of drag look the same to the panels. Keyboard use
 * calls the apply action directly, without a gesture.
 */
#include "EffectDragSourceView.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

double distance(const QPoint& a, const QPoint& b) { return std::hypot(double(a.x() - b.x()), double(a.y() - b.y())); }

void clearTileHighlights() {
    if (nativeDropTargets().clearEffectTileHighlights) nativeDropTargets().clearEffectTileHighlights();
}

}  // namespace

EffectDragSourceView::EffectDragSourceView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setToolTip(QString::fromUtf8(kToolTip));
    setAccessibleDescription(QString::fromUtf8(kToolTip));
    setFocusPolicy(Qt::StrongFocus);
}

EffectDragSourceView::~EffectDragSourceView() {
    // Without this, a view destroyed in mid-drag would leave the shared drag flag set and the
    // target marks showing.
    if (gesture_) endGesture();
}

void EffectDragSourceView::configure(Configuration configuration) {
    c_ = std::move(configuration);
    setAccessibleName(c_.title + QStringLiteral(" 효과 적용"));
    // Only an entry that can be applied takes keyboard focus.
    setFocusPolicy(c_.canApply ? Qt::StrongFocus : Qt::NoFocus);
    // Changing the focus policy does not take away focus the widget already holds.
    if (!c_.canApply && hasFocus()) clearFocus();
}

void EffectDragSourceView::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(StudioPalette::accent(), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
}

void EffectDragSourceView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void EffectDragSourceView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void EffectDragSourceView::keyPressEvent(QKeyEvent* event) {
    const bool applyKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Space ||
                          event->key() == Qt::Key_Enter;
    // The keypad modifier is left out of the mask, so keypad Enter still counts as a key pressed
    // without modifiers.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (c_.canApply && applyKey && held == Qt::NoModifier) {
        if (c_.apply) c_.apply();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EffectDragSourceView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if ((!c_.canApply && !c_.canDrag) || !c_.payload || !window()->isVisible()) return;
    if (c_.canApply) setFocus(Qt::MouseFocusReason);
    else if (QWidget* focused = window()->focusWidget()) focused->clearFocus();
    // The payload is a copy: if configure() brings another one during the gesture,
    // gestureStillValid() sees the difference and the gesture ends.
    gesture_ = Gesture{*c_.payload, event->globalPosition().toPoint(), window()};
    // Escape goes to whichever widget has focus, which need not be this one, so the filter sits on
    // the application.
    qApp->installEventFilter(this);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        applicationState_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                             [this](Qt::ApplicationState state) {
                                                 if (state != Qt::ApplicationActive) endGesture();
                                             });
    }
}

void EffectDragSourceView::mouseMoveEvent(QMouseEvent* event) {
    if (gesture_) track(event->globalPosition().toPoint(), false);
}

void EffectDragSourceView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && gesture_) track(event->globalPosition().toPoint(), true);
}

void EffectDragSourceView::hideEvent(QHideEvent* event) {
    if (gesture_) endGesture();
    QWidget::hideEvent(event);
}

bool EffectDragSourceView::eventFilter(QObject* watched, QEvent* event) {
    if (gesture_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        endGesture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool EffectDragSourceView::gestureStillValid() const {
    return gesture_ && (c_.canApply || c_.canDrag) && c_.payload && *c_.payload == gesture_->payload &&
           window() == gesture_->window && isVisible();
}

void EffectDragSourceView::track(const QPoint& screen, bool released) {
    if (!gestureStillValid()) return endGesture();
    // A drag that began goes on even when dragging is switched off meanwhile.
    if (!dragging_ && c_.canDrag && distance(gesture_->origin, screen) >= MediaDragSourceView::kDragDistance) {
        dragging_ = true;
        isNativeDragActive() = true;
        ghost_ = std::make_unique<MediaDragGhost>(c_.title);
    }
    // Copied because endGesture() resets the gesture that holds it, and the drop comes after that.
    const EffectDragPayload payload = gesture_->payload;
    const NativeDropTargets& targets = nativeDropTargets();
    if (!dragging_) {
        if (!released) return;
        // Distance counts even when dragging is not allowed: a release 8 points away applies
        // nothing, though it is still inside the entry.
        const bool click = c_.canApply && distance(gesture_->origin, screen) < MediaDragSourceView::kDragDistance &&
                           rect().contains(mapFromGlobal(screen));
        // The copy keeps the function alive while it runs, even if it leads to configure()
        // replacing the stored one.
        const auto apply = c_.apply;
        endGesture();
        if (click && apply) apply();
        return;
    }
    if (released) {
        // The gesture ends before the drop, so the targets run with the ghost gone and the drag
        // flag down. The timeline is asked only when no tile took the effect.
        endGesture();
        const bool onTile = targets.dropEffectOnTile && targets.dropEffectOnTile(payload, screen);
        if (!onTile && targets.dropEffectOnTimeline) targets.dropEffectOnTimeline(payload, screen);
        return;
    }
    // Cleared on each move, so a tile the pointer has left loses its highlight.
    clearTileHighlights();
    bool accepted = targets.highlightEffectTile && targets.highlightEffectTile(payload, screen);
    if (!accepted) accepted = targets.acceptsEffectOnTimeline && targets.acceptsEffectOnTimeline(payload, screen);
    if (ghost_) ghost_->follow(screen, accepted);
}

void EffectDragSourceView::endGesture() {
    qApp->removeEventFilter(this);
    QObject::disconnect(applicationState_);
    ghost_.reset();
    gesture_.reset();
    clearTileHighlights();
    if (nativeDropTargets().clearPlacements) nativeDropTargets().clearPlacements();
    // The flag is shared with the media rows, so a gesture that stayed a click leaves it alone.
    if (dragging_) isNativeDragActive() = false;
    dragging_ = false;
}

}  // namespace kavri
