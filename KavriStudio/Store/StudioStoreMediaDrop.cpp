// Media dragged onto the timeline: payloads from the library and the source monitor, and files
// dropped from the file manager, read off the main thread by the timeline import operation.

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Media/DroppedMediaFiles.hpp"
#include "Media/MediaImportOrder.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ImportPlacement.hpp"

namespace kavri {

namespace {

constexpr const char* kStalePayloadMessage = "원본 또는 작업 공간이 변경되었습니다. 미디어를 다시 선택하세요.";
constexpr const char* kProjectChangedMessage = "프로젝트가 변경되어 드롭을 취소했습니다. 파일을 다시 놓아 주세요.";
constexpr const char* kReadingDropStatus = "놓은 미디어 확인 중…";
constexpr const char* kDropCancelledStatus = "미디어 배치 취소";

// Two items placed at 3.456 seconds are reported with the count 2 and the time 3.46.
std::string placedStatus(std::size_t count, double start) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.2f", start);
    return std::to_string(count) + "개 미디어 · " + seconds + "초에 배치";
}

}  // namespace

// Stamps the asset with the project, session, workspace and path of this moment, which
// canDropMediaOnTimeline later compares with the state at the time of the drop.
MediaTimelinePayload StudioStore::timelinePayload(const MediaAsset& asset,
                                                  const std::optional<SourceMediaRange>& range) const {
    return {project->id, asset.id, session, project->workspace, asset.path, range};
}

// Project and asset must match. Session, workspace and path are optional in the payload and are
// compared only when present, so a payload without them can still be dropped if it carries no
// source range.
bool StudioStore::canDropMediaOnTimeline(const MediaTimelinePayload& payload) const {
    const StudioProject& open = *project;
    if (!usesTimeline(open.workspace) || payload.projectID != open.id) return false;
    if (payload.documentSessionID && *payload.documentSessionID != session) return false;
    if (payload.workspace && *payload.workspace != open.workspace) return false;
    const MediaAsset* asset = open.asset(payload.assetID);
    if (!asset || (payload.assetPath && *payload.assetPath != asset->path)) return false;
    // From here on the payload has a range, and the session stops being optional: an empty
    // documentSessionID compares unequal to the current session and is refused.
    if (!payload.sourceRange) return true;
    // A range is trusted only in the session that marked it.
    if (payload.documentSessionID != session) return false;
    // Validation reports a bad range by throwing, and its result is not needed here. Only
    // StudioError becomes a refusal; other exceptions pass through to the caller.
    try {
        payload.sourceRange->validated(*asset);
    } catch (const StudioError&) {
        return false;
    }
    return true;
}

// True means either that the clip was placed or that a background import was requested; in the
// second case nothing is on the timeline yet and the import can still fail. A refusal leaves its
// reason in error.
bool StudioStore::dropMediaOnTimeline(const MediaTimelinePayload& payload, const TimelineMediaPlacement& placement) {
    if (*isBusy) {
        error = std::string(kTimelineDropBusyMessage);
        return false;
    }
    const MediaAsset* found = project->asset(payload.assetID);
    if (!canDropMediaOnTimeline(payload) || !found) {
        error = std::string(kStalePayloadMessage);
        return false;
    }
    // Copied because found points into the current project, which the placement replaces.
    const MediaAsset asset = *found;
    // The error_code form of exists returns false on a file system error instead of throwing, so
    // an unreachable file is placed from its stored record.
    std::error_code missing;
    if (asset.kind == MediaKind::video && !asset.hasAudio && std::filesystem::exists(asset.path, missing)) {
        // The sound of this video was never read: the file is read again, refreshing its record.
        importDroppedMediaFiles({fileURLText(asset.path)}, placement, *project, payload.sourceRange);
        return true;
    }
    bool placed = false;
    // The lambda writes to a local by reference, so it must have run before runCommand returns.
    runCommand([&] { placed = placeMediaAssets({asset}, placement, payload.sourceRange); });
    return placed;
}

// Computes the new project first, and returns false before touching any state if no clip came out
// of it. Otherwise open edits, playback and text entry are ended before the project is swapped;
// selection and seek follow the swap because the new clip exists only in the new project. The
// status counts the assets passed in, not the clips created.
bool StudioStore::placeMediaAssets(const std::vector<MediaAsset>& assets, const TimelineMediaPlacement& placement,
                                   const std::optional<SourceMediaRange>& range) {
    PlacedMedia placed = kavri::placeMediaAssets(*project, assets, placement, range);
    if (placed.clips.empty()) return false;
    const TimelineClip first = placed.clips.front();
    endEditing();
    services_.timeline->pause(*this);
    services_.interface->endTextEditing();
    applyDocumentEdit(std::move(placed.project));
    selectedClip = first.id;
    selectedAsset = first.assetID;
    showingHome = false;
    services_.timeline->seek(*this, first.start);
    error = std::nullopt;
    status = placedStatus(assets.size(), first.start);
    return true;
}

