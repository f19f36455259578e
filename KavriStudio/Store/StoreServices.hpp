#pragma once

// The services of other parts of the system that the store calls, each as the narrow interface
// the store needs. The application installs the real ones; until a feature provides its service,
// the base class stands in and does nothing observable (each default says what it does), so no
// call pretends to have done work that nobody did. The document operations (autosave, save,
// switch gate), the workspace presentations and the creative-panel questions default to the
// store's own; tests replace them to watch the store's cascades alone.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Model/Adjustments.hpp"
#include "Model/LiquifyStroke.hpp"
#include "ImageEngine/ImageExportSettings.hpp"
#include "ImageEngine/PhotoAutoToneService.hpp"
#include "Media/MediaFileTypes.hpp"
#include "Model/StudioProject.hpp"
#include "Motion/MotionKeyframe.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Store/PreviewRequest.hpp"
#include "Timeline/TimelineEditSession.hpp"
#include "Timeline/TimelineGapSelection.hpp"
#include "Values/Rect.hpp"

namespace kavri {

class StudioStore;
struct VideoScopeSnapshot;

// Interface services the application provides (panels, file manager, text fields).

struct OpenPanelOptions {
    std::vector<std::string> allowedExtensions{};  // empty: every file type
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
    std::string message{};
    bool canChooseFiles = true;
    bool canCreateDirectories = false;
    bool allowsOtherFileTypes = false;
    // Named choices of the panel's type list, offered first (the first one chosen at the start).
    std::vector<FileTypeGroup> typeGroups{};
    // When set, only files of these content types (MIME types) can be chosen, in the order given.
    std::vector<std::string> allowedContentTypes{};
};

// The standard open panel: files of the given types, or folders (which may be created there);
// any file type when the list is empty.
struct StandardOpenPanel {
    std::vector<std::string> allowedExtensions{};
    bool allowsMultipleSelection = false;
    bool choosesFolders = false;
};
OpenPanelOptions makeOpenPanel(StandardOpenPanel request);

struct AlertRequest {
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;  // in the order they are added
};

struct SavePanelOptions {
    std::vector<std::string> allowedExtensions;
    bool allowsOtherFileTypes = false;
    std::string proposedName;
    std::filesystem::path directory{};  // the folder shown first; empty: the panel's own choice
};

enum class TextEditingEnd { noWindow, ended, refused };

class StoreInterfaceServices {
public:
    virtual ~StoreInterfaceServices() = default;
    // The chosen files; empty when cancelled. Default: no panel can be shown, counts as cancelled.
    virtual std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions&) { return {}; }
    // The chosen destination; absent when cancelled. Default: cancelled.
    virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions&) { return std::nullopt; }
    // Shows the file selected in the file manager. Default: nothing.
    virtual void revealInFileManager(const std::filesystem::path&) {}
    // Shows a modal alert; the index of the button pressed. Default: no alert can be shown.
    virtual std::optional<std::size_t> runAlert(const AlertRequest&) { return std::nullopt; }
    // Asks the key (else main) window to end text editing so typed text is committed.
    // Default: there is no window.
    virtual TextEditingEnd endTextEditing() { return TextEditingEnd::noWindow; }
    // Asks for a line of text in a modal prompt titled `title` ("저장" / "취소"); the answer as
    // typed, absent when cancelled. Default: no prompt can be shown, counts as cancelled.
    virtual std::optional<std::string> runTextPrompt(const std::string& title, const std::string& initialText) {
        return std::nullopt;
    }
};

// Projects, sessions and presentations.

class StoreDocumentServices {
public:
    virtual ~StoreDocumentServices() = default;
    // The autosave's work once its delay passed: recovery copy, managed save, session records.
    // `finished` must be called on the main queue when it is done. Default: the store's own
    // file work (StudioStore::writeAutosave).
    virtual void runAutosave(StudioStore& store, std::function<void()> finished);
    // Default: StudioStore::saveProject.
    virtual void saveProject(StudioStore& store, bool chooseLocation);
    // Whether the current project may be replaced. Default: StudioStore::confirmProjectSwitch.
    virtual bool confirmProjectSwitch(StudioStore& store);
    // Whether another editor window shows the document; that window is brought forward.
    // Default: there are no other windows.
    virtual bool focusWindowShowing(const std::filesystem::path&, const StudioStore&) { return false; }
    // Whether no other editor window edits the document. Default: no other windows.
    virtual bool isProjectFree(const std::filesystem::path&, const StudioStore&) { return true; }
    // Default: the store's own import (StudioStore::importMedia).
    virtual void importMedia(StudioStore& store, const std::vector<std::filesystem::path>& files,
                             std::optional<Uuid> binID);
    // Panel arrangement per workspace. Defaults: the store's own record, apply and save.
    virtual void captureWorkspacePresentation(StudioStore& store, Workspace workspace);
    virtual void applyWorkspacePresentation(StudioStore& store, Workspace workspace);
    // False when the settings could not keep them.
    virtual bool saveWorkspacePresentations(StudioStore& store, UserDefaults& defaults);
};

