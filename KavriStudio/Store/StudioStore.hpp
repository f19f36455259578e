#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Captions/CaptionInspectorTarget.hpp"
#include "Captions/SubtitleCue.hpp"
#include "Color/ColorAdjustmentTarget.hpp"
#include "Color/ColorNodeComparison.hpp"
#include "Documents/WorkspaceHistory.hpp"
#include "Documents/WorkspacePresentation.hpp"
#include "Effects/EditorEffect.hpp"
#include "Effects/EffectDragPayload.hpp"
#include "Effects/EffectKeyframeProperty.hpp"
#include "Effects/EffectRecipe.hpp"
#include "Export/ExportAllJob.hpp"
#include "Inspector/InspectorColorPage.hpp"
#include "InspectorRows/AdjustmentControls.hpp"
#include "LocalAI/LocalAIRecords.hpp"
#include "Masks/LayerMask.hpp"
#include "Masks/VideoMaskTracker.hpp"
#include "Masks/MaskColorSampleTarget.hpp"
#include "Masks/PhotoSelectionState.hpp"
#include "Media/MediaTimelinePayload.hpp"
#include "Model/AutomaticProjectSession.hpp"
#include "Model/ManagedProjectStorage.hpp"
#include "Model/RecentProjectLibrary.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Store/TransportPlayer.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Photo/CanvasPixelReference.hpp"
#include "Photo/PhotoCullingSession.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "Retouch/RetouchStroke.hpp"
#include "Store/PhotoAdjustmentClipboard.hpp"
#include "Store/PhotoCropGesture.hpp"
#include "Store/PreviewRequest.hpp"
#include "Store/StoreMenuItem.hpp"
#include "Store/StoreServices.hpp"
#include "Store/WillSetPublished.hpp"
#include "Timeline/EffectWorkRange.hpp"
#include "Timeline/MulticamAngleChange.hpp"
#include "Timeline/TimelineGapSelection.hpp"
#include "Timeline/TimelineMediaPlacement.hpp"
#include "Timeline/TimelineRippleTrim.hpp"
#include "Values/ModelEnums.hpp"
#include "Values/NormalizedPoint.hpp"
#include "VideoEngine/OfflineClip.hpp"
#include "Workspace/CreativePanelLayout.hpp"
#include "Workspace/EditorNavigationCategory.hpp"
#include "Workspace/MonitorWorkspacePreferences.hpp"
#include "Workspace/TimelineTool.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"
#include "Workspace/WorkspacePresentationLists.hpp"

namespace kavri {

// Results of the renderers, shown by views and produced by the preview workers.
class EditorTransport;
struct PhotoPreviewImage;
class SourceMonitorController;
struct SourceMonitorContext;
struct PhotoPreviewResult;
struct VideoScopeSnapshot;

// The state of one editor window: the open project with selection, tools, panels, busy and
// status texts and the undo history. Every change of the document goes through
// applyDocumentEdit or commitDocumentChange. Main thread only; observers of published values
// run inside the assignment, so a whole cascade completes before the assignment returns.
class StudioStore {
public:
    struct Services {
        std::shared_ptr<StoreInterfaceServices> interface;
        std::shared_ptr<StoreDocumentServices> documents;
        std::shared_ptr<StoreImageEngine> imageEngine;
        std::shared_ptr<StoreTimelineServices> timeline;
        std::shared_ptr<StoreEditorServices> editor;
        std::shared_ptr<StorePhotoPreviewRenderer> photoPreviewRenderer;
        std::shared_ptr<StoreVideoPreviewScheduler> videoPreviewScheduler;
        // The program monitor's player; without one the transport's seeks only move the playhead.
        std::shared_ptr<TransportPlayer> transportPlayer{};
    };
    struct Options {
        Services services;                      // missing services stand in as inert ones
        UserDefaults* defaults = nullptr;       // the standard user defaults when null
        std::function<Date()> clock;            // Date::now when empty
        // Folders and restore of the window's document sessions (StudioStoreSessions.cpp).
        std::optional<std::filesystem::path> recoveryDirectory;  // absent: the application folder
        std::optional<std::filesystem::path> projectRoot;        // absent: the Desktop, or none
        std::optional<bool> restoresLastSession;                 // absent: decided by the folders
        // Turns a file into a new media asset; runs off the main thread. Empty: the media probe
        // (makeMediaAsset), which measures pictures from their headers.
        std::function<MediaAsset(const std::string& path)> loadMediaAsset;
    };

    static constexpr double kAutosaveDelay = 0.7;  // seconds of quiet before the autosave runs
    static constexpr const char* kFocusedPanelsKey = "workspace.focusedPanels.v1";

    // Stores get inert stand-ins for every service the options leave out, which is what tests
    // want; an application window gives the real ones (applicationServices).
    explicit StudioStore(Options options);
    // The image engine service and photo preview renderer over one new ImageEngine, and the
    // timeline preview scheduler, transport player and timeline services over one new player;
    // the other services are left to the store's defaults.
    static Services applicationServices();
    // The settings store this window reads and writes (export settings and presets, panels).
    UserDefaults& userDefaults() const { return *defaults_; }
    StudioStore(const StudioStore&) = delete;
    StudioStore& operator=(const StudioStore&) = delete;

    // Document and commit state.
    Published<StudioProject> project;
    std::uint64_t documentMutationRevision = 0;  // raised (wrapping) by every assignment of project
    Published<bool> isDirty{false};
    Published<std::optional<std::filesystem::path>> saveURL;
    Uuid session = Uuid::random();
    bool editing = false;  // an editing gesture is open
    std::optional<Uuid> carouselEditSession;
    WorkspaceHistory workspaceHistory;
    Published<int> editingCancellationRevision{0};

    // Busy, status and errors.
    Published<bool> isBusy{false};
    Published<bool> isRendering{false};
    Published<double> progress{0.0};
    Published<std::string> status{"준비"};
    Published<std::optional<std::string>> error;
    Published<bool> exportInProgress{false};
    std::shared_ptr<dispatch::CancellationSource> exportTask;  // the running export's cancel; none when idle
    Published<std::optional<Uuid>> timelineImportOperationID;
    // The one command boundary: a failure becomes `error`, after `prefix`: a UserFacingError's own
    // Korean message, anything else a fixed one (its technical text goes to the log).
    void showFailure(const std::exception_ptr& failure, std::string_view prefix = {});
    // Runs `command` at that boundary; false when it threw.
    bool runCommand(const std::function<void()>& command, std::string_view prefix = {});

    // Selection.
    Published<std::optional<Uuid>> selectedAsset;
    Published<std::optional<Uuid>> selectedLayer;
    WillSetPublished<std::optional<Uuid>> selectedClip;
    Published<std::optional<TimelineGapSelection>> selectedTimelineGap;
    Published<std::optional<Uuid>> selectedColorNode;
    Published<std::optional<ColorNodeComparison>> colorNodeComparison;
    Published<std::optional<Uuid>> selectedMask;
    Published<std::optional<Uuid>> selectedMaskComponent;
    Published<std::optional<Uuid>> videoMaskNodeID;
    Published<bool> videoMaskFrameEditing{false};
    Published<std::optional<Uuid>> selectedEffectControlID;
    Published<std::optional<Uuid>> quickMotionComparisonClipID;
    Published<std::optional<Uuid>> editingTitleID;

    // Playback.
    Published<double> playheadTime{0.0};
    Published<double> shuttleRate{0.0};

    // Canvas tools.
    Published<bool> compareOriginal{false};
    Published<bool> liquifyEnabled{false};
    Published<double> brushRadius{0.1};
    Published<double> brushStrength{0.5};
    Published<LiquifyMode> liquifyMode{LiquifyMode::push};
    Published<bool> retouchEnabled{false};
    Published<std::optional<NormalizedPoint>> retouchSource;
    Published<bool> pickingRetouchSource{false};
    Published<RetouchBrushMode> retouchMode{RetouchBrushMode::heal};  // write through selectRetouchMode
    Published<RetouchBrushSettings> retouchBrushSettings;  // write through updateRetouchBrushSettings
    Published<bool> autoRetouchSource{true};
    Published<bool> maskEditingEnabled{false};
    Published<MaskTool> maskTool{MaskTool::brush};
    Published<MaskOperation> maskOperation{MaskOperation::add};
    Published<double> maskBrushRadius{0.05};
    Published<double> maskBrushHardness{0.6};
    Published<double> maskBrushOpacity{1.0};
    Published<double> maskBrushFlow{1.0};
    Published<bool> showMaskOverlay{false};
    // The point colour whose range the monitor previews.
    Published<std::optional<PointRangePreview>> pointRangePreview;
    Published<FrequencyPreviewMode> frequencyPreviewMode{FrequencyPreviewMode::composite};
    Published<bool> photoActualPixels{false};
    Published<int> previewMaxDimension{1800};

    // Panels and navigation.
    Published<bool> focusedPanels{true};
    Published<EditorNavigationCategory> navigationCategory{EditorNavigationCategory::media};
    Published<bool> effectLoopEnabled{false};
    Published<bool> inspectorOverview{true};
    Published<std::string> inspectorTab{"색상"};
    Published<bool> libraryVisible{true};
    Published<bool> showingHome{true};
    Published<bool> showingExportSettings{false};
    Published<bool> showingLocalAI{false};
    Published<bool> showingCaptionEditor{false};
    Published<bool> showingColorSettings{false};
    Published<bool> showingNewProject{false};
    Published<bool> showingCommandSearch{false};
    Published<bool> showingModuleManager{false};
    Published<TimelineTool> timelineTool{TimelineTool::selection};
    Published<double> timelineZoom{1.0};
    Published<int> timelineFitRevision{0};
    // Raised when a timeline setting kept in the user defaults changed outside the timeline panel.
    Published<int> timelineSettingsRevision{0};
    Published<double> timelineBottomHeight{340};
    Published<double> timelineSideWidth{360};
    Published<bool> timelineDragging{false};
    Published<std::string> effectsPage{"효과"};
    Published<std::string> effectLibraryPage{"효과"};
    Published<std::string> motionEditorPage{"프리셋"};
    Published<std::optional<EditorEffect>> effectClipboard;
    bool batchExportRequested = false;
    Published<CreativePanelKind> focusedCreativePanel{CreativePanelKind::adjustments};
    Published<InspectorColorPage> inspectorColorPage{InspectorColorPage::light};
    Published<MonitorPlacement> monitorPlacement{MonitorPlacement::docked};
    std::optional<Rect> monitorFloatingFrame;
    Published<TimelinePlacement> timelinePlacement{TimelinePlacement::bottom};
    std::optional<TimelineWindowFrame> timelineFloatingFrame;
    Published<CreativePanelLayout> creativePanelLayout;
    // The creative panel being dragged by its header; the docks show their drop targets meanwhile.
    Published<std::optional<CreativePanelKind>> creativePanelDragging;

