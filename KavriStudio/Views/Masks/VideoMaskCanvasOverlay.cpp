/*
 * Paints the masks over the monitor picture and turns left-button events into the phases of one
 * pointer session, which edits the masks through the store. Each phase is sent with geometry
 * worked out afresh from the current widget size. Store signals fall into two groups: some
 * interrupt a drag before refreshing, the others just refresh, which interrupts only when the
 * canvas stops being active. pressed_ follows the mouse button and is separate from the session's
 * own state, so code that ends a press early has to consider both.
 */
#include "VideoMaskCanvasOverlay.hpp"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "MaskCanvasOverlay.hpp"
#include "MaskContextMenuView.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"

namespace kavri {

VideoMaskCanvasOverlay::VideoMaskCanvasOverlay(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // Moves without a button held must arrive too, because they keep hover_ current for the
    // context menu.
    setMouseTracking(true);
    // Handles a press whose release never arrives. The exchange clears pressed_ and tells whether
    // a press was open, so a report after a normal release does nothing. The drag is then ended
    // with false, as for a release, whereas an interruption passes true.
    new LostReleaseWatch(*this, [this] {
        if (!std::exchange(pressed_, false)) return;
        pointer_.endDrag(*store_, false);
        update();
    });
    // Switching to another application interrupts a drag like any other change it depends on.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) interrupt();
    });
    // Taken before the first refresh, so that construction is not mistaken for a change from
    // active to inactive.
    wasActive_ = videoMaskCanvasActive(*store_);
    auto interrupting = [this] {
        interrupt();
        refresh();
    };
    connections_.push_back(store_->selectedClip.subscribe([interrupting](const std::optional<Uuid>&) { interrupting(); }));
    connections_.push_back(store_->videoMaskNodeID.subscribe([interrupting](const std::optional<Uuid>&) { interrupting(); }));
    connections_.push_back(store_->videoMaskFrameEditing.subscribe([interrupting](bool) { interrupting(); }));
    connections_.push_back(store_->playheadTime.subscribe([interrupting](double) { interrupting(); }));
    connections_.push_back(store_->editingCancellationRevision.subscribe([interrupting](int) { interrupting(); }));
    // The project signal also fires for edits within the same project, such as those a drag makes,
    // and interrupting on these would stop the drag by its own writes. Only a different id counts.
    // The id sits behind a shared pointer so that the callback can update it and copies of the
    // callback agree.
    auto projectID = std::make_shared<Uuid>(store_->project->id);
    connections_.push_back(store_->project.subscribe([this, projectID](const StudioProject& p) {
        if (p.id != *projectID) {
            *projectID = p.id;
            interrupt();
        }
        refresh();
    }));
    auto plain = [this] { refresh(); };
    connections_.push_back(store_->selectedMask.subscribe([plain](const std::optional<Uuid>&) { plain(); }));
    connections_.push_back(store_->selectedMaskComponent.subscribe([plain](const std::optional<Uuid>&) { plain(); }));
    connections_.push_back(store_->maskEditingEnabled.subscribe([plain](bool) { plain(); }));
    connections_.push_back(store_->compareOriginal.subscribe([plain](bool) { plain(); }));
    connections_.push_back(store_->creativePanelLayout.subscribe([plain](const auto&) { plain(); }));
    connections_.push_back(store_->isBusy.subscribe([plain](bool) { plain(); }));
    refresh();
}

VideoMaskCanvasOverlay::~VideoMaskCanvasOverlay() { connections_.clear(); }

// Interrupts only on the step from active to inactive, so repeated calls while the canvas stays
// active leave a drag alone.
void VideoMaskCanvasOverlay::refresh() {
    const bool active = videoMaskCanvasActive(*store_);
    if (wasActive_ && !active) interrupt();
    wasActive_ = active;
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    update();
}

// pressed_ stays set, so the remaining moves and the release still reach the session, which
// disregards them. Calls also come when no drag is under way, for instance on hiding.
void VideoMaskCanvasOverlay::interrupt() {
    pointer_.endDrag(*store_, true);
}

