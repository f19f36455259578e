/*
 * Keeps one entry per editor window, each with its own store, and moves the active role between
 * them as windows open, gain focus and close. The first entry belongs to the main window and is
 * never removed, so there is always a store to fall back on. A new window goes through makeEntry,
 * which builds and observes the store, then openWindow, which has the window system show it and
 * makes it active. Focus and title updates apply only to ids that attach has registered. The extra
 * windows are written to the saved set as they come and go, and are reopened once after the main
 * window first appears.
 */
#include "App/WorkspaceDocuments.hpp"

#include <algorithm>

#include "AIEditing/AIAssistantRegistry.hpp"
#include "App/SavedWindowSet.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/Log.hpp"
#include "LocalAIJobs/LocalAIEditorService.hpp"
#include "Store/StoreImageServices.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

WorkspaceDocuments::WorkspaceDocuments(DocumentWindowSystem& windows, StoreMaker makeStore, Settings settings)
    : windows_(windows), makeStore_(std::move(makeStore)), defaults_(settings.defaults) {
    AppFolders folders = AppFolders::current();
    base_ = settings.base.value_or(folders.applicationSupport / "Window Sessions");
    projectRoot_ = settings.projectRoot.value_or(folders.desktop);

    Entry primary;
    primary.id = Uuid::random();
    // The "this->" is needed: the constructor's parameter hides the method of the same name and
    // has already been moved into makeStore_.
    primary.store = this->makeStore(std::move(settings.primary), primary.id);
    primary.home = primary.store->project->workspace;
    activeID_ = primary.id;
    entries_.push_back(std::move(primary));
    observe(entries_.front());
}

WorkspaceDocuments::~WorkspaceDocuments() = default;

// Fills in only what the options leave empty, so services supplied by the caller win. The order
// matters: services go in before the store is built, because the options are moved into it.
std::shared_ptr<StudioStore> WorkspaceDocuments::makeStore(StudioStore::Options options, const Uuid& id) {
    if (!options.services.documents) options.services.documents = std::make_shared<WorkspaceDocumentServices>(*this);
    // Every window renders its photos with an image engine of its own.
    if (!options.services.imageEngine && !options.services.photoPreviewRenderer) {
        // All the pieces taken below come from this one set. A caller that supplies its own image
        // engine or photo renderer skips the whole block, the preview scheduler, player and
        // timeline included.
        StudioStore::Services image = StudioStore::applicationServices();
        options.services.imageEngine = std::move(image.imageEngine);
        options.services.photoPreviewRenderer = std::move(image.photoPreviewRenderer);
        // Timelines play through a preview scheduler and player of the window's own.
        if (!options.services.videoPreviewScheduler && !options.services.transportPlayer) {
            options.services.videoPreviewScheduler = std::move(image.videoPreviewScheduler);
            options.services.transportPlayer = std::move(image.transportPlayer);
            if (!options.services.timeline) options.services.timeline = std::move(image.timeline);
        }
    }
    // The window's local AI job store lives with its editor service.
    std::shared_ptr<LocalAIEditorService> localAI;
    // localAI stays null when the caller brought an editor service, so only a service made here is
    // attached to the store afterwards.
    if (!options.services.editor) options.services.editor = localAI = std::make_shared<LocalAIEditorService>();
    if (!options.defaults) options.defaults = defaults_;
    std::shared_ptr<StudioStore> store =
        makeStore_ ? makeStore_(std::move(options), id) : std::make_shared<StudioStore>(std::move(options));
    if (localAI) localAI->attach(store);
    return store;
}

