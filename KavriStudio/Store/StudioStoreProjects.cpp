// Opening a project, the switch gate and a new project: each replaces the window's document and
// brings the state that belonged to the previous one back to a clean start.

#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// One file per project id, so the recovery copies of different projects do not overwrite each
// other.
std::filesystem::path recoveryCopyOf(const std::filesystem::path& folder, const Uuid& projectID) {
    return folder / ("Recovery-" + projectID.toString() + ".kavri");
}

}  // namespace

// False does not always mean failure: it is also returned when another window already shows the
// project and when the open has only been put off until the current one is saved.
bool StudioStore::openProject(const std::filesystem::path& url, bool restoring) {
    if (services_.documents->focusWindowShowing(url, *this)) return false;
    if (managedStorage && *isDirty) {
        // The managed project is saved first; the open runs again once that has succeeded.
        dispatch::MainQueue::shared()->post([life = std::weak_ptr<StudioStore*>(life_), url, restoring] {
            auto store = life.lock();
            if (!store) return;
            (*store)->confirmReadyToLeaveDocument([life, url, restoring](bool ready) {
                auto again = life.lock();
                if (again && ready) (*again)->openProject(url, restoring);
            });
        });
        return false;
    }
    if (!services_.documents->confirmProjectSwitch(*this)) return false;

    StudioProject opened;
    // Read before any state is touched: if the document cannot be read, the current project stays
    // open as it was.
    if (!runCommand([&] { opened = ProjectDocument::read(url.string()); })) return false;
    std::optional<AutomaticProjectSession> record =
        AutomaticProjectSession::read((recoveryDirectory / recoverySessionFileName(opened.id)).string());
    // The project's own session record comes first; the shared last-session record is only a
    // fallback and may describe a different project, which is why it is checked below.
    if (!record) record = AutomaticProjectSession::read((recoveryDirectory / kLastSessionFileName).string());
    // The document behind the recovery copy may already be open in another window; that window is
    // then brought forward instead of a second copy being opened.
    if (restoring && record && record->projectURL &&
        services_.documents->focusWindowShowing(*record->projectURL, *this))
        return false;

    // Id and path must both match. A duplicated document has the same id at another path, and it
    // must not take over the recovery copy of the first.
    bool belongs = record && record->projectID == opened.id && record->projectURL &&
                   standardizedPath(*record->projectURL) == standardizedPath(url.string());
    std::filesystem::path recoveryURL =
        belongs ? std::filesystem::path(record->recoveryURL) : recoveryCopyOf(recoveryDirectory, opened.id);
    if (managedStorage && !restoring && belongs) {
        try {
            StudioProject copy = ProjectDocument::read(record->recoveryURL);
            // Only a strictly newer copy replaces the document; with equal times the document
            // wins. The id is checked again because the file's content may not be what the record
            // says.
            if (copy.id == opened.id && copy.modified > opened.modified) opened = std::move(copy);
        } catch (const std::exception&) {
            // An unreadable recovery copy leaves the document as read.
        }
    }
    // Media is reached by path on Linux: there are no bookmarks to resolve for missing files.

    Uuid projectID = opened.id;
    // The id was copied out above because this call moves the project away.
    resetForOpenedProject(std::move(opened), url, restoring);
    // Restored work has no save location yet, so there is no document to list as recent.
    if (!restoring) recordRecentProject(url, std::nullopt);
    if (managedStorage) {
        // Hides the store's own session id inside this block.
        AutomaticProjectSession session;
        if (!restoring) session.projectURL = url.string();
        session.recoveryURL = recoveryURL.string();
        session.projectID = projectID;
        if (!runCommand([&] { session.write((recoveryDirectory / kLastSessionFileName).string()); })) return false;
        // Overrides what the reset left: a managed project counts as unsaved even when just
        // opened, and an autosave is queued for it.
        isDirty = true;
        scheduleAutosave(true);
    }
    status = std::string(restoring ? "작업 복원됨" : "프로젝트 열림");
    return true;
}

// Runs in a fixed order: stop the work of the old project, start a new session, put the new
// project in, and only then set the selection and draw. The observers that run on the way read the
// store, so they must not meet a mixture of both projects.
void StudioStore::resetForOpenedProject(StudioProject opened, const std::filesystem::path& url, bool restoring) {
    services_.timeline->cancelTimelineImportOperation(*this);
    services_.timeline->closeSourceMonitor();
    closeSourceMonitor(true);
    services_.timeline->closeMulticam();
    cancelAutosave();
    services_.photoPreviewRenderer->cancel();
    // Preview contexts and a pending relink carry the session id, so results begun before this
    // line no longer match, even when the same project is opened again.
    session = Uuid::random();
    clearPhotoSelection();  // a selection never outlives its session
    forgetAutosaveReports();
    colorNodeComparison = std::nullopt;
    editing = false;
    services_.timeline->pause(*this);
    playheadTime = 0.0;
    scopesVisible = false;
    // Read before the project is moved from. Last layer and first clip are the same defaults
    // reconcileSelection falls back to.
    std::optional<Uuid> lastLayer, firstClip;
    if (!opened.layers.empty()) lastLayer = opened.layers.back().id;
    if (!opened.clips.empty()) firstClip = opened.clips.front().id;
    project = std::move(opened);
    // A restored project has no save location, so saveProject will ask for one, and it starts out
    // as unsaved.
    saveURL = restoring ? std::nullopt : std::optional<std::filesystem::path>(url);
    isDirty = restoring;
    workspaceHistory = WorkspaceHistory{};
    // Has to follow the project assignment: the layer's observer refreshes the preview and reads
    // the workspace.
    selectedLayer = lastLayer;
    selectedClip = firstClip;
    showingHome = false;
    compareOriginal = false;
    refreshPreview();
    reconcileSelection();
    closeCanvasTools();
    // Repairing the selection and closing the tools can change the mask and crop state the first
    // request was built from, so a newer request takes its place.
    refreshPreview();
}