void VideoMaskCanvasOverlay::paintEvent(QPaintEvent*) {
    if (!videoMaskCanvasActive(*store_)) return;
    const std::optional<VideoMaskGeometry> g = videoMaskGeometry(*store_, width(), height());
    if (!g) return;
    MaskCanvasOverlay overlay;
    overlay.geometry = g->source;
    overlay.masks = videoMasksAtPlayhead(*store_);
    if (const std::optional<LayerMask> mask = store_->videoMaskSelectionMask()) overlay.selectedMask = mask->id;
    if (const std::optional<MaskComponent> c = store_->videoMaskSelectionComponent()) overlay.selectedComponent = c->id;
    overlay.size = QSizeF(g->programFrame.width, g->programFrame.height);
    overlay.screenScale = 1;
    QPainter p(this);
    // The clip is set before the translation, so rect() is still in widget coordinates. After it,
    // the overlay paints from its own origin: with a program frame at (40, 20), its (0, 0) lands
    // there.
    p.setClipRect(rect());
    p.translate(g->programFrame.x, g->programFrame.y);
    overlay.paint(p);
}

// Without geometry a position cannot be mapped to the picture. A press is then ignored up to its
// release, a move is dropped, and a release still ends the drag so that it does not stay open.
void VideoMaskCanvasOverlay::send(VideoMaskPointerSession::Phase phase, const QPointF& at) {
    const std::optional<VideoMaskGeometry> g = videoMaskGeometry(*store_, width(), height());
    if (!g) {
        if (phase == VideoMaskPointerSession::Phase::began) pointer_.ignoreUntilMouseUp = true;
        if (phase == VideoMaskPointerSession::Phase::ended) pointer_.endDrag(*store_, false);
        return;
    }
    pointer_.handlePointer(*store_, phase, Point{at.x(), at.y()}, pressLocation_, *g);
    update();
}

void VideoMaskCanvasOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    // Must be stored before the phase is sent, since send passes it to the session along with the
    // current position, here and for each later move.
    pressLocation_ = Point{event->position().x(), event->position().y()};
    send(VideoMaskPointerSession::Phase::began, event->position());
}

void VideoMaskCanvasOverlay::mouseMoveEvent(QMouseEvent* event) {
    hover_ = Point{event->position().x(), event->position().y()};
    if (pressed_) send(VideoMaskPointerSession::Phase::changed, event->position());
}

void VideoMaskCanvasOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // A release whose press was already closed, by the lost-release watch, a resize or hiding,
    // goes to the base class and does not end the drag twice.
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    send(VideoMaskPointerSession::Phase::ended, event->position());
}

void VideoMaskCanvasOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A press under way when the picture changes size is cancelled; its later events do nothing.
    if (pressed_) {
        pressed_ = false;
        pointer_.handlePointer(*store_, VideoMaskPointerSession::Phase::cancelled, {}, {}, VideoMaskGeometry{});
    }
}

void VideoMaskCanvasOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden widget may not get the release, so the press is closed here and later moves are not
    // taken for a drag.
    pressed_ = false;
    interrupt();
}

void VideoMaskCanvasOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A menu opened from the keyboard afterwards then has no stale position to pick a mask from.
    hover_.reset();
}

void VideoMaskCanvasOverlay::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse event carries its own position; a menu opened by key uses the last hover position,
    // which may be empty.
    if (event->reason() == QContextMenuEvent::Mouse) hover_ = Point{double(event->pos().x()), double(event->pos().y())};
    const std::optional<VideoMaskGeometry> g = videoMaskGeometry(*store_, width(), height());
    const std::optional<VideoMaskMenuSubject> subject =
        g && videoMaskCanvasActive(*store_) ? videoMaskCanvasMenuSubject(*store_, *g, hover_) : std::nullopt;
    // There is no subject when geometry is missing, the canvas is inactive or nothing suitable is
    // found at the pointer. Ignoring the event lets Qt offer it to the parent widget.
    if (!subject) {
        event->ignore();
        return;
    }
    MaskContextMenu::popup(store_, subject->maskID, subject->componentID, event->globalPos(), this);
    event->accept();
}

}  // namespace kavri
