/*
 * Drives the store's editing, file and sheet commands with test doubles in place of its services,
 * then reads the result from the project, from fields such as error and status, or from the calls
 * the doubles kept. Handlers assigned to a double, such as move or insertKeyframe, decide what a
 * service answers. Undo counts and the dirty flag show whether an edit was recorded or refused.
 * The services are handed over when a store is made, so tests that need another engine or editor
 * build their own store from the harness's parts. The last test pairs several commands with
 * several failures to check what reaches the user.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "StoreHarness.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// Times are counted from the start of the clip: keyAt(2, 1) in a clip that starts at 5 sits at 7
// on the timeline.
MotionKeyframe keyAt(double time, double opacity) {
    MotionKeyframe key;
    key.time = time;
    key.opacity = opacity;
    return key;
}

// Inserts a keyframe copying the first one, unless one lies within 1e-8 s.
std::vector<MotionKeyframe> insertCopyingFirst(const TimelineClip& clip, double t) {
    auto keys = clip.keyframes;
    // Handing back an unchanged list is how this function reports that nothing was inserted, and
    // the caller then records no undo step.
    for (const auto& k : keys)
        if (std::abs(k.time - t) <= 1e-8) return keys;
    // front() needs at least one keyframe, so this only works for clips that already have one.
    MotionKeyframe key = keys.front();
    key.id = Uuid::random();
    key.time = t;
    // The new keyframe goes first whatever its time, so tests find it at index 0 and the list need
    // not be in time order.
    keys.insert(keys.begin(), key);
    return keys;
}

TEST(StudioStoreClipEdits, TimingPropertiesGoThroughTheTimelineEdits) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(1).playbackRate = 2;
    p.clips.mutableAt(1).sourceIn = 4;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[1].id;
    // This handler returns a list that really differs, so the move below counts as one undo step.
    h.timeline->move = [](const StudioProject& project, const Uuid& id, double start) {
        CowList<TimelineClip> clips = project.clips;
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (clips[i].id == id) clips.mutableAt(i).start = std::max(0.0, start);
        return clips;
    };
    s.setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 7);
    EXPECT_EQ(s.project->clips[1].start, 7);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    // The clip lasts 5, so asking for 8 reaches the service as a change of 8 - 5 = 3.
    s.setSelectedClipTiming(&TimelineClip::duration, TimelineEditTimingPolicy::frames, 8);
    EXPECT_EQ(h.timeline->trims, (std::vector<double>{3}));
    // sourceIn goes from 4 to 3 at rate 2, so the slip is (4 - 3) / 2 = 0.5; moving the source
    // point back gives a positive amount.
    s.setSelectedClipTiming(&TimelineClip::sourceIn, TimelineEditTimingPolicy::frames, 3);
    EXPECT_EQ(h.timeline->slips, (std::vector<double>{0.5})) << "half the source change at rate 2";

    s.setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 7);
    s.setSelectedClipTiming(&TimelineClip::volume, TimelineEditTimingPolicy::frames, 1);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "values the clip already has record nothing";
    // NAN compares unequal to everything, so a check for an unchanged value would not stop it; the
    // volume has to stay at 1 all the same.
    s.setSelectedClipTiming(&TimelineClip::volume, TimelineEditTimingPolicy::frames, NAN);
    EXPECT_EQ(s.project->clips[1].volume, 1);
}

TEST(StudioStoreClipEdits, ARefusedTimelineEditShowsItsMessage) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    h.open(p);
    h.timeline->move = [](const StudioProject&, const Uuid&, double) -> CowList<TimelineClip> {
        throw StudioError("클립을 옮길 수 없습니다.");
    };
    h.store->setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 3);
    // error wraps an optional: one dereference gives the optional, a second gives the text. The
    // exception's own message is expected, with the clips and the dirty flag as they were.
    EXPECT_EQ(*h.store->error, std::optional<std::string>("클립을 옮길 수 없습니다."));
    EXPECT_EQ(h.store->project->clips, p.clips);
    EXPECT_FALSE(*h.store->isDirty);
}

TEST(StudioStoreClipEdits, MotionValuesOfAKeyframedClipGoIntoAKeyframeAtThePlayhead) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(1).keyframes = {keyAt(2, 1)};  // clip 1 starts at 5
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[1].id;
    h.timeline->insertKeyframe = insertCopyingFirst;
    h.timeline->transportTime = 1;  // before the clip: local time 0
    // The playhead gives 1 - 5 = -4, which is clamped to 0. The inserted copy starts with opacity
    // 1 from the keyframe at 2, and then 0.25 is written to the copy alone.
    s.setSelectedClipTiming(&TimelineClip::opacity, TimelineEditTimingPolicy::frames, 0.25);
    const TimelineClip& clip = s.project->clips[1];
    ASSERT_EQ(clip.keyframes.size(), 2u);
    EXPECT_EQ(clip.keyframes[0].time, 0);
    EXPECT_EQ(clip.keyframes[0].opacity, 0.25);
    EXPECT_EQ(clip.keyframes[1].opacity, 1);
    EXPECT_EQ(clip.opacity, 1) << "the clip's own opacity stays";

    s.selectedClip = p.clips[0].id;
    s.setSelectedClipTiming(&TimelineClip::opacity, TimelineEditTimingPolicy::frames, 0.5);
    EXPECT_EQ(s.project->clips[0].opacity, 0.5) << "without keyframes the clip's value is written";
}

TEST(StudioStoreClipEdits, AKeyframeIsAddedAtThePlayheadClampedToTheClip) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(1).keyframes = {keyAt(0, 1)};
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[1].id;
    h.timeline->insertKeyframe = insertCopyingFirst;
    // 30 lies past the end of the clip: 30 - 5 = 25 is clamped to its duration of 5.
    h.timeline->transportTime = 30;
    s.addMotionKeyframeAtPlayhead();
    ASSERT_EQ(s.project->clips[1].keyframes.size(), 2u);
    EXPECT_EQ(s.project->clips[1].keyframes[0].time, 5) << "the clip's duration";
    s.addMotionKeyframeAtPlayhead();
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "an existing keyframe records nothing";
}

TEST(StudioStoreCanvasHelpers, ImagePointsLieInsideTheLayerFrame) {
    StoreHarness h;
    h.open(makePhotoProject());
    EXPECT_FALSE(h.store->normalizedImagePoint(0.5, 0.5)) << "no layer geometry";
    // On a canvas of 1000 by 500 the frame spans 100 to 900 across and 50 to 450 down, which is
    // 0.1 to 0.9 in both directions.
    h.editor->geometry = MaskCanvasGeometry{1000, 500, Rect{100, 50, 800, 400}};
    struct Case {
        double x, y;
        std::optional<NormalizedPoint> expected;
    };
    // Both edges belong to the frame. For x = 0.0999 the point is at 99.9, just left of 100, and
    // the result is empty instead of being clamped to 0; NAN gives no point either.
    for (const Case& c : {Case{0.1, 0.1, NormalizedPoint{0, 0}}, Case{0.9, 0.9, NormalizedPoint{1, 1}},
                          Case{0.5, 0.5, NormalizedPoint{0.5, 0.5}}, Case{0.0999, 0.5, std::nullopt},
                          Case{NAN, 0.5, std::nullopt}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(h.store->normalizedImagePoint(c.x, c.y), c.expected);
    }
}

TEST(StudioStoreCanvasHelpers, ActiveAdjustmentsFollowTheColourTarget) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    // Exposures 1, 2 and 3 sit in three different places, so the value read back tells which one
    // the store used.
    p.clips.mutableAt(0).adjustments.exposure = 1;
    Adjustments graded;
    graded.exposure = 2;
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(graded, false);
    const Uuid source = graph.nodes[0].id;
    const Uuid correction = graph.nodes[1].id;
    p.clips.mutableAt(1).colorGraph = graph;
    p.clips.mutableAt(1).adjustments.exposure = 3;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[0].id;
    EXPECT_EQ(s.activeAdjustments().exposure, 1);
    s.selectedClip = p.clips[1].id;
    EXPECT_EQ(s.activeAdjustments().exposure, 2) << "without a selected node the first correction node";
    // The source node carries no correction, so default adjustments are expected and not those of
    // the clip or the next node.
    s.selectedColorNode = source;
    EXPECT_EQ(s.activeAdjustments(), Adjustments{});
    s.selectedColorNode = correction;
    // The edit lands in the selected node; the clip's own exposure of 3 is kept beside the graph
    // and must not change.
    s.updateColorTargetAdjustments([](Adjustments& a) { a.exposure = 0.5; });
    EXPECT_EQ(s.project->clips[1].colorGraph->nodes[1].adjustments.exposure, 0.5);
    EXPECT_EQ(s.project->clips[1].adjustments.exposure, 3);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

TEST(StudioStoreFileCommands, ALutBecomesTheLutPathOfTheColourTarget) {
    struct RejectingEngine : StoreImageEngine {
        bool loadCube(const std::filesystem::path&) override { throw StudioError("LUT 오류"); }
    };
    struct AcceptingEngine : StoreImageEngine {
        bool loadCube(const std::filesystem::path&) override { return true; }
    };
    for (bool accepts : {true, false}) {
        SCOPED_TRACE(accepts ? "a valid table" : "an invalid table");
        StoreHarness h;
        StudioProject p = makePhotoProject();
        h.interface->openChoice = {"/looks/film.cube"};
        // The engine service is fixed when a store is made.
        StudioStore::Options options;
        // The order of this list is the order of the services. The cast gives both branches of the
        // conditional a common pointer type; without it the two make_shared results would not
        // match.
        options.services = {h.interface, h.documents,
                            accepts ? std::shared_ptr<StoreImageEngine>(std::make_shared<AcceptingEngine>())
                                    : std::make_shared<RejectingEngine>(),
                            h.timeline, h.editor, h.photo, h.video};
        // The store gets a pointer to defaults, so the harness is declared first and outlives it.
        options.defaults = &h.defaults;
        StudioStore store(std::move(options));
        store.project = p;
        store.selectedLayer = p.layers[1].id;
        store.importLUT();
        EXPECT_EQ(h.interface->openPanels.back().allowedExtensions, (std::vector<std::string>{"cube"}));
        EXPECT_EQ(store.project->layers[1].adjustments.lutPath.has_value(), accepts);
        EXPECT_EQ(store.error->has_value(), !accepts);
    }
}

TEST(StudioStoreFileCommands, APresetIsWrittenAsCompactJsonButNeverOverSourceMedia) {
    testing::TemporaryFolder folder;
    StoreHarness h;
    StudioProject p = makePhotoProject();
    p.assets.mutableAt(0).path = (folder.path() / "photo.jpg").string();
    p.layers.mutableAt(0).adjustments.exposure = 0.75;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = p.layers[0].id;

    // The test creates no photo.jpg on disk, so the refusal must come from the asset's path and
    // not from finding a file there.
    h.interface->saveChoice = folder.path() / "photo.jpg";
    s.exportAdjustmentsPreset();
    EXPECT_EQ(**s.error, "원본 미디어와 같은 위치에는 저장할 수 없습니다. 다른 파일명을 선택해 주세요.");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "photo.jpg"));
    EXPECT_EQ(h.interface->savePanels.back().proposedName, "KAVRI 프리셋.json");

    h.interface->saveChoice = folder.path() / "look.json";
    s.exportAdjustmentsPreset();
    EXPECT_EQ(*s.status, "프리셋 저장됨");
    Bytes bytes = readRegularFile((folder.path() / "look.json").string(), 1 << 20, "too large");
    std::string text(bytes.view());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(json::decode<Adjustments>(Json::parse(text)), p.layers[0].adjustments);
}

TEST(StudioStoreFileCommands, APresetIsAppliedToTheSelectedLayerOnly) {
    struct PresetReader : RecordingEditor {
        std::optional<Adjustments> readPhotoPresetFile(const std::filesystem::path&) override {
            Adjustments a;
            a.contrast = 0.4;
            return a;
        }
    };
    StoreHarness h;
    auto reader = std::make_shared<PresetReader>();
    reader->log = h.log;
    StudioStore::Options options;
    options.services = {h.interface, h.documents, h.imageEngine, h.timeline, reader, h.photo, h.video};
    options.defaults = &h.defaults;
    StudioStore store(std::move(options));
    StudioProject p = makePhotoProject();
    // The project has layers but is set to the video workspace, which shows that the preset
    // follows the selected layer and not the workspace.
    p.workspace = Workspace::video;
    store.project = p;
    h.interface->openChoice = {"/presets/look.json"};
    store.importAdjustmentsPreset();
    EXPECT_EQ(*store.project, p) << "no selected layer, also in the video workspace";
    store.selectedLayer = p.layers[1].id;
    store.importAdjustmentsPreset();
    EXPECT_EQ(store.project->layers[1].adjustments.contrast, 0.4);
    EXPECT_EQ(store.project->layers[0].adjustments, p.layers[0].adjustments);
}

TEST(StudioStoreSheetCommands, SavingTheLayoutWritesTheVisibleFlagsAndReports) {
    StoreHarness h;
    h.store->libraryVisible = false;
    h.store->savePanelLayout();
    EXPECT_EQ(h.defaults.get<bool>("inspectorVisible"), true) << "the adjustments panel's default state";
    EXPECT_EQ(h.defaults.get<bool>("libraryVisible"), false);
    EXPECT_EQ(*h.store->status, "패널 표시·위치·크기를 저장했습니다");
}

TEST(StudioStoreSheetCommands, TheExportSheetWaitsForHeavyJobsAndBusyWork) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    h.editor->conflict = "로컬 AI 작업이 진행 중입니다.";
    s.presentExportSettings();
    EXPECT_FALSE(*s.showingExportSettings);
    EXPECT_EQ(**s.error, "로컬 AI 작업이 진행 중입니다.");
    EXPECT_EQ(h.count("retryStartupChecks"), 1);

    // Each obstacle is removed before the next is set, so every refusal has a single cause.
    h.editor->conflict.reset();
    s.error = std::nullopt;
    s.isBusy = true;
    s.presentBatchExport();
    EXPECT_FALSE(*s.showingExportSettings);
    EXPECT_FALSE(s.error->has_value()) << "busy work refuses silently";

    s.isBusy = false;
    s.presentBatchExport();
    EXPECT_TRUE(*s.showingExportSettings);
    EXPECT_TRUE(s.batchExportRequested);
    // A plain export must clear the batch request left by the call before it.
    s.presentExportSettings();
    EXPECT_FALSE(s.batchExportRequested);

    StoreHarness empty;
    StudioProject p = makePhotoProject();
    p.layers.clear();
    empty.open(p);
    empty.store->presentBatchExport();
    EXPECT_FALSE(*empty.store->showingExportSettings) << "no photo layers to export";
}

TEST(StudioStoreSheetCommands, RevealingAndChoosingMediaUseTheInterfaceServices) {
    StoreHarness h;
    h.store->revealSavedDocument();
    EXPECT_TRUE(h.interface->revealed.empty()) << "an unsaved document";
    h.store->saveURL = std::filesystem::path("/projects/a.kavri");
    h.store->revealSavedDocument();
    EXPECT_EQ(h.interface->revealed, (std::vector<std::filesystem::path>{"/projects/a.kavri"}));

    h.store->chooseAndImportMedia(std::nullopt);
    EXPECT_TRUE(h.documents->imports.empty()) << "a cancelled panel";
    // The reference points into openPanels, and the next chooser call adds an entry that may move
    // it, so the panel is read before then.
    const OpenPanelOptions& panel = h.interface->openPanels.back();
    EXPECT_TRUE(panel.allowedExtensions.empty());
    EXPECT_EQ(panel.typeGroups, mediaImportFileTypeGroups()) << "the chooser names each kind the import reads";
    EXPECT_TRUE(panel.allowsMultipleSelection);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_EQ(panel.message, "사진 · RAW · 영상 · 오디오를 선택하세요");
    Uuid id = Uuid::random();
    h.interface->openChoice = {"/m/a.jpg", "/m/b.mov"};
    h.store->chooseAndImportMedia(id);
    ASSERT_EQ(h.documents->imports.size(), 2u);
    EXPECT_EQ(h.documents->imports[1].second, id);
}

TEST(StudioStoreSheetCommands, RetouchSettersRefreshOnlyWhatTheFrequencyPreviewShows) {
    struct FrequencyEditor : RecordingEditor {
        bool isFrequencyPreviewActive(const StudioStore&) override { return true; }
    };
    StoreHarness h;
    auto editor = std::make_shared<FrequencyEditor>();
    editor->log = h.log;
    StudioStore::Options options;
    options.services = {h.interface, h.documents, h.imageEngine, h.timeline, editor, h.photo, h.video};
    options.defaults = &h.defaults;
    StudioStore s(std::move(options));
    s.project = makePhotoProject();
    s.showingHome = false;
    int revision = s.previewRevision();
    // 0.012 has to equal the store's current second value, so that this call changes the hardness
    // alone and needs no new preview.
    s.updateRetouchBrushSettings(0.9, 0.012);
    EXPECT_EQ(s.previewRevision(), revision) << "hardness alone";
    s.updateRetouchBrushSettings(0.9, 0.03);
    EXPECT_EQ(s.previewRevision(), revision + 1);
    EXPECT_EQ(*s.retouchBrushSettings, (RetouchBrushSettings{0.9, 0.03}));

    // The mode is set directly and the revision read after it, so the counts below cover the mode
    // changes made by selectRetouchMode alone. Tone retouching keeps the tone view, healing
    // returns to composite with one refresh, and cloning finds composite already set.
    s.frequencyPreviewMode = FrequencyPreviewMode::tone;
    revision = s.previewRevision();
    s.selectRetouchMode(RetouchBrushMode::frequencyTone);
    EXPECT_EQ(*s.frequencyPreviewMode, FrequencyPreviewMode::tone);
    s.selectRetouchMode(RetouchBrushMode::heal);
    EXPECT_EQ(*s.frequencyPreviewMode, FrequencyPreviewMode::composite);
    EXPECT_EQ(s.previewRevision(), revision + 1);
    s.selectRetouchMode(RetouchBrushMode::clone);
    EXPECT_EQ(s.previewRevision(), revision + 1) << "already composite";
}

TEST(StudioStoreCommandBoundary, ShowsAUserFacingMessageAndNeverALibrarysEnglishText) {
    struct Failure {
        std::function<void()> raise;
        std::string shown;
        std::string logged;  // empty: nothing is logged
        const char* why;
    };
    // run sets up a harness so that raise is thrown inside a service call, then performs the
    // command that makes that call.
    struct Command {
        std::function<void(StoreHarness&, const std::function<void()>&)> run;
        const char* why;
    };
    // A StudioError is shown word for word and leaves the log empty. The other exceptions are
    // replaced by one general message, while a fragment of their own text must appear in the log.
    const Failure failures[] = {
        {[] { throw StudioError("LUT 파일을 읽을 수 없습니다."); }, "LUT 파일을 읽을 수 없습니다.", "", "Korean"},
        {[] { throw std::out_of_range("vector::_M_range_check"); }, kUnexpectedFailureMessage, "_M_range_check",
         "a standard library's English"},
        {[] { std::ignore = Json::parse("[1,"); }, kUnexpectedFailureMessage, "parse error", "a JSON parser's English"},
    };
    const Command commands[] = {
        {[](StoreHarness& h, const std::function<void()>& raise) {
             h.open(makePhotoProject());
             h.store->selectedLayer = h.store->project->layers[0].id;
             h.interface->openChoice = {"/looks/film.cube"};
             // raise throws for every row of the failure table, so the return just gives the
             // lambda its bool result type.
             h.imageEngine->cube = [raise](const std::filesystem::path&) {
                 raise();
                 return true;
             };
             h.store->importLUT();
         },
         "importing a LUT"},
        {[](StoreHarness& h, const std::function<void()>& raise) {
             h.open(makePhotoProject());
             h.store->selectedLayer = h.store->project->layers[0].id;
             h.interface->openChoice = {"/presets/look.json"};
             h.editor->preset = [raise](const std::filesystem::path&) {
                 raise();
                 return Adjustments{};
             };
             h.store->importAdjustmentsPreset();
         },
         "importing a preset"},
        {[](StoreHarness& h, const std::function<void()>& raise) {
             h.open(makeVideoProject());
             h.timeline->move = [raise](const StudioProject& p, const Uuid&, double) {
                 raise();
                 return p.clips;
             };
             h.store->setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 3);
         },
         "moving a clip"},
    };
    for (const Command& command : commands) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(command.why) + ", " + failure.why);
            // A new harness for each pair keeps an error from an earlier pair from passing for
            // this one's.
            StoreHarness h;
            ::testing::internal::CaptureStderr();
            command.run(h, failure.raise);
            // The capture spans just the command, so output from making the harness is not part of
            // the log.
            const std::string log = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(*h.store->error, std::optional<std::string>(failure.shown));
            EXPECT_FALSE(*h.store->isDirty) << "nothing was changed";
            // The braces keep the else with this if, because the EXPECT macros expand to an if and
            // else of their own.
            if (failure.logged.empty()) { EXPECT_EQ(log, ""); }
            else EXPECT_NE(log.find(failure.logged), std::string::npos) << log;
        }
    }
}

}  // namespace
}  // namespace kavri::test