// Marks the store busy and records the operation id at once, although the work begins on a later
// turn of the queue, so a second drop arriving in between is refused.
void StudioStore::importDroppedMediaFiles(const std::vector<std::string>& urls, const TimelineMediaPlacement& placement,
                                          const StudioProject& dropProject,
                                          const std::optional<SourceMediaRange>& range) {
    if (*isBusy || timelineImportCancel_) return;
    TimelineImportRequest request{Uuid::random(), session, dropProject, urls, placement, range};
    timelineImportOperationID = request.operationID;
    isBusy = true;
    timelineImportCancel_ = std::make_shared<dispatch::CancellationSource>();
    // The operation starts on a later turn of the main queue, as a task would.
    dispatch::MainQueue::shared()->post([life = std::weak_ptr<StudioStore*>(life_), cancel = timelineImportCancel_,
                                         request = std::move(request)]() mutable {
        auto store = life.lock();
        if (!store) return;
        // Both ids are copied out first, because the request is moved away two lines later but is
        // still needed to close the operation.
        const Uuid operationID = request.operationID;
        const Uuid sessionAtStart = request.sessionAtStart;
        if (!cancel->isCancelled()) (*store)->performTimelineMediaImport(std::move(request));
        // No read in progress means the start was cancelled or refused, so the operation is closed
        // here; otherwise finishTimelineMediaImport closes it.
        if (!(*store)->timelineImportReading_) (*store)->endTimelineImportOperation(operationID, sessionAtStart);
    });
}

void StudioStore::performTimelineMediaImport(TimelineImportRequest request) {
    // The project may have changed between the drop and this turn, so it must still equal the copy
    // taken at the drop. A source range belongs to one file, hence the limit to a single URL when
    // a range is given.
    const bool current = *timelineImportOperationID == request.operationID && session == request.sessionAtStart &&
                         project->id == request.dropProject.id && usesTimeline(project->workspace) &&
                         *project == request.dropProject && (!request.range || request.urls.size() == 1);
    if (!current) return;
    endEditing();
    timelineImportOperationID = request.operationID;
    isBusy = true;
    status = std::string(kReadingDropStatus);
    std::vector<std::string> ordered = orderedImportURLs(request.urls, *defaults_);
    // The reader captures its own loader and file list and no store, so it does not touch store
    // state off the main thread.
    auto read = [load = loadMediaAsset_, ordered = std::move(ordered)](const dispatch::CancellationToken& token) {
        return loadDroppedMediaAssets(ordered, load, token);
    };
    auto completion = [life = std::weak_ptr<StudioStore*>(life_),
                       request](dispatch::Outcome<std::vector<MediaAsset>> outcome) {
        if (auto store = life.lock()) (*store)->finishTimelineMediaImport(request, std::move(outcome));
    };
    timelineImportReading_.emplace(dispatch::Task<std::vector<MediaAsset>>::run(read, completion));
}

// An outdated or cancelled read ends without a message. If the project was edited while the files
// were read, the placement is refused with an error, since it was chosen for the earlier project.
void StudioStore::finishTimelineMediaImport(const TimelineImportRequest& request,
                                            dispatch::Outcome<std::vector<MediaAsset>> read) {
    const auto finish = [&] {
        timelineImportReading_.reset();
        endTimelineImportOperation(request.operationID, request.sessionAtStart);
    };
    const bool current = session == request.sessionAtStart && *timelineImportOperationID == request.operationID;
    if (!current || read.isCancelled()) return finish();
    try {
        if (*project != request.dropProject) throw StudioError(kProjectChangedMessage);
        placeMediaAssets(read.value(), request.placement, request.range);
        finish();
    } catch (...) {
        // The operation is closed before the failure is shown, and the cancelled status is set
        // last so that it is the text left behind.
        finish();
        showFailure(std::current_exception());
        status = std::string(kDropCancelledStatus);
    }
}

// Ids must match, so a late end from an earlier operation cannot clear the state of a newer one.
// After the first call the id is empty, which makes a repeated call harmless.
void StudioStore::endTimelineImportOperation(const Uuid& operationID, const Uuid& sessionID) {
    if (session != sessionID || *timelineImportOperationID != operationID) return;
    timelineImportOperationID = std::nullopt;
    timelineImportCancel_.reset();
    timelineImportReading_.reset();
    timelineImportTask_.reset();
    isBusy = false;
}

// Works without ids and stops whatever import is current. Clearing the id also makes a completion
// that still arrives fail the check in finishTimelineMediaImport.
void StudioStore::cancelTimelineImportOperation() {
    // Read before the id is cleared: isBusy is shared with other work and may be released here
    // only if an import was holding it.
    const bool running = timelineImportOperationID->has_value();
    timelineImportOperationID = std::nullopt;
    if (timelineImportCancel_) timelineImportCancel_->cancel();
    timelineImportCancel_.reset();
    timelineImportReading_.reset();
    timelineImportTask_.reset();
    if (running) isBusy = false;
}

void StudioStore::openSourceMonitor(const Uuid& assetID) {
    if (*isBusy) return;
    const MediaAsset* asset = project->asset(assetID);
    if (!asset) return;
    // The controller is created on first use and then reused for later assets.
    if (!*sourceMonitor) sourceMonitor = std::make_shared<SourceMonitorController>(*this);
    (*sourceMonitor)->open(*asset);
}

// The path is compared as well as the asset id, so a context goes out of date when its asset
// points to another file. It also does not count as current while the home screen is showing.
bool StudioStore::isCurrentSourceContext(const SourceMonitorContext& context) const {
    if (context.session != session || context.projectID != project->id || context.workspace != project->workspace)
        return false;
    const MediaAsset* asset = project->asset(context.assetID);
    return asset && asset->path == context.path && !*showingHome;
}

void StudioStore::closeSourceMonitor(bool clearMarks) {
    if (*sourceMonitor) (*sourceMonitor)->close(clearMarks, false);
}

}  // namespace kavri
