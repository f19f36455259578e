/*
 * Runs the store's media import on real files made in code and checks what reaches the project,
 * the status, the error text and the undo history. The harness swaps in document services that do
 * the work, then rebuilds the store around them. An import starts on the store, leaves it busy
 * while files are examined, and lands in the project once the test pumps the queue. Tests that
 * need to act between start and landing call the store directly and pump the queue themselves.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Media/MediaImportOrder.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// The harness's documents record imports instead of running them; this one runs the store's own.
struct RunningDocuments : RecordingDocuments {
    // The qualified name switches off virtual dispatch, so the base implementation runs and not
    // the recording override in between.
    void importMedia(StudioStore& store, const std::vector<std::filesystem::path>& files, std::optional<Uuid> bin) override {
        StoreDocumentServices::importMedia(store, files, bin);
    }
};

// A store whose import really reads files: a short movie with sound, a tone, a small picture and
// a tiny RAW file, all made in code.
struct ImportHarness : StoreHarness, GeneratedMediaFiles {
    // The services have to be in place before makeStore, which builds the store that will use
    // them. They share the harness's log.
    ImportHarness() {
        documents = std::make_shared<RunningDocuments>();
        documents->log = log;
        makeStore();
    }
    // The queue is pumped only if the store is still busy after the call, so an import that ends
    // at once never waits for work.
    void import(const std::vector<std::string>& files, std::optional<Uuid> bin) {
        std::vector<std::filesystem::path> paths(files.begin(), files.end());
        store->importMedia(paths, bin);
        if (*store->isBusy) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
    }
};

TEST(StudioStoreImport, ImportsGeneratedMediaIntoTheFolderInTheStoredOrderAsOneUndoStep) {
    ImportHarness h;
    MediaBin bin;
    bin.name = "Day 1";
    StudioProject project;
    project.workspace = Workspace::video;
    project.mediaBins = CowList<MediaBin>{bin};
    h.open(project);
    // Natural order compares digit runs as numbers and here ignores case: Shot1, shot2, shot3,
    // shot10. Plain text order would put shot10 ahead of shot2. The files are passed in yet
    // another order, so the result can't come from the argument list.
    h.defaults.set(kMediaImportOrderKey, "natural");
    const std::vector<std::string> files{h.raw("shot10.dng"), h.movie("shot2.mp4"), h.tone("Shot1.wav"),
                                         h.picture("shot3.png")};
    std::vector<std::string> statuses;
    // Each status is collected as it is published, because the final value alone would not show
    // the message sent while files are checked.
    auto watching = h.store->status.subscribe([&](const std::string& s) { statuses.push_back(s); });
    const int fitBefore = *h.store->timelineFitRevision;
    h.import(files, bin.id);
    EXPECT_EQ(*h.store->timelineFitRevision, fitBefore + 1) << "the first clips of the timeline are fitted into view";

    EXPECT_EQ(statuses, (std::vector<std::string>{"미디어 확인 중…", "4개 미디어 추가"}));
    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_FALSE(*h.store->isBusy);
    const StudioProject& now = *h.store->project;
    ASSERT_EQ(now.assets.size(), 4u);
    const char* names[] = {"Shot1.wav", "shot2.mp4", "shot3.png", "shot10.dng"};
    const MediaKind kinds[] = {MediaKind::audio, MediaKind::video, MediaKind::image, MediaKind::raw};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(now.assets[i].name, names[i]);
        EXPECT_EQ(now.assets[i].kind, kinds[i]);
        EXPECT_EQ(now.assets[i].binID, bin.id);
    }
    EXPECT_EQ(now.layers.size(), 2u) << "both pictures are layers";
    EXPECT_EQ(now.clips.size(), 5u) << "sound, picture and sound, and two stills";
    // The selection ends on the last item in import order: asset 3 is shot10.dng, and layer 1 is
    // its layer, after the one for shot3.png.
    EXPECT_EQ(*h.store->selectedAsset, now.assets[3].id);
    EXPECT_EQ(*h.store->selectedLayer, now.layers[1].id);
    EXPECT_FALSE(*h.store->showingHome);
    EXPECT_TRUE(*h.store->isDirty);
    ASSERT_EQ(h.undoCount(Workspace::video), 1u);
    // The step holds the project from before the whole import, so a single undo takes away all
    // four assets.
    EXPECT_TRUE(h.store->workspaceHistory.undo[Workspace::video].back().before.assets.empty());

    h.import(files, bin.id);
    EXPECT_EQ(*h.store->status, "0개 미디어 추가") << "files the project holds are skipped";
    EXPECT_EQ(h.store->project->assets.size(), 4u);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    h.import({h.tone("more.wav")}, bin.id);
    EXPECT_EQ(*h.store->timelineFitRevision, fitBefore + 1) << "later imports keep the user's zoom";
}

TEST(StudioStoreImport, ListsEveryFailureAndKeepsTheReadableFiles) {
    ImportHarness h;
    StudioProject project;
    project.workspace = Workspace::image;
    h.open(project);
    const std::string broken = h.media.file("broken.png");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import reads it.
    std::ofstream(broken) << "not a picture";
    h.import({h.picture("a.png"), h.media.file("missing.mov"), broken}, std::nullopt);
    EXPECT_EQ(*h.store->status, "1개 미디어 추가");
    ASSERT_TRUE(*h.store->error);
    const std::string& lines = **h.store->error;
    // One line break means two failures, with none after the last line. missing.mov was passed
    // before broken.png, yet is listed after it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_EQ(lines.rfind("broken.png: ", 0), 0u) << "in import order: " << lines;
    EXPECT_NE(lines.find("\nmissing.mov: 로컬 미디어 파일을 찾을 수 없습니다."), std::string::npos) << lines;
    EXPECT_EQ(h.store->project->layers.size(), 1u);
    ASSERT_TRUE(h.store->project->imageCanvas);
    EXPECT_EQ(h.store->project->imageCanvas->width, 6);
}

TEST(StudioStoreImport, RefusesWhileBusyAndDropsTheResultOfAReplacedDocument) {
    ImportHarness h;
    h.open(StudioProject{});
    h.store->isBusy = true;
    h.store->importMedia({h.picture("a.png")}, std::nullopt);
    EXPECT_EQ(*h.store->error, "현재 가져오기 또는 내보내기가 끝난 뒤 다시 시도해 주세요.");
    EXPECT_TRUE(h.store->project->assets.empty());

    ImportHarness replaced;
    replaced.open(StudioProject{});
    const StudioProject before = *replaced.store->project;
    // Called directly and not through the harness's import, so that the session can change while
    // the result is still waiting in the queue.
    replaced.store->importMedia({replaced.picture("a.png")}, std::nullopt);
    replaced.store->session = Uuid::random();
    replaced.queue->waitForWork();
    replaced.queue->runUntilIdle();
    // The result belongs to the former session and is dropped whole: no asset is added, and even
    // the closing status is not written.
    EXPECT_EQ(*replaced.store->project, before);
    EXPECT_EQ(*replaced.store->status, "미디어 확인 중…");
}

TEST(StudioStoreImport, BringsARenderedPictureBackWhenItsFileIsImported) {
    ImportHarness h;
    const std::string path = h.picture("caption.png");
    MediaAsset rendered;
    rendered.name = "caption.png";
    rendered.path = path;
    rendered.kind = MediaKind::image;
    rendered.width = 6;
    rendered.height = 4;
    rendered.purpose = MediaAssetPurpose::captionRender;
    StudioProject project;
    project.assets = CowList<MediaAsset>{rendered};
    h.open(project);
    // The same path twice counts as one file. It matches the asset the project holds, so that
    // asset turns into ordinary media under its old id and no second one appears.
    h.import({path, path}, std::nullopt);
    EXPECT_EQ(*h.store->status, "1개 미디어 추가");
    EXPECT_EQ(h.store->project->assets.size(), 1u);
    EXPECT_EQ(h.store->project->assets[0].purpose, MediaAssetPurpose::media);
    EXPECT_EQ(*h.store->selectedAsset, rendered.id);
}

}  // namespace
}  // namespace kavri::test
