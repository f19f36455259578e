/*
 * Builds the store on its services, installs the observers that keep its editing state consistent,
 * and carries document changes through history, the dirty flag, preview and autosave. An edit is
 * assigned to the project, whose observer reacts first, and the commit follows. While an edit is
 * open, commits skip the history, so a whole gesture is recorded when it ends. Autosave runs are
 * numbered, and leaving a managed document with unsaved changes waits for the newest run before
 * the dirty flag is read again.
 */
#include "Store/StudioStore.hpp"

#include "Store/ColorNodePreview.hpp"
#include "Store/AVTransportPlayer.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/MulticamWindowServices.hpp"
#include "Store/TimelinePreviewScheduler.hpp"

#include <algorithm>

#include "ImageEngine/ApplicationImageServices.hpp"
#include "Model/SchemaVersion.hpp"
#include "Store/StoreImageServices.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"

namespace kavri {

namespace {

// Replaces a null service with its base class, whose defaults stand in, so the store can call
// these services without null checks. T must therefore be default constructible. The transport
// player does not pass through here and can stay null.
template <class T>
std::shared_ptr<T> orInert(std::shared_ptr<T> service) {
    return service ? std::move(service) : std::make_shared<T>();
}

}  // namespace

// The image service and the photo renderer share one engine, and the preview scheduler and the
// transport share one player; separate players would leave the transport driving something other
// than the shown timeline. The interface and documents services stay null here, for the caller to
// set or the constructor to fill.
StudioStore::Services StudioStore::applicationServices() {
    // Photos render with the application's renderers of other areas (colour, effects, face and detail retouch).
    ImageEngine::Options engineOptions;
    engineOptions.services = ApplicationImageServices::make();
    auto engine = ImageEngine::make(std::move(engineOptions));
    Services services;
    services.imageEngine = std::make_shared<StoreImageEngineService>(engine);
    services.photoPreviewRenderer = std::make_shared<PhotoPreviewRenderer>(engine);
    // The preview scheduler shows prepared timelines on the player the transport drives.
    auto player = std::make_shared<av::Player>(av::PlayerOptions{.output = av::makeSystemSoundOutput()});
    services.videoPreviewScheduler =
        std::make_shared<TimelinePreviewScheduler>(player, nullptr, nullptr, videoengine::AudioEffectsCache::application());
    services.transportPlayer = std::make_shared<AVTransportPlayer>(player);
    services.timeline = std::make_shared<MulticamWindowServices>();
    services.editor = std::make_shared<StoreApplicationEditorService>();
    return services;
}

// The store keeps only a pointer to the defaults, so an object passed in by the caller must
// outlive it.
StudioStore::StudioStore(Options options)
    : services_{orInert(std::move(options.services.interface)),
                orInert(std::move(options.services.documents)),
                orInert(std::move(options.services.imageEngine)),
                orInert(std::move(options.services.timeline)),
                orInert(std::move(options.services.editor)),
                orInert(std::move(options.services.photoPreviewRenderer)),
                orInert(std::move(options.services.videoPreviewScheduler)),
                std::move(options.services.transportPlayer)},
      defaults_(options.defaults ? options.defaults : &UserDefaults::standard()),
      clock_(std::move(options.clock)) {
    // The first project is set before any observer exists, so it cannot count as a document change
    // or a workspace switch.
    project.setQuietly(blankProject("새 프로젝트", Workspace::image));
    focusedPanels.setQuietly(defaults_->get<bool>(kFocusedPanelsKey).value_or(true));
    photoBackdrop = std::make_shared<PhotoBackdropState>(*defaults_);
    // Only the services and the clock have been moved out of options, so its other settings can
    // still be read here and below.
    setUpProjectFolders(options);
    // The renderers get the store before the observers go in, because from then on a written value
    // can lead to refreshPreview.
    services_.photoPreviewRenderer->attach(*this);
    services_.videoPreviewScheduler->attach(*this);
    installObservers();
    loadPanelPreferences();
    scheduleRestoreIfWanted(options, options.recoveryDirectory.has_value());
}

void StudioStore::installObservers() {
    project.setObserver([this](const StudioProject& old) { projectDidChange(old); });
    selectedClip.setWillSet([this](const std::optional<Uuid>& v) { selectedClipWillChange(v); });
    selectedClip.setObserver([this](const std::optional<Uuid>& old) { selectedClipDidChange(old); });
    selectedLayer.setObserver([this](const std::optional<Uuid>& old) { selectedLayerDidChange(old); });
    selectedColorNode.setObserver([this](const std::optional<Uuid>& old) {
        if (old != *selectedColorNode) dropStaleColorNodeComparison();
    });
    colorNodeComparison.setObserver([this](const std::optional<ColorNodeComparison>& old) {
        if (old != *colorNodeComparison) refreshPreview();
    });
    selectedMask.setObserver([this](const std::optional<Uuid>& old) {
        if (old != *selectedMask) refreshPreview();
    });
    quickMotionComparisonClipID.setObserver([this](const std::optional<Uuid>& old) {
        if (old != *quickMotionComparisonClipID) refreshPreview();
    });

    // Canvas pointer modes: switching one on switches the others off through their own observers.
    auto endSamplingAndPointRange = [this] {
        services_.editor->endColorSampling(*this);
        // This write runs the pointRangePreview observer, which refreshes the preview without
        // comparing old and new.
        pointRangePreview = std::nullopt;
    };
    compareOriginal.setObserver([this, endSamplingAndPointRange](bool) {
        if (*compareOriginal) endSamplingAndPointRange();
        refreshPreview();
    });
    // The modes cannot switch each other back and forth: turning liquify on writes false to the
    // others, and their observers return at once on false. Turning it off cancels the preparation
    // and leaves the other modes alone.
    liquifyEnabled.setObserver([this, endSamplingAndPointRange](bool old) {
        if (!*liquifyEnabled) {
            services_.imageEngine->cancelLiquifyPreparation();
            return;
        }
        // Writing true while liquify is already on keeps the current photo selection.
        if (!old) resetPhotoSelection();
        endSamplingAndPointRange();
        maskEditingEnabled = false;
        retouchEnabled = false;
        pickingRetouchSource = false;
        updateLiquifyPreparation();
    });
    // Leaves retouchEnabled and pickingRetouchSource untouched, so retouching and picking its
    // source can be on together.
    auto retouchOn = [this, endSamplingAndPointRange](bool) {
        endSamplingAndPointRange();
        maskEditingEnabled = false;
        liquifyEnabled = false;
    };
    retouchEnabled.setObserver([this, retouchOn](bool old) {
        if (!*retouchEnabled) return;
        if (!old) resetPhotoSelection();
        retouchOn(old);
    });
    pickingRetouchSource.setObserver([this, retouchOn](bool old) {
        if (*pickingRetouchSource) retouchOn(old);
    });
    // Unlike the liquify and retouch observers, this one does not call resetPhotoSelection.
    maskEditingEnabled.setObserver([this, endSamplingAndPointRange](bool) {
        if (!*maskEditingEnabled) return;
        endSamplingAndPointRange();
        liquifyEnabled = false;
        retouchEnabled = false;
        pickingRetouchSource = false;
    });
    showingHome.setObserver([this](bool) { showingHomeDidChange(); });
    scopesVisible.setObserver([this](bool) { runScopesSteps(); });

    // Display settings: some refresh on every write, some only on a change.
    pointRangePreview.setObserver([this](const std::optional<PointRangePreview>&) { refreshPreview(); });
    // Colour picking takes the canvas pointer, from whichever panel starts it.
    pointColorSampleTarget.setObserver([this](const std::optional<PointColorSampleTarget>& old) {
        // The sampling input is dropped on every write, even of the same target, while the
        // selection is reset only for a changed target with sampling active.
        colorSamplingInput.reset();
        if (*pointColorSampleTarget != old && isColorSamplingActive()) resetPhotoSelection();
        refreshPreview();
    });
    maskColorSampleTarget.setObserver([this](const std::optional<MaskColorSampleTarget>& old) {
        if (*maskColorSampleTarget != old && isColorSamplingActive()) resetPhotoSelection();
    });
    showMaskOverlay.setObserver([this](bool) { refreshPreview(); });
    photoHistogramVisible.setObserver([this](bool) { refreshPreview(); });
    frequencyPreviewMode.setObserver([this](FrequencyPreviewMode old) {
        if (old != *frequencyPreviewMode) refreshPreview();
    });
    photoActualPixels.setObserver([this](bool old) {
        if (old != *photoActualPixels) refreshPreview();
    });
    inspectorTab.setObserver([this](const std::string& old) { inspectorTabDidChange(old); });
}

StudioProject StudioStore::blankProject(const std::string& name, Workspace workspace) const {
    StudioProject blank;
    blank.name = name;
    blank.workspace = workspace;
    blank.canvasWidth = 1920;
    blank.canvasHeight = 1080;
    blank.frameRate = 30;
    blank.modified = now();
    return blank;
}

// The writes go through the observers, so clearing liquifyEnabled also cancels its preparation and
// clearing showMaskOverlay refreshes the preview.
void StudioStore::closeCanvasTools() {
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
    retouchSource = std::nullopt;
    maskEditingEnabled = false;
    maskGesture_.reset();
    showMaskOverlay = false;
}

// Project observer.

void StudioStore::projectDidChange(const StudioProject& old) {
    ++documentMutationRevision;  // unsigned: wraps to 0
    dropStaleColorNodeComparison();
    const StudioProject& current = *project;
    if (current.id != old.id || current.workspace != old.workspace) effectLoopEnabled = false;
    if (current.workspace == old.workspace) return;
    // A selection belongs to the workspace it was drawn in; coming back starts without one.
    clearPhotoSelection();
    // The arrangement must be captured before the new one is applied, or the new one would be
    // recorded under the old workspace. The project already holds the new workspace here, hence
    // old.workspace.
    services_.documents->captureWorkspacePresentation(*this, old.workspace);
    services_.documents->applyWorkspacePresentation(*this, current.workspace);
}

void StudioStore::dropStaleColorNodeComparison() {
    // The empty case is tested first because the comparison is dereferenced next. Clearing it runs
    // its observer, which refreshes the preview.
    if (colorNodeComparison->has_value() && !isColorNodeComparisonCurrent(*this, **colorNodeComparison))
        colorNodeComparison = std::nullopt;
}

// The command boundary.

void StudioStore::showFailure(const std::exception_ptr& failure, std::string_view prefix) {
    error = std::string(prefix) + userFacingMessage(failure, "store");
}

// Turns anything thrown into the store's error text and false. Changes the command made before
// throwing are not rolled back, and success does not clear an earlier error.
bool StudioStore::runCommand(const std::function<void()>& command, std::string_view prefix) {
    try {
        command();
        return true;
    } catch (...) {
        showFailure(std::current_exception(), prefix);
        return false;
    }
}

// The commit.

void StudioStore::commitDocumentChange(CommitOptions options) {
    // Stamping assigns the project again, so its observer runs and the revision rises once more.
    // Callers that have already set the modified time pass false.
    if (options.touchModified) {
        StudioProject stamped = *project;
        stamped.modified = now();
        project = std::move(stamped);
    }
    // Skipped during an open edit; endEditing clears the flag before it commits, so the finished
    // state is recorded then.
    if (!editing) workspaceHistory.record(*project, historySelection());
    if (!*isDirty) isDirty = true;
    if (options.requestPreview) refreshPreview();
    scheduleAutosave(false);
}

void StudioStore::applyDocumentEdit(StudioProject edited) {
    // Must come before the stamping below, since a new modified time would make even an unchanged
    // project differ. An edit that changes nothing leaves history, dirty flag and autosave alone.
    if (edited == *project) return;
    raiseSchemaVersion(edited);
    edited.modified = now();
    // Has to run before the assignment so that history holds the state the edit starts from. In an
    // open edit, beginEditing has already done this.
    if (!editing) commitHistory();
    project = std::move(edited);
    // The selection is reconciled before the commit because the commit records it in the history.
    reconcileSelection();
    commitDocumentChange({.touchModified = false, .requestPreview = true});
}

void StudioStore::commitHistory() {
    WorkspaceHistorySelection selection = historySelection();
    workspaceHistory.record(*project, selection);
    workspaceHistory.pending = WorkspaceHistory::Pending{*project, selection};
}

// The preparation is cancelled even when an edit is already open. Only the first call stores the
// starting state, so nested calls do not split the gesture.
void StudioStore::beginEditing() {
    services_.imageEngine->cancelLiquifyPreparation();
    if (editing) return;
    commitHistory();
    editing = true;
}

void StudioStore::endEditing() {
    maskGesture_.reset();
    if (!editing) return;
    // Must be cleared before the commit, which records no history while it is true.
    editing = false;
    carouselEditSession.reset();
    commitDocumentChange({.touchModified = false, .requestPreview = true});
    updateLiquifyPreparation();
}

// Does nothing, without telling the caller, for another session, a timeline workspace, a busy
// store or an edit already open. It shares the editing flag with beginEditing, so the two kinds of
// edit cannot overlap.
void StudioStore::beginCarouselEdit(const Uuid& sessionID) {
    if (sessionID != session || usesTimeline(project->workspace) || *isBusy || editing) return;
    commitHistory();
    editing = true;
    carouselEditSession = sessionID;
}

void StudioStore::endCarouselEdit(const Uuid& sessionID) {
    // An end that arrives late, or after endEditing has already closed the edit, finds no matching
    // session and is ignored.
    if (!carouselEditSession || *carouselEditSession != sessionID) return;
    carouselEditSession.reset();
    if (sessionID == session && editing) {
        editing = false;
        commitDocumentChange({.touchModified = false, .requestPreview = false});
    }
}

bool StudioStore::canRedo() const {
    // Uses find so that asking does not create an entry; a workspace without one has nothing to
    // redo.
    auto it = workspaceHistory.redo.find(project->workspace);
    return it != workspaceHistory.redo.end() && !it->second.empty();
}

bool StudioStore::canStepHistory(const Uuid& sessionID, bool redo) const {
    if (sessionID != session || *isBusy) return false;
    return workspaceHistory.canStep(*project, redo, WorkspaceHistory::StepScope::carousel);
}

// Autosave.

void StudioStore::scheduleAutosave(bool immediate) {
    // The number tells runs apart: if run 4 is still saving when an edit schedules run 5, the end
    // of run 4 is ignored and the waiters stay until run 5 ends.
    std::uint64_t run = ++autosaveRun_;
    prepareAutosaveRun();
    // Even an immediate save goes through the timer, with a delay of 0.0. The weak pointer makes a
    // timer that outlives the store do nothing.
    autosaveTimer_ = dispatch::MainQueue::shared()->startTimer(
        immediate ? 0.0 : kAutosaveDelay, [life = std::weak_ptr<StudioStore*>(life_), run] {
            if (auto store = life.lock()) (*store)->startAutosave(run);
        });
}

void StudioStore::startAutosave(std::uint64_t run) {
    autosaveTimer_.reset();
    autosaveRunning_ = true;
    services_.documents->runAutosave(*this, [life = std::weak_ptr<StudioStore*>(life_), run] {
        if (auto store = life.lock()) (*store)->finishAutosave(run);
    });
}

void StudioStore::finishAutosave(std::uint64_t run) {
    // A newer schedule replaced this run; its waiters wait for that one.
    if (run != autosaveRun_) return;
    releaseAutosaveWaiters();
}

void StudioStore::releaseAutosaveWaiters() {
    autosaveRunning_ = false;
    // The list is moved out before the calls because a waiter may schedule another autosave or add
    // a new waiter, which would change the list during the loop.
    auto waiters = std::move(autosaveWaiters_);
    autosaveWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

void StudioStore::saveDocument(bool saveAs) {
    // Open text fields are ended first so that typed text is part of the save; a refusal abandons
    // the save.
    if (services_.interface->endTextEditing() == TextEditingEnd::refused) return;
    if (!managedStorage) {
        services_.documents->saveProject(*this, saveAs);
        return;
    }
    // For managed storage a plain save is an autosave without the delay; only saving elsewhere
    // goes on to the documents service.
    if (!saveAs) {
        scheduleAutosave(true);
        return;
    }
    dispatch::MainQueue::shared()->post([life = std::weak_ptr<StudioStore*>(life_)] {
        auto store = life.lock();
        if (!store) return;
        (*store)->confirmReadyToLeaveDocument([life](bool ready) {
            // The answer can come much later, after an autosave, so the store's lifetime is
            // checked again.
            auto again = life.lock();
            if (again && ready) (*again)->services_.documents->saveProject(**again, true);
        });
    });
}

// Calls done either before returning or later from the autosave waiters, so callers must handle
// both.
void StudioStore::confirmReadyToLeaveDocument(std::function<void(bool)> done) {
    if (services_.interface->endTextEditing() == TextEditingEnd::refused) return done(false);
    if (!managedStorage) return done(services_.documents->confirmProjectSwitch(*this));
    if (*isBusy) {
        error = std::string("가져오기 또는 내보내기가 진행 중입니다.");
        return done(false);
    }
    if (!*isDirty) return done(true);
    scheduleAutosave(true);
    // With no run scheduled there would be nothing to release a waiter, so the dirty flag answers
    // at once.
    if (!isAutosaveScheduled()) return done(!*isDirty);
    // The flag is read when the run ends, so a document still dirty by then, for example after a
    // new edit, answers false.
    autosaveWaiters_.push_back([this, done = std::move(done)] { done(!*isDirty); });
}

}  // namespace kavri
