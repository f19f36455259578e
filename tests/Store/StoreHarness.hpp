/*
 * Lets a test drive a StudioStore and read back what it asked of its services. StoreHarness gives
 * every recorder the same log and then builds the store from them. A test sets the recorders'
 * answer fields, acts on the store and pumps the main queue so that posted work runs. Recorders
 * put a short word in the log where the order of calls matters, or keep arguments in vectors and
 * counters of their own. They answer from a preset field or hook, and several fall back to the
 * base service when none is set.
 */
#pragma once

// A store wired to recording stand-ins for its services, on a virtual-time main queue. Every
// service call lands in one shared log, so tests can check the order of a whole cascade.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

using Log = std::vector<std::string>;

// Panels and prompts answer at once from preset fields, so no window is needed. Panel calls go to
// their own vectors and not to the log, so their order relative to logged calls is not recorded.
struct RecordingInterface : StoreInterfaceServices {
    std::shared_ptr<Log> log;
    TextEditingEnd textEditing = TextEditingEnd::noWindow;
    std::vector<std::filesystem::path> openChoice;
    std::optional<std::filesystem::path> saveChoice;
    std::vector<OpenPanelOptions> openPanels;
    std::vector<SavePanelOptions> savePanels;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& o) override {
        openPanels.push_back(o);
        return openChoice;
    }
    std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& o) override {
        savePanels.push_back(o);
        return saveChoice;
    }
    void revealInFileManager(const std::filesystem::path& p) override { revealed.push_back(p); }
    TextEditingEnd endTextEditing() override {
        log->push_back("endTextEditing");
        return textEditing;
    }
    // The text prompt answers `promptAnswer` after running `duringPrompt` (the modal loop).
    std::optional<std::string> promptAnswer;
    std::function<void()> duringPrompt;
    std::vector<std::pair<std::string, std::string>> prompts;  // (title, initial text)
    std::optional<std::string> runTextPrompt(const std::string& title, const std::string& initialText) override {
        prompts.emplace_back(title, initialText);
        // The prompt is recorded before the hook and the answer is read after it. The hook can
        // therefore inspect prompts, change the store as if the user had waited, or still replace
        // promptAnswer.
        if (duringPrompt) duringPrompt();
        return promptAnswer;
    }
};

struct RecordingDocuments : StoreDocumentServices {
    std::shared_ptr<Log> log;
    int autosaves = 0;
    // When false, runAutosave parks the completion in unfinished. A test can then act while the
    // save is under way and call the completion itself.
    bool finishAtOnce = true;
    bool autosaveCleans = false;  // a successful save of an unchanged project clears isDirty
    std::vector<std::function<void()>> unfinished;
    std::vector<bool> saves;  // chooseLocation of each saveProject
    // Unset runs the base service's own confirmation; true or false replaces its answer. The call
    // is logged in both cases.
    std::optional<bool> switchAnswer;
    std::vector<std::pair<std::filesystem::path, std::optional<Uuid>>> imports;
    void runAutosave(StudioStore& store, std::function<void()> finished) override {
        ++autosaves;
        log->push_back("autosave");
        // Cleared before finished runs, so a completion that looks at isDirty sees the state a
        // successful save leaves.
        if (autosaveCleans) store.isDirty = false;
        if (finishAtOnce) finished();
        else unfinished.push_back(std::move(finished));
    }
    void saveProject(StudioStore&, bool chooseLocation) override { saves.push_back(chooseLocation); }
    bool confirmProjectSwitch(StudioStore& store) override {
        log->push_back("confirmProjectSwitch");
        return switchAnswer ? *switchAnswer : StoreDocumentServices::confirmProjectSwitch(store);
    }
    void importMedia(StudioStore&, const std::vector<std::filesystem::path>& urls, std::optional<Uuid> id) override {
        // One entry for each file, all with the same id: two files imported with id X give (first,
        // X) and (second, X), and an empty list adds nothing.
        for (const auto& url : urls) imports.emplace_back(url, id);
    }
    void captureWorkspacePresentation(StudioStore&, Workspace w) override {
        log->push_back("capture:" + std::string(toString(w)));
    }
    void applyWorkspacePresentation(StudioStore&, Workspace w) override {
        log->push_back("apply:" + std::string(toString(w)));
    }
};

