/*
 * Builds the main window's content and keeps its sheets and auxiliary windows in step with the
 * store. The title and status bars stay, while the rows between them are rebuilt when the store
 * moves between home screen and editor. Most sheets follow one cycle: a published flag rises, its
 * subscription calls a present method, and closing the sheet lowers the flag again, so the flag
 * can be changed from either side. Work that must wait for the current event goes through the main
 * queue, guarded by a weak reference to this view. The destructor undoes registrations and
 * subscriptions before the members they use disappear.
 */
#include "App/StudioView.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <vector>

#include "App/CommandSearchView.hpp"
#include "Views/Captions/CaptionEditorView.hpp"
#include "Views/Captions/CaptionReadabilityView.hpp"
#include "Views/Captions/CaptionStyleMenuView.hpp"
#include "Views/Captions/CaptionStylePreviewView.hpp"
#include "Views/Captions/CaptionTrackEditorView.hpp"
#include "Views/Speech/LocalCaptionTranscriptionPanel.hpp"
#include "Views/Carousel/CarouselEditorView.hpp"
#include "App/CreativePanelDockView.hpp"
#include "App/CreativePanelWorkspaceView.hpp"
#include "App/CreativePanelWindowView.hpp"
#include "Views/Model/ColorManagementView.hpp"
#include "App/EditorNavigationRailView.hpp"
#include "App/NewProjectView.hpp"
#include "Views/Export/ExportSettingsView.hpp"
#include "App/StudioEditorAreaView.hpp"
#include "Views/Media/MediaSidebarView.hpp"
#include "Views/Media/SourceMonitorWindowView.hpp"
#include "Views/Multicam/MulticamWindowView.hpp"
#include "Store/MulticamWindowServices.hpp"
#include "Views/LocalAI/LocalAISheet.hpp"
#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "Views/Modules/ModuleManagerView.hpp"
#include "Views/Modules/MogrtConnectionView.hpp"
#include "App/StudioHomeView.hpp"
#include "App/StudioStatusBarView.hpp"
#include "App/StudioTitleBarView.hpp"
#include "App/StudioToolsRowView.hpp"
#include "Views/Effects/EffectWorkspaceView.hpp"
#include "Views/Timeline/TimelineWorkspaceView.hpp"
#include "App/WorkspaceDocumentTabsView.hpp"
#include "App/WorkspaceDocuments.hpp"
#include "Views/ImageEngine/PhotoWorkspacePanel.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreCommandContext.hpp"