    // Previews, histogram and scopes.
    Published<std::shared_ptr<const PhotoPreviewImage>> photoPreviewImage;
    Published<bool> photoHistogramVisible{false};
    Published<std::optional<PhotoHistogramSnapshot>> photoHistogram;
    int previewFrameCount = 0;  // photo pictures presented so far
    bool lastPreviewWasInteractive = false;
    double lastPreviewRenderSeconds = 0;
    std::optional<imaging::Image> pendingScopeFrame;  // the newest photo analysis picture for the scopes
    // The picture last rendered for the colour request it belongs to: what a colour pick reads.
    struct ColorSamplingInput {
        ColorPreviewRequest request;
        imaging::Image image;
    };
    std::optional<ColorSamplingInput> colorSamplingInput;
    Published<bool> scopesVisible{false};
    Published<std::shared_ptr<const VideoScopeSnapshot>> scopeSnapshot;
    Published<std::optional<std::string>> scopeError;
    bool isVideoLayoutPending = false;
    // What the photo canvas shows behind the photo (settings kept in the user defaults, the
    // blurred board of the selected photo); the canvas draws it, the side panels take its tone.
    std::shared_ptr<PhotoBackdropState> photoBackdrop;

    // The commit and editing gestures.
    struct CommitOptions {
        bool touchModified = false;   // stamp the project's modified date
        bool requestPreview = false;  // refresh the preview after the commit
    };
    void commitDocumentChange(CommitOptions options);
    void applyDocumentEdit(StudioProject edited);
    // The ratio of the selected layer's picture to the canvas: brush radii of the canvas become
    // radii of the picture through it. None without canvas geometry.
    std::optional<double> maskRadiusScale() const;
    void commitHistory();
    void beginEditing();
    void endEditing();
    void beginCarouselEdit(const Uuid& sessionID);
    void endCarouselEdit(const Uuid& sessionID);
    bool canRedo() const;
    bool canUndo(const Uuid& sessionID) const { return canStepHistory(sessionID, false); }
    bool canRedo(const Uuid& sessionID) const { return canStepHistory(sessionID, true); }
    bool canStepHistory(const Uuid& sessionID, bool redo) const;
    void scheduleAutosave(bool immediate);
    bool isAutosaveScheduled() const { return autosaveTimer_.has_value() || autosaveRunning_; }
    void saveDocument(bool saveAs);
    // Answers through `done` (at once, or when the autosave it waits for has finished).
    void confirmReadyToLeaveDocument(std::function<void(bool)> done);

    // Undo and redo.
    // One undo or redo in the project's workspace, merged into the current project; ignored
    // while busy. With a scope, only a step that changes nothing outside it is taken.
    void applyUndoRedo(bool redo, std::optional<WorkspaceHistory::StepScope> scope = std::nullopt);
    bool canStepCulling(const PhotoCullingSession& culling, bool redo) const;
    void stepCulling(const PhotoCullingSession& culling, bool redo);

    // Selection.
    WorkspaceHistorySelection historySelection() const;
    void applyHistorySelection(const WorkspaceHistorySelection& selection);
    void restoreSelection(const WorkspaceHistorySelection& selection) { applyHistorySelection(selection); }
    void reconcileSelection();
    // A gap selection made before any later change of the document is stale.
    bool isGapSelectionCurrent(const TimelineGapSelection& selection) const;
    void dropStaleColorNodeComparison();

    // Workspace switch and renderable project.
    void switchWorkspace(Workspace target);
    StudioProject renderableProject(bool forPreview) const;

    // Lookups and edits of the selection.
    const TimelineClip* selectedTimelineClip() const;
    const ImageLayer* selectedImageLayer() const;
    const VideoColorGraph* selectedClipColorGraph() const;
    const VideoColorNode* selectedVideoColorNode() const;
    Adjustments activeAdjustments() const;
    std::vector<TimelineClip> visibleTimelineClips() const;
    bool isPhotoCropActive() const;
    // The photo canvas in pixels: in the raw workspace the selected layer's picture (cut by its
    // crop unless the crop is being edited), otherwise the image canvas, else the project canvas.
    struct PhotoCanvasSize {
        double width = 0;
        double height = 0;
    };
    PhotoCanvasSize photoCanvasPixelSize() const;
    // The selected photo layer's pixels against the canvas (StudioStorePhotoCanvas.cpp): none in a
    // timeline workspace or without the layer's picture; a text layer's picture is the canvas size.
    std::optional<CanvasPixelReference> canvasPixelReference() const;
    // The tone or texture band the preview shows instead of the photo: the image workspace, not
    // comparing, not cropping, a band chosen and a selected photo layer.
    std::optional<FrequencyPreviewRequest> frequencyPreviewRequest() const;
    bool isFrequencyPreviewActive() const { return frequencyPreviewRequest().has_value(); }
    // Ends open gestures, colour picking and the range preview; a band turns comparing off.
    void selectFrequencyPreviewMode(FrequencyPreviewMode mode);
    // The selected photo layer's frame on that canvas (photoLayerFrame: its crop fitted and centred,
    // the whole picture while the crop is edited); none without a layer or its picture, in a
    // timeline workspace or for a zero size. The application's editor service answers with it.
    std::optional<MaskCanvasGeometry> selectedLayerCanvasGeometry() const;
    // The editor service's geometry, through which canvas points reach the selected layer.
    std::optional<MaskCanvasGeometry> maskCanvasGeometry() const { return services_.editor->maskCanvasGeometry(*this); }
    std::optional<NormalizedPoint> normalizedImagePoint(double x, double y) const;

    // ---- photo crop (StudioStorePhotoCrop.cpp) ----
    // Writes the selected layer's crop (none removes it); an invalid crop is refused. One undo
    // step outside a gesture; nothing when the project stays the same.
    void setPhotoCrop(const std::optional<ImageCrop>& crop);
    // Locks the ratio (width ÷ height in source pixels) by fitting the largest frame of it inside
    // the crop, centred; none frees the ratio and keeps the frame.
    void setPhotoCropAspectRatio(std::optional<double> ratio);
    // A crop field typed in percent of the source: 0 left, 1 top (moving the crop), 2 width,
    // 3 height (resizing it from its left and top edges, both sides when a ratio is locked).
    void setPhotoCropField(int index, double percent);
    // Applies the crop: commits a drag and returns to the "색상" tab; false outside crop mode.
    bool exitPhotoCropMode();
    // The selected photo's size after its crop, in the image workspace, when it can become the
    // image canvas; none otherwise.
    std::optional<ImageCanvas> croppedPhotoPixelSize() const;
    // Sets the image canvas to croppedPhotoPixelSize as one undo step, with its status text.
    void fitCanvasToCroppedPhoto();
    // The crop drag on the canvas, at canvas points (fractions, y up from the bottom): a press on
    // the picture in crop mode starts it; the whole drag is one undo step when it ends.
    void beginPhotoCropGesture(NormalizedPoint at);
    void updatePhotoCropGesture(NormalizedPoint at);
    void commitPhotoCropGesture();
    const std::optional<PhotoCropGesture>& photoCropGesture() const { return photoCropGesture_; }
    // Sets a numeric property of the selected clip: start, duration and sourceIn through the
    // timeline edits, keyframed motion values into a keyframe at the playhead.
    void setSelectedClipTiming(double TimelineClip::*property, TimelineEditTimingPolicy policy, double value);
    // Removes the clip with its link group, without closing the gap; silent when nothing is removed.
    void deleteClip(const Uuid& clipID);
    // Selects the empty stretch of the lane at `time`; false (selection cleared) when there is none.
    bool selectTimelineGap(const TimelineTrackKey& lane, double time);
    // The selected gap while it still describes the project, otherwise none.
    std::optional<TimelineGap> currentTimelineGap() const;
    void clearTimelineGapSelection();
    // Closes the selected gap on every track as one undo step; refusals go to `error`.
    void deleteSelectedTimelineGap();
    // The delete command: the selected gap when there is one, otherwise the selected clip.
    void deleteTimelineSelection();
    // Removes the stretch between the edit time (default: the transport's) and the nearest edit
    // point of the reference lane from every track, as one undo step, with its status text.
    void rippleTrim(TimelineRippleDirection direction, std::optional<double> time = std::nullopt);
    // Moves the clip (with its linked clips) to another track of its role as one undo step and
    // names the lane in `status`; a refusal's message goes to `status`. Nothing while busy,
    // outside the timeline workspaces, for a clip that is gone or already on that track.
    void moveClipToTrack(const Uuid& clipID, int track);
    // Docks the timeline (or floats it) and says where in `status`.
    void placeTimeline(TimelinePlacement placement);
    // Puts a new clip list into the project as one undo step (schema raised, date stamped).
    void commitClipList(CowList<TimelineClip> clips);
    // Throws the refusal of the project with `clips` by the project rules and the video engine's
    // check (clip values of the clips the current project does not share, overlaps over all), then
    // kLinkedSourceRangeMessage for a clip past the end of its source; a list left empty passes.
    // Every clip edit runs it before its result is committed (the drag router's steps and the
    // inspector's fields among them).
    void checkClipsWithVideoEngine(const CowList<TimelineClip>& clips) const;

