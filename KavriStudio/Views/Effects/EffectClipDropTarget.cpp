/*
 * Lets a shot tile take effects by two routes that share one gate, accepts(). Drag events of the
 * system reach the tile's host, where an event filter hands them to dragEntered() and dropped().
 * The effect library's own drags come through three callbacks, installed once, which search the
 * list of live targets by screen point. configure() has to bind a target to a store and a clip
 * before it takes a payload, and the binding is compared with the store again at each hover and
 * drop.
 */
#include "EffectClipDropTarget.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

#include "Store/StudioStore.hpp"
#include "Views/Media/MediaDragSourceView.hpp"

namespace kavri {

namespace {

// Targets add themselves on construction and erase themselves on destruction, so the raw pointers
// stay valid. The list has no lock and belongs to the GUI thread.
std::vector<EffectClipDropTarget*>& liveTargets() {
    static std::vector<EffectClipDropTarget*> targets;
    return targets;
}

// The effect library's drags ask the tiles first, by screen point.
void installTileDropTargets() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    NativeDropTargets& targets = nativeDropTargets();
    // Adds a mark and leaves the others as they are; taking marks off is the job of the two
    // callbacks below.
    targets.highlightEffectTile = [](const EffectDragPayload& payload, const QPoint& screen) {
        EffectClipDropTarget* target = EffectClipDropTarget::target(payload, screen);
        if (target) target->setHighlighted(true);
        return target != nullptr;
    };
    targets.dropEffectOnTile = [](const EffectDragPayload& payload, const QPoint& screen) {
        return EffectClipDropTarget::performDrop(payload, screen);
    };
    targets.clearEffectTileHighlights = [] { EffectClipDropTarget::clearHighlights(); };
}

}  // namespace

EffectClipDropTarget::EffectClipDropTarget(QWidget* host) : QWidget(host), host_(host) {
    // With this attribute QApplication::widgetAt() finds the host or one of its children instead
    // of the overlay, and target() relies on that.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    host->setAcceptDrops(true);
    host->installEventFilter(this);
    setGeometry(host->rect());
    liveTargets().push_back(this);
    installTileDropTargets();
}

EffectClipDropTarget::~EffectClipDropTarget() { std::erase(liveTargets(), this); }

std::vector<EffectClipDropTarget*> EffectClipDropTarget::registry() { return liveTargets(); }

void EffectClipDropTarget::configure(const std::shared_ptr<StudioStore>& store, const Uuid& clipID) {
    const StudioProject& project = *store->project;
    // The strip calls this on each rendering, even during a drag, so an unchanged binding must
    // leave the highlight alone.
    const bool unchanged = store_.lock() == store && clipID_ == clipID && sessionID_ == store->session &&
                           projectID_ == project.id && workspace_ == project.workspace;
    if (!unchanged) {
        setHighlighted(false);
        nativeDragActive_ = false;
    }
    store_ = store;
    clipID_ = clipID;
    projectID_ = project.id;
    sessionID_ = store->session;
    workspace_ = project.workspace;
}

bool EffectClipDropTarget::accepts(const EffectDragPayload& payload) const {
    std::shared_ptr<StudioStore> store = store_.lock();
    if (!store || !clipID_ || *store->showingHome) return false;
    const StudioProject& project = *store->project;
    if (sessionID_ != store->session || projectID_ != project.id || workspace_ != project.workspace) return false;
    return store->canDropEffect(payload, *clipID_);
}

std::optional<EffectDragPayload> EffectClipDropTarget::payloadOf(const QMimeData& data, Qt::DropActions actions) const {
    const QString type = QString::fromLatin1(EffectDragPayload::pasteboardType);
    if (!actions.testFlag(Qt::CopyAction) || !data.hasFormat(type)) return std::nullopt;
    const QByteArray raw = data.data(type);
    // Checked before decoding, so an oversized payload is not parsed; one of exactly the maximum
    // size still passes.
    if (static_cast<std::size_t>(raw.size()) > EffectDragPayload::kMaximumBytes) return std::nullopt;
    std::optional<EffectDragPayload> payload =
        EffectDragPayload::decoded(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
    if (!payload || !accepts(*payload)) return std::nullopt;
    return payload;
}

void EffectClipDropTarget::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    update();
}

