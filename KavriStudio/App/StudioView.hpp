#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "App/NewProjectView.hpp"
#include "Views/Export/ExportSettingsView.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Signal.hpp"


class QVBoxLayout;

namespace kavri {

class CaptionEditorView;
struct CaptionEditorCompanions;
class CarouselEditorView;
class ColorManagementView;
class CommandSearchView;
class EditorNavigationRailView;
class StudioEditorAreaView;
class MediaSidebarView;
class ModuleManagerView;
class MogrtConnectionView;
class LocalAISheet;
class SourceMonitorController;
class SourceMonitorWindowView;
class MulticamController;
class MulticamWindowView;
class StudioHomeView;
class StudioStatusBarView;
class PhotoWorkspacePanel;
class StudioStore;
class StudioTitleBarView;
class StudioToolsRowView;
class TimelineWorkspaceView;
class EffectWorkspaceView;
class WorkspaceDocuments;
class WorkspaceDocumentTabsView;

// The content of every editor window, over the window's one store: the title bar, then either
// the home screen or the editor (tools row, document tabs, editor area), then the status bar.
// It shows the store's errors in one alert, presents the sheets the store asks for and takes
// files dropped on the window.
class InspectorPanel;
class CreativePanelDockView;
class CreativePanelWindows;
class CreativePanelWorkspaceView;

class StudioView : public QWidget {
public:
    // Without `documents` the window shows no document tabs and offers no new windows.
    StudioView(std::shared_ptr<StudioStore> store, WorkspaceDocuments* documents, QWidget* parent = nullptr);
    ~StudioView() override;

    StudioStore& store() const { return *store_; }
    StudioTitleBarView* titleBar() const { return titleBar_; }
    StudioStatusBarView* statusBar() const { return statusBar_; }
    // The middle rows of the state shown; null in the other state.
    StudioHomeView* homeView() const { return home_; }
    StudioToolsRowView* toolsRow() const { return toolsRow_; }
    WorkspaceDocumentTabsView* documentTabs() const { return documentTabs_; }
    StudioEditorAreaView* editorArea() const { return editorArea_; }
    // The photo panels beside the monitor (liquify, histogram).
    PhotoWorkspacePanel* photoPanels() const { return photoPanels_; }
    EditorNavigationRailView* navigationRail() const { return navigationRail_; }
    // The command search while the store asks for it; null otherwise.
    CommandSearchView* commandSearch() const;
    // The colour management sheet while the store asks for it; null otherwise.
    ColorManagementView* colorSettings() const;
    // The module manager sheet while the store asks for it; null otherwise.
    ModuleManagerView* moduleManager() const;
    // The Premiere template bridge sheet is shown while this holds.
    Published<bool> showingMogrtBridge{false};
    MogrtConnectionView* mogrtBridge() const;
    // The caption editor sheet while the store asks for it; null otherwise.
    CaptionEditorView* captionEditor() const;
    // The main window showing the store; null when none does (menus reach their window by it).
    static StudioView* of(const StudioStore& store);
    MediaSidebarView* mediaSidebar() const { return mediaSidebar_; }
    // The editor area with the timeline docked beside it.
    TimelineWorkspaceView* timelineWorkspace() const { return timelineWorkspace_; }
    // The monitor area with the docked timeline, and the effect page in the motion workspace.
    EffectWorkspaceView* effectWorkspace() const { return effectWorkspace_; }
    // The inspector of the adjustments group in the right panel dock.
    InspectorPanel* inspector() const { return inspector_; }
    // The creative panel docks around the timeline and monitor; null on the home screen.
    CreativePanelWorkspaceView* panelWorkspace() const { return panelWorkspace_; }
    // The left, right and bottom panel docks of the editor; empty on the home screen.
    const std::vector<CreativePanelDockView*>& panelDocks() const { return panelDocks_; }
    CreativePanelWindows* panelWindows() const { return panelWindows_; }
    NewProjectView* newProjectSheet() const { return newProject_; }
    ExportSettingsView* exportSheet() const { return exportSheet_; }
    QMessageBox* alert() const { return alert_; }
    // The card-news editor is shown while this holds; the card-news button raises it once the
    // store has made sure the project has a carousel.
    Published<bool> showingCarousel{false};
    CarouselEditorView* carouselEditor() const;
    void openCarouselEditor();

    // A drop of files: refused while the store works, else handed to the media import after
    // the drop has been answered. Answers whether it was accepted.
    bool handleFileDrop(const QList<QUrl>& urls);

    static constexpr const char* kAlertTitle = "작업을 확인해 주세요";
    static constexpr const char* kBusyDropMessage = "현재 가져오기 또는 내보내기가 끝난 뒤 파일을 추가해 주세요.";

protected:
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void openSourceWindow(const std::shared_ptr<SourceMonitorController>& source);
    void openMulticamWindow(const std::shared_ptr<MulticamController>& multicam);
    void showState();
    void showError();
    void presentNewProject();
    void presentCommandSearch();
    void presentColorSettings();
    void presentModuleManager();
    void presentMogrtBridge();
    void presentCaptionEditor();
    CaptionEditorCompanions captionEditorCompanions();
    void presentLocalAI();
    void presentExportSettings();
    void presentCarouselEditor();

    std::shared_ptr<StudioStore> store_;
    WorkspaceDocuments* documents_;
    QVBoxLayout* rows_ = nullptr;
    StudioTitleBarView* titleBar_ = nullptr;
    StudioStatusBarView* statusBar_ = nullptr;
    QWidget* middle_ = nullptr;
    StudioHomeView* home_ = nullptr;
    StudioToolsRowView* toolsRow_ = nullptr;
    WorkspaceDocumentTabsView* documentTabs_ = nullptr;
    StudioEditorAreaView* editorArea_ = nullptr;
    PhotoWorkspacePanel* photoPanels_ = nullptr;
    EditorNavigationRailView* navigationRail_ = nullptr;
    QPointer<CommandSearchView> commandSearch_;
    QPointer<ColorManagementView> colorSettings_;
    QPointer<ModuleManagerView> moduleManager_;
    QPointer<MogrtConnectionView> mogrtBridge_;
    QPointer<CaptionEditorView> captionEditor_;
    QPointer<LocalAISheet> localAI_;
    MediaSidebarView* mediaSidebar_ = nullptr;
    QPointer<SourceMonitorWindowView> sourceWindow_;
    QPointer<MulticamWindowView> multicamWindow_;
    TimelineWorkspaceView* timelineWorkspace_ = nullptr;
    EffectWorkspaceView* effectWorkspace_ = nullptr;
    CreativePanelWorkspaceView* panelWorkspace_ = nullptr;
    InspectorPanel* inspector_ = nullptr;
    std::vector<CreativePanelDockView*> panelDocks_;
    CreativePanelWindows* panelWindows_ = nullptr;
    QPointer<NewProjectView> newProject_;
    QPointer<ExportSettingsView> exportSheet_;
    QPointer<QMessageBox> alert_;
    QPointer<CarouselEditorView> carouselEditor_;
    // The scopes' height the user asked for; it outlives the editor area, as long as the window.
    std::shared_ptr<double> scopeHeight_ = std::make_shared<double>(220);
    std::vector<Connection> connections_;
    std::shared_ptr<StudioView*> life_ = std::make_shared<StudioView*>(this);
};

}  // namespace kavri
