/*
 * Keeps one floating tool window per creative panel that the layout shows as floating. Changes to
 * the layout, the home screen or the project's workspace and name go to schedule(), which posts a
 * single synchronise() to the main queue; that pass opens, closes and retitles windows until they
 * match the store. In the other direction, a window reports moves and close clicks through
 * callbacks, which write to the store and do not close the window themselves. attach() must come
 * first, and detach() ends the link to both store and editor window.
 */
#include "App/CreativePanelWindowView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "App/CreativePanelHeaderView.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Screen points with Qt's origin at the top left; fitting a frame onto the screens does not
// depend on which corner is the origin.
std::vector<CreativePanelFrame> visibleScreenFrames() {
    std::vector<CreativePanelFrame> frames;
    for (QScreen* screen : QGuiApplication::screens()) {
        // The available area leaves out what the system reserves, such as a taskbar, so a fitted
        // window does not end up beneath it.
        const QRect r = screen->availableGeometry();
        frames.push_back({static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
                          static_cast<double>(r.height())});
    }
    return frames;
}

CreativePanelFrame frameOf(const QWidget& window) {
    // geometry() leaves out the title bar and borders, as does the setGeometry() call in open(),
    // so a saved frame comes back without drifting by their size.
    const QRect r = window.geometry();
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

// Used when there is no usable saved frame: the window goes to the middle of the editor's screen,
// or of the primary one if the editor has none. With no screen at all it stays where it is.
void centre(QWidget& window, QWidget* editorWindow) {
    QScreen* screen = editorWindow && editorWindow->screen() ? editorWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect centred(QPoint(0, 0), window.size());
    centred.moveCenter(screen->availableGeometry().center());
    window.move(centred.topLeft());
}

}  // namespace

// As a tool window with the editor window as parent, it stays above the editor and is deleted
// along with it.
CreativePanelWindowView::CreativePanelWindowView(std::shared_ptr<StudioStore> store, CreativePanelKind kind, QWidget* editorWindow)
    : QWidget(editorWindow, Qt::Tool), kind_(kind) {
    setObjectName(QStringLiteral("KAVRI.Panel.") + toQString(toString(kind)));
    setMinimumSize(minimumSize(kind));
    resize(initialSize(kind));
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    header_ = new CreativePanelHeaderView(store, {kind}, kind, this);
    column->addWidget(header_);
    // Without a body the stretch takes the free space, so the header stays at the top.
    if (QWidget* body = makeCreativePanelBody(store, kind, this)) column->addWidget(body, 1);
    else column->addStretch(1);
}

QSize CreativePanelWindowView::initialSize(CreativePanelKind kind) {
    return kind == CreativePanelKind::colorNodes ? QSize(820, 360) : QSize(380, 500);
}

QSize CreativePanelWindowView::minimumSize(CreativePanelKind kind) {
    return kind == CreativePanelKind::colorNodes ? QSize(600, 240) : QSize(300, 220);
}

// Moves and resizes both end in frameChanged, which is empty until the controller sets it and
// again once the controller closes the window.
void CreativePanelWindowView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (frameChanged) frameChanged();
}

void CreativePanelWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (frameChanged) frameChanged();
}

void CreativePanelWindowView::closeEvent(QCloseEvent* event) {
    // The close button hides the panel; the controller then closes the window.
    event->ignore();
    // Hiding the panel changes the layout, and the scheduled synchronise() then closes the window,
    // so that layout and windows cannot disagree.
    if (closeRequested) closeRequested();
}

CreativePanelWindows::CreativePanelWindows(QObject* parent) : QObject(parent), screens(visibleScreenFrames) {}

// A posted task may still be waiting in the main queue; it checks this flag before it touches the
// object.
CreativePanelWindows::~CreativePanelWindows() {
    *alive_ = false;
    detach();
}

// Attaching the same pair again does nothing, so open windows survive repeated calls. Any other
// pair first drops the old links and windows, and a null store leaves the controller detached.
void CreativePanelWindows::attach(std::shared_ptr<StudioStore> store, QWidget* editorWindow) {
    if (store && editorWindow && store_.lock() == store && editorWindow_ == editorWindow) return;
    detach();
    store_ = store;
    editorWindow_ = editorWindow;
    if (!store) return;
    auto changed = [this](const auto&) { schedule(); };
    connections_.push_back(store->creativePanelLayout.subscribe(changed));
    connections_.push_back(store->showingHome.subscribe(changed));
    // Only the workspace and the name matter of the project.
    auto keyOf = [](const StudioProject& p) { return std::string(toString(p.workspace)) + "|" + std::string(p.name); };
    // Shared, because the handler has to update the key between calls while its captures are
    // constant. An edit that leaves workspace and name alone gives the same key and schedules
    // nothing.
    auto key = std::make_shared<std::string>(keyOf(*store->project));
    connections_.push_back(store->project.subscribe([this, key, keyOf](const StudioProject& p) {
        std::string now = keyOf(p);
        if (now == *key) return;
        *key = std::move(now);
        schedule();
    }));
    // Windows are children of the editor window and go with it; detaching then clears the map and
    // the subscriptions.
    if (editorWindow) connect(editorWindow, &QObject::destroyed, this, [this] { detach(); });
    schedule();
}