void EffectClipDropTarget::clearHighlights() {
    for (EffectClipDropTarget* target : liveTargets()) target->setHighlighted(false);
}

EffectClipDropTarget* EffectClipDropTarget::target(const EffectDragPayload& payload, const QPoint& screen) {
    QWidget* window = QApplication::topLevelAt(screen);
    if (!window || !window->isVisible() || window->isMinimized() || window->testAttribute(Qt::WA_TransparentForMouseEvents))
        return nullptr;
    QWidget* under = QApplication::widgetAt(screen);
    if (!under || under->window() != window) return nullptr;
    for (EffectClipDropTarget* target : liveTargets()) {
        QWidget* host = target->host_;
        if (!host || target->window() != window || !target->isVisible()) continue;
        // A tile scrolled partly out of the strip takes drops only on the part that still shows.
        if (!host->visibleRegion().contains(host->mapFromGlobal(screen))) continue;
        // The pointer may be on the host or on a widget inside it; a foreign widget that covers
        // the tile rules it out.
        if (under != host && !host->isAncestorOf(under)) continue;
        if (target->accepts(payload)) return target;
    }
    return nullptr;
}

bool EffectClipDropTarget::performDrop(const EffectDragPayload& payload, const QPoint& screen) {
    bool added = false;
    if (EffectClipDropTarget* found = target(payload, screen)) {
        std::shared_ptr<StudioStore> store = found->store_.lock();
        if (store && found->clipID_ && found->accepts(payload)) added = store->dropEffect(payload, *found->clipID_);
    }
    // Runs after a refused drop too, so no mark outlives the drag.
    clearHighlights();
    return added;
}

bool EffectClipDropTarget::dragEntered(QDragMoveEvent& event, bool entering) {
    // DragMove shares this path but must not raise the sequence, or one drag would count as
    // several and could drop twice.
    if (entering) {
        nativeDragActive_ = true;
        ++dragSequence_;
    }
    const bool acceptable = event.mimeData() && payloadOf(*event.mimeData(), event.possibleActions()).has_value();
    setHighlighted(acceptable);
    if (acceptable) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
    return true;
}

bool EffectClipDropTarget::dropped(QDropEvent& event) {
    bool added = false;
    std::optional<EffectDragPayload> payload =
        event.mimeData() ? payloadOf(*event.mimeData(), event.possibleActions()) : std::nullopt;
    if (payload && completedSequence_ != dragSequence_) {
        // Recorded before dropEffect() runs, so a repeated Drop event is refused even while the
        // first is at work. The first drag has sequence 1; after its drop the completed number is
        // 1 too, and the next DragEnter, which makes the sequence 2, opens the way again.
        completedSequence_ = dragSequence_;
        std::shared_ptr<StudioStore> store = store_.lock();
        if (store && clipID_ && accepts(*payload)) added = store->dropEffect(*payload, *clipID_);
    }
    endNativeDrag();
    if (added) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
    return true;
}

void EffectClipDropTarget::endNativeDrag() {
    nativeDragActive_ = false;
    setHighlighted(false);
}

bool EffectClipDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != host_.data()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Resize:
            // The overlay follows the host's size and goes back above its siblings; false lets the
            // host handle its own resize.
            setGeometry(host_->rect());
            raise();
            return false;
        case QEvent::DragEnter: return dragEntered(*static_cast<QDragEnterEvent*>(event), true);
        case QEvent::DragMove: return dragEntered(*static_cast<QDragMoveEvent*>(event), false);
        case QEvent::Drop: return dropped(*static_cast<QDropEvent*>(event));
        case QEvent::DragLeave:
            endNativeDrag();
            return true;
        default: return false;
    }
}

void EffectClipDropTarget::paintEvent(QPaintEvent*) {
    if (!highlighted_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so the inset of 1 keeps the stroke inside: on a
    // host 118 wide the path runs from 1 to 117 and the paint from 0 to 118.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

}  // namespace kavri