// The pointer leads into entries_ and holds only until an entry is added or erased; copy the id or
// the store to keep it longer.
const WorkspaceDocuments::Entry* WorkspaceDocuments::entry(const Uuid& id) const {
    for (const Entry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

const WorkspaceDocuments::Entry* WorkspaceDocuments::entryHolding(const StudioStore& store) const {
    for (const Entry& e : entries_)
        if (e.store.get() == &store) return &e;
    return nullptr;
}

StudioStore& WorkspaceDocuments::activeStore() const {
    const Entry* active = entry(activeID_);
    return active ? *active->store : primary();
}

bool WorkspaceDocuments::isRegistered(const Uuid& id) const {
    return std::find(registered_.begin(), registered_.end(), id) != registered_.end();
}

// Active window.

void WorkspaceDocuments::activate(const Uuid& id) {
    const Entry* target = entry(id);
    if (!target) return;
    // Playback pauses only on a real change of window. The pause comes before activeID_ is set
    // because activeStore() looks the leaving store up through it. Activating the window that is
    // already active still emits changed.
    if (activeID_ != id) {
        StudioStore& leaving = activeStore();
        leaving.services().timeline->pause(leaving);
    }
    activeID_ = id;
    changed.emit();
}

void WorkspaceDocuments::focusWindow(const Uuid& id) {
    // An entry whose window is not attached yet is left alone, neither activated nor raised.
    if (!isRegistered(id)) return;
    activate(id);
    windows_.raiseWindow(id);
}

void WorkspaceDocuments::windowBecameKey(const Uuid& id) {
    if (isRegistered(id)) activate(id);
}

void WorkspaceDocuments::auxiliaryWindowBecameKey(const StudioStore& owner) {
    if (const Entry* e = entryHolding(owner)) activate(e->id);
}

void WorkspaceDocuments::registerAuxiliaryWindow(const void* window, const std::shared_ptr<StudioStore>& owner) {
    // Registering the same handle again replaces its owner. The weak reference keeps a panel from
    // holding a closed window's store alive.
    if (window && owner) auxiliary_[window] = owner;
}

void WorkspaceDocuments::unregisterAuxiliaryWindow(const void* window) { auxiliary_.erase(window); }

std::shared_ptr<StudioStore> WorkspaceDocuments::auxiliaryStore(const void* window) const {
    auto found = auxiliary_.find(window);
    return found == auxiliary_.end() ? nullptr : found->second.lock();
}

void WorkspaceDocuments::auxiliaryWindowBecameKey(const void* window) {
    if (std::shared_ptr<StudioStore> owner = auxiliaryStore(window)) auxiliaryWindowBecameKey(*owner);
}

// Opening windows.

void WorkspaceDocuments::openNewWindow(Workspace workspace) {
    // Counts entries, not visible windows, so the main entry takes a place even while its window
    // is closed. The main entry and 11 others make 12, and the next request is refused with a
    // message in the active store.
    if (entries_.size() >= kMaximumWindows) {
        activeStore().error = std::string(kWindowLimitMessage);
        return;
    }
    const Entry& made = makeEntry(workspace, Uuid::random(), false);
    openWindow(made.id);
}

const WorkspaceDocuments::Entry& WorkspaceDocuments::makeEntry(Workspace workspace, const Uuid& id, bool restoring) {
    // The folder is named by the id, which is why a window reopened under its saved id finds its
    // own recovery data again.
    std::filesystem::path recovery = base_ / id.toString();
    StudioStore::Options options;
    options.recoveryDirectory = recovery;
    options.projectRoot = projectRoot_;
    options.restoresLastSession = restoring;
    std::shared_ptr<StudioStore> store = makeStore(std::move(options), id);

    if (!restoring) {
        // observe() has not subscribed yet, so these assignments do not reach changed; the single
        // emit at the end announces the finished entry.
        StudioProject moved = *store->project;
        moved.workspace = workspace;
        store->project = moved;
        moved.name = "새 " + std::string(workspaceLabel(workspace).title);
        store->project = std::move(moved);
        store->showingHome = false;
    }
    // Applies to new and restored stores alike: the monitor and the timeline start inside the
    // editor window.
    store->monitorPlacement = MonitorPlacement::docked;
    store->timelinePlacement = TimelinePlacement::bottom;
    // Works on a copy and writes it back only if a panel was altered. A floating panel is made
    // invisible but keeps its floating placement.
    CreativePanelLayout layout = *store->creativePanelLayout;
    bool hidFloating = false;
    for (const auto& [kind, raw] : kCreativePanelKindRawValues) {
        (void)raw;
        auto it = layout.panels.find(kind);
        if (it == layout.panels.end() || it->second.placement != TimelinePlacement::floating) continue;
        it->second.visible = false;
        hidFloating = true;
    }
    if (hidFloating) store->creativePanelLayout = std::move(layout);

    entries_.push_back(Entry{id, std::move(store), workspace, recovery});
    // Subscribes before listeners are told of the entry. At this point the entry has no registered
    // window, so retitling does nothing until attach sets the first title.
    observe(entries_.back());
    saveOpenWindows();
    changed.emit();
    return entries_.back();
}

void WorkspaceDocuments::openWindow(const Uuid& id) {
    if (!entry(id)) return;
    // The window is built before activation, so the previously active store is paused only once
    // the new window has been requested.
    windows_.openWindow(*this, id);
    activate(id);
}

std::string WorkspaceDocuments::windowTitle(const StudioStore& store) {
    // The home screen edits no project yet: the window carries the application's name.
    return *store.showingHome ? std::string(kApplicationWindowTitle) : store.project->name.str();
}

// The handlers capture the id and a raw store pointer. A reference to the entry would break when
// entries_ moves its elements, and a shared pointer held by the store's own signals would keep the
// store alive in a cycle.
void WorkspaceDocuments::observe(const Entry& e) {
    std::vector<Connection>& connections = subscriptions_[e.id];
    Uuid id = e.id;
    StudioStore* store = e.store.get();
    auto retitle = [this, id, store] {
        std::string title = windowTitle(*store);
        // The project signals on any edit; comparing with the last title sent means that only a
        // changed name or a switch to or from the home screen reaches the window system.
        if (isRegistered(id) && titles_[id] != title) {
            titles_[id] = title;
            windows_.setWindowTitle(id, title);
        }
    };
    connections.push_back(store->project.subscribe([this, retitle](const StudioProject&) {
        retitle();
        changed.emit();
    }));
    connections.push_back(store->showingHome.subscribe([retitle](bool) { retitle(); }));
    connections.push_back(store->isDirty.subscribe([this](bool) { changed.emit(); }));
}

// Window reports.

void WorkspaceDocuments::attach(const Uuid& id) {
    const Entry* e = entry(id);
    if (!e) return;
    // Attaching twice keeps the first place in the registration order and just sends the title
    // again.
    if (!isRegistered(id)) registered_.push_back(id);
    titles_[id] = windowTitle(*e->store);
    windows_.setWindowTitle(id, titles_[id]);
}

void WorkspaceDocuments::attachPrimaryWindow() {
    const Entry& primaryEntry = entries_.front();
    // A main window that was closed and is shown again registers anew, but didRestore_ keeps the
    // saved windows from being opened a second time.
    if (isRegistered(primaryEntry.id)) return;
    attach(primaryEntry.id);
    if (didRestore_) return;
    didRestore_ = true;
    // After the main window's first turn of the event loop, as the window shows before the rest.
    dispatch::MainQueue::shared()->post([life = std::weak_ptr<WorkspaceDocuments*>(life_)] {
        // life_ is owned by the documents object alone, so the lock fails once that object is gone
        // and the queued work does nothing.
        if (auto documents = life.lock()) (*documents)->restoreWindows();
    });
}

void WorkspaceDocuments::windowClosed(const Uuid& id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return;
    // This copy keeps the store alive to the end of the call, past the removal of its entry and of
    // the subscriptions that point to it.
    std::shared_ptr<StudioStore> store = it->store;
    store->services().timeline->pause(*store);
    store->showingHome = true;
    // Must precede the choice of the next window below, or the closed window could be picked
    // again.
    std::erase(registered_, id);
    titles_.erase(id);
    if (!it->hasNoRecovery()) {
        // The window and its store go away; the main window keeps its store and its assistant,
        // whose request the home screen has cancelled.
        releaseAIAssistant(*store);
        entries_.erase(it);
        subscriptions_.erase(id);
        // Falls back to the main entry at once, so activeID_ does not name an erased entry while
        // the set is saved and listeners run.
        if (activeID_ == id) activeID_ = entries_.front().id;
        saveOpenWindows();
    }
    changed.emit();
    // The window registered earliest takes over. With main, A and B registered, closing A brings
    // main forward; had main been closed before, B would follow.
    if (!registered_.empty()) focusWindow(registered_.front());
    else windows_.lastWindowClosed();
}

// Closing and quitting.

void WorkspaceDocuments::askInTurn(std::vector<std::shared_ptr<StudioStore>> stores, std::size_t index,
                                   std::function<void(bool)> done) {
    // Reached only when every store has agreed. With three stores, indices 0 to 2 ask and index 3
    // writes the window set and reports success.
    if (index == stores.size()) {
        saveOpenWindows();
        return done(true);
    }
    // Copied out before the vector moves into the callback below. The vector itself travels from
    // step to step and keeps the stores alive while an answer is pending.
    std::shared_ptr<StudioStore> store = stores[index];
    auto next = [life = std::weak_ptr<WorkspaceDocuments*>(life_), stores = std::move(stores), index,
                 done](bool agreed) mutable {
        auto documents = life.lock();
        // The first refusal ends the chain: later stores are not asked and the window set is not
        // written here.
        if (!agreed) return done(false);
        if (!documents) return done(true);  // the windows are gone: nothing is left to ask
        (*documents)->askInTurn(std::move(stores), index + 1, std::move(done));
    };
    // A store with managed storage is handed the callback and answers through it; for the others
    // the answer is returned directly and passed on at once.
    if (store->managedStorage) store->confirmReadyToLeaveDocument(std::move(next));
    else next(store->services().documents->confirmProjectSwitch(*store));
}

void WorkspaceDocuments::prepareForTermination(std::function<void(bool)> done) {
    std::vector<std::shared_ptr<StudioStore>> stores;
    // Goes by entries rather than registered windows, so a hidden or closed main window's store is
    // asked too, and first.
    for (const Entry& e : entries_) stores.push_back(e.store);
    askInTurn(std::move(stores), 0, std::move(done));
}

void WorkspaceDocuments::canCloseWindow(const Uuid& id, std::function<void(bool)> done) {
    const Entry* e = entry(id);
    // An unknown id has nothing to protect and may close. A busy store refuses before any question
    // is asked, and the message appears in that window's own store.
    if (!e) return done(true);
    StudioStore& store = *e->store;
    if (*store.isBusy) {
        store.error = std::string(kCloseRefusedMessage);
        return done(false);
    }
    if (store.managedStorage) return store.confirmReadyToLeaveDocument(std::move(done));
    done(store.services().documents->confirmProjectSwitch(store));
}

bool WorkspaceDocuments::hideInsteadOfClosing(const Uuid& id) {
    const Entry* e = entry(id);
    // Applies only to the main entry, the one without a recovery folder. A hidden window stays
    // registered: with main and A open, closing main hides it and focuses A, and closing A later
    // makes main the first registered window, which is raised again.
    if (!e || !e->hasNoRecovery() || registered_.size() < 2) return false;
    windows_.hideWindow(id);
    for (const Uuid& other : registered_) {
        if (other == id) continue;
        focusWindow(other);
        break;
    }
    return true;
}

// Where documents are open.

const WorkspaceDocuments::Entry* WorkspaceDocuments::entryWithSavedLocation(const std::string& resolved,
                                                                         const StudioStore& asking) const {
    for (const Entry& e : entries_) {
        // Skips the asking store and projects never saved. Both sides of the comparison go through
        // resolvedPath, so callers must pass an already resolved path.
        if (e.store.get() == &asking || !e.store->saveURL->has_value()) continue;
        if (resolvedPath((**e.store->saveURL).string()) == resolved) return &e;
    }
    return nullptr;
}

bool WorkspaceDocuments::isProjectFree(const std::filesystem::path& document, const StudioStore& asking) const {
    return entryWithSavedLocation(resolvedPath(document.string()), asking) == nullptr;
}

bool WorkspaceDocuments::focusWindowShowing(const std::filesystem::path& document, const StudioStore& asking) {
    const Entry* other = entryWithSavedLocation(resolvedPath(document.string()), asking);
    if (!other) return false;
    // Copied because the calls below take the id by reference and notify listeners, while the
    // pointer leads into entries_.
    Uuid id = other->id;
    // Activates even an entry whose window is not registered, which focusWindow alone would
    // ignore.
    activate(id);
    focusWindow(id);
    return true;
}

bool WorkspaceDocuments::hasAttachedSheet(const StudioStore& store) const {
    const Entry* e = entryHolding(store);
    return e && isRegistered(e->id) && windows_.hasAttachedSheet(e->id);
}

std::vector<const WorkspaceDocuments::Entry*> WorkspaceDocuments::tabEntries(Workspace workspace,
                                                                              const StudioStore& store) const {
    // Keeps the order of entries_ and lists an entry once however many conditions it meets. A
    // window opened for video whose project has moved to another workspace is listed for both.
    std::vector<const Entry*> listed;
    for (const Entry& e : entries_)
        if (e.store.get() == &store || e.store->project->workspace == workspace || e.home == workspace)
            listed.push_back(&e);
    return listed;
}

// The saved window set.

void WorkspaceDocuments::saveOpenWindows() {
    // makeEntry saves after each addition. With three saved rows, a write after the first reopened
    // window would replace the list with one row.
    if (restoring_) return;
    std::vector<SavedWindow> rows;
    for (const Entry& e : entries_)
        if (!e.hasNoRecovery()) rows.push_back(SavedWindow{e.id, e.store->project->workspace});
    try {
        SavedWindowSet::write(base_, rows);
    } catch (const std::exception& e) {
        // A failed write is logged and shown but not passed on, so opening or closing a window
        // carries on.
        logError("open windows", e.what());
        activeStore().error = std::string(kWindowSetWriteMessage);
    }
}

void WorkspaceDocuments::restoreWindows() {
    std::optional<std::vector<SavedWindow>> rows = SavedWindowSet::read(base_);
    // A set that yields no rows object or holds more than the allowed rows is ignored as a whole,
    // not cut short.
    if (!rows || rows->size() > SavedWindowSet::kMaxRows) return;
    restoring_ = true;
    for (const SavedWindow& row : *rows) {
        // Skips an id that already has an entry, such as a row repeated in the set, so two stores
        // do not share one recovery folder.
        if (entry(row.id)) continue;
        makeEntry(row.workspace, row.id, true);
        openWindow(row.id);
    }
    restoring_ = false;
    // Each reopened window became active in its turn; this hands the front place back to the main
    // window.
    focusWindow(entries_.front().id);
}

// The documents' services of each store.

bool WorkspaceDocumentServices::focusWindowShowing(const std::filesystem::path& document, const StudioStore& store) {
    // A store calls this through its document services and passes itself, so that its own window
    // is left out of the search.
    return documents_.focusWindowShowing(document, store);
}

bool WorkspaceDocumentServices::isProjectFree(const std::filesystem::path& document, const StudioStore& store) {
    return documents_.isProjectFree(document, store);
}

}  // namespace kavri