    // Clip speed and the clip operations of the timeline's menus (StudioStoreClipOperations.cpp).
    // Whether the clip's speed may change now: not busy, a timeline workspace, a video or audio clip.
    bool canChangeSpeed(const Uuid& clipID) const;
    bool canEditClipSpeed(const Uuid& clipID) const { return canChangeSpeed(clipID); }
    // Plays the clip's link group at `rate` (1 normal) as one undo step, the playhead kept within
    // the timeline; throws StudioError with the refusal.
    void setClipSpeed(const Uuid& clipID, bool preservesPitch, double rate);
    // Ends text editing and an open gesture, then selects the clip and its asset.
    void selectClip(const Uuid& clipID);
    // Asks for a new name ("클립 이름") and renames the clip as one undo step.
    void promptRenameClip(const Uuid& clipID);
    // Appends a copy of the clip's link group at the end of the sequence and selects the copy.
    void duplicateClipAtEnd(const Uuid& clipID);
    // Gives the clip's link group the label (none: no label) as one undo step.
    void setClipLabel(std::optional<TimelineClipLabel> label, const Uuid& clipID);
    // Selects the clip's asset and shows the media library.
    void revealClipInMedia(const Uuid& clipID);
    // Removes the clip's link group and closes the span it leaves on every track.
    void rippleDeleteClip(const Uuid& clipID);

    // Linking, detaching and enable switches (StudioStoreTimelineCommands.cpp).
    // What every timeline command runs first: text editing ends, an open gesture is committed.
    void finishInteractiveEditing();
    bool canToggleClipLink(const TimelineClip& clip) const;
    std::string linkMenuTitle(const TimelineClip& clip) const;
    // Unlinks the selected clip's group, detaches a combined clip's sound, or links the clip to
    // its one candidate; each with its status text, never a message.
    void toggleClipLink();
    bool canDetachAudio(const TimelineClip& clip) const;
    // Unlinks a linked group, or puts the selected video clip's sound into a clip of its own on a
    // free audio track (examining the file first when its sound is not known); failures to `error`.
    void detachSelectedClipAudio();
    // Throws StudioError when the asset has no sound or no audio track is free.
    void detachAudio(const TimelineClip& clip, const MediaAsset& asset);
    void toggleSelectedClipEnabled();
    // Track numbers 0…15 within the role.
    void toggleTrackEnabled(TimelineMediaRole role, std::int64_t track);
    // A new adjustment layer from the playhead's frame to the end of the timeline, on the video
    // track above the picture clips it covers, selected; refusals go to `error`.
    void addAdjustmentLayer();
    // Appends the asset's clips after the last clip of track 0 of its role (its sound on a free
    // audio track), examining a video of unknown sound first; failures go to `error`.
    void addAssetToTimeline(const MediaAsset& asset);
    // Throws the placement's refusal.
    void appendAssetClips(const MediaAsset& asset);
    void addMotionKeyframeAtPlayhead();
    // The keyboard's and the razor's split: the given clip (else the selected one) with its link
    // group at the frame of `time`, pausing first; the right piece becomes the selection and
    // `error` is cleared. A refusal, the video engine's check included, goes to `error`.
    void splitSelectedClipAtPlayhead(std::optional<Uuid> clipID, double time);
    // Seeks, pausing, to the previous (direction < 0) or next edit point: 0, the timeline's end and
    // every clip's start and end, at least half a frame from the current time.
    void seekToEditPoint(int direction);
    // Applies a change to the adjustments being edited: the selected colour node, else the
    // selected clip (timeline workspaces) or layer, as one undoable change.
    void updateColorTargetAdjustments(const std::function<void(Adjustments&)>& change);
    // Whether the selected clip's colour may be edited as a whole: it has no colour graph, or the
    // graph's selected node is a correction node.
    bool canApplyClipColorEdits() const;
    // Replaces the colour target's whole adjustments as one undoable change (nothing when equal);
    // a graph that the new values break is refused through `error`.
    void replaceColorTargetAdjustments(const Adjustments& adjustments);
    // The clip the audio panels edit: the selected clip, or the audio clip linked to a selected
    // video clip; none when the selection carries no sound.
    std::optional<TimelineClip> audioTargetClip() const;
    // Validates the settings and writes them to the audio target as one undoable change; nothing
    // while busy, without a target or when they equal the target's current (or default) settings.
    void applyClipAudioSettings(const ClipAudioSettings& settings);
    // The audio target's settings, or the default settings without a target or settings.
    ClipAudioSettings audioTargetSettings() const;
    // Edits of the audio target's settings, each one undo step (or part of the open gesture):
    // nothing while busy or without a target, a refused value goes to `error`, and nothing is
    // written when the result equals the current (or default) settings.
    void setAudioEffectsEnabled(bool enabled);
    void setAudioReverbPreset(AudioReverbPreset preset);
    // Creates the starting voice enhancement (75 %, clarity 25 %, levelling 35 %, low cut) when there is none.
    void setVoiceEnhancementEnabled(bool enabled);
    void updateAudioEffects(const std::function<void(ClipAudioSettings&)>& change);
    void setAudioEffectsValue(double value, double ClipAudioSettings::*field);
    // Removes the target's settings; nothing when it has none.
    void resetAudioEffects();
    // File commands of the inspector; they run their own panels.
    void importLUT();
    void exportAdjustmentsPreset();
    void importAdjustmentsPreset();

    // Panel layout and sheet commands.
    void savePanelLayout();
    void presentExportSettings();
    void presentBatchExport();

    // Export (StudioStoreExport.cpp). Each refuses to start while other heavy work runs, runs off
    // the main thread with progress in `progress` and the outcome in `status` and `error`, and
    // never writes over a file: a failed or cancelled export leaves no file behind.
    // The sheet's confirm: the batch photo export when it was asked for, else a save panel.
    void chooseExportDestination(const ExportSettings& settings);
    // One movie, sound or photo file of the current sequence or photo; cancelled through exportTask.
    void exportTo(const std::filesystem::path& destination, const ExportSettings& settings);
    // Plans the export of everything and asks for the folder.
    void chooseExportAllDestination(const ExportSettings& settings, ExportAllGrouping grouping);
    // Writes each job into the folder's "영상", "오디오" or "사진" subfolder; a failed job is one
    // line of `error` and the run goes on. Cancelled through exportTask.
    void exportAll(std::vector<ExportAllJob> jobs, const std::filesystem::path& folder);
    // Asks for a folder and writes every photo layer there as "<source>_보정"; not cancellable.
    void chooseBatchExportDestination(const ImageExportSettings& settings);
    void revealSavedDocument();
    void chooseAndImportMedia(std::optional<Uuid> identifier);
    // Brings files into the project in the stored import order, into the bin (the top level when
    // absent): files the project holds are skipped, the others are read off the main thread and
    // added as one undoable edit; the status counts them and `error` lists the failures.
    void importMedia(const std::vector<std::filesystem::path>& files, std::optional<Uuid> binID);

    // Media library items. Each command does nothing when it cannot act or would change nothing;
    // a change is one undoable step through applyDocumentEdit.
    // Selects the asset and what shows it: its first clip (and the playhead there) in timeline
    // workspaces; in photo workspaces a photo's layer, made on first open.
    void openMediaAsset(const Uuid& assetID);
    void moveMediaAsset(const Uuid& assetID, const std::optional<Uuid>& binID);
    void reorderMediaAsset(const Uuid& assetID, const Uuid& target, bool after, const std::vector<Uuid>& visibleOrder);
    void renameMediaAsset(const Uuid& assetID);
    // Refused, silently, while a layer, clip, multicam angle or carousel page uses the asset.
    void removeMediaAsset(const Uuid& assetID);
    // The text typed into a modal prompt, trimmed; absent when cancelled or blank.
    std::optional<std::string> promptForText(const std::string& title, const std::string& initialText);
    // The row menu of an asset, built from the state of the moment. `visibleOrder` is the order
    // the rows show (absent: the library's order); `didReorder` runs after a move up or down.
    std::vector<StoreMenuItem> mediaAssetContextMenu(const Uuid& assetID,
                                                     const std::optional<std::vector<Uuid>>& visibleOrder,
                                                     std::function<void()> didReorder);
    void updateRetouchBrushSettings(double hardness, double separationRadius);
    void selectRetouchMode(RetouchBrushMode mode);

    // ---- the card-news carousel (StudioStoreCarousel.cpp) ----
    // Each change below runs for the editor of `sessionID` only, in the photo workspaces, while
    // not busy and when the project has a carousel; otherwise it refuses (false) silently. The
    // changed copy is validated (a refusal's message goes to `error`, nothing changes) and becomes
    // one undo step unless an editing gesture is open. True also when nothing changed.
    bool setCarouselSize(const Uuid& sessionID, CarouselSizePreset size);
    // The card at index swaps places with the one at index + offset.
    bool moveCarouselPage(const Uuid& sessionID, std::size_t index, int offset);
    // Inserts the card directly behind the card at index.
    bool insertCarouselPage(const Uuid& sessionID, const CarouselPage& page, std::size_t index);
    bool removeCarouselPage(const Uuid& sessionID, std::size_t index);
    bool updateCarousel(const Uuid& sessionID, const std::function<void(CarouselDocument&)>& change);
    // Before the editor opens: closes an open gesture and gives the project a one-card carousel
    // when it has none (one undo step). False, with no message, while busy or in a timeline workspace.
    bool prepareCarouselDocument();
    bool canStepCarousel(const Uuid& sessionID, bool redo) const { return canStepHistory(sessionID, redo); }

