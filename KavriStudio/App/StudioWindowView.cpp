/*
 * Builds the top-level editor windows with their menu bars, answers the stores' requests for file
 * panels, alerts and text prompts, and owns the application object behind them. StudioWindowSystem
 * gives KavriApp a maker that equips each store with a StudioWindowServices, which looks up its
 * window by entry ID when a panel is needed. start() shows the first window and openWindow() the
 * later ones. A close is first refused, then checked with WorkspaceDocuments on the main queue,
 * and carried out by a second close() that ends in windowDidClose(). Quitting goes through
 * quitApplication, with quitting_ keeping it to one pass. Windows have to be deleted before app_,
 * whose documents own the stores.
 */
#include "App/StudioWindowView.hpp"

#include "Views/Media/MediaPanel.hpp"
#include "Store/StudioStoreMaskPanel.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "Views/Photo/PhotoCullingView.hpp"
#include "Views/Export/AudioWAVExportView.hpp"

#include <QApplication>
#include <QRegularExpression>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>


#include "App/EditorShortcutHostView.hpp"
#include "App/LaunchEntranceOverlay.hpp"
#include "App/OpenSourceLicensesView.hpp"
#include "App/ShortcutSettingsView.hpp"
#include "App/StudioMenusView.hpp"
#include "App/StudioUpdateNoticeView.hpp"
#include "App/StudioTitleBarView.hpp"
#include "App/StudioView.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Interface/FileManager.hpp"
#include "Platform/Interface/ModalKeyboardFocus.hpp"
#include "Platform/Interface/SheetHistoryView.hpp"
#include "Platform/Interface/StudioFilePanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr int kCascadeStep = 28;

}  // namespace

// The window.

StudioWindowView::StudioWindowView(const Uuid& entryID, std::shared_ptr<StudioStore> store, StudioWindowSystem& system)
    : QWidget(nullptr, Qt::Window), id_(entryID), store_(std::move(store)), system_(system) {
    setObjectName(QStringLiteral("KAVRI.Document.") + toQString(id_.toString()));
    setMinimumSize(kMinimumSize);
    fillBackground(*this, StudioPalette::background());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content comes before the menus because its title bar receives the menu bar, and
    // buildMenus() has to run before setMenuBar() because it creates menuBar_.
    content_ = new StudioView(store_, &system_.app().documents(), this);
    layout->addWidget(content_);
    buildMenus();
    content_->titleBar()->setMenuBar(menuBar_);
    content_->titleBar()->openSettings = [this] { system_.showShortcutSettings(this); };

    // A generic lambda, since the properties below carry different types; the value is ignored and
    // refreshMenus() reads the store afresh.
    auto refresh = [this](const auto&) { refreshMenus(); };
    connections_.push_back(store_->project.subscribe(refresh));
    connections_.push_back(store_->isBusy.subscribe(refresh));
    connections_.push_back(store_->recentProjects.subscribe(refresh));
    connections_.push_back(store_->saveURL.subscribe(refresh));
    connections_.push_back(store_->showingHome.subscribe(refresh));
    refreshMenus();
}

// The callbacks capture this and the store can outlive the window, so they are cut off here,
// before the members and child widgets are destroyed.
StudioWindowView::~StudioWindowView() { connections_.clear(); }