void CreativePanelWindows::detach() {
    connections_.clear();
    if (editorWindow_) editorWindow_->disconnect(this);
    // Walks a copy of the map, because close() erases from the original.
    for (auto& [kind, window] : std::map(windows_)) close(kind);
    store_.reset();
    editorWindow_ = nullptr;
}

CreativePanelWindowView* CreativePanelWindows::window(CreativePanelKind kind) const {
    auto found = windows_.find(kind);
    // The map holds guarded pointers, so the result is null both for an unknown kind and for a
    // window that was deleted elsewhere.
    return found == windows_.end() ? nullptr : found->second.data();
}

// Several changes in a row cost one pass: the first posts the task, the others find scheduled_ set
// and return. Running later also means that no window is closed in the middle of its own event or
// of a store signal.
void CreativePanelWindows::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatch::MainQueue::shared()->post([this, alive] {
        auto living = alive.lock();
        if (!living || !*living) return;
        // Reset before the pass, so that a change made during synchronise() schedules another one
        // instead of being lost.
        scheduled_ = false;
        synchronise();
    });
}

void CreativePanelWindows::synchronise() {
    std::shared_ptr<StudioStore> store = store_.lock();
    if (!store || !editorWindow_) return;
    const CreativePanelLayout& layout = *store->creativePanelLayout;
    for (const auto& entry : kCreativePanelKindRawValues) {
        const CreativePanelKind kind = entry.first;
        const CreativePanelState state = layout.state(kind);
        // All conditions must hold: a floating, visible panel still loses its window on the home
        // screen or in a workspace that does not offer it, and gets it back when that changes,
        // because the layout is not altered here.
        const bool wanted = !*store->showingHome && state.visible && state.placement == TimelinePlacement::floating &&
                            isAvailable(kind, store->project->workspace) && hasCreativePanelBody(kind);
        if (!wanted) {
            close(kind);
            continue;
        }
        if (!window(kind)) open(kind, state, store);
        // Set on every pass, not just on opening, so that a renamed project shows in windows that
        // are already open.
        window(kind)->setWindowTitle(toQString(title(kind)) + QStringLiteral(" · ") +
                                     toQString(std::string(store->project->name)));
    }
}

void CreativePanelWindows::open(CreativePanelKind kind, const CreativePanelState& state,
                                const std::shared_ptr<StudioStore>& store) {
    auto* window = new CreativePanelWindowView(store, kind, editorWindow_);
    windows_[kind] = window;
    std::optional<CreativePanelFrame> fitted;
    // The saved frame may lie on a screen that is no longer there, so it is fitted to the current
    // ones; if that yields nothing, the window is centred.
    if (state.floatingFrame) fitted = fittedCreativePanelFrame(*state.floatingFrame, screens());
    // Rounds outwards to whole pixels: x 10.4 with width 380.5 becomes x 10 with width 381.
    if (fitted) window->setGeometry(QRectF(fitted->x, fitted->y, fitted->width, fitted->height).toAlignedRect());
    else centre(*window, editorWindow_);
    // The callbacks are set after the first placement, so that placing the window does not report
    // a frame.
    window->frameChanged = [this, kind] { recordFrame(kind); };
    window->closeRequested = [this, kind] {
        if (auto s = store_.lock()) s->hideCreativePanel(kind);
        if (editorWindow_) {
            editorWindow_->raise();
            editorWindow_->activateWindow();
        }
    };
    window->show();
    window->raise();
    window->activateWindow();
}

void CreativePanelWindows::close(CreativePanelKind kind) {
    auto found = windows_.find(kind);
    if (found == windows_.end()) return;
    // The pointer is copied out before its map entry is erased. Clearing the callbacks next keeps
    // the hiding window from writing to the store, and deleteLater() lets events still running in
    // it finish.
    QPointer<CreativePanelWindowView> window = found->second;
    windows_.erase(found);
    if (!window) return;
    window->frameChanged = nullptr;
    window->closeRequested = nullptr;
    window->hide();
    window->deleteLater();
}

// Only a visible window's frame is kept: the frames a window reports while it is being set up
// are not the user's.
void CreativePanelWindows::recordFrame(CreativePanelKind kind) {
    CreativePanelWindowView* window = this->window(kind);
    std::shared_ptr<StudioStore> store = store_.lock();
    if (!window || !store || !window->isVisible()) return;
    const CreativePanelFrame frame = frameOf(*window);
    const CreativePanelLayout& current = *store->creativePanelLayout;
    auto entry = current.panels.find(kind);
    // An unchanged frame is not written back, which spares a needless layout signal and another
    // pass; a kind without an entry in the layout is left out as well.
    if (entry == current.panels.end() || entry->second.floatingFrame == frame) return;
    CreativePanelLayout layout = current;
    layout.panels[kind].floatingFrame = frame;
    store->creativePanelLayout = std::move(layout);
}

}  // namespace kavri