// Image engine.

struct MaskCanvasGeometry {
    double canvasWidth = 0;   // canvas pixels
    double canvasHeight = 0;
    Rect layerFrame;          // the selected layer's frame on the canvas, canvas pixels
    friend bool operator==(const MaskCanvasGeometry&, const MaskCanvasGeometry&) = default;
};

inline constexpr const char* kNoPhotoWriterMessage = "사진을 내보낼 수 없습니다.";

class StoreImageEngine {
public:
    virtual ~StoreImageEngine() = default;
    // Raises the preparation generation and drops the waiting job. Default: nothing waits.
    virtual void cancelLiquifyPreparation() {}
    // Schedules one debounced preparation of the layer. Default: nothing is prepared.
    virtual void prepareLiquifyPreview(const StudioProject&, const Uuid& layerID, int maxDimension,
                                       const LiquifyStroke& probe) {}
    // Writes a photo project to one picture file (never over an existing file); any thread.
    // Default: no photo writer is installed, which fails with kNoPhotoWriterMessage.
    virtual void exportPhoto(const StudioProject&, const std::filesystem::path&, const ImageExportSettings&);
    // Parses and caches a .cube table; throws when it is invalid. Default: false, nothing loaded.
    virtual bool loadCube(const std::filesystem::path&) { return false; }
    // The layer a click at (x, y) on the photo canvas hits (fractions of the canvas, y up from the
    // bottom edge); runs off the main thread, one at a time; throws dispatch::Cancelled when the
    // token is cancelled and the render's errors. Default: nothing is hit.
    virtual std::optional<Uuid> hitLayerOnCanvas(const StudioProject&, int maxPreviewDimension, double x, double y,
                                                 const dispatch::CancellationToken&) {
        return std::nullopt;
    }
    // The tone values auto tone measures for the layer's photo; runs off the main thread on
    // PhotoAutoToneService::queue(), throws the measurement's errors and dispatch::Cancelled.
    // Default: the shared PhotoAutoToneService.
    virtual PhotoAutoToneResult autoTone(const StudioProject& project, const Uuid& layerID,
                                         const dispatch::CancellationToken& token);
};

// Timeline, motion, media and multicam.

class StoreTimelineServices {
public:
    virtual ~StoreTimelineServices() = default;
    // The clip list with the clip (and its linked clips) moved to `start`; throws StudioError.
    virtual CowList<TimelineClip> moveClip(const StudioProject& p, const Uuid&, std::optional<int> track, double start);
    // A trim of the clip's end edge by `delta` seconds (a one-shot edit session); throws StudioError.
    virtual CowList<TimelineClip> trimEnd(const StudioProject& p, const Uuid&, TimelineEditTimingPolicy, double playhead,
                                          double delta);
    // A slip of the clip's content by `delta` timeline seconds (a one-shot edit session); throws.
    virtual CowList<TimelineClip> slip(const StudioProject& p, const Uuid&, TimelineEditTimingPolicy, double playhead,
                                       double delta);
    // The keyframes with one interpolated keyframe added at local time t (none when one lies
    // within 1e-8 s of it).
    virtual std::vector<MotionKeyframe> keyframesInsertingKeyframe(const TimelineClip& clip, const Uuid& id, double t);
    // The empty stretch of the lane around a timeline time, or none.
    virtual std::optional<TimelineGap> gapAt(const StudioProject&, const TimelineTrackKey& lane, double time);
    // Default: the store's own timeline import operation (StudioStore::cancelTimelineImportOperation).
    virtual void cancelTimelineImportOperation(StudioStore& store);
    // Defaults: there is no source monitor or multicam window to close.
    virtual void closeSourceMonitor() {}
    virtual void closeMulticam() {}
    // Default: there is no multicam window to open.
    virtual void openMulticam(StudioStore&) {}
    // Whether openMulticam shows a window. Default: no multicam window exists.
    virtual bool offersMulticamWindow() const { return false; }
    // Playback. Defaults: nothing plays; the playhead is the store's.
    virtual void pause(StudioStore&) {}
    // Moves the program monitor to `time` (seconds). Default: sets the store's playhead.
    virtual void seek(StudioStore& store, double time);
    virtual double currentTime(const StudioStore& store);
};