    // ---- media dropped on the timeline (StudioStoreMediaDrop.cpp) ----
    // A drag of the asset (or of a range of it) as of now: project, session, workspace and path.
    MediaTimelinePayload timelinePayload(const MediaAsset& asset, const std::optional<SourceMediaRange>& range) const;
    // Whether the payload still names an asset of this project and session in a timeline
    // workspace; says nothing and ignores the busy state (callers test it).
    bool canDropMediaOnTimeline(const MediaTimelinePayload& payload) const;
    // Places the payload's asset; a video whose sound was never read is read again first (the
    // timeline import operation). A refusal goes to `error`; true when clips were placed or the
    // reading started.
    bool dropMediaOnTimeline(const MediaTimelinePayload& payload, const TimelineMediaPlacement& placement);
    // Places the assets (refreshing library records of the same files) as one undo step, selects
    // the first new clip and moves the playhead there. Throws StudioError, changing nothing.
    bool placeMediaAssets(const std::vector<MediaAsset>& assets, const TimelineMediaPlacement& placement,
                          const std::optional<SourceMediaRange>& range);
    // Starts the timeline import operation: the files (file URL texts) are read off the main
    // thread and placed, unless the window moved on (session, operation or project changed).
    // Nothing happens while busy or while another operation runs.
    void importDroppedMediaFiles(const std::vector<std::string>& urls, const TimelineMediaPlacement& placement,
                                 const StudioProject& dropProject, const std::optional<SourceMediaRange>& range);
    // Ends the operation when it is still the current one of that session.
    void endTimelineImportOperation(const Uuid& operationID, const Uuid& sessionID);
    // Ends whatever operation runs; its result is dropped without a message.
    void cancelTimelineImportOperation();
    bool hasTimelineImportTask() const { return timelineImportCancel_ != nullptr; }
    // ---- the shots of the effect workspace and loop playback over one (StudioStoreEffectShots.cpp) ----
    // The timeline's picture and caption clips in shot order (start, track, identifier text).
    std::vector<TimelineClip> effectShots() const;
    // In the motion workspace: the selected caption clip's span, else the span the selection or
    // the playhead gives (EffectWorkRange::resolve); none elsewhere.
    std::optional<EffectWorkRange> currentEffectWorkRange() const;
    // The current shot while looping is on and the home screen is hidden; the transport loops over it.
    std::optional<EffectWorkRange> effectLoopRange() const;
    // Selects the shot's clip (motion workspace, not busy, a listed shot), pausing first, and
    // brings a playhead outside the shot to its start.
    void selectEffectShot(const Uuid& clipID);
    // Selects the shot under the playhead, whatever is selected now.
    void selectEffectShotAtPlayhead();
    // Selects the shot `offset` places before (negative) or after the current one in the list.
    void stepEffectShot(int offset);
    // Loops over the current shot; turning it on without a current shot leaves it off.
    void setEffectLoopEnabled(bool enabled);
    // Moves the selection onto the current shot's clip when they differ.
    void syncEffectSelectionToWorkRange();

    // ---- effects of the selected clip or layer, and effects dropped on clips (StudioStoreEffects.cpp) ----
    // Whether effect commands may change the target now: not busy; in timeline workspaces a
    // selected adjustment layer or picture clip whose asset exists; elsewhere a selected layer.
    bool canEditEffects() const;
    // The selected clip in timeline workspaces, the selected layer otherwise (it may name nothing).
    std::optional<Uuid> effectTargetID() const;
    // The target's effect list; empty without a target.
    std::vector<EditorEffect> targetEffects() const;
    // Appends a new effect of the kind with its defaults (a zoom fitted to the selected clip) as
    // one undo step, selects it, names it in `status` and records it among the library's recent
    // items; its id, or none when nothing was added.
    std::optional<Uuid> addEffect(EffectKind kind);
    // Appends a copy of the effect with a new id and selects it; no status.
    std::optional<Uuid> addEffect(const EditorEffect& effect);
    // Appends the recipe's preset effect, records the recipe as recent and names it in `status`.
    std::optional<Uuid> applyEffectRecipe(EffectRecipe recipe);
    // Whether the dragged effect may land on the clip: not busy, a valid payload of this project and
    // document session, a kind the workspace offers, the video or motion workspace, and a clip that
    // is an adjustment layer or a picture clip whose asset exists. Refusals are silent.
    bool canDropEffect(const EffectDragPayload& payload, const Uuid& clipID) const;
    // Selects the clip (and its asset) and adds the effect or recipe to it as one undo step, then
    // shows the effects category; true when an effect was added.
    bool dropEffect(const EffectDragPayload& payload, const Uuid& clipID);
    // The selected clip's name in timeline workspaces, the selected layer's otherwise; none
    // when the target names nothing.
    std::optional<std::string> effectTargetName() const;
    // Commands on the target's list. Each accepted change is one undo step (none of its own while
    // a gesture is open); refusals (no target, busy, unknown id, a move off the list, an invalid
    // result) change nothing and say nothing. All but the parameter and settings setters end an
    // open gesture first.
    void removeEffect(const Uuid& effectID);
    // Inserts a copy with a new id right after the effect; the copy's id, or none when refused.
    std::optional<Uuid> duplicateEffect(const Uuid& effectID);
    // Swaps the effect with its neighbour `by` places away (-1 earlier, +1 later in the order).
    void moveEffect(const Uuid& effectID, int by);
    void setEffectEnabled(const Uuid& effectID, bool isEnabled);
    // Returns the effect to its kind's defaults, keeping its id and enabled flag.
    void resetEffect(const Uuid& effectID);
    // Puts a valid effect of the target into `effectClipboard`; never changes the project.
    void copyEffect(const Uuid& effectID);
    // Appends the clipboard's effect with a new id, without its time range and clock offset (a
    // zoom refitted to the selected clip); the new id, or none when refused.
    std::optional<Uuid> pasteEffect();
    // Sets one parameter of the kind's table, clamped to its range; a value that is not finite
    // or a parameter the kind lacks is ignored.
    void setEffectParameter(EffectParameterID parameter, const Uuid& effectID, double value);
    // Sets the key colour and/or the matte view of a chroma-key effect, from its defaults when unset.
    void updateChromaKey(const Uuid& effectID, std::optional<RGBColor> color, std::optional<bool> showsMatte);
    // Sets the corners of a corner-pin effect; corners outside -1…2 or not strictly convex in
    // their order are ignored.
    void setCornerPin(const Uuid& effectID, const CornerPinSettings& corners);
    void setZoomTransition(const Uuid& effectID, const ZoomTransitionSettings& settings);
    // Re-anchors a zoom's clock on the selected clip, keeping its durations.
    void resyncZoomTransitionClock(const Uuid& effectID);
    // Limits an effect of the selected clip to a stretch of its clock (none: the whole clip);
    // video and motion workspaces only.
    void setEffectTimeRange(const Uuid& effectID, const std::optional<EffectTimeRange>& range);
    // The page of the effects panel ("모션" also turns the motion area to its presets); in the
    // video-editing workspaces the library opens for "효과" and "모션" and any other page shows
    // the effects panel.
    void selectEffectsPage(const std::string& page);

    // The window's source monitor, made when it is first opened; it stays for the store's life.
    Published<std::shared_ptr<SourceMonitorController>> sourceMonitor;
    // Opens the asset in the source monitor (not while busy, nor for an unknown asset).
    void openSourceMonitor(const Uuid& assetID);
    // Whether what the source monitor opened still belongs to this window's document.
    bool isCurrentSourceContext(const SourceMonitorContext& context) const;
    // Closes the source monitor when there is one; forgets its ranges when asked.
    void closeSourceMonitor(bool clearMarks);
    // Turns a file into a new media asset (off the main thread).
    const std::function<MediaAsset(const std::string&)>& mediaAssetLoader() const { return loadMediaAsset_; }

    // Liquify, focused panels.
    struct LiquifyGestureSegment {
        Uuid session;
        std::uint64_t revision = 0;
        Uuid layerID;
        std::size_t index = 0;
        LiquifyStroke stroke;
        friend bool operator==(const LiquifyGestureSegment&, const LiquifyGestureSegment&) = default;
    };
    struct CanvasPoint {
        double x = 0;
        double y = 0;
    };
    std::optional<LiquifyGestureSegment> applyLiquifySegment(const std::optional<LiquifyGestureSegment>& previous,
                                                             CanvasPoint from, CanvasPoint to);
    void updateLiquifyPreparation();
    void setFocusedPanels(bool value);

    // Previews.
    void refreshPreview();
    PhotoPreviewContext currentPhotoPreviewContext() const;
    VideoPreviewContext currentVideoPreviewContext() const;
    void clearScopeResults();
    // Hands a picture to the scopes: kept as the one waiting frame (replacing an older one) while
    // the scopes are shown off the home screen, analysed one at a time off the main thread; a
    // result of an older scope generation is dropped. Otherwise the frame is dropped.
    void submitScopeFrame(const imaging::Image& picture, ScopeSignal signal);
    // Whether a click on the photo canvas may select a layer now: the image workspace, not busy,
    // not comparing, and no other canvas tool (crop, colour picking or range preview, masks,
    // liquify, retouch, source picking, selection tools) takes the click.
    bool canSelectLayerOnCanvas() const;
    // Selects the topmost visible layer with a visible pixel under the click (x, y fractions of the
    // canvas, y up from the bottom edge). The hit test runs off the main thread; a newer click
    // cancels an older one, and the result is applied only when the project, session and
    // selection are unchanged. A miss keeps the selection; a failure goes to `error`.
    void selectLayerOnCanvas(double x, double y);
    // Selects a layer of the project and its asset, in the photo workspaces; nothing for a missing layer.
    // Ends text editing and an open gesture first; in the raw workspace the preview is refreshed.
    void selectImageLayer(const Uuid& layerID);

