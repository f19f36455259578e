/*
 * Hosts the program monitor in a window of its own and keeps that window in line with the store.
 * Changes of placement, home screen, workspace, project name and zoom requests all end in
 * schedule(), which queues a single synchronise() on the main queue. That pass creates, reshapes,
 * titles, zooms or closes the window from the store's current values. In the other direction, the
 * window's callbacks write its frame and a docked placement back to the store.
 */
#include "App/ProgramMonitorWindowView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "App/VideoProgramMonitorView.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/MonitorZoomRequest.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/MonitorWindowFrames.hpp"

namespace kavri {

namespace {

// Uses the available geometry, which leaves out areas such as task bars, so a frame fitted to it
// is not covered by them.
std::vector<Rect> visibleScreenFrames() {
    std::vector<Rect> frames;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        frames.push_back({static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
                          static_cast<double>(r.height())});
    }
    return frames;
}

// Rounds outwards to whole pixels: x 10.4 with width 100.2 spans 10.4 to 110.6 and becomes x 10
// with width 101.
QRect toQRect(const Rect& r) { return QRectF(r.x, r.y, r.width, r.height).toAlignedRect(); }

Rect fromQRect(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

}  // namespace

// Qt::Window makes this a top-level window although it has a parent; the parent still deletes it
// along with the editor window.
ProgramMonitorWindowView::ProgramMonitorWindowView(std::shared_ptr<StudioStore> store, QWidget* editorWindow)
    : QWidget(editorWindow, Qt::Window) {
    setObjectName(QStringLiteral("KAVRI.Monitor"));
    setMinimumSize(320, 300);
    fillBackground(*this, StudioPalette::grey(0.058));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    monitor_ = new VideoProgramMonitorView(std::move(store), this);
    column->addWidget(monitor_);
}

void ProgramMonitorWindowView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The callback is empty until the controller has placed a new window and again once it is
    // closing it, so it is tested before the call.
    if (frameChanged) frameChanged();
}

void ProgramMonitorWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (frameChanged) frameChanged();
}

void ProgramMonitorWindowView::closeEvent(QCloseEvent* event) {
    // The close button docks the monitor; the controller then closes the window.
    event->ignore();
    if (closeRequested) closeRequested();
}

MonitorWindowController::MonitorWindowController(QObject* parent) : QObject(parent), screens(visibleScreenFrames) {}

MonitorWindowController::~MonitorWindowController() {
    *alive_ = false;
    detach();
}

void MonitorWindowController::attach(std::shared_ptr<StudioStore> store, QWidget* editorWindow) {
    // Attaching the same pair again keeps the window and subscriptions as they are. A null store
    // or editor window does not take this exit; with a null store the call ends after detaching.
    if (store_.lock() == store && editorWindow_ == editorWindow && store && editorWindow) return;
    detach();
    store_ = store;
    editorWindow_ = editorWindow;
    if (!store) return;
    auto changed = [this](const auto&) { schedule(); };
    connections_.push_back(store->monitorPlacement.subscribe(changed));
    connections_.push_back(store->showingHome.subscribe(changed));
    // Only the workspace and the name matter of the project.
    auto key = std::make_shared<std::string>();
    // The project signal also covers edits that do not concern this window, so the workspace and
    // name are joined into one text and compared with the last one seen.
    auto keyOf = [](const StudioProject& p) { return std::string(toString(p.workspace)) + "|" + std::string(p.name); };
    *key = keyOf(*store->project);
    connections_.push_back(store->project.subscribe([this, key, keyOf](const StudioProject& p) {
        std::string now = keyOf(p);
        if (now == *key) return;
        *key = std::move(now);
        schedule();
    }));
    // The pointer serves just for comparison: zoom requests come through one shared signal, and
    // those naming another store are ignored.
    StudioStore* raw = store.get();
    connections_.push_back(monitorZoomRequests().subscribe([this, raw](StudioStore* requested) {
        if (requested != raw) return;
        pendingZoom_ = true;
        schedule();
    }));
    // The subscriptions report later changes; this first pass brings the window in line with the
    // store as it is now.
    schedule();
}

