/*
 * Gives the service interfaces their default behaviour by handing calls back to the store, or on
 * to the timeline functions and the shared auto tone service. The store asks a service and the
 * default calls the store again, so an override can replace one step without touching the caller.
 * The timeline edits read a const project and return a new clip list, which the caller has to put
 * in place itself.
 */
#include "Store/StoreServices.hpp"

#include "Motion/MotionValue.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ClipEdits.hpp"
#include "Timeline/TimelineGaps.hpp"

namespace kavri {

void StoreDocumentServices::runAutosave(StudioStore& store, std::function<void()> finished) {
    store.writeAutosave(std::move(finished));
}

void StoreDocumentServices::saveProject(StudioStore& store, bool chooseLocation) { store.saveProject(chooseLocation); }

bool StoreDocumentServices::confirmProjectSwitch(StudioStore& store) { return store.confirmProjectSwitch(); }

void StoreDocumentServices::importMedia(StudioStore& store, const std::vector<std::filesystem::path>& files,
                                        std::optional<Uuid> binID) {
    store.importMedia(files, binID);
}

void StoreDocumentServices::captureWorkspacePresentation(StudioStore& store, Workspace workspace) {
    store.recordWorkspacePresentation(workspace);
}

void StoreDocumentServices::applyWorkspacePresentation(StudioStore& store, Workspace workspace) {
    store.applyWorkspacePresentation(workspace);
}

bool StoreDocumentServices::saveWorkspacePresentations(StudioStore& store, UserDefaults& defaults) {
    return store.saveWorkspacePresentations(defaults);
}

// Throws rather than returning quietly, so a caller cannot take the picture for written when no
// writer overrides this.
void StoreImageEngine::exportPhoto(const StudioProject&, const std::filesystem::path&, const ImageExportSettings&) {
    throw StudioError(kNoPhotoWriterMessage);
}

PhotoAutoToneResult StoreImageEngine::autoTone(const StudioProject& project, const Uuid& layerID,
                                               const dispatch::CancellationToken& token) {
    return PhotoAutoToneService::shared().autoTone(project, layerID, token);
}

// Files and folders exclude each other here: a request with choosesFolders true gets
// canChooseFiles false and both directory options true.
OpenPanelOptions makeOpenPanel(StandardOpenPanel request) {
    OpenPanelOptions panel;
    panel.canChooseFiles = !request.choosesFolders;
    panel.canChooseDirectories = request.choosesFolders;
    panel.canCreateDirectories = request.choosesFolders;
    panel.allowsMultipleSelection = request.allowsMultipleSelection;
    // Must be read before the next line moves the list out of the request. An empty list gives
    // true, a list with one extension gives false.
    panel.allowsOtherFileTypes = request.allowedExtensions.empty();
    panel.allowedExtensions = std::move(request.allowedExtensions);
    panel.message = "";
    return panel;
}

void StoreEditorServices::focusAdjustmentsPanel(StudioStore& store) {
    store.focusCreativePanel(CreativePanelKind::adjustments);
}

void StoreEditorServices::clearPhotoSelection(StudioStore& store) { store.clearPhotoSelection(); }

bool StoreEditorServices::isHistogramPanelVisible(const StudioStore& store) {
    return store.isCreativePanelVisible(CreativePanelKind::histogram);
}

double StoreTimelineServices::currentTime(const StudioStore& store) { return store.playheadTime.value(); }

std::optional<TimelineGap> StoreTimelineServices::gapAt(const StudioProject& p, const TimelineTrackKey& lane,
                                                       double time) {
    return timelineGap(p, lane, time);
}

// The qualified call reaches the free function instead of this member, and that function takes
// start before track.
CowList<TimelineClip> StoreTimelineServices::moveClip(const StudioProject& p, const Uuid& clipID,
                                                      std::optional<int> track, double start) {
    return kavri::moveClip(p, clipID, start, track);
}

// The session lives for this one call, so delta counts from the clip as it stands in p. Two calls
// with the same project and a delta of 0.5 both trim by 0.5 from the same start; they do not add
// up.
CowList<TimelineClip> StoreTimelineServices::trimEnd(const StudioProject& p, const Uuid& clipID,
                                                     TimelineEditTimingPolicy policy, double playhead, double delta) {
    return TimelineEditSession(p, clipID, TimelineEditOperation::trim(TimelineClipEdge::end), playhead, policy)
        .apply(delta)
        .clips;
}

CowList<TimelineClip> StoreTimelineServices::slip(const StudioProject& p, const Uuid& clipID,
                                                  TimelineEditTimingPolicy policy, double playhead, double delta) {
    return TimelineEditSession(p, clipID, TimelineEditOperation::slip(), playhead, policy).apply(delta).clips;
}

void StoreTimelineServices::cancelTimelineImportOperation(StudioStore& store) { store.cancelTimelineImportOperation(); }

std::vector<MotionKeyframe> StoreTimelineServices::keyframesInsertingKeyframe(const TimelineClip& clip, const Uuid& id,
                                                                           double t) {
    return kavri::keyframesInsertingKeyframe(clip, t, id);
}

// Writes the time as given, with no clamping here; the default currentTime reads the same field
// back.
void StoreTimelineServices::seek(StudioStore& store, double time) { store.playheadTime = time; }

}  // namespace kavri