// Stands in for image work through hooks. The hooks hit and tone run on a background thread, so
// state they share with the test needs synchronisation.
struct RecordingImageEngine : StoreImageEngine {
    std::shared_ptr<Log> log;
    int cancels = 0;
    std::function<bool(const std::filesystem::path&)> cube;  // empty: nothing is loaded
    struct Preparation {
        Uuid layerID;
        int maxDimension;
        LiquifyStroke probe;
    };
    std::vector<Preparation> preparations;
    void cancelLiquifyPreparation() override {
        ++cancels;
        log->push_back("cancelLiquify");
    }
    void prepareLiquifyPreview(const StudioProject&, const Uuid& layerID, int maxDimension,
                               const LiquifyStroke& probe) override {
        // Only the layer, size and probe are kept. The project passed in is not, so a test that
        // needs its state must read it from the store.
        preparations.push_back({layerID, maxDimension, probe});
        log->push_back("prepareLiquify");
    }
    bool loadCube(const std::filesystem::path& path) override { return cube ? cube(path) : false; }
    // Canvas clicks, answered off the main thread; empty: nothing is hit.
    std::function<std::optional<Uuid>(const StudioProject&, double x, double y, const dispatch::CancellationToken&)> hit;
    std::optional<Uuid> hitLayerOnCanvas(const StudioProject& p, int, double x, double y,
                                         const dispatch::CancellationToken& token) override {
        // The token is handed on so that a hook can hold the call and watch for its cancellation.
        return hit ? hit(p, x, y, token) : std::nullopt;
    }
    // Auto tone measurements, answered off the main thread; empty: the neutral result.
    std::function<PhotoAutoToneResult(const StudioProject&, const Uuid&)> tone;
    PhotoAutoToneResult autoTone(const StudioProject& p, const Uuid& layerID, const dispatch::CancellationToken&) override {
        return tone ? tone(p, layerID) : PhotoAutoToneResult{};
    }
    // Empty: the default, which has no photo writer.
    std::function<void(const StudioProject&, const std::filesystem::path&, const ImageExportSettings&)> photoWriter;
    void exportPhoto(const StudioProject& p, const std::filesystem::path& to, const ImageExportSettings& s) override {
        if (!photoWriter) return StoreImageEngine::exportPhoto(p, to, s);
        photoWriter(p, to, s);
    }
};

struct RecordingTimeline : StoreTimelineServices {
    std::shared_ptr<Log> log;
    // Takes the project, clip id and new start. The requested track is not passed on, so a hook
    // cannot tell lane changes apart.
    std::function<CowList<TimelineClip>(const StudioProject&, const Uuid&, double)> move;
    std::function<std::vector<MotionKeyframe>(const TimelineClip&, double)> insertKeyframe;
    std::optional<double> transportTime;
    std::optional<TimelineGap> gap;  // when set, the gap the timeline finds on any lane
    std::vector<double> slips;
    std::vector<double> trims;
    bool editsClips = false;  // move, trim and slip with the timeline's own edits
    CowList<TimelineClip> moveClip(const StudioProject& p, const Uuid& id, std::optional<int> track,
                                   double start) override {
        // Checked before the move hook, so with editsClips set the hook is not called. With
        // neither, the clips come back as they were.
        if (editsClips) return StoreTimelineServices::moveClip(p, id, track, start);
        return move ? move(p, id, start) : p.clips;
    }
    CowList<TimelineClip> trimEnd(const StudioProject& p, const Uuid& id, TimelineEditTimingPolicy policy,
                                  double playhead, double delta) override {
        // Recorded whichever way the answer is made: trims holds the delta the store asked for,
        // not the change the edit produced.
        trims.push_back(delta);
        return editsClips ? StoreTimelineServices::trimEnd(p, id, policy, playhead, delta) : p.clips;
    }
    CowList<TimelineClip> slip(const StudioProject& p, const Uuid& id, TimelineEditTimingPolicy policy,
                               double playhead, double delta) override {
        slips.push_back(delta);
        return editsClips ? StoreTimelineServices::slip(p, id, policy, playhead, delta) : p.clips;
    }
    std::vector<MotionKeyframe> keyframesInsertingKeyframe(const TimelineClip& clip, const Uuid&, double t) override {
        return insertKeyframe ? insertKeyframe(clip, t) : clip.keyframes;
    }
    std::optional<TimelineGap> gapAt(const StudioProject& p, const TimelineTrackKey& lane, double t) override {
        // An unset gap does not mean that there is none: it falls through to the timeline's own
        // search of the project.
        return gap ? gap : StoreTimelineServices::gapAt(p, lane, t);
    }
    void cancelTimelineImportOperation(StudioStore&) override { log->push_back("cancelImport"); }
    void closeSourceMonitor() override { log->push_back("closeSourceMonitor"); }
    void closeMulticam() override { log->push_back("closeMulticam"); }
    void pause(StudioStore&) override { log->push_back("pause"); }
    double currentTime(const StudioStore& store) override {
        // Unset, the base service gives the time; set, the test pins it without a player.
        return transportTime ? *transportTime : StoreTimelineServices::currentTime(store);
    }
};

