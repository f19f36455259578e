/*
 * Opens, switches, creates and relinks projects through a store, using real files in the harness's
 * folders and scripted answers for panels and alerts. The flag given to the harness or to
 * makeStore picks a managed store, which saves into its own project folder and keeps recovery
 * records, or a plain one, which asks the user before unsaved work is dropped. A managed store
 * saves through queued work, so its tests call runAutosave before they read saved documents.
 * Relinking also finishes later: the chosen file is loaded in the background and the result is
 * applied when the queue runs, by which time the project may have changed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <future>

#include "Media/MediaAssetProbe.hpp"
#include "Model/AutomaticProjectSession.hpp"
#include "SessionHarness.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

// ---- opening ----

TEST(OpenProject, ReplacesTheDocumentAndStartsAFreshSession) {
    struct Case {
        StudioProject project;
        std::optional<std::size_t> layer;  // index of the selected layer
        std::optional<std::size_t> clip;
        const char* why;
    };
    SessionHarness h(false);
    StudioProject empty = h.photoProject();
    empty.layers = {};
    // The selection depends on the project: of two layers the one at index 1 is chosen, while a
    // video project starts at clip 0.
    for (const Case& c : {Case{h.photoProject(), 1, std::nullopt, "the last layer is selected"},
                          Case{makeVideoProject(), std::nullopt, 0, "the first clip is selected"},
                          Case{empty, std::nullopt, std::nullopt, "nothing to select"}}) {
        SCOPED_TRACE(c.why);
        // Each case gets its own store, so a selection or session from the previous one cannot
        // satisfy the checks.
        h.makeStore(false);
        Uuid before = h.store->session;
        fs::path document = h.writeDocument(c.project, "열기.kavri");
        // A dirty plain store would ask about saving first, so the flag is cleared to let the open
        // go straight through.
        h.store->isDirty = false;
        ASSERT_TRUE(h.store->openProject(document, false));
        EXPECT_EQ(h.store->project->id, c.project.id);
        EXPECT_NE(h.store->session, before);
        EXPECT_EQ(*h.store->saveURL, document);
        EXPECT_FALSE(*h.store->isDirty);
        EXPECT_FALSE(*h.store->showingHome);
        EXPECT_TRUE(h.store->workspaceHistory.undo.empty());
        EXPECT_EQ(*h.store->status, "프로젝트 열림");
        EXPECT_EQ(*h.store->selectedLayer,
                  c.layer ? std::optional<Uuid>(c.project.layers[*c.layer].id) : std::nullopt);
        EXPECT_EQ(*h.store->selectedClip, c.clip ? std::optional<Uuid>(c.project.clips[*c.clip].id) : std::nullopt);
        ASSERT_FALSE(h.store->recentProjects->empty());
        EXPECT_EQ(h.store->recentProjects->front().url, document.string());
    }
}

TEST(OpenProject, RefusesUnreadableDocumentsAndDocumentsOfOtherWindows) {
    SessionHarness h(false);
    StudioProject start = *h.store->project;
    fs::path notAProject = h.media / "data.json";
    // Well-formed JSON that is no project, so the refusal has to come from reading the content and
    // not from the syntax.
    SessionHarness::writeFile(notAProject, "{\"name\": 1}");
    EXPECT_FALSE(h.store->openProject(notAProject, false));
    ASSERT_TRUE(h.store->error->has_value());
    // A failed open leaves the current document and the home screen as they were.
    EXPECT_EQ(h.store->project->id, start.id);
    EXPECT_TRUE(*h.store->showingHome);

    fs::path document = h.writeDocument(h.photoProject());
    h.windows->shown = {document};
    h.store->isDirty = true;  // another window's document is brought forward before any prompt
    EXPECT_FALSE(h.store->openProject(document, false));
    EXPECT_EQ(h.windows->focused, std::vector<fs::path>{document});
    EXPECT_TRUE(h.interface->alerts.empty());
    EXPECT_EQ(h.store->project->id, start.id);
}

TEST(OpenProject, AManagedStoreSavesItsProjectBeforeOpeningAnother) {
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
    // The first save moves the project into its own folder on the desktop; the rename below is
    // then unsaved work on a managed document.
    h.runAutosave();
    h.renameFirstLayer("저장 전");
    StudioProject other = h.photoProject();
    other.name = "다음";
    fs::path next = h.writeDocument(other, "다음.kavri");
    EXPECT_FALSE(h.store->openProject(next, false));  // deferred until the project is saved
    EXPECT_NE(h.store->project->id, other.id);
    // Runs the save and then the open that was waiting for it.
    h.runAutosave();
    // Read back from disk, which shows that the rename was written before the store let go of the
    // old project.
    EXPECT_EQ(ProjectDocument::read((h.app.folders().desktop / "여행_Kavri" / "여행.kavri").string()).layers[0].name,
              "저장 전");
    EXPECT_EQ(h.store->project->id, other.id);
    // A managed open saves the opened project into its own folder at once.
    EXPECT_EQ(*h.store->saveURL, h.app.folders().desktop / "다음_Kavri" / "다음.kavri");
    EXPECT_FALSE(*h.store->isDirty);
}

TEST(OpenProject, AManagedStoreKeepsItsProjectWhenSavingItFails) {
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
    h.runAutosave();
    StudioProject current = *h.store->project;
    fs::path next = h.writeDocument(h.photoProject(), "다음.kavri");
    // A file where the project folder keeps its pictures: the save cannot place its media.
    const fs::path pictures = (*h.store->saveURL)->parent_path() / mediaSubfolderName(MediaKind::video);
    fs::remove_all(pictures);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // save meets it.
    std::ofstream(pictures) << "파일";
    h.renameFirstLayer("저장 안 됨");
    // A false result only means that the open did not happen yet; whether it is dropped shows
    // after the autosave has run.
    EXPECT_FALSE(h.store->openProject(next, false));
    h.runAutosave();
    ASSERT_TRUE(h.store->error->has_value());
    // Only the prefix is compared, because the rest depends on the failure.
    EXPECT_TRUE(h.store->error->value().starts_with("자동 저장 실패: "));
    EXPECT_EQ(h.store->project->id, current.id);
    // The edit still counts as unsaved, so a later save can pick it up.
    EXPECT_TRUE(*h.store->isDirty);
}

TEST(OpenProject, PicksUpANewerRecoveryCopyOfTheSameDocumentInAManagedStore) {
    // The copy wins only when it is newer: with 0.0 its time is unchanged and the saved name "A"
    // stays, with 5.0 it is five seconds ahead and its name is taken.
    for (double later : {0.0, 5.0}) {
        SCOPED_TRACE(later);
        SessionHarness h(true);
        ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
        h.runAutosave();
        fs::path managed = **h.store->saveURL;
        // The project's own record leads to the recovery file, so the test can alter the copy that
        // the store itself will look for.
        auto record = AutomaticProjectSession::read(
            (h.recovery / recoverySessionFileName(h.store->project->id)).string());
        ASSERT_TRUE(record);
        StudioProject copy = ProjectDocument::read(record->recoveryURL);
        // Renamed in both rounds, so the layer name alone tells which of the two files was read.
        copy.layers.mutableAt(0).name = "복구 사본";
        copy.modified = copy.modified.addingSeconds(later);
        ProjectDocument::write(copy, record->recoveryURL);

        ASSERT_TRUE(h.store->openProject(managed, false));
        EXPECT_EQ(h.store->project->layers[0].name, later > 0 ? "복구 사본" : "A");
        auto last = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
        ASSERT_TRUE(last);
        // Even when the content came from the copy, the session still names the managed document
        // as the project.
        EXPECT_EQ(last->projectURL, managed.string());
        EXPECT_EQ(last->recoveryURL, record->recoveryURL);  // the record belongs to this document
    }
}

TEST(OpenProject, PairsADocumentAtAnotherLocationWithANewRecoveryFile) {
    SessionHarness h(true);
    StudioProject p = h.photoProject();
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    h.runAutosave();
    fs::path elsewhere = h.writeDocument(p, "사본.kavri");  // same project id, other location
    ASSERT_TRUE(h.store->openProject(elsewhere, false));
    // Read without draining the queue, so the record has to be on disk by the time openProject
    // returns.
    auto last = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
    ASSERT_TRUE(last);
    // The id matches the earlier record but the location does not, so the recovery file paired
    // with the first document is not reused.
    EXPECT_EQ(last->recoveryURL, (h.recovery / ("Recovery-" + p.id.toString() + ".kavri")).string());
}

TEST(OpenProject, FallsBackToTheLastSessionWhenTheProjectsRecordIsBroken) {
    SessionHarness h(true);
    StudioProject p = h.photoProject();
    fs::path document = h.writeDocument(p);
    // The name is not built from the project id, so finding it in the final record proves that the
    // last session was used. No file is written there; only the path matters.
    fs::path copy = h.recovery / "Recovery-kept.kavri";
    // Two ways to be unusable: JSON that breaks off, and a file one byte over the size limit.
    for (const std::string& broken : {std::string("{"), std::string(AutomaticProjectSession::kMaxBytes + 1, ' ')}) {
        SCOPED_TRACE(broken.size());
        SessionHarness::writeFile(h.recovery / recoverySessionFileName(p.id), broken);
        AutomaticProjectSession{document.string(), copy.string(), p.id}.write((h.recovery / kLastSessionFileName).string());
        // The store is made after both records are on disk, so it finds them as a new launch
        // would.
        h.makeStore(true);
        ASSERT_TRUE(h.store->openProject(document, false));
        auto last = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
        ASSERT_TRUE(last);
        EXPECT_EQ(last->recoveryURL, copy.string());  // the fallback record belongs to this document
    }
}

TEST(OpenProject, ARestoringOpenLeavesTheDocumentUnnamedAndTheRecentProjectsAlone) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    fs::path copy = h.recovery / "Recovery-x.kavri";
    ProjectDocument::write(p, copy.string());
    ASSERT_TRUE(h.store->openProject(copy, true));
    // A recovery copy is not the user's document, so its path is not adopted as the save location
    // and the restored work counts as unsaved.
    EXPECT_EQ(*h.store->saveURL, std::nullopt);
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_TRUE(h.store->recentProjects->empty());
    EXPECT_EQ(*h.store->status, "작업 복원됨");
}

TEST(OpenProject, TheOpenCommandOffersJsonFilesAndOpensTheChoice) {
    SessionHarness h(false);
    h.store->chooseAndOpenProject();  // cancelled: nothing happens
    fs::path document = h.writeDocument(h.photoProject());
    h.interface->openChoice = {document};
    h.store->chooseAndOpenProject();
    // The cancelled call showed a panel too, hence two.
    ASSERT_EQ(h.interface->openPanels.size(), 2u);
    EXPECT_EQ(h.interface->openPanels[0].allowedExtensions, std::vector<std::string>{"json"});
    // The extension list is a suggestion and not a filter: other file types can still be chosen.
    EXPECT_TRUE(h.interface->openPanels[0].allowsOtherFileTypes);
    EXPECT_FALSE(h.interface->openPanels[0].allowsMultipleSelection);
    EXPECT_EQ(*h.store->saveURL, document);
}

// ---- the switch gate and a new project ----

TEST(ProjectSwitch, AsksToSaveUnsavedWorkOfAPlainDocument) {
    struct Case {
        // Index of the pressed button in the order checked below: 0 saves, 1 cancels, 2 discards.
        // No value means that no answer came back.
        std::optional<std::size_t> button;
        std::optional<fs::path> saveChoice;
        bool expected;
        const char* why;
    };
    SessionHarness h(false);
    for (const Case& c : {Case{2, {}, true, "저장하지 않음"}, Case{1, {}, false, "취소"},
                          Case{std::nullopt, {}, false, "no alert can be shown"},
                          Case{0, {}, false, "저장, then the save panel is cancelled"},
                          Case{0, h.media / "새.kavri", true, "저장 into a chosen file"}}) {
        SCOPED_TRACE(c.why);
        h.makeStore(false);
        h.store->isDirty = true;
        // The interface is shared by all the cases, so earlier alerts have to go before exactly
        // one is expected.
        h.interface->alerts.clear();
        h.interface->alertAnswer = c.button;
        h.interface->saveChoice = c.saveChoice;
        EXPECT_EQ(h.store->confirmProjectSwitch(), c.expected);
        ASSERT_EQ(h.interface->alerts.size(), 1u);
        EXPECT_EQ(h.interface->alerts[0].message, "현재 프로젝트를 저장할까요?");
        EXPECT_EQ(h.interface->alerts[0].buttons, (std::vector<std::string>{"저장", "취소", "저장하지 않음"}));
    }
    // Only the last case names this file, so its presence shows that saving really ran before the
    // switch was allowed.
    EXPECT_TRUE(fs::exists(h.media / "새.kavri"));
}

TEST(ProjectSwitch, LetsCleanStoresGoAndRefusesBusyOrDirtyManagedOnes) {
    SessionHarness h(false);
    EXPECT_TRUE(h.store->confirmProjectSwitch());
    // A busy store refuses even though it is clean, and it explains itself with an error instead
    // of an alert.
    h.store->isBusy = true;
    EXPECT_FALSE(h.store->confirmProjectSwitch());
    EXPECT_EQ(*h.store->error, "가져오기 또는 내보내기가 끝난 뒤 프로젝트를 닫거나 바꿀 수 있습니다.");
    h.makeStore(true);
    EXPECT_TRUE(h.store->confirmProjectSwitch());
    h.store->isDirty = true;
    // A dirty managed store also refuses, but without asking, because its own save has to run
    // first.
    EXPECT_FALSE(h.store->confirmProjectSwitch());
    EXPECT_TRUE(h.interface->alerts.empty());
}

TEST(NewProject, StartsADirtyUnsavedProjectWithATrimmedName) {
    SessionHarness h(false);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
    // Leaves an undo entry behind, so the empty history checked at the end proves that the new
    // project cleared it.
    h.renameFirstLayer("x");
    h.store->isDirty = false;
    // The optional separates a callback that was never called from one that answered false.
    std::optional<bool> answer;
    // Written as UTF-8 bytes, because trimming has to recognise white space beyond ASCII; a check
    // of single bytes would accept some of these as names.
    for (const char* blank : {"  \n ", "\xE3\x80\x80\xE3\x80\x80", "\xC2\xA0\xE2\x80\xA8", "\xC2\x85\t"}) {
        SCOPED_TRACE(blank);
        answer.reset();
        h.store->newProject(blank, Workspace::video, [&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, false) << "white space and line breaks of any script make no name";
        // A refused name leaves the open project in place.
        EXPECT_EQ(h.store->project->name, "여행");
    }

    // Moved away from the start so that the reset to 0 can be seen.
    h.store->playheadTime = 12;
    Uuid before = h.store->session;
    // The surrounding white space is cut off at both ends, leaving the two-character name checked
    // below.
    h.store->newProject("\xE3\x80\x80 광고 \xC2\xA0\n", Workspace::video, [&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, true);
    const StudioProject& p = *h.store->project;
    EXPECT_EQ(p.name, "광고");
    EXPECT_EQ(p.workspace, Workspace::video);
    EXPECT_TRUE(p.assets.empty() && p.layers.empty() && p.clips.empty());
    EXPECT_EQ(p.canvasWidth, 1920);
    EXPECT_EQ(p.canvasHeight, 1080);
    EXPECT_EQ(p.frameRate, 30);
    EXPECT_NE(h.store->session, before);
    EXPECT_EQ(*h.store->saveURL, std::nullopt);
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_EQ(*h.store->status, "새 프로젝트");
    EXPECT_EQ(*h.store->playheadTime, 0);
    EXPECT_EQ(*h.store->selectedLayer, std::nullopt);
    EXPECT_TRUE(h.store->workspaceHistory.undo.empty());
    EXPECT_FALSE(*h.store->showingHome);
    EXPECT_TRUE(h.store->isAutosaveScheduled());
}

TEST(NewProject, AManagedStoreSavesTheNewProjectIntoItsOwnFolder) {
    SessionHarness h(true);
    std::optional<bool> answer;
    h.store->newProject("광고", Workspace::video, [&](bool ok) { answer = ok; });
    // The answer comes before any file is written: the queue has not run yet.
    EXPECT_EQ(answer, true);
    // Hold the recovery queue so the record written before the file work can be read.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // The task holds its own copy of the shared future. The promise is declared after the harness
    // and so destroyed before it; if an assertion leaves the test early, that destruction makes
    // the future ready and releases the waiting task.
    h.store->recoveryQueue.async([opened] { opened.wait(); });
    h.queue->runUntilIdle();
    auto first = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
    ASSERT_TRUE(first);
    // The project has no document yet, so the record carries no location. It is written again with
    // one after the save.
    EXPECT_EQ(first->projectURL, std::nullopt);
    EXPECT_EQ(*h.store->status, "저장 중…");
    // File work waiting behind the gate can only proceed from here, so this has to come before
    // runAutosave.
    gate.set_value();
    h.runAutosave();
    const fs::path document = h.app.folders().desktop / "광고_Kavri" / "광고.kavri";
    EXPECT_EQ(*h.store->saveURL, document);
    EXPECT_FALSE(*h.store->isDirty);
    auto last = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->projectURL, document.string());
    EXPECT_EQ(h.store->recentProjects->front().url, document.string());
}

// ---- relinking ----

struct RelinkHarness : SessionHarness {
    static constexpr const char* kBrokenFile = "/broken.mov";  // the loader fails with a library's text
    std::map<std::string, MediaAsset> files;  // what the loader finds at each path
    // The adjust hook edits the project before it is written to disk and opened, so its changes
    // belong to the opened document and leave no undo entry.
    explicit RelinkHarness(const std::function<void(StudioProject&)>& adjust = {}) : SessionHarness(false) {
        // The map is looked up when a load runs, so tests can register files after the store
        // exists. The captured pointer ties the loader to this object.
        loader = [this](const std::string& path) -> MediaAsset {
            if (path == kBrokenFile) throw std::runtime_error("Invalid data found when processing input");
            auto it = files.find(path);
            if (it == files.end()) throw StudioError(kLocalMediaNotFoundMessage);
            return it->second;
        };
        // The base constructor ran before the loader was assigned, so the store is made again with
        // it in place.
        makeStore(false);
        StudioProject project = photoProject();
        if (adjust) adjust(project);
        // A fatal assertion cannot be used in a constructor, because it returns a value-less
        // result from the function.
        EXPECT_TRUE(store->openProject(writeDocument(project), false));
        // Relinking works on the selected asset, so the tests below all replace the first one.
        store->selectedAsset = store->project->assets[0].id;
    }
    MediaAsset file(std::string path, MediaKind kind, int width) {
        MediaAsset asset = makeAsset(kind, width, 100, "loaded");
        // The path has to be the one the file is registered under, since relinking takes the
        // asset's new path from the loaded result.
        asset.path = path;
        asset.purpose = MediaAssetPurpose::media;
        files[path] = asset;
        return asset;
    }
    void relinkTo(const std::string& path) {
        interface->openChoice = {path};
        store->relinkMissingMedia();
        // The store is busy only if a load was started. The background work has to finish before
        // the queue is run, because the queue then applies its result.
        if (*store->isBusy) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
    }
};

TEST(RelinkMedia, PutsAFileOfTheSameKindInTheAssetsPlaceAsOneUndoStep) {
    RelinkHarness h;
    StudioProject before = *h.store->project;
    // Refers into the separate copy taken above, so it still holds the old values after the
    // store's project changes.
    const MediaAsset& old = before.assets[0];
    h.file("/new/a.jpg", MediaKind::image, 800);
    h.relinkTo("/new/a.jpg");
    ASSERT_EQ(h.interface->openPanels.size(), 1u);
    EXPECT_EQ(h.interface->openPanels[0].message, "a.jpg의 원본 파일을 다시 선택하세요");
    EXPECT_TRUE(h.interface->openPanels[0].allowsOtherFileTypes);
    const MediaAsset& now = h.store->project->assets[0];
    // The asset keeps its id and name, so whatever refers to it still finds it; path and width
    // come from the new file.
    EXPECT_EQ(now.id, old.id);
    EXPECT_EQ(now.name, old.name);
    EXPECT_EQ(now.path, "/new/a.jpg");
    EXPECT_EQ(now.width, 800);
    EXPECT_EQ(now.purpose, MediaAssetPurpose::media);
    EXPECT_EQ(h.store->workspaceHistory.undo[Workspace::image].size(), 1u);
    const auto& entry = h.store->workspaceHistory.undo[Workspace::image].back();
    EXPECT_EQ(entry.before.assets[0].path, old.path);
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_FALSE(*h.store->isBusy);
    EXPECT_EQ(*h.store->status, "원본 연결 복구됨");

    h.store->applyUndoRedo(false);
    // The whole asset is compared, so undo has to bring back the size and the other loaded values
    // along with the path.
    EXPECT_EQ(h.store->project->assets[0], old);
}

TEST(RelinkMedia, KeepsTheAssetsFolderAndCullingAndTellsPathsApartByTheirBytes) {
    // Both names look alike on screen but differ in bytes: one has a single accented letter, the
    // other a plain letter followed by a combining accent.
    const std::string composed = "caf\xC3\xA9.jpg", decomposed = "cafe\xCC\x81.jpg";
    const MediaBin bin{Uuid::random(), "고른 사진", std::nullopt};
    const PhotoCullingMetadata culling{4, PhotoCullingFlag::pick};
    struct Case { std::string chosen; const char* why; };
    for (const Case& c : {Case{"/new/b.jpg", "another file"}, Case{decomposed, "the same name, decomposed"}}) {
        SCOPED_TRACE(c.why);
        RelinkHarness h([&](StudioProject& p) {
            MediaAsset& asset = p.assets.mutableAt(0);
            asset.path = (std::filesystem::path(asset.path).parent_path() / composed).string();
            asset.binID = bin.id;
            asset.culling = culling;
            // The bin is added to the project as well, so the asset's folder id refers to one that
            // exists.
            p.mediaBins = CowList<MediaBin>{bin};
        });
        // Absolute choices are used as they are; the decomposed name is placed in the harness's
        // media folder.
        const std::string chosen = c.chosen.starts_with("/") ? c.chosen : (h.media / c.chosen).string();
        // Starts as a copy of the asset, then gets a new id and path and loses its folder and
        // culling, which a loaded file knows nothing about.
        MediaAsset loaded = h.store->project->assets[0];
        loaded.id = Uuid::random();
        loaded.path = chosen;
        loaded.binID.reset();
        loaded.culling.reset();
        h.files[chosen] = loaded;

        h.relinkTo(chosen);
        const MediaAsset& now = h.store->project->assets[0];
        EXPECT_EQ(now.path, chosen);
        EXPECT_EQ(now.binID, bin.id);
        EXPECT_EQ(now.culling, culling);
        // Apart from the path, the merged asset equals the old one. If the two spellings counted
        // as the same path, no undo step would appear here.
        EXPECT_EQ(h.store->workspaceHistory.undo[Workspace::image].size(), 1u);
    }
}

TEST(RelinkMedia, RefusesOtherKindsMissingFilesRemovedAssetsAndABusyStore) {
    struct Case {
        std::function<void(RelinkHarness&)> setUp;
        std::string path;
        std::string message;
        const char* why;
    };
    // A message the application wrote itself reaches the user unchanged, while the text of any
    // other exception is replaced by a general one.
    for (const Case& c : {
             Case{[](RelinkHarness& h) { h.file("/raw.dng", MediaKind::raw, 10); }, "/raw.dng",
                  "원본과 같은 종류의 파일을 선택해 주세요.", "a RAW file for a picture"},
             Case{[](RelinkHarness&) {}, "/nowhere.jpg", kLocalMediaNotFoundMessage, "the loader fails"},
             Case{[](RelinkHarness&) {}, RelinkHarness::kBrokenFile, kUnexpectedFailureMessage,
                  "the loader fails with a library's English text"},
         }) {
        SCOPED_TRACE(c.why);
        RelinkHarness h;
        c.setUp(h);
        StudioProject before = *h.store->project;
        h.relinkTo(c.path);
        EXPECT_EQ(*h.store->error, c.message);
        // A failed relink leaves the whole project equal to what it was, not just the asset.
        EXPECT_EQ(*h.store->project, before);
        EXPECT_FALSE(*h.store->isBusy);
    }
    RelinkHarness removed;
    removed.file("/new.jpg", MediaKind::image, 10);
    removed.interface->openChoice = {"/new.jpg"};
    // Called directly instead of through relinkTo, so the load is still pending when the project
    // is changed below.
    removed.store->relinkMissingMedia();
    StudioProject without = *removed.store->project;
    // Keeps only the second asset and the second layer, which takes away the selected asset that
    // the load was started for.
    without.assets = {without.assets[1]};
    without.layers = {without.layers[1]};
    removed.store->project = without;  // removed while the file was loading
    removed.queue->waitForWork();
    removed.queue->runUntilIdle();
    EXPECT_EQ(*removed.store->error, "다시 연결할 미디어가 프로젝트에서 제거되었습니다.");
    EXPECT_FALSE(*removed.store->isBusy);

    RelinkHarness busy;
    busy.store->isBusy = true;
    busy.store->relinkMissingMedia();
    EXPECT_EQ(*busy.store->error, "현재 작업이 끝난 뒤 원본을 다시 연결해 주세요.");
    // The refusal comes before the panel opens, so no choice is asked for that could not be used.
    EXPECT_TRUE(busy.interface->openPanels.empty());
}

TEST(RelinkMedia, AnIdenticalFileOrAnotherDocumentChangesNothing) {
    RelinkHarness h;
    MediaAsset same = h.store->project->assets[0];
    // Registered under a new path, but the asset still carries its old one, so the loaded result
    // equals what the project already has.
    h.files["/same.jpg"] = same;
    h.store->isDirty = false;
    h.relinkTo("/same.jpg");
    // Success is still reported, although nothing was edited and no undo step was added.
    EXPECT_EQ(*h.store->status, "원본 연결 복구됨");
    EXPECT_FALSE(*h.store->isDirty);
    EXPECT_TRUE(h.store->workspaceHistory.undo.empty());

    h.file("/new.jpg", MediaKind::image, 10);
    h.interface->openChoice = {"/new.jpg"};
    h.store->relinkMissingMedia();
    StudioProject before = *h.store->project;
    // Changed after the load started, so the session remembered for that load no longer matches
    // when the result arrives.
    h.store->session = Uuid::random();  // another document replaced this one meanwhile
    h.queue->waitForWork();
    h.queue->runUntilIdle();
    EXPECT_EQ(*h.store->project, before);
    // Unlike a removed asset, a replaced document drops the result silently, because the error
    // would appear in a document it does not concern.
    EXPECT_EQ(*h.store->error, std::nullopt);
}

}  // namespace
}  // namespace kavri::test