    // ---- photo layer commands (StudioStoreLayerCommands.cpp) ----
    // `layers` run bottom to top: up and to the front mean towards the end. Each command that
    // changes the stack ends text editing and an open gesture first (recorded as its own step) and
    // records its change as exactly one undo step; one that finds nothing to do does nothing.
    // Delete, move and visibility do nothing in the timeline workspaces.
    // Removes the layer; the status line becomes "<name> 레이어 삭제".
    void deleteImageLayer(const Uuid& layerID);
    // A copy directly above the layer, named "<name> 복사", with new layer, mask, mask component and
    // effect identifiers; the copy becomes selected. Works in every workspace.
    void duplicateImageLayer(const Uuid& layerID);
    // Moves the layer by `step` places (positive: up); nothing when the target lies outside the stack.
    void moveImageLayer(const Uuid& layerID, int step);
    // Moves the dragged layer directly above the target; nothing for unknown or equal identifiers.
    void moveImageLayerAbove(const Uuid& draggedID, const Uuid& targetID);
    void toggleImageLayerVisibility(const Uuid& layerID);
    // Whether a result rendered for `requestRevision` may still be shown.
    bool acceptsPreviewResult(int requestRevision) const;
    // Shows a rendered photo unless it is stale: dropped on the home screen, in a timeline
    // workspace, for another context, or for an older revision outside a gesture. An error is
    // shown only for the newest revision. True when a picture was shown.
    bool presentPhotoPreview(const PhotoPreviewRequest& request, const dispatch::Outcome<PhotoPreviewResult>& outcome,
                             double seconds);
    // The photo renderer found nothing more to do: the busy indicator ends unless a gesture is open.
    void photoPreviewRendererBecameIdle();
    // Whether a prepared timeline may still be shown: in a timeline workspace, for the current
    // context, for a project whose player layout equals the current project's, and for the
    // newest revision unless a gesture is open.
    bool acceptsVideoPreview(const VideoPreviewRequest& request) const;
    // A shown preparation ends the pending layout and the busy indicator; a failed one shows its
    // Korean message (anything else the general one).
    void videoPreviewShown();
    void videoPreviewFailed(std::exception_ptr failure);
    // The clips the shown timeline preview left out because their files are missing or cannot
    // serve them, each with its Korean reason: the monitor says them at the playhead and the media
    // panel marks their assets offline.
    Published<std::vector<videoengine::OfflineClip>> offlinePreviewClips;

    // ---- photo adjustment clipboard (StudioStorePhotoAdjustments.cpp) ----
    // Photo workspaces only; a layer id of none stands for the selected layer. Each operation
    // first ends text editing and an open gesture. A paste onto any number of photos is one undo
    // step; refusals the user cannot act on are silent, the others set `error`.
    Published<std::optional<PhotoAdjustmentClipboard>> photoAdjustmentClipboard;  // this window's, never saved
    void copyPhotoAdjustments(const std::optional<Uuid>& layerID);
    bool pastePhotoAdjustments(const std::optional<Uuid>& layerID, const PhotoAdjustmentGroups& groups);
    // Sets the groups of the layer back to the neutral values; the clipboard stays as it is.
    bool resetPhotoAdjustments(const std::optional<Uuid>& layerID, const PhotoAdjustmentGroups& groups);
    // What the selective-paste sheet works from; none while busy, without a clipboard or photo layer.
    std::optional<PhotoAdjustmentPasteRequest> makePhotoAdjustmentPasteRequest(const std::optional<Uuid>& layerID);
    // Pastes the request's own clipboard onto chosen targets of it, while the request is current.
    bool pastePhotoAdjustments(const PhotoAdjustmentPasteRequest& request, const std::set<Uuid>& layerIDs,
                               const PhotoAdjustmentGroups& groups);
    // The one change of the project all of them make; true also when it changes nothing.
    bool applyPhotoAdjustmentClipboard(const PhotoAdjustmentClipboard& clipboard, const std::set<Uuid>& layerIDs,
                                       const PhotoAdjustmentGroups& groups,
                                       const PhotoAdjustmentPasteRequest* request = nullptr);

    // ---- projects, sessions, recovery and recent projects ----
    // (StudioStoreSessions.cpp, StudioStoreProjects.cpp, StudioStoreSaving.cpp,
    // StudioStoreAutosave.cpp, StudioStoreRelink.cpp)
    std::filesystem::path recoveryDirectory;               // session records, recovery copies, recents
    std::optional<ManagedProjectStorage> managedStorage;   // present: projects live in managed folders
    Published<std::vector<std::filesystem::path>> recoveryFiles;  // newest first
    Published<bool> hasRecovery{false};
    Published<std::vector<RecentProject>> recentProjects;
    // The assets the last managed save left offline (no readable file of theirs), in project
    // order; the media panel checks its rows' files again when it changes.
    Published<std::vector<Uuid>> offlineMedia;
    // Assets whose files read again: they leave `offlineMedia`, and the status line's saved notice
    // stops naming them.
    void forgetOfflineMediaReadAgain(const std::vector<Uuid>& assets);
    dispatch::SerialQueue recoveryQueue{"app.kavri.recovery"};

    void refreshRecoveryFiles();
    void restoreLastSession();
    struct RecoveryCandidate {
        std::filesystem::path url;
        StudioProject project;
    };
    std::optional<RecoveryCandidate> loadRecoveryCandidate(const std::filesystem::path& url,
                                                           const std::optional<AutomaticProjectSession>& record) const;
    // False when refused, deferred (a managed project is saved first) or failed.
    bool openProject(const std::filesystem::path& url, bool restoring);
    void chooseAndOpenProject();
    bool confirmProjectSwitch();
    // Answers through `done`: true when the new project is in place.
    void newProject(const std::string& name, Workspace workspace, std::function<void(bool)> done = nullptr);
    void saveProject(bool choosingLocation);
    void recordRecentProject(const std::filesystem::path& url, const std::optional<std::filesystem::path>& previous);
    void adoptSavedProject(const StudioProject& saved, const StudioProject& snapshot,
                           const std::optional<std::filesystem::path>& previousURL, const std::filesystem::path& savedURL);
    using AssetsByID = std::map<Uuid, const MediaAsset*>;
    static void rebaseMediaLocations(StudioProject& project, const AssetsByID& saved, const AssetsByID& snapshot,
                                     const std::optional<std::string>& oldFolder, const std::string& newFolder);
    // The autosave's file work once its quiet period passed; `finished` runs on the main queue.
    void writeAutosave(std::function<void()> finished);
    void relinkMissingMedia();

    // ---- inspector edits (StudioStoreInspector.cpp) ----
    // Applies `edit` to a copy of the project and commits the copy as one undo step (joining the
    // open editing gesture instead, when there is one); nothing happens when the copy is unchanged.
    void applyProjectEdit(const std::function<void(StudioProject&)>& edit);
    // One number of the colour target's adjustments, written unclamped: the selected colour node
    // when the selected clip has a colour graph (correction nodes only), else the selected clip or
    // photo layer. Not-finite values are ignored.
    void setActiveAdjustment(AdjustmentField field, double value);
    // A motion property of the selected clip as shown at the playhead (keyframes evaluated there);
    // 0 without a selected clip.
    double currentMotionValue(double TimelineClip::*property) const;
    // The colour target's film look ("none": no look), and dropping its LUT.
    void applyFilmLook(const std::string& look);
    void removeLUT();
    // A saved preset laid onto the colour target once it passes the preset check (a failure is
    // `error`). The target keeps its own LUT: a preset never names the files opened next.
    void applyPhotoPreset(const Adjustments& preset);
    // The colour target's AI colour recipe: its strength (limited to 0…1), or removed. Nothing
    // happens when the target has no recipe.
    void setOwnColorStrength(double strength);
    void removeOwnColorRecipe();
    // The colour target's colour and portrait settings back to the neutral set.
    void resetColorAndPortrait();
    // Renames the first clip (clips true) or photo layer with the id, trimmed; names that are
    // blank or longer than 240 characters are ignored. A layer rename closes an open gesture first.
    void renameLayerOrClip(const Uuid& id, const std::string& name, bool clips);
    // Every photo layer receives the active adjustments, as one undo step.
    void applyAdjustmentsToAllPhotoLayers();
    // The end of a slider drag: closes the gesture and commits it as one undo step, whether or not
    // a beginning was seen.
    void finishSliderEditing();
    // The selected clip's layer tracking switched on or off, or removed.
    void setLayerTrackingEnabled(bool enabled);
    void removeLayerTracking();
    // Switches or removes a mask of the selected clip (a colour node's when `nodeID` is given).
    void updateSelectedClipMask(const Uuid& maskID, const std::optional<Uuid>& nodeID, bool remove,
                                std::optional<bool> isEnabled);
    // Opens the selected clip's own masks for editing on the monitor: the first mask and its first
    // component selected, the masks panel shown, mask editing on.
    void normalizeVideoMaskSelection();
    // Selects one mask of the current video-mask target (the clip's own masks, or the colour node's)
    // with the given component, else its first; nothing for a mask the target does not hold.
    void selectVideoMask(const Uuid& maskID, const std::optional<Uuid>& componentID);
    // Makes a correction node of the selected clip's colour graph the video-mask target.
    void editColorNodeMask(const Uuid& nodeID);
    // Keeps the photo mask selection valid for the selected layer: its first mask when the
    // selected one is gone, and its first range component (or none) for a stale component.
    void normalizeMaskSelection();

    // ---- masks of the selected photo layer (StudioStoreMasks.cpp) ----
    // The mask with the selected id, else the layer's first; none without masks or photo layer.
    std::optional<LayerMask> selectedLayerMask() const;
    std::optional<MaskComponent> currentMaskComponent() const;
    // Selects a mask of the selected layer (its first range component, mask editing off).
    void selectMask(const Uuid& maskID);
    // Selects a component of the selected mask and takes its tool and operation; mask editing
    // goes on for drawn shapes and off for raster and range components.
    void selectMaskComponent(const Uuid& componentID);
    // Turning mask editing on turns off colour picking, liquify, retouch and source picking.
    void setMaskEditingEnabled(bool on);
    // Chooses the tool and operation of the next component (in a new mask when asked or when the
    // layer has none) and starts drawing.
    void activateMaskTool(MaskTool tool, MaskOperation operation, bool newMask);
    // Appends "마스크 <n>" to the selected layer, selects it and starts drawing.
    void createMask();
    // A press on the photo canvas (canvas unit coordinates): starts a component of the mask tool
    // under an editing gesture, or adds a polygon vertex. Nothing off the layer's picture.
    void beginMaskStroke(std::optional<MaskOperation> operationOverride, double x, double y);
    // A drag position: extends the brush stroke (points half a pixel apart) or moves the shape's
    // second point.
    void continueMaskStroke(double x, double y);
    // Changes the selected mask of the selected layer through one project update.
    void updateSelectedLayerMask(const std::function<void(LayerMask&)>& change);
    void updateSelectedMaskInProject(const std::function<void(StudioProject&, const Uuid& layerID, const Uuid& maskID)>& change);
    void resetSelectedMaskAdjustments();
    void clearSelectedMaskComponents();
    // The brush radius in pixels of the selected layer's picture, and the range the slider allows.
    double maskBrushPixelRadius() const;
    std::pair<double, double> maskBrushPixelRadiusRange() const;
    void setMaskBrushPixelRadius(double pixels);
    // Hides every mask of the selected photo layer, or shows them again as they were.
    void toggleAllMaskEffects();