// Editor calls leave a log word or are answered from a field. The default answers are the quiet
// ones: no geometry, no conflict, no visible histogram and no canvas clicks taken.
struct RecordingEditor : StoreEditorServices {
    std::shared_ptr<Log> log;
    std::optional<MaskCanvasGeometry> geometry;
    bool histogramPanelVisible = false;
    std::optional<std::string> conflict;
    std::function<std::optional<Adjustments>(const std::filesystem::path&)> preset;  // empty: none
    void endColorSampling(StudioStore&) override { log->push_back("endColorSampling"); }
    void endColorNodeNameEditing(StudioStore&) override { log->push_back("endColorNodeNameEditing"); }
    bool clearsPhotoSelection = false;  // also clears it, as the application's service does
    void clearPhotoSelection(StudioStore& store) override {
        log->push_back("clearPhotoSelection");
        // Logged in either case; without the flag the base service is not called and the selection
        // is left alone.
        if (clearsPhotoSelection) StoreEditorServices::clearPhotoSelection(store);
    }
    std::optional<MaskCanvasGeometry> maskCanvasGeometry(const StudioStore&) override { return geometry; }
    void focusAdjustmentsPanel(StudioStore&) override { log->push_back("focusAdjustments"); }
    bool isHistogramPanelVisible(const StudioStore&) override { return histogramPanelVisible; }
    void startScopePlayback(StudioStore&) override { log->push_back("startScopes"); }
    void stopScopePlayback() override { log->push_back("stopScopes"); }
    std::optional<std::string> exclusiveWorkConflictMessage() override { return conflict; }
    void retryStartupChecks() override { log->push_back("retryStartupChecks"); }
    std::optional<Adjustments> readPhotoPresetFile(const std::filesystem::path& path) override {
        return preset ? preset(path) : std::nullopt;
    }
    bool canvasClicksTaken = false;
    bool takesCanvasClicks(const StudioStore&) override { return canvasClicksTaken; }
    // Scope analyses, run off the main thread; empty: no snapshot.
    std::function<void(const imaging::Image&, ScopeSignal)> analyze;
    std::shared_ptr<const VideoScopeSnapshot> analyzeScopeFrame(const imaging::Image& picture, ScopeSignal signal) override {
        // The hook can watch or hold an analysis but not supply its result: the answer is null
        // with or without it.
        if (analyze) analyze(picture, signal);
        return nullptr;
    }
};

// Keeps requests instead of rendering them, so no picture arrives by itself. Cancels are counted
// outside the log.
struct RecordingPhotoRenderer : StorePhotoPreviewRenderer {
    std::shared_ptr<Log> log;
    std::vector<PhotoPreviewRequest> requests;
    int cancels = 0;
    void submit(PhotoPreviewRequest r) override {
        log->push_back("photoRequest");
        requests.push_back(std::move(r));
    }
    void cancel() override { ++cancels; }
};

struct RecordingVideoScheduler : StoreVideoPreviewScheduler {
    std::shared_ptr<Log> log;
    std::vector<VideoPreviewRequest> requests;
    int cancels = 0;
    int clears = 0;
    // The answer to needsNewLayout for any project; set it to false to follow the path where the
    // present layout still serves.
    bool newLayout = true;
    void submit(VideoPreviewRequest r) override {
        log->push_back("videoRequest");
        requests.push_back(std::move(r));
    }
    void cancel() override { ++cancels; }
    bool needsNewLayout(const StudioProject&) override { return newLayout; }
    void clearPlayer() override { ++clears; }
};

// Member order matters. The log comes before the services because make hands it to each of them,
// and the store comes last so that it is destroyed first, while the services, defaults, queue and
// folder it uses still exist. The store's clock holds a pointer to the harness, so the harness
// must stay where it was built.
struct StoreHarness {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    // Not owned: the object must outlive the store made with it.
    UserDefaults* settings = nullptr;  // when set before makeStore, used in place of `defaults`
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<RecordingInterface> interface = make<RecordingInterface>();
    std::shared_ptr<RecordingDocuments> documents = make<RecordingDocuments>();
    std::shared_ptr<RecordingImageEngine> imageEngine = make<RecordingImageEngine>();
    std::shared_ptr<RecordingTimeline> timeline = make<RecordingTimeline>();
    std::shared_ptr<RecordingEditor> editor = make<RecordingEditor>();
    std::shared_ptr<RecordingPhotoRenderer> photo = make<RecordingPhotoRenderer>();
    std::shared_ptr<RecordingVideoScheduler> video = make<RecordingVideoScheduler>();
    std::shared_ptr<TransportPlayer> player;  // none: the transport only moves the playhead
    // Read at each call of the store's clock, so assigning a new value moves the store's time at
    // once.
    double clockSeconds = 1000;
    // When set before makeStore, how the store reads a media file.
    std::function<MediaAsset(const std::string&)> loadMediaAsset;
    std::unique_ptr<StudioStore> store;

