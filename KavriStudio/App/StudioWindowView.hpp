#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "App/KavriApp.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/StoreServices.hpp"
#include "Updates/StudioUpdateController.hpp"
#include "Workspace/CreativePanelLayout.hpp"

class QAction;
class QDialog;
class QMenu;
class QMenuBar;


namespace kavri {

class EditorShortcutHostView;
class StudioView;
class StudioWindowSystem;

// One editor window: its StudioView over the window's store, the menus, and the check that runs
// before the window closes (a refusal keeps it open; the main window hides while others stay).
class StudioWindowView : public QWidget {
public:
    StudioWindowView(const Uuid& entryID, std::shared_ptr<StudioStore> store, StudioWindowSystem& system);
    ~StudioWindowView() override;

    const Uuid& entryID() const { return id_; }
    StudioStore& store() const { return *store_; }
    StudioView* content() const { return content_; }
    QMenuBar* menuBar() const { return menuBar_; }
    // The menu command with this title, searched through every menu (for tests and tools).
    QAction* menuAction(const QString& title) const;
    // The menu states follow the store; this brings them up to date at once.
    void refreshMenus();
    QMenu* workspaceMenu() const { return workspaceMenu_; }

    static constexpr QSize kDefaultSize{1440, 930};
    static constexpr QSize kMinimumSize{1120, 740};

protected:
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void buildMenus();
    void fillRecentProjects();
    void refreshUpdateItem();
    void showUpdateSettings();
    // The menus of the workspaces and the timeline, and the items of shortcut actions
    // (StudioWindowMenusView.cpp).
    void buildWorkspaceMenu();
    void buildTimelineMenu();
    QAction* addShortcutItem(QMenu* menu, EditorShortcutAction action);
    void refreshShortcutItems();
    // The "클립" menu: commands on the selected timeline clip (StudioWindowClipMenuView.cpp).
    void buildClipMenu();
    void fillClipMenu(QMenu* menu);

    Uuid id_;
    std::shared_ptr<StudioStore> store_;
    StudioWindowSystem& system_;
    StudioView* content_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* updateCheckAction_ = nullptr;
    std::vector<QAction*> actions_;
    std::vector<std::pair<QAction*, EditorShortcutAction>> shortcutItems_;
    std::vector<std::pair<QMenu*, CreativePanelKind>> panelMenus_;
    QMenu* workspaceMenu_ = nullptr;
    QMenu* timelinePlacementMenu_ = nullptr;
    bool checking_ = false;
    bool closing_ = false;
    std::vector<Connection> connections_;
};

// The store's panels, alerts and file manager, shown for the window the store belongs to: open
// and save panels, modal alerts, and revealing a file in the desktop's file manager.
class StudioWindowServices : public StoreInterfaceServices {
public:
    // `lastFolder` is the folder of the last choice made in a panel, shared by the windows: the
    // next panel opens there, the first at the user's home.
    explicit StudioWindowServices(std::function<QWidget*()> window,
                                  std::shared_ptr<QString> lastFolder = std::make_shared<QString>())
        : window_(std::move(window)), lastFolder_(std::move(lastFolder)) {}

    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& options) override;
    std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& options) override;
    void revealInFileManager(const std::filesystem::path& file) override;
    std::optional<std::size_t> runAlert(const AlertRequest& request) override;
    TextEditingEnd endTextEditing() override;
    std::optional<std::string> runTextPrompt(const std::string& title, const std::string& initialText) override;

    // The file name filters of a panel: the named groups, then the allowed types, then every file
    // when other types are allowed; a project document counts as a JSON file.
    static QStringList contentTypeFilters(const std::vector<std::string>& types);
    static QStringList nameFilters(const std::vector<std::string>& extensions, bool otherTypes,
                                   const std::vector<FileTypeGroup>& groups = {});

private:
    std::function<QWidget*()> window_;
    std::shared_ptr<QString> lastFolder_;
};

// The application's windows: builds an editor window for each document entry, answers the
// documents and the quit requests, and shows that a save holds up quitting.
class StudioWindowSystem : public DocumentWindowSystem, public TerminationPresenter {
public:
    // The update checks of the application; without them the windows offer none.
    struct Updates {
        std::string version;
        std::int64_t build = 0;
        StudioUpdateEndpoints endpoints;
        StudioUpdateLinks links;  // empty window side: the notice sheets and the browser
    };
    struct Options {
        WorkspaceDocuments::Settings settings;
        bool playEntrance = true;
        std::optional<Updates> updates;
    };

    explicit StudioWindowSystem(Options options);
    ~StudioWindowSystem() override;
    StudioWindowSystem(const StudioWindowSystem&) = delete;
    StudioWindowSystem& operator=(const StudioWindowSystem&) = delete;

    // Shows the main window, then (after its first turn) opens the locations handed over.
    void start(const QStringList& locations = {});
    KavriApp& app() { return *app_; }
    StudioWindowView* window(const Uuid& entryID) const;
    StudioWindowView* mainWindow() const;
    std::vector<StudioWindowView*> windows() const;
    QMessageBox* savingNotice() const { return notice_; }
    // The one update controller; null when the application was started without update checks.
    StudioUpdateController* updates() const { return updates_.get(); }
    const QString& version() const { return version_; }
    UserDefaults& updateDefaults() const { return *updateDefaults_; }
    // Hands the key presses of editor windows to the keyboard controller.
    EditorShortcutHostView& shortcutHost() const { return *shortcutHost_; }
    // The keyboard shortcut settings window, made on first use. Tool windows like it stay in
    // front of the editor window they were opened from (`over`) and come to the front when shown.
    void showShortcutSettings(QWidget* over);
    QDialog* shortcutSettings() const { return shortcutSettings_; }
    // The licence texts of the third-party components, one window for the application.
    void showOpenSourceLicenses(QWidget* over);
    QDialog* openSourceLicenses() const { return openSourceLicenses_; }

    // The quit command: the delegate decides; a deferred answer comes through replyToTermination.
    void requestQuit();
    // A window's close check allowed it to close.
    void windowDidClose(const Uuid& entryID);
    // Ends the event loop; tests replace it.
    std::function<void()> quitApplication;

    void openWindow(WorkspaceDocuments& documents, const Uuid& entryID) override;
    void raiseWindow(const Uuid& entryID) override;
    void hideWindow(const Uuid& entryID) override;
    void setWindowTitle(const Uuid& entryID, const std::string& title) override;
    bool hasAttachedSheet(const Uuid& entryID) const override;
    void lastWindowClosed() override;

    void replyToTermination(bool quit) override;
    void showSavingNotice(std::function<void()> quitNow) override;
    void hideSavingNotice() override;

private:
    StudioWindowView* build(const Uuid& entryID);
    void createUpdateController(const Updates& setup);

    Options options_;
    std::map<Uuid, QPointer<StudioWindowView>> windows_;
    std::unique_ptr<KavriApp> app_;
    QPointer<QMessageBox> notice_;
    EditorShortcutHostView* shortcutHost_ = nullptr;
    QPointer<QDialog> shortcutSettings_;
    QPointer<QDialog> openSourceLicenses_;
    bool quitting_ = false;
    std::unique_ptr<StudioUpdateController> updates_;
    QString version_;
    UserDefaults* updateDefaults_ = nullptr;
};

}  // namespace kavri