namespace kavri {

namespace {
// The main windows alive now, for StudioView::of (main thread only).
std::vector<StudioView*>& liveViews() {
    // A function-local static is built at first use, so it doesn't depend on the initialization
    // order of other globals.
    static std::vector<StudioView*> views;
    return views;
}
}  // namespace

// Takes shared ownership of the store; documents may be null, in which case the view works without
// document tabs and without registering its auxiliary windows.
StudioView::StudioView(std::shared_ptr<StudioStore> store, WorkspaceDocuments* documents, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), documents_(documents) {
    fillBackground(*this, StudioPalette::background());
    setAcceptDrops(true);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(1);
    titleBar_ = new StudioTitleBarView(store_, this);
    statusBar_ = new StudioStatusBarView(store_, this);
    // These two start out as the only rows, which is why showState can insert the middle at index
    // 1, between them.
    rows_->addWidget(titleBar_);
    rows_->addWidget(statusBar_);
    panelWindows_ = new CreativePanelWindows(this);

    connections_.push_back(store_->showingHome.subscribe([this](bool) { showState(); }));
    connections_.push_back(store_->error.subscribe([this](const std::optional<std::string>&) { showError(); }));
    connections_.push_back(store_->showingNewProject.subscribe([this](bool) { presentNewProject(); }));
    connections_.push_back(store_->showingCommandSearch.subscribe([this](bool) { presentCommandSearch(); }));
    connections_.push_back(store_->showingColorSettings.subscribe([this](bool) { presentColorSettings(); }));
    connections_.push_back(store_->showingModuleManager.subscribe([this](bool) { presentModuleManager(); }));
    connections_.push_back(showingMogrtBridge.subscribe([this](bool) { presentMogrtBridge(); }));
    connections_.push_back(store_->showingCaptionEditor.subscribe([this](bool) { presentCaptionEditor(); }));
    liveViews().push_back(this);
    connections_.push_back(store_->showingLocalAI.subscribe([this](bool) { presentLocalAI(); }));
    connections_.push_back(store_->sourceMonitor.subscribe([this](const std::shared_ptr<SourceMonitorController>& source) {
        // An open source window is left alone when the store publishes another controller, and a
        // null controller opens nothing.
        if (source && !sourceWindow_) openSourceWindow(source);
    }));
    // Multicam windows exist only when the timeline service also implements
    // MulticamWindowServices; otherwise the cast gives null and nothing is subscribed.
    if (auto* multicam = dynamic_cast<MulticamWindowServices*>(store_->services().timeline.get())) {
        connections_.push_back(multicam->multicam.subscribe(
            [this](const std::shared_ptr<MulticamController>& controller) { openMulticamWindow(controller); }));
    }
    connections_.push_back(store_->showingExportSettings.subscribe([this](bool) { presentExportSettings(); }));
    connections_.push_back(showingCarousel.subscribe([this](bool) { presentCarouselEditor(); }));
    // The store may already hold a state, an error or a raised flag from before the subscriptions,
    // so the present state is applied by hand.
    showState();
    showError();
    presentNewProject();
    presentCommandSearch();
    presentColorSettings();
}

// The order matters: leaving the list first means of() can't return a view that is half gone, and
// dropping the subscriptions next keeps store changes from reopening anything while the windows
// are closed.
StudioView::~StudioView() {
    std::erase(liveViews(), this);
    connections_.clear();
    // The documents forget each window before it is deleted, so they aren't left holding a dead
    // pointer. Deleting null is harmless if the window is gone already.
    if (documents_ && sourceWindow_) documents_->unregisterAuxiliaryWindow(sourceWindow_.data());
    delete sourceWindow_.data();
    if (documents_ && multicamWindow_) documents_->unregisterAuxiliaryWindow(multicamWindow_.data());
    delete multicamWindow_.data();
    // As child widgets these sheets are destroyed by the QWidget base, after this class's members.
    // Disconnecting them keeps their finished handlers from touching those members.
    if (alert_) alert_->disconnect(this);
    if (newProject_) newProject_->disconnect(this);
    if (commandSearch_) commandSearch_->disconnect(this);
    if (colorSettings_) colorSettings_->disconnect(this);
    if (moduleManager_) moduleManager_->disconnect(this);
    if (exportSheet_) exportSheet_->disconnect(this);
    if (carouselEditor_) carouselEditor_->disconnect(this);
    if (captionEditor_) captionEditor_->disconnect(this);
}

// The source monitor's own window belongs to this window's store: the documents know it, so its
// keys reach this store and its turn in front makes this window the active one.
void StudioView::openSourceWindow(const std::shared_ptr<SourceMonitorController>& source) {
    sourceWindow_ = new SourceMonitorWindowView(source, store_, window());
    // Without documents the window still opens; it just isn't registered and its key changes
    // aren't followed.
    if (!documents_) return;
    documents_->registerAuxiliaryWindow(sourceWindow_.data(), store_);
    connections_.push_back(source->windowKey.subscribe([this](bool key) {
        // The subscription can outlast the window, so the pointer is tested again at each change.
        // Losing the key state needs no action.
        if (key && documents_ && sourceWindow_) documents_->auxiliaryWindowBecameKey(sourceWindow_.data());
    }));
}

// Each new multicam controller gets a window of its own, which replaces the previous one; like the
// source monitor's, it counts as one of this document's windows.
void StudioView::openMulticamWindow(const std::shared_ptr<MulticamController>& multicam) {
    // The old window is unregistered before it goes. Its deletion is deferred because the change
    // of controller may have been started from inside that window.
    if (multicamWindow_) {
        if (documents_) documents_->unregisterAuxiliaryWindow(multicamWindow_.data());
        multicamWindow_->deleteLater();
        multicamWindow_ = nullptr;
    }
    // A null controller therefore just closes the current window.
    if (!multicam) return;
    multicamWindow_ = new MulticamWindowView(multicam, store_, window());
    if (!documents_) return;
    documents_->registerAuxiliaryWindow(multicamWindow_.data(), store_);
    // Captures the window this callback belongs to instead of reading multicamWindow_, so a
    // replaced window can't report itself as its successor.
    multicamWindow_->onBecameKey = [this, window = multicamWindow_.data()] {
        if (documents_) documents_->auxiliaryWindowBecameKey(window);
    };
}

// Switching state replaces the middle rows; the editor's views start afresh each time.
void StudioView::showState() {
    bool home = *store_->showingHome;
    // home_ being set records which state was built last. If home is already shown and showingHome
    // publishes true again, both sides are true and the rows stay; on the first call middle_ is
    // null and they are always built.
    if (middle_ && (home_ != nullptr) == home) return;
    if (middle_) {
        // The switch usually comes from a click inside the rows being replaced.
        rows_->removeWidget(middle_);
        middle_->hide();
        middle_->deleteLater();
    }
    middle_ = new QWidget(this);
    // These point into the rows being deleted. They are cleared at once, since the deferred
    // deletion would otherwise leave them dangling, and just the branch taken below fills its own
    // again. A new member that points into the middle must be reset here too.
    home_ = nullptr;
    toolsRow_ = nullptr;
    documentTabs_ = nullptr;
    editorArea_ = nullptr;
    photoPanels_ = nullptr;
    navigationRail_ = nullptr;
    mediaSidebar_ = nullptr;
    timelineWorkspace_ = nullptr;
    effectWorkspace_ = nullptr;
    panelWorkspace_ = nullptr;
    inspector_ = nullptr;
    panelDocks_.clear();
    auto* column = new QVBoxLayout(middle_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    if (home) {
        home_ = new StudioHomeView(store_, middle_);
        column->addWidget(home_);
    } else {
        toolsRow_ = new StudioToolsRowView(store_, documents_, middle_);
        // The button dies with the tools row, and the connection with it, so a rebuilt row has to
        // be connected again.
        connect(toolsRow_->cardNewsButton(), &QToolButton::clicked, this, [this] { openCarouselEditor(); });
        column->addWidget(toolsRow_);
        if (documents_) {
            documentTabs_ = new WorkspaceDocumentTabsView(*documents_, store_, middle_);
            column->addWidget(documentTabs_);
        }
        // Outermost first: the media library's column, the creative panel docks, the timeline
        // docked around the monitor and the photo panels beside it.
        auto* monitorRow = new QWidget(middle_);
        // The editor area takes the spare width; the photo panels beside it get no stretch.
        auto* monitorColumns = new QHBoxLayout(monitorRow);
        monitorColumns->setContentsMargins(0, 0, 0, 0);
        monitorColumns->setSpacing(1);
        editorArea_ = new StudioEditorAreaView(store_, monitorRow, scopeHeight_);
        monitorColumns->addWidget(editorArea_, 1);
        photoPanels_ = new PhotoWorkspacePanel(store_, monitorRow);
        monitorColumns->addWidget(photoPanels_);
        // The timeline docks around the monitor; in the motion workspace the effect page wraps both.
        effectWorkspace_ = new EffectWorkspaceView(store_, monitorRow, middle_);
        // Borrowed from the effect workspace, which builds it around monitorRow; it is not created
        // or added to a layout here.
        timelineWorkspace_ = effectWorkspace_->timelineWorkspace();
        // Above a bottom timeline the program monitor keeps its minimum picture, not only its rows;
        // the motion workspace's effect page shares that room by its own rule.
        timelineWorkspace_->setContentMinimumHeight([store = store_, area = QPointer<StudioEditorAreaView>(editorArea_)] {
            if (!area || store->project->workspace == Workspace::motion) return 0.0;
            return area->contentMinimumHeight();
        });
        // Each container is built with the one it wraps: the effect workspace goes into the panel
        // workspace, and that into the media sidebar. Only the sidebar is then added to the row,
        // so these three must be created in this order.
        panelWorkspace_ = new CreativePanelWorkspaceView(store_, effectWorkspace_, middle_);
        panelDocks_ = panelWorkspace_->docks();
        // The inspector is the adjustments part of the right-hand dock, so it too is replaced with
        // each rebuild of the editor.
        inspector_ = panelWorkspace_->dock(TimelinePlacement::right)->adjustments();
        mediaSidebar_ = new MediaSidebarView(store_, panelWorkspace_, middle_);
        auto* editorRow = new QHBoxLayout();
        editorRow->setContentsMargins(0, 0, 0, 0);
        editorRow->setSpacing(0);
        navigationRail_ = new EditorNavigationRailView(store_, middle_);
        editorRow->addWidget(navigationRail_);
        editorRow->addWidget(mediaSidebar_, 1);
        column->addLayout(editorRow, 1);
    }
    // Index 1 lies between the title bar and the status bar, and the stretch gives the middle all
    // height the bars leave.
    rows_->insertWidget(1, middle_, 1);
}

// The floating panels belong to the window the view is shown in.
void StudioView::showEvent(QShowEvent* event) {
    // In the constructor the view may not sit in its final window yet, so window() is read here.
    // This runs at each show, not just the first.
    QWidget::showEvent(event);
    panelWindows_->attach(store_, window());
}

// One alert per window shows the store's error; closing it clears the error, and clearing the
// error elsewhere closes it.
void StudioView::showError() {
    // Handles three cases: no error closes an open alert, a new error while one is open replaces
    // its text, and otherwise an alert is built.
    const std::optional<std::string>& error = *store_->error;
    if (!error) {
        // done() emits finished, whose handler clears alert_. The error is empty by then, so the
        // handler doesn't write it again and the cycle ends.
        if (alert_) alert_->done(QMessageBox::Ok);
        return;
    }
    QString text = QString::fromStdString(*error);
    if (alert_) {
        alert_->setInformativeText(text);
        return;
    }
    // The title leads inside the box (as the window title it would depend on the window manager).
    alert_ = new QMessageBox(this);
    alert_->setWindowTitle(QString::fromUtf8(kAlertTitle));
    alert_->setIconPixmap(symbolIcon("exclamationmark.triangle").pixmap(40, 40));
    alert_->setTextFormat(Qt::PlainText);  // messages can carry names from files
    alert_->setText(QString::fromUtf8(kAlertTitle));
    alert_->setInformativeText(text);
    QPushButton* ok = alert_->addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    alert_->setDefaultButton(ok);
    alert_->setEscapeButton(ok);
    alert_->setWindowModality(Qt::WindowModal);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    // alert_ is cleared before the error, because clearing the error can lead back into showError,
    // which must not find the closing alert and finish it a second time.
    connect(alert_, &QDialog::finished, this, [this] {
        alert_ = nullptr;
        if (store_->error->has_value()) store_->error = std::nullopt;
    });
    alert_->open();
}

namespace {

// Shows the sheet while the store's flag holds, made when first needed, and lowers the flag when
// the sheet closes.
template <class Sheet, class Make>
void presentWhileFlagHolds(QWidget* host, Published<bool>& flag, QPointer<Sheet>& sheet, Make make) {
    // Works from both directions. If the flag falls elsewhere, reject() emits finished, the sheet
    // pointer is cleared and the flag, already false, is left alone. If the user closes the sheet,
    // finished clears the pointer and lowers the flag; the call this triggers then finds no sheet
    // and returns.
    if (!*flag) {
        if (sheet) sheet->reject();
        return;
    }
    // A flag published as true again must not stack a second sheet on the first.
    if (sheet) return;
    sheet = make();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // flag and sheet are captured by reference, so both must live as long as the connection. With
    // host as the context, the connection ends when host is destroyed.
    QObject::connect(sheet, &QDialog::finished, host, [&flag, &sheet] {
        sheet = nullptr;
        if (*flag) flag = false;
    });
    sheet->open();
}

}  // namespace

void StudioView::presentNewProject() {
    presentWhileFlagHolds(this, store_->showingNewProject, newProject_, [this] { return new NewProjectView(store_, this); });
}

CommandSearchView* StudioView::commandSearch() const { return commandSearch_; }

// A chosen command runs once the palette has closed, after the event that chose it.
void StudioView::presentCommandSearch() {
    if (!*store_->showingCommandSearch) {
        // Doesn't use the shared helper: the palette is disconnected first, so hiding it can't
        // lower the flag again, and deleted later, because the call often comes from the palette's
        // own handler.
        if (commandSearch_) {
            commandSearch_->disconnect(this);
            commandSearch_->hide();
            commandSearch_->deleteLater();
            commandSearch_ = nullptr;
        }
        return;
    }
    if (commandSearch_) return;
    // life_ holds a pointer to this view, and a weak reference to it expires with the view. The
    // callback and the queued task can therefore outlive the view and still find out that it is
    // gone.
    auto chosen = [life = std::weak_ptr<StudioView*>(life_)](StudioCommand command) {
        auto view = life.lock();
        if (!view) return;
        (*view)->store_->showingCommandSearch = false;
        // Lowering the flag above has hidden the palette by the time the command runs, so a
        // command that opens a sheet of its own doesn't meet it. The view is looked up again
        // because it can be destroyed while the task waits.
        dispatch::MainQueue::shared()->post([life, command] {
            if (auto again = life.lock()) performCommand(*(*again)->store_, command);
        });
    };
    commandSearch_ = new CommandSearchView(store_, chosen, this);
    // Covers closing without a choice. Lowering the flag leads back into this method, which then
    // deletes the palette, so no delete-on-close attribute is set.
    connect(commandSearch_, &QDialog::finished, this, [this] {
        if (*store_->showingCommandSearch) store_->showingCommandSearch = false;
    });
    commandSearch_->open();
}

ColorManagementView* StudioView::colorSettings() const { return colorSettings_; }

void StudioView::presentColorSettings() {
    presentWhileFlagHolds(this, store_->showingColorSettings, colorSettings_,
                          [this] { return new ColorManagementView(store_, this); });
}

ModuleManagerView* StudioView::moduleManager() const { return moduleManager_; }

void StudioView::presentModuleManager() {
    // The module list comes from the shared manager, not from this window's store, so windows work
    // on the same one.
    presentWhileFlagHolds(this, store_->showingModuleManager, moduleManager_,
                          [this] { return new ModuleManagerView(store_, ResourceModuleManager::shared(), this); });
}

MogrtConnectionView* StudioView::mogrtBridge() const { return mogrtBridge_; }

void StudioView::presentMogrtBridge() {
    // This flag belongs to the view, not the store, so the bridge opens in this window alone.
    presentWhileFlagHolds(this, showingMogrtBridge, mogrtBridge_, [this] { return new MogrtConnectionView(store_, this); });
}

CaptionEditorView* StudioView::captionEditor() const { return captionEditor_; }

// "MOGRT 템플릿…" closes the caption editor first; the bridge opens on the next turn of the queue.
void StudioView::presentCaptionEditor() {
    // Captures the weak reference instead of this, since the queued step may run after the window
    // has closed.
    auto openMogrt = [life = std::weak_ptr<StudioView*>(life_)] {
        dispatch::MainQueue::shared()->post([life] {
            if (auto view = life.lock()) (*view)->showingMogrtBridge = true;
        });
    };
    presentWhileFlagHolds(this, store_->showingCaptionEditor, captionEditor_, [this, openMogrt] {
        return new CaptionEditorView(store_, openMogrt, captionEditorCompanions(), this);
    });
}

// The caption features beside the editor that this window offers; the others' entries stay off.
// The caption editor's companion pieces and sheets: the style menu and the target picker, the
// preview and readability line, the readability, track and automatic-caption sheets.
CaptionEditorCompanions StudioView::captionEditorCompanions() {
    // The callbacks capture the store as a shared pointer and not this view, so the store stays
    // alive as long as a companion that uses it does.
    CaptionEditorCompanions c;
    std::shared_ptr<StudioStore> store = store_;
    c.styleMenu = [store](QWidget* parent, std::function<CaptionStyle()> get, std::function<void(const CaptionStyle&)> set,
                          std::function<bool()> hasCaptions, std::function<void()> applyToCaptions) -> QWidget* {
        return new CaptionStyleMenuView(store, {std::move(get), std::move(set), std::move(hasCaptions), std::move(applyToCaptions), {}},
                                        parent);
    };
    c.preview = [](QWidget* parent) {
        // The empty style and 1920 by 1080 are just starting values; the second half of the Piece
        // replaces them with the draft's style and size at each call. It holds a bare pointer to
        // the widget, so it must not be called after the widget is destroyed.
        auto* view = new CaptionStylePreviewView(CaptionStyle{}, 1920, 1080, false, parent);
        return CaptionEditorCompanions::Piece{view, [view](const CaptionEditorDraft& draft, std::int64_t w, std::int64_t h) {
                                                  view->show(draft.style, w, h, false);
                                              }};
    };
    c.readabilityNotice = [](QWidget* parent) {
        auto* view = new CaptionReadabilityNoticeView(parent);
        return CaptionEditorCompanions::Piece{view, [view](const CaptionEditorDraft& draft, std::int64_t w, std::int64_t h) {
                                                  // The notice takes int sizes, so the 64-bit width
                                                  // and height are narrowed here.
                                                  view->show(draft.style, draft.duration, int(w), int(h));
                                              }};
    };
    c.checkReadability = [store](QWidget* parent, std::optional<Uuid> selection, std::function<void(const CaptionEditorCompanions::IDs&)> applied) {
        CaptionReadabilityView::present(store, parent, selection, std::move(applied));
    };
    c.selectStyleTargets = [](QWidget* parent, std::vector<TimelineClip> captions, std::optional<Uuid> selection,
                              std::function<void(const CaptionEditorCompanions::IDs&)> chosen) -> QDialog* {
        auto* sheet = new CaptionStyleTargetsView(std::move(captions), selection, std::move(chosen), parent);
        // The sheet deletes itself on close, so a caller must not keep the returned pointer beyond
        // that without tracking its lifetime.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        return sheet;
    };
    c.editTrack = [store](QWidget* parent, bool moves, std::optional<std::int64_t> track,
                          std::function<void(const std::vector<Uuid>&)> committed) {
        // The flag picks the action: true moves the track, false removes it.
        CaptionTrackEditorView::present(store, parent, moves ? CaptionTrackAction::move : CaptionTrackAction::remove, track,
                                        std::move(committed));
    };
    c.transcribe = [store](QWidget* parent, const CaptionStyle& style, std::function<void()> closed) {
        LocalCaptionTranscriptionPanel* panel = openLocalCaptionTranscriptionPanel(parent, store, style);
        // closed runs in both cases: when the panel finishes, or at once if no panel was opened,
        // so a caller waiting for it isn't left waiting. An empty callback is skipped.
        if (panel && closed) QObject::connect(panel, &QDialog::finished, panel, [closed] { closed(); });
        else if (closed) closed();
    };
    return c;
}

// Matches by address, so an equal but separate store is not found; the result is null when no
// living main window shows this one.
StudioView* StudioView::of(const StudioStore& store) {
    for (StudioView* view : liveViews())
        if (view->store_.get() == &store) return view;
    return nullptr;
}

// The local AI sheet over the window's job store; a window without one keeps the flag down.
void StudioView::presentLocalAI() {
    std::shared_ptr<LocalAIJobStore> jobs = LocalAIJobStore::of(*store_);
    if (!jobs) {
        // Lowering the flag can call this method again; that second pass finds it already false
        // and stops.
        if (*store_->showingLocalAI) store_->showingLocalAI = false;
        return;
    }
    presentWhileFlagHolds(this, store_->showingLocalAI, localAI_, [this, jobs] { return new LocalAISheet(store_, jobs, this); });
}

CarouselEditorView* StudioView::carouselEditor() const { return carouselEditor_; }

// Nothing opens when the store refuses (busy, or a workspace without carousels).
void StudioView::openCarouselEditor() {
    // The flag is raised only after the document has been prepared, and its subscription opens the
    // editor, so the editor never starts through this path on an unprepared document.
    if (store_->prepareCarouselDocument()) showingCarousel = true;
}

void StudioView::presentCarouselEditor() {
    presentWhileFlagHolds(this, showingCarousel, carouselEditor_, [this] { return new CarouselEditorView(store_, this); });
}

void StudioView::presentExportSettings() {
    if (!*store_->showingExportSettings) {
        if (exportSheet_) exportSheet_->reject();
        return;
    }
    if (exportSheet_) return;
    // Playback stops before the project is read for the sheet.
    store_->services().timeline->pause(*store_);
    ExportSheetState state;
    state.project = store_->renderableProject(false);
    // A batch request leaves out both the complete project and the export-all callback; a normal
    // request gets the two together.
    const bool batch = store_->batchExportRequested;
    if (!batch) state.everything = *store_->project;
    state.settings = ExportSettings::loadLast(store_->userDefaults());
    // The remembered settings adjusted to this project: a sound-only timeline writes AAC.
    if (usesTimeline(state.project.workspace) && state.isAudioOnlyTimeline() && !state.project.clips.empty())
        state.chooseCodec(VideoExportCodec::aac);
    std::shared_ptr<StudioStore> store = store_;
    ExportSettingsView::ExportAllCallback all;
    // Like the callback for a single export below, this captures the store and not the view, so it
    // doesn't depend on the window.
    if (!batch) all = [store](const ExportSettings& s, ExportAllGrouping g) { store->chooseExportAllDestination(s, g); };
    exportSheet_ = new ExportSettingsView(std::move(state), store_->userDefaults(),
                                          [store](const ExportSettings& s) { store->chooseExportDestination(s); }, std::move(all), this);
    exportSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(exportSheet_, &QDialog::finished, this, [this] {
        // The pointer is cleared before the flag, so the call that lowering it triggers finds no
        // sheet to reject.
        exportSheet_ = nullptr;
        if (*store_->showingExportSettings) store_->showingExportSettings = false;
    });
    exportSheet_->open();
}

// Returns whether the drop was taken, not whether the import succeeded, as the import runs later.
bool StudioView::handleFileDrop(const QList<QUrl>& urls) {
    if (*store_->isBusy) {
        // Publishing the error brings up the alert through showError.
        store_->error = std::string(kBusyDropMessage);
        return false;
    }
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    // Queued so that the drop event ends first and the drag's source isn't held up by the import.
    // If the window closes in the meantime, the files are dropped.
    dispatch::MainQueue::shared()->post([life = std::weak_ptr<StudioView*>(life_), files = std::move(files)] {
        auto view = life.lock();
        if (!view) return;
        StudioStore& store = *(*view)->store_;
        store.services().documents->importMedia(store, files, std::nullopt);
    });
    return true;
}

void StudioView::dragEnterEvent(QDragEnterEvent* event) {
    // Looks just for URLs of some kind; whether they are local files is sorted out at the drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void StudioView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void StudioView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    // A refused drop is ignored explicitly, so the source isn't told that its data was taken.
    if (handleFileDrop(event->mimeData()->urls())) event->acceptProposedAction();
    else event->ignore();
}

}  // namespace kavri