    // Already builds a store, so fields that are read by makeStore take effect only after a second
    // call to it.
    explicit StoreHarness(bool managed = false) { makeStore(managed); }

    // Builds a store from the fields as they are now and replaces the one before it. The new store
    // is complete before the old one is released, and both use the same services, log and folder,
    // which lets a test act out a restart.
    void makeStore(bool managed = false) {
        StudioStore::Options options;
        options.services = {interface, documents, imageEngine, timeline, editor, photo, video, player};
        options.defaults = settings ? settings : &defaults;
        options.clock = [this] { return Date(clockSeconds); };
        options.recoveryDirectory = folder / "Recovery";
        // Left unset otherwise, so only a managed store is given a project folder.
        if (managed) options.projectRoot = folder / "Projects";
        options.restoresLastSession = false;
        // Assigned only when set, since an empty function would overwrite the default loader held
        // by Options.
        if (loadMediaAsset) options.loadMediaAsset = loadMediaAsset;
        store = std::make_unique<StudioStore>(std::move(options));
    }

    // Loads a project the way opening does: a direct assignment, then selection repair, and
    // leaves the home screen. The log starts empty afterwards.
    void open(StudioProject project) {
        store->project = std::move(project);
        store->reconcileSelection();
        store->showingHome = false;
        // Runs the work that opening posted and then discards its traces, so a test sees only what
        // its own action causes.
        settle();
    }
    // The queue must be drained before the clearing, because the jobs themselves may log or submit
    // requests. Counters such as autosaves and cancels, and vectors such as saves and trims, are
    // not reset; compare them with an earlier value.
    void settle() {
        queue->runUntilIdle();
        log->clear();
        photo->requests.clear();
        video->requests.clear();
    }
    // Runs the main queue until `posts` jobs have run there, waiting for background work to post them.
    void runPosts(std::size_t posts) {
        std::size_t ran = 0;
        // The limit of 1000 rounds ends a loop that keeps being woken without enough jobs
        // arriving. More jobs than asked for may run, as each round drains the queue: with posts
        // at 2 and three jobs ready, it stops after 3.
        for (int round = 0; round < 1000 && ran < posts; ++round) {
            ran += queue->runUntilIdle();
            // A failed ASSERT_TRUE returns from this helper only; the calling test goes on,
            // already marked as failed.
            if (ran < posts) { ASSERT_TRUE(queue->waitForWork()) << "background work never posted back"; }
        }
    }
    // Compares whole entries, so counting "capture" does not find entries such as "capture:"
    // followed by a workspace.
    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : *log) n += e == entry;
        return n;
    }
    std::size_t undoCount(Workspace w) const {
        // Looked up with find so that asking does not create a history; a workspace without one
        // counts as 0.
        auto it = store->workspaceHistory.undo.find(w);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }

private:
    // Fits any type with a log field of this kind. It runs in the member initialisers above, when
    // log already exists.
    template <class T>
    std::shared_ptr<T> make() {
        auto service = std::make_shared<T>();
        service->log = log;
        return service;
    }
};

// A distinct non-null picture.
std::shared_ptr<const PhotoPreviewImage> fakePicture();

// Small projects made in code.
MediaAsset makeAsset(MediaKind kind, int width = 400, int height = 200, std::string name = "a");
// Only the asset's id is stored, so the same asset must also be put in the project's assets for
// the layer to resolve.
ImageLayer makeLayer(const MediaAsset& asset, std::string name = "layer");
// The duration is not checked against the asset's own length, so a clip may be made longer than
// its source.
TimelineClip makeClip(const MediaAsset& asset, double start, double duration, std::string name = "clip");
// Image workspace, two photos and a layer for each.
StudioProject makePhotoProject();
// Video workspace: a video asset, an audio asset, two video clips and one audio clip.
StudioProject makeVideoProject();

}  // namespace kavri::test
