#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Values/ModelEnums.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

class WorkspaceDocuments;

// The editor windows as the documents object sees them: the views implement it.
class DocumentWindowSystem {
public:
    virtual ~DocumentWindowSystem() = default;
    // Builds the entry's editor window over its store, registers it (WorkspaceDocuments::attach),
    // places it cascaded from the main window and shows it in front.
    virtual void openWindow(WorkspaceDocuments& documents, const Uuid& entryID) = 0;
    // Brings the entry's window back from the dock or hiding, raises and activates it.
    virtual void raiseWindow(const Uuid& entryID) = 0;
    // Takes the window off the screen; it stays registered.
    virtual void hideWindow(const Uuid& entryID) = 0;
    virtual void setWindowTitle(const Uuid& entryID, const std::string& title) = 0;
    virtual bool hasAttachedSheet(const Uuid& entryID) const = 0;
    // No registered editor window is left: the application ends.
    virtual void lastWindowClosed() = 0;
};

// Owns every editor window's entry and store, knows the active window (menu commands and files
// handed to the application act on its store), keeps the saved window set and answers whether a
// window or the application may close. Main thread only.
class WorkspaceDocuments {
public:
    struct Entry {
        Uuid id;                                       // names the window and its recovery folder
        std::shared_ptr<StudioStore> store;
        Workspace home = Workspace::video;             // the workspace the window was opened for
        std::optional<std::filesystem::path> recovery; // absent only for the main window's entry
        bool hasNoRecovery() const { return !recovery.has_value(); }
    };

    // Makes a window's store from the options the documents chose (folders, restore, the
    // documents' own services); the application adds the services of the window around it.
    using StoreMaker = std::function<std::shared_ptr<StudioStore>(StudioStore::Options options, const Uuid& entryID)>;

    struct Settings {
        std::optional<std::filesystem::path> base;         // absent: "Window Sessions" in the support folder
        std::optional<std::filesystem::path> projectRoot;  // absent: the Desktop
        StudioStore::Options primary;                      // starting options of the main window's store
        UserDefaults* defaults = nullptr;                  // absent: the standard user defaults
    };

    static constexpr std::size_t kMaximumWindows = 12;
    static constexpr const char* kWindowLimitMessage = "창은 12개까지 열 수 있습니다.";
    static constexpr const char* kCloseRefusedMessage = "진행 중인 작업을 완료하거나 취소하세요.";
    static constexpr const char* kWindowSetWriteMessage = "열린 창 목록을 저장하지 못했습니다.";
    static constexpr const char* kApplicationWindowTitle = "KAVRI Studio";
    // The title of a store's window: its project's name, or the application's on the home screen.
    static std::string windowTitle(const StudioStore& store);