    // ---- range components and mask colour picks (StudioStoreMaskCanvasSampling.cpp) ----
    // Set exactly while a colour range waits for a colour picked on the photo.
    Published<std::optional<MaskColorSampleTarget>> maskColorSampleTarget;
    // A new colour range (then picking its colour) or luminance range in the selected mask or a new
    // one; photo workspaces only, not while busy.
    void addColorRangeMask(MaskOperation operation, bool asNewMask);
    void addLuminanceRangeMask(MaskOperation operation, bool asNewMask);
    void addRangeMaskComponent(const MaskComponent& component, bool asNewMask);
    // Starts picking the current component's colour range from the photo, other canvas tools off.
    void beginMaskColorSampling();
    // The picked colour (0…1 each): the range's sample, and its saturation band on the first pick.
    void applyMaskColorSample(double red, double green, double blue);
    // Stores a valid, changed colour range into the current component (one undo step).
    void setCurrentColorRange(const ColorRangeMask& range);
    void clearMaskColorSampling();
    // The enabled states of a layer's masks saved by the last hide, by layer id (memory only).
    std::unordered_map<Uuid, MaskVisibilitySnapshot> maskVisibilitySnapshots;
    const std::optional<MaskGestureSession>& maskGesture() const { return maskGesture_; }
    // Gives the selected video clip a colour graph made from its correction (one undo step) when it
    // has none, selects its correction node and shows the colour nodes floating with the "색상" tool.
    void startVideoColorGraph();
    // Whether the colour nodes panel floats over a timeline workspace.
    bool isColorNodesPanelFloating() const;
    // Position, scale, opacity and keyframes of the selected clip back to neutral, when it is `clipID`.
    void resetSelectedClipGeometry(const Uuid& clipID);
    // Sets the selected photo layer's exposure, contrast, highlights and shadows from a measurement
    // of its photo, taken off the main thread while the store is busy, as one undo step. Nothing
    // starts while busy, in the timeline workspaces or without a selected photo layer with its
    // asset. A result is dropped, with its status, when the project, workspace, selected layer,
    // the layer or its asset changed meanwhile; a failure goes to `error` (StudioStoreAutoTone.cpp).
    void applyAutoTone();

    // ---- photo selection on the canvas (StudioStorePhotoSelection.cpp) ----
    // Canvas positions are fractions of the photo canvas, x from the left and y up from the bottom;
    // the store maps them into the selected layer's normalised points. Refusals are silent.
    Published<PhotoSelectionState> photoSelection;
    // (session, project, selected layer) in the image and raw workspaces with a selected photo layer.
    std::optional<PhotoSelectionOwner> currentPhotoSelectionOwner() const;
    bool isPhotoSelectionToolActive() const;
    bool photoSelectionPrefersLayerPointer() const;
    // A finished, valid selection of the current layer in the image workspace.
    bool hasPhotoSelection() const;
    bool hasPhotoPolygonPoints() const;
    void clearPhotoSelection();
    // Ends the tool: drops a live drag's shape, the polygon and the tool; a finished selection stays.
    void resetPhotoSelection();
    // Ends the other canvas modes and makes the tool draw on the selected layer.
    void selectPhotoSelectionTool(PhotoSelectionTool tool);
    void selectPhotoLayerPointer();
    void beginPhotoSelectionDrag(double x, double y);
    void updatePhotoSelectionDrag(double x, double y);
    void endPhotoSelectionDrag(bool cancelled);
    void appendPhotoPolygonPoint(NormalizedPoint point);
    // Turns the open polygon into the selection (or a component of its mask); false, keeping the
    // points, when it cannot close.
    bool closePhotoPolygon();
    void addMaskPolygonPoint(MaskOperation operation, double x, double y);
    // Deselect and invert change only the selection and are not undone; the conversions are one
    // undo step each.
    void deselectPhotoSelection();
    void invertPhotoSelection();
    void convertPhotoSelectionToMask();
    void copyPhotoSelectionToNewLayer();
    // The canvas keys: Escape, Delete and Return on an open polygon, Ctrl+D, Shift+Ctrl+I, Ctrl+J.
    // True when the key was consumed.
    bool handlePhotoSelectionKey(const PhotoSelectionKeyPress& key);

    // ---- creative panels and workspace presentations (StudioStoreStartup.cpp) ----
    // Shows the adjustments panel, or hides it keeping its place; the menu's inspector toggle.
    void setInspectorVisible(bool visible);
    // Shows the panel where it is (the histogram in its floating window) when the workspace
    // offers it; otherwise nothing.
    void showCreativePanel(CreativePanelKind kind);
    // Shows the panel at the placement (docks focus it) when the workspace offers it.
    void placeCreativePanel(CreativePanelKind kind, TimelinePlacement placement);
    // Hides the panel, keeping its placement and floating frame.
    void hideCreativePanel(CreativePanelKind kind);
    // Makes the panel the focused one and selects the navigation category that shows it.
    void focusCreativePanel(CreativePanelKind kind);
    bool isCreativePanelEnabled(CreativePanelKind kind) const;
    bool isCreativePanelVisible(CreativePanelKind kind) const;
    // Keeps the current arrangement as the workspace's presentation (in memory only).
    void recordWorkspacePresentation(Workspace workspace);
    // Sets the panel fields from the workspace's presentation (or its default), normalised.
    void applyWorkspacePresentation(Workspace workspace);
    // Writes the current workspace's presentation into the stored map; false when the settings
    // could not keep it.
    bool saveWorkspacePresentations(UserDefaults& defaults);

    // ---- editor navigation (StudioStoreNavigation.cpp) ----
    // None of these records an undo step; they change only the published panel and tool state.
    Published<CanvasNavigationTool> canvasNavigationTool{CanvasNavigationTool::edit};
    // The rail's action; a category the workspace does not offer changes nothing.
    void selectNavigationCategory(EditorNavigationCategory category);
    std::vector<CreativePanelKind> visibleCreativePanels(TimelinePlacement placement) const;
    bool showsRightAdjustmentsPanel() const;
    bool showsMediaLibrary() const;
    // Shows the effect library at `page` (unknown pages become "효과") in video workspaces, the
    // effects panel elsewhere.
    void openEffects(const std::string& page);
    void showInspectorTab(const std::string& tab);
    // In the video and motion workspaces: switches the canvas tools off, selects the caption clip
    // under the playhead (the topmost, then the latest starting) unless a caption clip is selected
    // already, and shows the "자막" tab of the inspector. Elsewhere nothing happens.
    void focusCaptionUnderPlayhead();
    // Like resetCanvasTools, but keeps colour picking and the point-range preview, and ends on
    // the tab with the adjustments panel shown.
    void openInspectorTab(const std::string& tab);

    // ---- captions (StudioStoreCaptions.cpp) ----
    // The caption clips of the project (a caption, not a title), stably sorted by start.
    std::vector<TimelineClip> captionClips() const;
    // What the caption inspector edits: the selected caption or title clip in the video and motion
    // workspaces, the selected text layer in the image and raw workspaces; none otherwise.
    std::optional<CaptionInspectorTarget> captionInspectorTarget() const;
    // Bring a caption clip (video and motion workspaces) or a text layer (image and raw) into the
    // inspector's "자막" tab; a clip's start is sought when the playhead lies outside it.
    void focusCaptionClip(const Uuid& clipID);
    void focusTextLayer(const Uuid& layerID);
    // The inspector's draft handed to the caption editor sheet and back.
    Published<std::optional<CaptionEditorHandoff>> captionEditorHandoff;
    void openCaptionEditor(const CaptionEditorDraft& draft);
    std::optional<CaptionEditorHandoff> pendingCaptionEditorHandoff() const;
    void returnCaptionEditorDraft(const CaptionEditorDraft& draft, const Uuid& handoffID);
    std::optional<CaptionEditorDraft> returnedCaptionEditorDraft();
    // Renders one picture per cue into a new folder under the caption media folder and places
    // the caption clips on the lowest free video track above the picture clips (or replaces one
    // caption clip), as one undo step; selects the first new clip. `done` gets the new clips'
    // identifiers in cue order, a StudioError or a cancellation; on failure nothing changes and
    // the run's pictures are deleted. A project in a managed folder is saved first. The pictures
    // are drawn on worker threads; any change of the project meanwhile, or `cancel`, ends the run.
    using CaptionMediaDone = std::function<void(dispatch::Outcome<std::vector<Uuid>>)>;
    void applyCaptionMedia(const std::vector<SubtitleCue>& cues, const CaptionStyle& style,
                           std::optional<Uuid> replacing, std::function<bool()> isCurrent, CaptionMediaDone done,
                           dispatch::CancellationToken cancel = {});
    // Draws the target's picture again for its current style off the main thread and points the
    // target at the new picture asset, patching the undo history alike, so that no undo step of
    // its own is recorded. `session` and `cancellation` are the store's when the edit began; a
    // change of the document state or of the target meanwhile ends it as cancelled.
    void refreshCaptionMedia(const CaptionInspectorTarget& target, const Uuid& session, int cancellation,
                             dispatch::CancellationToken cancel, std::function<void(dispatch::Outcome<void>)> done);
    // Writes every caption clip as one SRT (or WebVTT) file at a place the user chooses; failures
    // go to `error`. Nothing happens without caption clips.
    void exportSubtitles(bool asVTT);
    // Adds one caption from the inspector's composer and brings it into the inspector. `session`
    // and `cancellation` are the store's when the request began; a later undo, redo or another
    // document cancels it, and so does `cancel` (the inspector going away).
    void addCaption(const CaptionStyle& style, double start, double duration, const Uuid& session, int cancellation,
                    std::function<void(dispatch::Outcome<Uuid>)> done, dispatch::CancellationToken cancel = {});
    bool isCaptionRequestCurrent(const Uuid& session, const Uuid& projectID, Workspace workspace, int cancellation) const;
    // Commits the inspector's style of a caption clip or text layer (renamed after its text); one
    // undo step unless an editing gesture is open. Throws StudioError.
    void applyCaptionInspectorStyle(const CaptionStyle& style, const CaptionInspectorTarget& target);
    // Where caption pictures are written: "KAVRI Studio/Caption Media" in the application
    // support folder.
    std::filesystem::path captionMediaFolder() const;
    void resetCanvasTools();
    void stopColorSampling();
    void endMaskGesture();