// Colour, photo tools, masks, panels and heavy-job exclusivity.

class StoreEditorServices {
public:
    virtual ~StoreEditorServices() = default;
    // Colour picking and colour-node editing. Defaults: no picking, no comparison override, no
    // rename in progress.
    virtual void endColorSampling(StudioStore&) {}
    virtual void applyColorNodeComparison(const StudioStore&, StudioProject&) {}
    virtual std::optional<ColorPreviewRequest> colorPreviewRequest(const StudioStore&) { return std::nullopt; }
    virtual void endColorNodeNameEditing(StudioStore&) {}
    // Photo canvas. Defaults: the store's own selection cleared, no frequency band, no crop drag,
    // no layer geometry.
    virtual void clearPhotoSelection(StudioStore& store);
    virtual std::optional<FrequencyPreviewRequest> frequencyPreviewRequest(const StudioStore&) { return std::nullopt; }
    virtual std::optional<MaskCanvasGeometry> maskCanvasGeometry(const StudioStore&) { return std::nullopt; }
    // Reads and validates a preset file; throws. Default: absent, no reader, nothing is applied.
    virtual std::optional<Adjustments> readPhotoPresetFile(const std::filesystem::path&) { return std::nullopt; }
    virtual bool isFrequencyPreviewActive(const StudioStore&) { return false; }
    // Panels. Defaults: the store's own creative panels (StudioStore::focusCreativePanel and
    // StudioStore::isCreativePanelVisible).
    virtual void focusAdjustmentsPanel(StudioStore& store);
    virtual bool isHistogramPanelVisible(const StudioStore& store);
    // Scopes on the player. Defaults: no scope playback.
    virtual void startScopePlayback(StudioStore&) {}
    virtual void stopScopePlayback() {}
    // The scopes' analysis of one picture; called off the main thread, one picture at a time;
    // throws. Default: there is no scope engine, so no snapshot.
    virtual std::shared_ptr<const VideoScopeSnapshot> analyzeScopeFrame(const imaging::Image&, ScopeSignal) { return nullptr; }
    // Whether another canvas tool takes a click on the photo canvas now (colour sampling, mask
    // drawing on the canvas, a photo selection tool). Default: none of them is active.
    virtual bool takesCanvasClicks(const StudioStore&) { return false; }
    // Why a heavy job cannot start now. Default: nothing in the way.
    virtual std::optional<std::string> exclusiveWorkConflictMessage() { return std::nullopt; }
    virtual void retryStartupChecks() {}
};

// Preview workers.

class StorePhotoPreviewRenderer {
public:
    virtual ~StorePhotoPreviewRenderer() = default;
    // Called once by the store that owns the renderer, from its constructor. Default: nothing.
    virtual void attach(StudioStore&) {}
    // Keeps the newest request. Default: nothing renders.
    virtual void submit(PhotoPreviewRequest) {}
    // Raises the generation and drops the pending request.
    virtual void cancel() {}
};

class StoreVideoPreviewScheduler {
public:
    virtual ~StoreVideoPreviewScheduler() = default;
    // Called once by the store that owns the scheduler, from its constructor. Default: nothing.
    virtual void attach(StudioStore&) {}
    virtual void submit(VideoPreviewRequest) {}
    // Raises the generation and drops the pending request.
    virtual void cancel() {}
    // Whether the player lacks an item or shows a layout other than the project's.
    virtual bool needsNewLayout(const StudioProject&) { return true; }
    // Whether the shown preview stopped on a failure (a frame it could not compose). Default: no.
    virtual bool showsFailedPreview() const { return false; }
    // Empties the player: no item, no loaded layout or tracks.
    virtual void clearPlayer() {}
    // Ends the paused-frame cover and its redraw.
    virtual void resetPausedFramePresentation() {}
};

}  // namespace kavri