void StudioStore::chooseAndOpenProject() {
    OpenPanelOptions panel = makeOpenPanel({.allowedExtensions = {"json"}});
    panel.allowsOtherFileTypes = true;  // project documents are JSON under their own extension
    auto chosen = services_.interface->runOpenPanel(panel);
    if (chosen.empty()) return;
    openProject(chosen.front(), false);
}

// The gate before the document is replaced; true means the current one may be given up.
bool StudioStore::confirmProjectSwitch() {
    if (*isBusy) {
        error = std::string("가져오기 또는 내보내기가 끝난 뒤 프로젝트를 닫거나 바꿀 수 있습니다.");
        return false;
    }
    // Managed projects are never asked about here. They are saved beforehand through
    // confirmReadyToLeaveDocument, so being dirty at this point simply refuses.
    if (managedStorage) return !*isDirty;
    if (!*isDirty) return true;
    auto answer = services_.interface->runAlert(AlertRequest{
        "현재 프로젝트를 저장할까요?", "다른 프로젝트를 열기 전에 편집 내용을 저장할 수 있습니다.",
        {"저장", "취소", "저장하지 않음"}});
    // The answer is the position of the button: 0 saves, 1 cancels, and 2 goes on without saving,
    // with isDirty still set.
    if (answer == 2u) return true;
    if (answer != 0u) return false;  // "취소", or no alert could be shown
    saveDocument(false);
    // The flag tells whether the save went through. If it is still set, the switch is refused and
    // the edits stay open.
    return !*isDirty;
}

// Reports through done, which may be empty. For an unmanaged store it is called before this
// returns; for a managed one it is called from the leave confirmation.
void StudioStore::newProject(const std::string& name, Workspace workspace, std::function<void(bool)> done) {
    auto answer = [done](bool value) {
        if (done) done(value);
    };
    std::string cleanName = trimmedWhitespace(name);
    // A name of nothing but white space counts as empty and creates no project.
    if (cleanName.empty()) return answer(false);
    if (!managedStorage) {
        if (!services_.documents->confirmProjectSwitch(*this)) return answer(false);
        startNewProject(cleanName, workspace);
        return answer(true);
    }
    confirmReadyToLeaveDocument([life = std::weak_ptr<StudioStore*>(life_), cleanName, workspace, answer](bool ready) {
        // If the store has gone in the meantime, the caller still gets its answer, namely false.
        auto store = life.lock();
        if (!store || !ready) return answer(false);
        (*store)->startNewProject(cleanName, workspace);
        answer(true);
    });
}

// Asks nothing: the callers must have settled the unsaved work of the old project already.
void StudioStore::startNewProject(const std::string& name, Workspace workspace) {
    cancelAutosave();
    services_.photoPreviewRenderer->cancel();
    // lastVideoContext_ can stay as it is, because the new session id set below makes the next
    // video context differ from it.
    services_.videoPreviewScheduler->cancel();
    services_.videoPreviewScheduler->resetPausedFramePresentation();
    isVideoLayoutPending = false;
    services_.timeline->pause(*this);
    services_.videoPreviewScheduler->clearPlayer();
    services_.timeline->cancelTimelineImportOperation(*this);
    services_.timeline->closeSourceMonitor();
    closeSourceMonitor(true);
    services_.timeline->closeMulticam();

    session = Uuid::random();
    clearPhotoSelection();  // a selection never outlives its session
    forgetAutosaveReports();
    colorNodeComparison = std::nullopt;
    editing = false;
    project = blankProject(name, workspace);
    saveURL = std::nullopt;
    selectedLayer = std::nullopt;
    selectedClip = std::nullopt;
    selectedAsset = std::nullopt;
    workspaceHistory = WorkspaceHistory{};
    // Cleared right away, so the old project's picture does not stand in the new one until a
    // render arrives.
    photoPreviewImage = nullptr;
    scopesVisible = false;
    scopeSnapshot = nullptr;
    photoHistogram = std::nullopt;
    selectedMask = std::nullopt;  // its observer refreshes the preview when it changed
    closeCanvasTools();           // the mask overlay's observer refreshes the preview
    compareOriginal = false;
    playheadTime = 0.0;
    showingHome = false;
    error = std::nullopt;
    // With no save location yet, a new project counts as unsaved from the start, so leaving it
    // goes through confirmProjectSwitch like any other edit.
    isDirty = true;
    status = std::string("새 프로젝트");
    scheduleAutosave(true);
}

}  // namespace kavri