    // ---- the keyframe page of the effect workspace (StudioStoreEffectKeyframes.cpp) ----
    // The motion keys of the selected picture clip, edited as numbers in the motion workspace.
    // Every edit carries the context its view drew with and is dropped silently once that is not
    // the current one (another clip, project or session, an undo or redo) or while busy. A rule
    // the edit breaks goes to `error`; each accepted change is one undo step (or part of the open
    // gesture).
    std::optional<EffectKeyframeContext> effectKeyframeContext() const;
    bool isEffectKeyframeContextCurrent(const EffectKeyframeContext& context) const;
    // Adds the start and end keys when missing and one at the clip time (absent: the playhead's);
    // the key now at that time, or none.
    std::optional<Uuid> addEffectKeyframe(const EffectKeyframeContext& context, std::optional<double> time = std::nullopt);
    // `value` in model units (a time is snapped to the frame grid); false when refused.
    bool setEffectKeyframeValue(const EffectKeyframeContext& context, const Uuid& keyframeID,
                                EffectKeyframeProperty property, double value);
    // The timing curve leaving the key; an invalid curve or the latest key is ignored.
    void setEffectKeyframeCurve(const EffectKeyframeContext& context, const Uuid& keyframeID, double x1, double y1,
                                double x2, double y2);
    bool deleteEffectKeyframe(const EffectKeyframeContext& context, const Uuid& keyframeID);
    // Pauses and seeks to the key (a key at the clip's end shows its last frame).
    void seekToEffectKeyframe(const EffectKeyframeContext& context, const Uuid& keyframeID);

    // ---- title clips typed over the program monitor (StudioStoreTitles.cpp) ----
    // Points are fractions of the picture from its top-left corner. Inserting writes the title's
    // picture off the main thread into "Title Media" of the recovery folder, then adds the title at
    // the playhead on a free video track as one undo step and selects it; `done` gets its id or
    // the refusal (StudioError). An edit of the project meanwhile refuses the insertion.
    void insertTitle(double x, double y, std::function<void(dispatch::Outcome<Uuid>)> done);
    // The topmost title playing at the playhead whose text lies under the point.
    std::optional<Uuid> titleClipID(double x, double y) const;
    // Typing into a title is one editing gesture: every accepted text change is applied at once,
    // and the whole typing becomes one undo step when it ends.
    void beginTitleEditing(const Uuid& clipID);
    // Applies the typed text (blank or refused texts are ignored; the name follows the text).
    void updateEditingTitleText(const std::string& text);
    // Ends typing: an untouched or emptied title is removed, otherwise its picture is rendered
    // again (off the main thread) into a new file beside the old one. `done` runs when it closed.
    void finishTitleEditing(const std::string& text, std::function<void()> done = {});
    // Whether a title picture is being written.
    bool isWritingTitlePicture() const { return !titleTasks_.empty(); }

    // ---- advanced colour settings and point-colour picking (StudioStoreAdvancedColor.cpp) ----
    // Set while point-colour picking is on; every assignment drops the sampling input and
    // refreshes the preview.
    Published<std::optional<PointColorSampleTarget>> pointColorSampleTarget;
    // The target's settings: the current adjustments' (the selected photo layer, clip or colour
    // node) or the selected photo layer's mask's; the default settings when there are none.
    AdvancedColorSettings advancedColorSettings(const ColorAdjustmentTarget& target) const;
    // Stores valid, changed settings for the target as one undo step (joining an open gesture).
    void setAdvancedColorSettings(const AdvancedColorSettings& settings, const ColorAdjustmentTarget& target);
    // Writes the settings into the selected photo layer (or its mask) of `project`.
    void writeAdvancedColorSettings(const AdvancedColorSettings& settings, const ColorAdjustmentTarget& target,
                                    StudioProject& project) const;
    // A binding that always reads the current settings but writes only while the window, project,
    // workspace, selection and colour node are those it was made for.
    AdvancedColorBinding advancedColorBinding(const ColorAdjustmentTarget& target);
    // Starts picking a point colour from the selected photo layer for the target, switching the
    // other canvas tools off; ignored in the timeline workspaces, without a photo layer or while busy.
    void beginPointColorSampling(const ColorAdjustmentTarget& target);
    void endColorSampling();
    // Whether the colour preview is for picking (not for a range preview).
    bool isColorSamplingActive() const;
    // What the photo preview shows instead of the composite: the input of a point pick on the
    // photo layer it began on, else the selected range of the previewed point colour; none while
    // comparing with the original, during a frequency preview, in a timeline workspace or without
    // a photo layer.
    std::optional<ColorPreviewRequest> colorPreviewRequest() const;
    // A click on the picking picture at (x, y), fractions from its left and bottom edges: adds the
    // pixel's colour as a new point colour of the target (one undo step) and ends picking. Ignored
    // until the picture on screen is the input of the current request.
    void samplePointColor(double x, double y);
    void openMulticamWindow();

    // ---- video masks of the selected clip (StudioStoreVideoMasks.cpp) ----
    // The target is the selected clip's own mask list, or, while videoMaskNodeID is set, the single
    // mask of that correction node of the clip's colour graph.
    // Whether masks can be edited now: a timeline workspace, not busy, a selected adjustment layer
    // or picture clip with a sized asset, and a correction node when a node is the target.
    bool hasVideoMaskTarget() const;
    // Whether the target clip's picture comes from a movie that automatic masks can analyse.
    bool videoMaskSourceIsVideo() const;
    CowList<LayerMask> videoMasks() const;
    // The selected mask and component of the target, falling back to the first ones.
    std::optional<LayerMask> videoMaskSelectionMask() const;
    std::optional<MaskComponent> videoMaskSelectionComponent() const;
    // Adds a shape mask ("<tool> 마스크 <n>", enabled, one default shape) to the target, selects it,
    // brings the playhead into the clip and shows the overlay; on a node that has its mask already,
    // the shape becomes a new component of that mask. None (nothing done) without a target or for
    // the brush. Returns the mask's id.
    std::optional<Uuid> addVideoShapeMask(MaskTool tool, MaskEffect effect);
    // Appends a new shape component with `operation` to the selected mask and selects it.
    std::optional<Uuid> addVideoMaskComponent(MaskTool tool, MaskOperation operation);
    void appendVideoMaskComponent(const MaskComponent& component, const std::optional<Uuid>& maskID);
    // Changes one mask of the target (none: the selected one) as one undo step; a change that
    // leaves the mask invalid or equal is dropped.
    void updateVideoMask(const std::optional<Uuid>& maskID, const std::function<void(LayerMask&)>& transform);
    // Makes the selected shape of the selected video mask follow the picture of the clip's source,
    // forwards or backwards from the playhead, and stores the position-and-size samples in its
    // animation as one undo step (StudioStoreVideoMaskTracking.cpp). Reports through status and
    // error only. The returned task is the run (empty when nothing started); cancelling it stops
    // the tracker and applies nothing. `finished` runs on the main queue once a started run ended.
    dispatch::Task<VideoMaskTrackResult> trackVideoMask(bool backward, std::function<void()> finished = {});
    // Gives the video clip (or its colour node) a mask that follows the people or the foreground
    // subject frame by frame, once the frame under the playhead proves the subject is there
    // (StudioStoreAutomaticVideoMask.cpp). Without an operation a clip gets a new mask; with one,
    // or on a node, the component joins the selected mask. One undo step; reports through status
    // and error only. The returned task is the validation (empty when nothing started); cancelling
    // it adds nothing. `finished` runs on the main queue once a started validation ended.
    dispatch::Task<void> addAutomaticVideoMask(VideoAutomaticMaskSelection selection,
                                               std::optional<MaskOperation> operation,
                                               std::function<void()> finished = {});

    // ---- local AI selection inputs (StudioStoreLocalAISelection.cpp) ----
    using LocalAISelectionCompletion = std::function<void(dispatch::Outcome<LocalAISelectionInput>)>;
    // The selected photo layer and its selected mask written into a new folder inside `folder`
    // ("source.png", "mask.png"). Throws StudioError kPhotoSelectionTargetMessage at once when there
    // is nothing to export; otherwise `done` gets the input, the export's error, or a cancellation
    // when the layer, mask or document changed meanwhile (the pictures are then removed).
    dispatch::Task<LocalAISelectionInput> prepareLocalAIPhotoSelection(const std::filesystem::path& folder,
                                                                       LocalAISelectionCompletion done);
    // The selected clip's selected video mask written frame by frame from the playhead (at most 3 s
    // at 12 frames per second) into a new folder inside `folder`. Throws StudioError
    // kVideoSelectionTargetMessage at once when there is nothing to export; a target changed
    // meanwhile gives kSelectionChangedMessage and removes the pictures.
    dispatch::Task<LocalAISelectionInput> prepareLocalAIVideoSelection(const std::filesystem::path& folder,
                                                                       std::function<void(double)> progress,
                                                                       LocalAISelectionCompletion done);