// Creates the bar and its menus in an order that later steps rely on: the workspace menu finds its
// place by position and the clip menu by being next to the last. Items made through add() or
// addShortcutItem() are recorded in actions_, where menuAction() finds them by title.
void StudioWindowView::buildMenus() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setFont(studioFont(13));
    auto add = [this](QMenu* menu, const QString& title, QKeySequence keys, std::function<void()> action) {
        QAction* a = menu->addAction(title);
        a->setShortcut(keys);
        // The key works just in the window that owns the item, so several editor windows can each
        // have their own Ctrl+S without ambiguity.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(action));
        actions_.push_back(a);
        return a;
    };
    StudioStore& s = *store_;

    QMenu* file = menuBar_->addMenu(QStringLiteral("파일"));
    add(file, QStringLiteral("새 프로젝트…"), QKeySequence::New, [&s] { s.showingNewProject = true; });
    add(file, QStringLiteral("홈"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [&s] {
        s.showingHome = true;
        // Playback is paused as well, since switching to the home screen does not by itself do so
        // here.
        s.services().timeline->pause(s);
    });
    add(file, QStringLiteral("프로젝트 열기…"), QKeySequence::Open, [&s] { s.chooseAndOpenProject(); });
    recentMenu_ = file->addMenu(QStringLiteral("최근 프로젝트"));
    // Filled on opening, so the list is current without being rebuilt at each change;
    // refreshMenus() handles whether it can be opened at all.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { fillRecentProjects(); });
    add(file, QStringLiteral("프로젝트 폴더 보기"), {}, [&s] { s.revealSavedDocument(); });
    add(file, QStringLiteral("미디어 가져오기…"), QKeySequence(Qt::CTRL | Qt::Key_I), [&s] { s.chooseAndImportMedia(std::nullopt); });
    file->addSeparator();
    add(file, QStringLiteral("프로젝트 저장"), QKeySequence::Save, [&s] { s.saveDocument(false); });
    add(file, QStringLiteral("다른 이름으로 저장…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        [&s] { s.saveDocument(true); });
    addShortcutItem(file, EditorShortcutAction::exportMovie);
    file->addSeparator();
    // The export key belongs to the shortcut item above; these exports carry none.
    add(file, QStringLiteral("사진 일괄 내보내기…"), {}, [&s] { s.presentBatchExport(); });
    add(file, QStringLiteral("WAV 내보내기…"), {}, [this] {
        auto* sheet = new AudioWAVExportView(store_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    file->addSeparator();
    // Takes the same route as the window's close button: close() reaches closeEvent(), which runs
    // the check.
    add(file, QStringLiteral("창 닫기"), QKeySequence::Close, [this] { close(); });
    // Quitting asks the application delegate through requestQuit() instead of closing windows one
    // after another.
    add(file, QStringLiteral("끝내기"), QKeySequence::Quit, [this] { system_.requestQuit(); });
    connect(file, &QMenu::aboutToShow, this, [this] { refreshMenus(); });

    QMenu* edit = menuBar_->addMenu(QStringLiteral("편집"));
    // A window with a history of its own steps that one and leaves the project's alone.
    auto step = [this, &s](bool redo) {
        // The history is looked up when the command fires, not when the menu is built, so one
        // registered later is found too. refreshMenus() makes the same choice when it enables the
        // two items.
        if (SheetHistoryView* history = SheetHistoryView::registered(this)) history->perform(redo);
        else s.applyUndoRedo(redo);
    };
    add(edit, QStringLiteral("실행 취소"), QKeySequence::Undo, [step] { step(false); });
    add(edit, QStringLiteral("다시 실행"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [step] { step(true); });
    edit->addSeparator();
    for (EditorShortcutAction action : {EditorShortcutAction::split, EditorShortcutAction::rippleTrimPrevious,
                                        EditorShortcutAction::rippleTrimNext, EditorShortcutAction::keyframe,
                                        EditorShortcutAction::compare})
        addShortcutItem(edit, action);
    edit->addSeparator();
    add(edit, QStringLiteral("설정…"), QKeySequence::Preferences, [this] { system_.showShortcutSettings(this); });
    connect(edit, &QMenu::aboutToShow, this, [this] { refreshMenus(); });

    // Keep these three in this order and before the view, production and help menus: the clip menu
    // takes its place from whichever menu is last in the bar at that moment.
    buildWorkspaceMenu();
    buildTimelineMenu();
    buildClipMenu();
    // The bindings belong to the application and not to one window, so a change made in the
    // settings reaches the menus of each open window through its own subscription.
    connections_.push_back(system_.app().shortcuts().bindings.subscribe([this](const auto&) { refreshShortcutItems(); }));
    refreshShortcutItems();

    QMenu* view = menuBar_->addMenu(QStringLiteral("보기"));
    connect(view, &QMenu::aboutToShow, this, [view, &s] { StudioMenus::fillViewMenu(*view, s); });
    // Filled once now and again on each opening, so the menu has its items before it is first
    // shown.
    StudioMenus::fillViewMenu(*view, s);
    QMenu* production = menuBar_->addMenu(QStringLiteral("제작 도구"));
    connect(production, &QMenu::aboutToShow, this, [production, &s] { StudioMenus::fillProductionMenu(*production, s); });
    StudioMenus::fillProductionMenu(*production, s);

    QMenu* help = menuBar_->addMenu(QStringLiteral("도움말"));
    // Held in a member because refreshUpdateItem() changes its title, which makes a lookup by
    // title unreliable.
    updateCheckAction_ = help->addAction(QStringLiteral("업데이트 확인…"));
    connect(updateCheckAction_, &QAction::triggered, this, [this] {
        // updates() is null when the system was started without update options, so the controller
        // is asked for at the time of the click.
        if (StudioUpdateController* updates = system_.updates()) updates->check(true);
    });
    QAction* updateSettings = help->addAction(QStringLiteral("업데이트 설정…"));
    connect(updateSettings, &QAction::triggered, this, [this] { showUpdateSettings(); });
    updateSettings->setEnabled(system_.updates() != nullptr);
    help->addSeparator();
    add(help, QString::fromUtf8(OpenSourceLicensesView::kTitle), {}, [this] { system_.showOpenSourceLicenses(this); });
    connect(help, &QMenu::aboutToShow, this, [this] { refreshUpdateItem(); });
    // A check can start or finish without this menu being opened, for instance when the
    // application becomes active; the subscription keeps the title in step.
    if (StudioUpdateController* updates = system_.updates())
        connections_.push_back(updates->isChecking.subscribe([this](bool) { refreshUpdateItem(); }));
    refreshUpdateItem();
}

// Three outcomes: without a controller or with checks switched off the item is disabled and its
// tooltip says why; during a check it is disabled under the "checking" title; otherwise it can be
// chosen.
void StudioWindowView::refreshUpdateItem() {
    StudioUpdateController* updates = system_.updates();
    bool checking = updates && *updates->isChecking;
    updateCheckAction_->setText(checking ? QStringLiteral("업데이트 확인 중…") : QStringLiteral("업데이트 확인…"));
    updateCheckAction_->setEnabled(updates && updates->checksEnabled() && !checking);
    updateCheckAction_->setToolTip(updates && updates->checksEnabled() ? QString()
                                                                       : QStringLiteral("이 빌드는 업데이트를 확인하지 않습니다"));
}

void StudioWindowView::showUpdateSettings() {
    StudioUpdateController* updates = system_.updates();
    if (!updates) return;
    auto* sheet = new StudioUpdateSettingsView(*updates, system_.updateDefaults(), system_.version(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void StudioWindowView::fillRecentProjects() {
    recentMenu_->clear();
    for (const RecentProject& recent : *store_->recentProjects) {
        // The path is copied into the action, because the store's list may change while the menu
        // still holds the item.
        std::filesystem::path url = recent.url;
        QAction* a = recentMenu_->addAction(toQString(recent.name.str()));
        connect(a, &QAction::triggered, this, [this, url] { store_->openProject(url, false); });
    }
}

// Compares the whole text and returns the first match in the order the items were added; null
// means no item has that title. The recent projects submenu is not in actions_ and is tested on
// its own.
QAction* StudioWindowView::menuAction(const QString& title) const {
    for (QAction* a : actions_)
        if (a->text() == title) return a;
    if (recentMenu_ && recentMenu_->title() == title) return recentMenu_->menuAction();
    return nullptr;
}

// Runs when one of the subscribed store properties changes and when the file or edit menu opens.
// The titles passed to enable() have to be the same strings as in buildMenus(); a title that
// matches nothing is passed over without effect.
void StudioWindowView::refreshMenus() {
    const StudioStore& s = *store_;
    bool busy = *s.isBusy;
    auto enable = [this](const char* title, bool enabled) {
        if (QAction* a = menuAction(QString::fromUtf8(title))) a->setEnabled(enabled);
    };
    enable("새 프로젝트…", !busy);
    recentMenu_->menuAction()->setEnabled(!s.recentProjects->empty() && !busy);
    enable("프로젝트 폴더 보기", s.saveURL->has_value());
    // A registered history decides alone here: the store's busy state does not hold back undo and
    // redo in that case.
    if (const SheetHistoryView* history = SheetHistoryView::registered(this)) {
        enable("실행 취소", history->canPerform(false));
        enable("다시 실행", history->canPerform(true));
    } else {
        enable("실행 취소", !busy && s.workspaceHistory.canUndo(*s.project));
        enable("다시 실행", !busy && s.canRedo());
    }
    refreshShortcutItems();
}

// Runs twice for a close that goes through. The first pass ignores the event and posts the check;
// once it is allowed, closing_ is set and close() called again, and that second event is accepted
// at once.
void StudioWindowView::closeEvent(QCloseEvent* event) {
    if (closing_) return event->accept();
    event->ignore();
    if (checking_) return;  // one check at a time
    checking_ = true;
    // The check may ask a question or wait for a save: it runs after this event.
    QPointer<StudioWindowView> self(this);
    dispatch::MainQueue::shared()->post([self] {
        // The window may have been destroyed while the block waited in the queue. The answer below
        // can arrive later still, so it tests again.
        if (!self) return;
        WorkspaceDocuments& documents = self->system_.app().documents();
        documents.canCloseWindow(self->id_, [self](bool allowed) {
            if (!self) return;
            // Reset before the answer is looked at, so that after a refusal the user can try to
            // close the window again.
            self->checking_ = false;
            WorkspaceDocuments& again = self->system_.app().documents();
            // When hideInsteadOfClosing() returns true, closing_ stays false, and a later close of
            // the same window goes through the whole check again.
            if (!allowed || again.hideInsteadOfClosing(self->id_)) return;
            self->closing_ = true;
            // close() enters closeEvent() directly and returns with the event accepted. The window
            // object is still needed for the next line; windowDidClose() then decides whether it
            // is deleted.
            self->close();
            self->system_.windowDidClose(self->id_);
        });
    });
}

void StudioWindowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends ActivationChange both when a window gains and when it loses activation; the second
    // test lets just the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        system_.app().documents().windowBecameKey(id_);
}

// The store's panels and alerts.

namespace {

// "사진 (*.jpg *.png)"
QString nameFilter(const QString& name, const QStringList& patterns) {
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

// Where a panel opens: the folder of the last choice made in one, else the user's home (Qt's
// dialog would open in the process's working folder, which means nothing to the user).
QString panelStartFolder(const QString& lastFolder) {
    // The remembered folder may have been removed or unmounted since, so it is tested again before
    // use.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
    return QDir::homePath();
}

// An empty choice leaves the remembered folder alone. In folder mode the chosen folder itself is
// kept, otherwise the folder around the first file: choosing clips/a.mov and clips/b.mov remembers
// clips.
void rememberPanelFolder(QString& lastFolder, const QStringList& chosen, bool folders) {
    if (chosen.isEmpty()) return;
    const QFileInfo first(chosen.front());
    lastFolder = folders && first.isDir() ? first.absoluteFilePath() : first.absolutePath();
}

// A panel asked for from a sheet belongs to the sheet. Made for the editor window beside it, the
// window manager hands the keyboard back to that window, which the panel blocks, and typed keys
// are lost.
QWidget* panelOwner(QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    // Climbs from the active modal dialog through the windows that own it. Reaching this window
    // means the dialog is one of its sheets; a modal belonging to another editor window never gets
    // there, and the window itself is returned. A null window skips the loop and comes back as
    // null.
    for (QWidget* w = modal; w && window; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == window) return modal;
    return window;
}

// A typed name is the quickest road to a file: the name field takes the keyboard once the panel
// shows, also when a sheet under it had it.
void focusNameOnceShown(QFileDialog& dialog) {
    // A zero timer set before exec() fires inside the dialog's own event loop, after it has been
    // shown. The dialog is the timer's context, so nothing runs if it is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.activateWindow();
        // "fileNameEdit" is the object name Qt's own file dialog gives its name field. If there is
        // no such field, the focus stays where it is.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace

// Groups come first, then one filter joining the plain extensions, then all files. For the
// extension json alone the result is one filter, "KAVRI 프로젝트 (*.json *.kavri)".
QStringList StudioWindowServices::nameFilters(const std::vector<std::string>& extensions, bool otherTypes,
                                              const std::vector<FileTypeGroup>& groups) {
    QStringList filters;
    for (const FileTypeGroup& group : groups) {
        QStringList patterns;
        for (const std::string& e : group.extensions) patterns << QStringLiteral("*.") + toQString(e);
        filters << nameFilter(toQString(group.name), patterns);
    }
    if (!extensions.empty()) {
        QStringList patterns;
        for (const std::string& e : extensions) {
            patterns << QStringLiteral("*.") + toQString(e);
            if (e == "json") patterns << QStringLiteral("*.kavri");  // project documents are JSON
        }
        // A caller that lists both json and kavri would otherwise get *.kavri twice.
        patterns.removeDuplicates();
        bool project = patterns.contains(QStringLiteral("*.kavri"));
        filters << nameFilter(project ? QStringLiteral("KAVRI 프로젝트") : QStringLiteral("지원하는 파일"), patterns);
    }
    // Without plain extensions there is nothing to restrict to, so all files are offered even when
    // otherTypes is false; the list is thus never empty.
    if (otherTypes || extensions.empty()) filters << QStringLiteral("모든 파일 (*)");
    return filters;
}

// One choice holding every allowed type first, then one per type, named in Korean where the
// type is one of ours (the shared MIME database's own names are English here).
QStringList StudioWindowServices::contentTypeFilters(const std::vector<std::string>& types) {
    static const std::map<std::string, QString> names = {{"application/x-subrip", QStringLiteral("SRT 자막")},
                                                         {"text/vtt", QStringLiteral("WebVTT 자막")},
                                                         {"text/plain", QStringLiteral("일반 텍스트")}};
    const QMimeDatabase database;
    QStringList filters, all;
    for (const std::string& type : types) {
        // Only name extensions: the database also lists patterns such as "*,v" (version files)
        // that say nothing to the user.
        QStringList patterns;
        // A type the database does not know has no patterns and is skipped below. The expression
        // accepts names such as *.srt and *.tar.gz, and rejects *,v and patterns with brackets or
        // further wildcards.
        for (const QString& pattern : database.mimeTypeForName(toQString(type)).globPatterns()) {
            static const QRegularExpression extension(QStringLiteral("^\\*\\.[^*?\\[\\]/]+$"));
            if (extension.match(pattern).hasMatch()) patterns << pattern;
        }
        if (patterns.isEmpty()) continue;
        all << patterns;
        const auto named = names.find(type);
        filters << nameFilter(named != names.end() ? named->second : toQString(type), patterns);
    }
    all.removeDuplicates();
    // With one type the joined filter would merely repeat it. With SRT and WebVTT the user gets
    // three choices, the joined one first, which is the one the dialog starts with.
    if (filters.size() > 1) filters.prepend(nameFilter(QStringLiteral("지원하는 파일"), all));
    return filters;
}

// Blocks in a nested event loop until the panel is answered. A cancelled panel gives an empty list
// and leaves the remembered folder as it was.
std::vector<std::filesystem::path> StudioWindowServices::runOpenPanel(const OpenPanelOptions& options) {
    StudioFilePanel dialog(panelOwner(window_()), options.message.empty() ? QStringLiteral("열기") : toQString(options.message));
    dialog.setDirectory(panelStartFolder(*lastFolder_));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Folder mode is set when folders but no files may be chosen; in the other cases the panel is
    // in a file mode, and allowsMultipleSelection decides between one and several.
    if (options.canChooseDirectories && !options.canChooseFiles) dialog.setFileMode(QFileDialog::Directory);
    else dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Content types take precedence: when they are given, the extensions, the groups and
    // allowsOtherFileTypes are not consulted.
    if (!options.allowedContentTypes.empty()) {
        dialog.setNameFilters(contentTypeFilters(options.allowedContentTypes));
    } else {
        dialog.setNameFilters(nameFilters(options.allowedExtensions, options.allowsOtherFileTypes, options.typeGroups));
    }
    dialog.setWindowModality(Qt::WindowModal);
    focusNameOnceShown(dialog);
    std::vector<std::filesystem::path> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    const QStringList files = dialog.chosenFiles();
    rememberPanelFolder(*lastFolder_, files, dialog.fileMode() == QFileDialog::Directory);
    for (const QString& file : files) chosen.emplace_back(file.toStdString());
    return chosen;
}

// Returns nothing when the panel is cancelled. The remembered folder is shared with the open
// panel, so saving in a folder makes the next open panel start there.
std::optional<std::filesystem::path> StudioWindowServices::runSavePanel(const SavePanelOptions& options) {
    StudioFilePanel dialog(panelOwner(window_()), QStringLiteral("저장"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(options.allowedExtensions, options.allowsOtherFileTypes));
    // Qt adds this suffix to a typed name that has none: with json as the first extension, "Trip"
    // is returned as "Trip.json". The order of allowedExtensions therefore matters.
    if (!options.allowedExtensions.empty()) dialog.setDefaultSuffix(toQString(options.allowedExtensions.front()));
    // A folder named by the caller wins over the remembered one.
    dialog.setDirectory(options.directory.empty() ? panelStartFolder(*lastFolder_)
                                                  : QString::fromStdString(options.directory.string()));
    dialog.selectFile(toQString(options.proposedName));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    rememberPanelFolder(*lastFolder_, dialog.selectedFiles(), false);
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void StudioWindowServices::revealInFileManager(const std::filesystem::path& file) { kavri::revealInFileManager(file); }

// Returns the index of the clicked button in request.buttons, or nothing when no button was
// clicked. The first button is the default, so the order of the request decides what Enter does.
std::optional<std::size_t> StudioWindowServices::runAlert(const AlertRequest& request) {
    QMessageBox box(window_());
    box.setWindowTitle(QStringLiteral("KAVRI Studio"));
    box.setIconPixmap(symbolIcon("questionmark.circle").pixmap(40, 40));
    // Messages may contain names typed by the user; as plain text, characters such as < are shown
    // and not taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(request.message));
    box.setInformativeText(toQString(request.informativeText));
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        // The cancel button is recognised by its caption, so a request that words it differently
        // gets no escape button set here.
        bool cancel = request.buttons[i] == "취소";
        // The first button accepts even if it is the cancel one; of the others, cancel rejects and
        // the rest are destructive. For "저장", "저장 안 함", "취소" the roles are accept, destructive and
        // reject.
        QMessageBox::ButtonRole role =
            i == 0 ? QMessageBox::AcceptRole : (cancel ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
        QPushButton* b = box.addButton(toQString(request.buttons[i]), role);
        if (i == 0) box.setDefaultButton(b);
        if (cancel) box.setEscapeButton(b);
        buttons.push_back(b);
    }
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    // The box arranges its buttons by role and platform, so the result is found by comparing
    // pointers in the order of the request. Escape counts as a click on the escape button and
    // gives its index.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return i;
    return std::nullopt;
}

// Reports noWindow when no window can be found, and ended otherwise, also when no text field had
// the focus.
TextEditingEnd StudioWindowServices::endTextEditing() {
    QWidget* window = window_();
    if (!window) return TextEditingEnd::noWindow;
    // Text fields hand their text over as it is typed; taking the focus away finishes the edit,
    // in the window or in one of its own (a floating panel).
    for (QWidget* focus : {window->focusWidget(), QApplication::focusWidget()}) {
        // The two candidates are the window's own focus widget and the one that really has the
        // keyboard, which may sit in a floating panel. They can be the same or null, and anything
        // that is not a text input keeps its focus.
        if (!focus || !EditorShortcutHostView::isTextInputWidget(focus)) continue;
        // Climbs from the field's window through its owners; a field in another editor window ends
        // at null and is left alone.
        QWidget* owner = focus->window();
        while (owner && owner != window) owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
        if (owner) focus->clearFocus();
    }
    return TextEditingEnd::ended;
}

// Blocks until answered. Nothing is returned unless the save button was used, so a saved empty
// text stays distinct from a cancelled prompt. The text is handed back as typed, without trimming.
std::optional<std::string> StudioWindowServices::runTextPrompt(const std::string& title, const std::string& initialText) {
    QMessageBox box(window_());
    box.setWindowTitle(QStringLiteral("KAVRI Studio"));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(title));
    // The box owns the field, so its text has to be read before the box goes out of scope.
    auto* field = new QLineEdit(toQString(initialText), &box);
    field->setFixedSize(280, 24);
    field->setAccessibleName(toQString(title));
    // The message box's grid: the field goes below the text, across the text's columns.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) grid->addWidget(field, 1, 1, 1, grid->columnCount() - 1);
    QPushButton* save = box.addButton(QStringLiteral("저장"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::WindowModal);
    // Runs once the box's event loop has started, after the box has placed its own initial focus.
    // With the whole text selected, typing replaces the initial name.
    QTimer::singleShot(0, field, [field] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
    box.exec();
    if (box.clickedButton() != save) return std::nullopt;
    return field->text().toStdString();
}

// The window system.

StudioWindowSystem::StudioWindowSystem(Options options) : options_(std::move(options)) {
    // Every alert and sheet of the windows keeps the keyboard while it is up.
    keepKeyboardOnWindowModals();
    // exit, not quit: quit would first ask every window to close, and each would start its close check.
    quitApplication = [] { QCoreApplication::exit(0); };
    // One string shared by the services of all stores, so a folder chosen in one window is where
    // the next panel opens in another.
    auto panelFolder = std::make_shared<QString>();
    // A store is made before its window, so the services get a function that looks the window up
    // by id on each use. Until the window exists, or after it has gone, they fall back to the
    // active window.
    auto maker = [this, panelFolder](StudioStore::Options storeOptions, const Uuid& id) {
        storeOptions.services.interface = std::make_shared<StudioWindowServices>(
            [this, id]() -> QWidget* {
                if (StudioWindowView* w = window(id)) return w;
                return QApplication::activeWindow();
            },
            panelFolder);
        return std::make_shared<StudioStore>(std::move(storeOptions));
    };
    // The system passes itself for two of the parameters, and the maker also captures it; app_
    // must therefore not outlive this object.
    app_ = std::make_unique<KavriApp>(*this, *this, maker, options_.settings);
    // The mask panel's range entries and the colour pick on the photo.
    MaskSelectionServices& masks = MaskSelectionServices::shared();
    // None of the functions set on the shared services captures this system. Each works on the
    // store it is handed, so one set serves all windows.
    masks.colorRange = [](StudioStore& s, MaskOperation operation, bool newMask) { s.addColorRangeMask(operation, newMask); };
    masks.luminanceRange = [](StudioStore& s, MaskOperation operation, bool newMask) {
        s.addLuminanceRangeMask(operation, newMask);
    };
    masks.isColorSampling = [](const StudioStore& s) { return s.maskColorSampleTarget->has_value(); };
    masks.beginColorSampling = [](StudioStore& s) { s.beginMaskColorSampling(); };
    masks.clearColorSampling = [](StudioStore& s) { s.clearMaskColorSampling(); };
    // Subject and background selections need the person models; without them the entries stay
    // disabled with their reason (which model, and how to install it). The face parts need the on-device face-parts model (or the
    // person models and the face mesh or landmark model that stand in for it). Both are checked
    // each time the entries are offered.
    masks.subject = [](StudioStore& s, SubjectMaskSelection selection, MaskOperation operation, bool newMask,
                       dispatch::CancellationToken token, MaskSelectionServices::Completion done) {
        createSubjectMask(s, selection, operation, newMask, std::move(token), std::move(done));
    };
    masks.subjectUnavailable = subjectMaskUnavailableReason;
    masks.facePart = [](StudioStore& s, OwnAIRegion region, MaskOperation operation, bool newMask,
                        dispatch::CancellationToken token, MaskSelectionServices::Completion done) {
        addOwnAIFaceMask(s, region, operation, newMask, std::move(token), std::move(done));
    };
    masks.facePartsUnavailable = ownFacePartsUnavailableReason;
    MediaPanel::setCullingSheetMaker([](std::shared_ptr<StudioStore> store, const PhotoCullingSession& culling, QWidget* parent) {
        return new PhotoCullingView(std::move(store), culling, parent);
    });
    // Needs app_ to exist, since it takes its keyboard controller and documents. As an event
    // filter on the application it sees the events of each window, tool windows and sheets
    // included.
    shortcutHost_ = new EditorShortcutHostView(app_->keyboard(), app_->documents());
    qApp->installEventFilter(shortcutHost_);
    // Comes after app_ has been built, because the controller's busy test walks the application's
    // documents.
    if (options_.updates) createUpdateController(*options_.updates);
}

void StudioWindowSystem::createUpdateController(const Updates& setup) {
    // Works on a copy and fills in what the setup leaves empty: a setup that supplies just open
    // keeps it and takes canPresent and present from the window's links.
    StudioUpdateLinks links = setup.links;
    StudioUpdateLinks window = studioUpdateWindowLinks();
    if (!links.canPresent) links.canPresent = window.canPresent;
    if (!links.present) links.present = window.present;
    if (!links.open) links.open = window.open;
    // The pointer is kept for the update settings sheet, so that it reads and writes the same
    // defaults as the controller.
    updateDefaults_ = options_.settings.defaults ? options_.settings.defaults : &UserDefaults::standard();
    version_ = toQString(setup.version);
    updates_ = std::make_unique<StudioUpdateController>(*updateDefaults_, setup.version, setup.build,
                                                        OperatingSystemVersion::current(), setup.endpoints, links);
    // A notice waits while any window imports or exports.
    updates_->workspaceIsBusy = [this] {
        // One busy store is enough: the windows share a single notice, so the test covers all
        // entries and not just the active one.
        for (const WorkspaceDocuments::Entry& entry : app_->documents().entries())
            if (*entry.store->isBusy || *entry.store->exportInProgress) return true;
        return false;
    };
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [this](Qt::ApplicationState state) {
        // started is set in start(), so an activation during launch does not check before the
        // first window is up.
        if (state == Qt::ApplicationActive && updates_ && updates_->started) updates_->check(false);
    });
}

namespace {

// A window of its own that belongs to an editor window: transient for it, so that clicking the
// editor does not bury it, and brought to the front with the keyboard whenever it is asked for.
void showToolWindow(QDialog& tool, QWidget* over) {
    // The flags are passed again because setParent() without them would turn the dialog into an
    // embedded child. Changing the parent also hides the dialog, so show() has to follow.
    if (over && tool.parentWidget() != over->window()) tool.setParent(over->window(), tool.windowFlags());
    tool.show();
    tool.raise();
    tool.activateWindow();
}

}  // namespace

// One settings window serves the whole application. It deletes itself on closing, which empties
// the guarded pointer, and the next call makes a new one; while it is open, a call from another
// editor window moves it there.
void StudioWindowSystem::showShortcutSettings(QWidget* over) {
    if (!shortcutSettings_) {
        shortcutSettings_ = new ShortcutSettingsView(app_->shortcuts());
        shortcutSettings_->setAttribute(Qt::WA_DeleteOnClose);
    }
    showToolWindow(*shortcutSettings_, over);
}

// Handled like the shortcut settings: one window, reused while open and made anew after closing.
void StudioWindowSystem::showOpenSourceLicenses(QWidget* over) {
    if (!openSourceLicenses_) {
        openSourceLicenses_ = new OpenSourceLicensesView();
        openSourceLicenses_->setAttribute(Qt::WA_DeleteOnClose);
    }
    showToolWindow(*openSourceLicenses_, over);
}

// Takes things down from the outside in. The tool windows may have become children of an editor
// window, so they are deleted through their guarded pointers before it; the shortcut host refers
// to objects inside app_ and has to go before that.
StudioWindowSystem::~StudioWindowSystem() {
    delete shortcutSettings_.data();
    delete openSourceLicenses_.data();
    delete shortcutHost_;
    // Windows go first: they refer to the documents, which own the stores.
    if (notice_) delete notice_;
    for (auto& [id, w] : windows_) delete w.data();
    windows_.clear();
    app_.reset();
}

// The documents must already hold an entry, as the first one becomes the main window. Locations
// are opened after the window is up, and the update check comes last.
void StudioWindowSystem::start(const QStringList& locations) {
    WorkspaceDocuments& documents = app_->documents();
    const Uuid mainID = documents.entries().front().id;
    StudioWindowView* main = build(mainID);
    QSize size = StudioWindowView::kDefaultSize;
    // The lower limit is applied last, so on a screen smaller than the minimum size the window
    // keeps the minimum and extends past the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize()).expandedTo(StudioWindowView::kMinimumSize);
    main->resize(size);
    main->show();
    main->raise();
    main->activateWindow();
    if (options_.playEntrance) LaunchEntranceOverlay::play(*main->content());
    documents.attachPrimaryWindow();
    documents.activate(mainID);
    for (const QString& location : locations) {
        std::string text = location.toStdString();
        // Posted one by one, so each location is opened from the event loop after start() has
        // returned, in the order given.
        dispatch::MainQueue::shared()->post([this, text] { app_->openLocation(text); });
    }
    if (updates_ && !updates_->started) {
        // Set before the check, which also lets later activations of the application run their own
        // checks.
        updates_->started = true;
        updates_->check(false);
    }
}

// Makes and registers the window without showing it; the callers place and show it. entryID must
// belong to an entry of the documents, since its store is used directly.
StudioWindowView* StudioWindowSystem::build(const Uuid& entryID) {
    const WorkspaceDocuments::Entry* entry = app_->documents().entry(entryID);
    auto* w = new StudioWindowView(entryID, entry->store, *this);
    windows_[entryID] = w;
    w->setWindowTitle(toQString(WorkspaceDocuments::windowTitle(*entry->store)));
    return w;
}

// The map holds guarded pointers, so an entry whose window has been destroyed gives null, the same
// as an unknown id.
StudioWindowView* StudioWindowSystem::window(const Uuid& entryID) const {
    auto it = windows_.find(entryID);
    return it == windows_.end() ? nullptr : it->second.data();
}

StudioWindowView* StudioWindowSystem::mainWindow() const { return window(app_->documents().entries().front().id); }

// Follows the order of the documents, not that of the map, and leaves out entries that have no
// window.
std::vector<StudioWindowView*> StudioWindowSystem::windows() const {
    std::vector<StudioWindowView*> list;
    for (const auto& e : app_->documents().entries())
        if (StudioWindowView* w = window(e.id)) list.push_back(w);
    return list;
}

void StudioWindowSystem::openWindow(WorkspaceDocuments& documents, const Uuid& entryID) {
    StudioWindowView* w = window(entryID);
    // A window still registered, such as a hidden one, is used again with its store and menus.
    if (!w) w = build(entryID);
    documents.attach(entryID);
    w->resize(StudioWindowView::kDefaultSize);
    QPoint origin = mainWindow() && mainWindow()->isVisible() ? mainWindow()->pos() : QPoint(0, 0);
    // The entry being opened is already counted, hence minus one. With three entries the window
    // stands 56 pixels right of and below the main window; with one entry max() still gives a
    // single step of 28.
    int steps = static_cast<int>(documents.entries().size()) - 1;
    w->move(origin + QPoint(kCascadeStep, kCascadeStep) * std::max(steps, 1));
    w->show();
    w->raise();
    w->activateWindow();
}

void StudioWindowSystem::raiseWindow(const Uuid& entryID) {
    StudioWindowView* w = window(entryID);
    if (!w) return;
    // show() alone would leave a minimized window minimized.
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

void StudioWindowSystem::hideWindow(const Uuid& entryID) {
    if (StudioWindowView* w = window(entryID)) w->hide();
}

void StudioWindowSystem::setWindowTitle(const Uuid& entryID, const std::string& title) {
    if (StudioWindowView* w = window(entryID)) w->setWindowTitle(toQString(title));
}

bool StudioWindowSystem::hasAttachedSheet(const Uuid& entryID) const {
    StudioWindowView* w = window(entryID);
    if (!w) return false;
    // Sheets opened with open() are window-modal and count here, wherever they sit in the window's
    // tree. Hidden dialogs and ones without that modality do not.
    for (QDialog* dialog : w->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return true;
    return false;
}

// The window and the entry's state are read first, because windowClosed() may drop the entry. An
// entry for which hasNoRecovery() holds keeps its window in the map for later use; the window of
// another entry is removed and deleted.
void StudioWindowSystem::windowDidClose(const Uuid& entryID) {
    QPointer<StudioWindowView> closed = window(entryID);
    const WorkspaceDocuments::Entry* entry = app_->documents().entry(entryID);
    bool extra = entry && !entry->hasNoRecovery();
    if (extra) windows_.erase(entryID);
    app_->documents().windowClosed(entryID);
    // Deferred, because the call comes from a function of the window itself that is still running.
    // The guarded pointer covers a window destroyed in the meantime.
    if (extra && closed) closed->deleteLater();
}

void StudioWindowSystem::lastWindowClosed() {
    if (quitting_) return;
    quitting_ = true;
    // Posted so that the close in progress can finish before the event loop is told to exit.
    dispatch::MainQueue::shared()->post([this] { quitApplication(); });
}

void StudioWindowSystem::requestQuit() {
    switch (app_->delegate().applicationShouldTerminate()) {
        case AppDelegate::TerminateReply::now: return replyToTermination(true);
        case AppDelegate::TerminateReply::cancel:
        // With later, nothing happens yet: the decision arrives through replyToTermination() when
        // the delegate has it.
        case AppDelegate::TerminateReply::later: return;
    }
}

void StudioWindowSystem::replyToTermination(bool quit) {
    // A refusal leaves everything running. quitting_ is shared with lastWindowClosed(), so
    // whichever comes first ends the application and the other does nothing.
    if (!quit || quitting_) return;
    quitting_ = true;
    quitApplication();
}

void StudioWindowSystem::showSavingNotice(std::function<void()> quitNow) {
    // One notice at a time; the pointer empties itself when the notice closes.
    if (notice_) return;
    // A question of the save pass is open: the notice waits until it has been answered.
    if (QApplication::activeModalWidget()) {
        // The main window lives as long as this object, so the retry never outlives it.
        QTimer::singleShot(500, mainWindow(), [this, quitNow = std::move(quitNow)]() mutable {
            // The save may have ended during the half second, in which case no notice is needed.
            // Otherwise the whole function runs again and, if a question is still open, waits
            // another half second.
            if (app_->delegate().isWaitingForSave()) showSavingNotice(std::move(quitNow));
        });
        return;
    }
    StudioWindowView* parent = window(app_->documents().activeID());
    notice_ = new QMessageBox(parent ? static_cast<QWidget*>(parent) : QApplication::activeWindow());
    notice_->setWindowTitle(QStringLiteral("KAVRI Studio"));
    notice_->setIconPixmap(symbolIcon("info.circle").pixmap(40, 40));
    notice_->setText(QStringLiteral("프로젝트를 저장하는 중입니다…"));
    notice_->setInformativeText(QStringLiteral(
        "저장이 끝나면 바로 종료됩니다. 지금 끝내도 편집 내용은 복구 사본에 남아 있어 다음에 다시 열 수 있습니다."));
    QPushButton* wait = notice_->addButton(QStringLiteral("기다리기"), QMessageBox::RejectRole);
    QPushButton* now = notice_->addButton(QStringLiteral("지금 끝내기"), QMessageBox::DestructiveRole);
    notice_->setDefaultButton(wait);
    // Enter and Escape both mean waiting, so ending before the save is done takes a choice of the
    // other button.
    notice_->setEscapeButton(wait);
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(now, &QPushButton::clicked, notice_.data(), [quitNow = std::move(quitNow)] { quitNow(); });
    // open() returns at once, unlike exec(), so the caller goes on and hideSavingNotice() can
    // close the notice when the save is done.
    notice_->open();
}

void StudioWindowSystem::hideSavingNotice() {
    // Closing also deletes the notice, and a choice to wait may already have done so; then there
    // is nothing to do.
    if (notice_) notice_->close();
}

}  // namespace kavri