// The order matters: subscriptions go first so that closing cannot schedule another pass, and the
// window closes before the store is released, because closing records the last frame in it.
void MonitorWindowController::detach() {
    connections_.clear();
    closeWindow();
    store_.reset();
    editorWindow_ = nullptr;
    pendingZoom_ = false;
}

void MonitorWindowController::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatch::MainQueue::shared()->post([this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        // Cleared before the pass, so a change made during synchronise() can queue another one.
        // Three changes before the block runs still give one pass.
        scheduled_ = false;
        synchronise();
    });
}

void MonitorWindowController::synchronise() {
    std::shared_ptr<StudioStore> store = store_.lock();
    if (!store || !editorWindow_) return;
    ++synchronisations_;
    const MonitorPlacement placement = *store->monitorPlacement;
    if (!usesTimeline(store->project->workspace) || *store->showingHome || placement == MonitorPlacement::docked) {
        closeWindow();
        return;
    }
    if (!window_) {
        window_ = new ProgramMonitorWindowView(store, editorWindow_);
        window_->resize(960, 600);
        // A remembered frame is clamped to the present screens, as the screen it was on may be
        // gone. Otherwise the window is centred on the editor's screen. The callbacks are set
        // afterwards, so this placing is not recorded.
        if (store->monitorFloatingFrame) {
            window_->setGeometry(toQRect(clampFrameToVisibleScreens(screens(), *store->monitorFloatingFrame)));
        } else if (QScreen* screen = editorWindow_->screen()) {
            QRect centred(QPoint(0, 0), window_->size());
            centred.moveCenter(screen->availableGeometry().center());
            window_->setGeometry(centred);
        }
        window_->frameChanged = [this] { recordFrame(); };
        window_->closeRequested = [this] {
            // Docking is recorded in the store, and the pass that follows closes the window.
            // Hiding it here makes it disappear at once.
            if (auto s = store_.lock()) s->monitorPlacement = MonitorPlacement::docked;
            if (window_) window_->hide();
            if (editorWindow_) {
                editorWindow_->raise();
                editorWindow_->activateWindow();
            }
        };
    }
    // Portrait and landscape are one-time requests. The shape is applied, the resulting frame
    // stored and the placement set to floating, so that the next pass leaves the window where the
    // user moves it.
    if (placement == MonitorPlacement::portrait || placement == MonitorPlacement::landscape) {
        const Rect frame = monitorFrameForPlacement(placement, fromQRect(window_->geometry()), screens());
        window_->setGeometry(toQRect(frame));
        store->monitorFloatingFrame = fromQRect(window_->geometry());
        store->monitorPlacement = MonitorPlacement::floating;
    }
    window_->setWindowTitle(QStringLiteral("프로그램 모니터 · ") + toQString(std::string(store->project->name)));
    // Raised and activated just when it was hidden, so a renamed project does not pull the focus
    // to this window.
    if (!window_->isVisible()) {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    if (pendingZoom_) {
        pendingZoom_ = false;
        if (window_->isMaximized()) window_->showNormal();
        else window_->showMaximized();
    }
}

void MonitorWindowController::recordFrame() {
    // A maximised frame is not recorded, which keeps the remembered floating frame for the next
    // opening.
    if (!window_ || window_->isMaximized()) return;
    if (auto store = store_.lock()) store->monitorFloatingFrame = fromQRect(window_->geometry());
}

void MonitorWindowController::closeWindow() {
    if (!window_) return;
    // Recording reads window_, so it comes before the pointer is cleared. The callbacks are
    // removed before hiding so that nothing reports back, and deleteLater leaves the deletion to
    // the event loop, after any event still being handled.
    recordFrame();
    ProgramMonitorWindowView* window = window_;
    window_ = nullptr;
    window->frameChanged = nullptr;
    window->closeRequested = nullptr;
    window->hide();
    window->deleteLater();
}

}  // namespace kavri