    // ---- multicam (StudioStoreMulticam.cpp) ----
    // Switches a placed multicam cut to another angle of its session as one undo step, after checking
    // the request against the live document and both angles' source files against their stored
    // signatures. Throws StudioError; a refusal changes nothing.
    void changeMulticamAngle(const MulticamAngleChangeRequest& request, const Uuid& angleAssetID);
    void revealProjectInFinder() { revealSavedDocument(); }

    const Services& services() const { return services_; }
    // The window's playback transport, made on first use over the services' player.
    EditorTransport& editorTransport();
    // Held weakly by callbacks that may outlive the store; empty once it is gone.
    std::weak_ptr<StudioStore*> lifeHandle() const { return life_; }

    // Bookkeeping the store keeps for itself, readable for tests and diagnostics.
    int previewRevision() const { return previewRevision_; }  // raised by every preview refresh
    int scopeGeneration() const { return scopeGeneration_; }  // raised when scope results go stale
    std::optional<double> photoPreviewRequestedAt() const { return photoPreviewRequestedAt_; }
    bool isAutomaticRestorePending() const { return automaticRestorePending_; }
    const std::map<Workspace, WorkspacePresentation>& workspacePresentations() const { return workspacePresentations_; }

private:
    void installObservers();
    // Switches the liquify, retouch and mask tools off and drops the retouch source, the open mask
    // gesture and the mask overlay.
    void closeCanvasTools();
    // A new empty project: 1920 × 1080 at 30 frames per second, stamped now.
    StudioProject blankProject(const std::string& name, Workspace workspace) const;
    void projectDidChange(const StudioProject& old);
    void selectedClipWillChange(const std::optional<Uuid>& newValue);
    void selectedClipDidChange(const std::optional<Uuid>& old);
    void selectedLayerDidChange(const std::optional<Uuid>& old);
    void showingHomeDidChange();
    void runScopesSteps();
    void inspectorTabDidChange(const std::string& old);
    void applyStrokeChange(StudioProject changed);
    // Changes the colour target's adjustments; false when there is no target to change.
    bool editColorTarget(const std::function<void(Adjustments&)>& change);
    // Commits a changed copy of the selected clip.
    void commitSelectedClip(const TimelineClip& edited);
    // Puts the changed clip of the keyframe page in place of the context's clip, as one undo step.
    void applyEffectKeyframeClip(const EffectKeyframeContext& context, const TimelineClip& changed);
    // The title picture writers in flight, by a running number; dropping one cancels it.
    std::map<std::uint64_t, dispatch::Task<void>> titleTasks_;
    std::uint64_t titleTaskCounter_ = 0;
    // Stores a mask in the video-mask target: appended to the clip's list or replacing its mask of
    // that id; a colour node's mask is set through a validated graph (refusals go to `error`).
    void commitVideoMask(const LayerMask& mask, bool appending);
    // The effect commands' one transaction: the edited target list, when valid and different, is
    // committed as one undo step; false when effects may not be edited or the list is invalid.
    bool updateTargetEffects(const std::function<void(std::vector<EditorEffect>&)>& edit);
    // The carousel changes' one transaction; `change` answers false for positions that name no card.
    bool changeCarousel(const Uuid& sessionID, const std::function<bool(CarouselDocument&)>& change);
    void commitCarouselProject(StudioProject next);
    bool mayStartHeavyJob();
    void startAutosave(std::uint64_t run);
    void finishAutosave(std::uint64_t run);
    // Ends the running autosave's wait: every waiter is answered.
    void releaseAutosaveWaiters();
    void cancelVideoScheduler();
    void refreshVideo(const StudioProject& renderable, bool original, int requestRevision);
    void refreshPhoto(const StudioProject& renderable, bool original, int requestRevision);
    Date now() const { return clock_ ? clock_() : Date::now(); }

    Services services_;
    std::shared_ptr<EditorTransport> transport_;
    UserDefaults* defaults_;
    int previewRevision_ = 0;
    std::optional<MaskGestureSession> maskGesture_;  // the running mask-drawing gesture
    std::optional<PhotoCropGesture> photoCropGesture_;
    // Lives as long as the store: what the colour settings bindings hold weakly.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
    std::map<Workspace, WorkspacePresentation> workspacePresentations_;
    std::optional<double> photoPreviewRequestedAt_;  // main-queue time of the request shown last
    int scopeGeneration_ = 0;
    bool hasPendingScope_ = false;  // a frame waits for scope analysis
    ScopeSignal pendingScopeSignal_ = ScopeSignal::rec709;
    int pendingScopeGeneration_ = 0;
    bool scopeRunning_ = false;
    dispatch::Task<std::shared_ptr<const VideoScopeSnapshot>> scopeTask_;
    dispatch::Task<std::optional<Uuid>> canvasHitTask_;
    std::optional<dispatch::Task<PhotoAutoToneResult>> autoToneTask_;
    struct AutoToneRequest;
    void finishAutoTone(const AutoToneRequest& request, dispatch::Outcome<PhotoAutoToneResult> outcome);
    void startNextScopeAnalysis();
    void finishScopeAnalysis(int generation, dispatch::Outcome<std::shared_ptr<const VideoScopeSnapshot>> outcome);
    std::optional<PhotoPreviewContext> lastPhotoScopeContext_;
    std::optional<VideoPreviewContext> lastVideoContext_;
    bool automaticRestorePending_ = false;
    std::function<Date()> clock_;
    std::optional<dispatch::Timer> autosaveTimer_;
    bool autosaveRunning_ = false;
    std::uint64_t autosaveRun_ = 0;
    std::vector<std::function<void()>> autosaveWaiters_;

    // ---- projects, sessions and recovery (private side) ----
    struct AutosaveSnapshot {
        Uuid session;
        StudioProject project;
        std::optional<std::filesystem::path> saveURL;
    };
    void setUpProjectFolders(const Options& options);
    void loadPanelPreferences();
    void scheduleRestoreIfWanted(const Options& options, bool recoveryDirectoryGiven);
    void prepareAutosaveRun();
    void cancelAutosave();
    // Runs one step of an autosave; a failure is reported once as `error` and, while it repeats
    // unchanged, in `status` only. False when the step failed.
    bool runAutosaveStep(const std::function<void()>& step);
    // A new document session starts with nothing told about offline media or failed autosaves.
    void forgetAutosaveReports();
    void finishAutosaveWork(const AutosaveSnapshot& snapshot, const std::filesystem::path& recoveryURL,
                            dispatch::Outcome<std::optional<ManagedProjectStorage::SavedProject>> outcome,
                            const std::function<void()>& finished);
    void resetForOpenedProject(StudioProject opened, const std::filesystem::path& url, bool restoring);
    void startNewProject(const std::string& name, Workspace workspace);
    void applyRelinkedAsset(const Uuid& capturedSession, const Uuid& assetID, MediaKind kind,
                            dispatch::Outcome<MediaAsset> outcome);
    std::optional<AutosaveSnapshot> autosaveSnapshot_;
    std::optional<std::string> lastAutosaveFailure_;  // the failure text an autosave last reported
    std::optional<dispatch::Task<std::optional<ManagedProjectStorage::SavedProject>>> autosaveWork_;
    std::optional<dispatch::Task<MediaAsset>> relinkTask_;
    std::optional<dispatch::Task<MediaAsset>> detachProbeTask_;
    std::optional<dispatch::Task<MediaAsset>> timelineImportTask_;
    void editAudioTargetSettings(const std::function<std::optional<ClipAudioSettings>(const ClipAudioSettings&)>& make);
    void detachAudioAfterProbe(const Uuid& projectID, Workspace workspace, const TimelineClip& clip,
                               const MediaAsset& asset, dispatch::Outcome<MediaAsset> outcome);
    struct ExportRunSummary {
        int completed = 0;
        std::vector<std::string> failures;  // "name: message"
        bool cancelled = false;
    };
    std::optional<dispatch::Task<ExportRunSummary>> exportWork_;
    void showRunSummary(const dispatch::Outcome<ExportRunSummary>& outcome, const std::string& prefix);
    void startExportRun(std::function<ExportRunSummary(const dispatch::CancellationToken&)> work,
                        std::function<void(dispatch::Outcome<ExportRunSummary>)> finished, bool cancellable);
    struct ImportedFile {
        std::optional<MediaAsset> asset;
        std::string failure;  // "file name: message" when the file could not be read
    };
    std::optional<dispatch::Task<std::vector<ImportedFile>>> importTask_;
    void applyMediaImport(const Uuid& capturedSession, const std::optional<Uuid>& binID,
                          const std::vector<Uuid>& restoredIDs, dispatch::Outcome<std::vector<ImportedFile>> outcome);
    std::function<MediaAsset(const std::string&)> loadMediaAsset_;
    struct TimelineImportRequest {
        Uuid operationID;
        Uuid sessionAtStart;
        StudioProject dropProject;
        std::vector<std::string> urls;
        TimelineMediaPlacement placement;
        std::optional<SourceMediaRange> range;
    };
    std::shared_ptr<dispatch::CancellationSource> timelineImportCancel_;  // present while an operation runs
    std::optional<dispatch::Task<std::vector<MediaAsset>>> timelineImportReading_;
    void performTimelineMediaImport(TimelineImportRequest request);
    void finishTimelineMediaImport(const TimelineImportRequest& request, dispatch::Outcome<std::vector<MediaAsset>> read);
    // Callbacks that may outlive the store hold this weakly.
    std::shared_ptr<StudioStore*> life_ = std::make_shared<StudioStore*>(this);
};

// Why media cannot be placed on the timeline while other work runs.
inline constexpr const char* kTimelineDropBusyMessage = "현재 작업이 끝난 뒤 미디어를 배치해 주세요.";
// Why the panel arrangement was not saved.
inline constexpr const char* kPanelLayoutSaveFailedMessage =
    "작업 공간 배치를 저장하지 못했습니다. 설정 폴더에 쓸 수 있는지 확인해 주세요.";

}  // namespace kavri