    WorkspaceDocuments(DocumentWindowSystem& windows, StoreMaker makeStore, Settings settings);
    ~WorkspaceDocuments();
    WorkspaceDocuments(const WorkspaceDocuments&) = delete;
    WorkspaceDocuments& operator=(const WorkspaceDocuments&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* entry(const Uuid& id) const;
    const Entry* entryHolding(const StudioStore& store) const;
    const Uuid& activeID() const { return activeID_; }
    StudioStore& primary() const { return *entries_.front().store; }
    // The store of the active entry, else the main window's.
    StudioStore& activeStore() const;
    const std::filesystem::path& base() const { return base_; }

    // Makes the entry active; leaving another active entry pauses its playback.
    void activate(const Uuid& id);
    // Activates the entry and brings its registered window to the front.
    void focusWindow(const Uuid& id);
    // A new editor window in the workspace, unless 12 are open (the active store says so).
    void openNewWindow(Workspace workspace);
    // Creates the window's store in its own recovery folder and adds the entry. A new window's
    // project is new, in the workspace, named "새 " and the workspace's title; a restored one
    // restores its own last session.
    const Entry& makeEntry(Workspace workspace, const Uuid& id, bool restoring);
    void openWindow(const Uuid& id);

    // The window system reports its windows.
    void attach(const Uuid& id);
    // The main window is on screen: registers it and, the first time, reopens the saved windows.
    void attachPrimaryWindow();
    void windowBecameKey(const Uuid& id);
    // A panel or monitor window of a store became key: its owner becomes active.
    void auxiliaryWindowBecameKey(const StudioStore& owner);
    // Windows of a store that are not its editor window (the source monitor, floating panels),
    // named by the window system's handle of each. The store is held weakly; the window system
    // takes a window out before it goes away.
    void registerAuxiliaryWindow(const void* window, const std::shared_ptr<StudioStore>& owner);
    void unregisterAuxiliaryWindow(const void* window);
    // The store of a registered window; none when it is not registered or its store is gone.
    std::shared_ptr<StudioStore> auxiliaryStore(const void* window) const;
    // A registered window became key: the entry holding its store becomes active.
    void auxiliaryWindowBecameKey(const void* window);
    void windowClosed(const Uuid& id);
    bool isRegistered(const Uuid& id) const;

    // Asks every window in turn to let its document go (a managed project saves first); the
    // first refusal answers false; when all agree the window set is written.
    void prepareForTermination(std::function<void(bool)> done);
    // The close check of one window: refused while it works; otherwise its store decides.
    void canCloseWindow(const Uuid& id, std::function<void(bool)> done);
    // The main window hides instead of closing while another window is registered.
    bool hideInsteadOfClosing(const Uuid& id);

    // Whether no other window's store has the document as its saved location.
    bool isProjectFree(const std::filesystem::path& document, const StudioStore& asking) const;
    // Brings forward the other window that has the document; false when none has it.
    bool focusWindowShowing(const std::filesystem::path& document, const StudioStore& asking);
    bool hasAttachedSheet(const StudioStore& store) const;
    // The windows shown as tabs in `store`'s window: its own, and those working in or opened for
    // the workspace.
    std::vector<const Entry*> tabEntries(Workspace workspace, const StudioStore& store) const;

    // "OpenWindows.json": the extra windows (skipped while they are being reopened).
    void saveOpenWindows();
    void restoreWindows();

    // Entries, the active window, or a window's project name, workspace or unsaved mark changed.
    Signal<> changed;

private:
    std::shared_ptr<StudioStore> makeStore(StudioStore::Options options, const Uuid& id);
    void observe(const Entry& entry);
    const Entry* entryWithSavedLocation(const std::string& resolved, const StudioStore& asking) const;
    void askInTurn(std::vector<std::shared_ptr<StudioStore>> stores, std::size_t index, std::function<void(bool)> done);

    DocumentWindowSystem& windows_;
    StoreMaker makeStore_;
    UserDefaults* defaults_;
    std::filesystem::path base_;
    std::filesystem::path projectRoot_;
    std::vector<Entry> entries_;
    Uuid activeID_;
    std::vector<Uuid> registered_;  // in registration order
    std::map<const void*, std::weak_ptr<StudioStore>> auxiliary_;
    std::map<Uuid, std::vector<Connection>> subscriptions_;
    std::map<Uuid, std::string> titles_;
    bool restoring_ = false;
    bool didRestore_ = false;
    std::shared_ptr<WorkspaceDocuments*> life_ = std::make_shared<WorkspaceDocuments*>(this);
};

// The documents' part of every window store's services: other windows' documents; media import is
// the store's own.
class WorkspaceDocumentServices : public StoreDocumentServices {
public:
    explicit WorkspaceDocumentServices(WorkspaceDocuments& documents) : documents_(documents) {}

    bool focusWindowShowing(const std::filesystem::path& document, const StudioStore& store) override;
    bool isProjectFree(const std::filesystem::path& document, const StudioStore& store) override;

private:
    WorkspaceDocuments& documents_;
};

}  // namespace kavri
