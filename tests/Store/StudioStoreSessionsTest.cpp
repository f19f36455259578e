/*
 * Runs StudioStore on real files in the harness folders to check how work is opened, autosaved,
 * restored and saved. An edit schedules a delayed run on h.queue; its file work goes to
 * recoveryQueue, and the result returns to h.queue, where status, saveURL and isDirty are updated.
 * runAutosave drives this path, while a few tests block recoveryQueue to act in the middle of it.
 * With managed storage a run saves into a project folder and writes session records; without it
 * only a recovery copy appears. Replacing h.store stands for a crash or a restart, because the
 * folders outlive the store.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>

#include "Model/AutomaticProjectSession.hpp"
#include "Model/RecentProjectLibrary.hpp"
#include "Store/RecoveryFile.hpp"
#include "SessionHarness.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

// Gives the folder only; the document inside it is named after the project without the suffix.
std::string folderName(const std::string& project) { return project + kManagedFolderSuffix; }

TEST(StoreCreation, LoadsRecentProjectsAndRecoveryFilesFromItsFolderAndSchedulesNoRestore) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    // Recorded before the store is made, because the list is read while the store is being
    // created.
    RecentProjectLibrary{(h.recovery / kRecentProjectsFileName).string()}.record(p, (h.media / "a.kavri").string());
    SessionHarness::writeFile(h.recovery / "Recovery-x.kavri", "{}");
    // Differs from a recovery name only in its lower-case first letter, and the check below
    // expects it to be left out. The content of both files is just an empty object, so the list
    // goes by name alone.
    SessionHarness::writeFile(h.recovery / "recovery-y.kavri", "{}");
    // The first argument turns managed storage on or off. The second asks for a restore, and
    // nullopt leaves that choice to the store.
    h.makeStore(false, std::nullopt);
    EXPECT_EQ(h.store->recoveryDirectory, h.recovery);
    EXPECT_FALSE(h.store->managedStorage.has_value());
    ASSERT_EQ(h.store->recentProjects->size(), 1u);
    EXPECT_EQ(h.store->recentProjects->front().name, "여행");
    EXPECT_EQ(*h.store->recoveryFiles, std::vector<fs::path>{h.recovery / "Recovery-x.kavri"});
    EXPECT_TRUE(*h.store->hasRecovery);
    EXPECT_FALSE(h.store->isAutomaticRestorePending());

    h.makeStore(true, std::nullopt);  // given folder: a reopened window restores only when asked
    EXPECT_EQ(h.store->managedStorage->root, h.app.folders().desktop.string());
    EXPECT_FALSE(h.store->isAutomaticRestorePending());
    h.makeStore(true, true);
    EXPECT_TRUE(h.store->isAutomaticRestorePending());
}

TEST(StoreCreation, TheApplicationStoreUsesTheSupportFolderAndNoManagedStorageInATestRun) {
    SessionHarness h(false);
    // No recovery folder is given, only the defaults, so the store has to choose the application's
    // support folder itself and make sure that it exists.
    StudioStore::Options options;
    options.defaults = &h.defaults;
    StudioStore store(std::move(options));
    EXPECT_EQ(store.recoveryDirectory, h.app.folders().applicationSupport);
    EXPECT_TRUE(fs::is_directory(store.recoveryDirectory));
    EXPECT_FALSE(store.managedStorage.has_value());
    EXPECT_FALSE(store.isAutomaticRestorePending());
}

// The whole life of a window's work: open, edit, autosave after the quiet period, a crash, and
// the restore when the next store starts.
TEST(StoreSessions, RestoresTheAutosavedWorkAfterACrash) {
    SessionHarness h(true);
    StudioProject original = h.photoProject();
    // Written outside the managed folder, so the first autosave has to move the work to a new
    // place and change saveURL.
    fs::path document = h.writeDocument(original);

    ASSERT_TRUE(h.store->openProject(document, false));
    EXPECT_EQ(*h.store->status, "프로젝트 열림");
    h.runAutosave();  // opening a managed project saves it into its folder at once
    const fs::path managedFolder = h.app.folders().desktop / folderName("여행");
    const fs::path managedDocument = managedFolder / "여행.kavri";
    EXPECT_EQ(*h.store->saveURL, managedDocument);
    EXPECT_EQ(*h.store->status, "자동 저장됨");
    EXPECT_FALSE(*h.store->isDirty);
    ASSERT_EQ(h.store->recentProjects->size(), 1u);  // the managed document replaced the opened one
    EXPECT_EQ(h.store->recentProjects->front().url, managedDocument.string());

    h.renameFirstLayer("편집됨");
    // The quiet period ends at 0.70 seconds: after 0.69 the file still holds the old name, and
    // another 0.01 makes the run due.
    h.runAutosave(0.69);
    // The file is read back instead of the store's project, which has carried the new name since
    // the edit.
    EXPECT_EQ(ProjectDocument::read(managedDocument.string()).layers[0].name, "A");  // still quiet
    h.runAutosave(0.01);
    EXPECT_EQ(ProjectDocument::read(managedDocument.string()).layers[0].name, "편집됨");
    EXPECT_EQ(*h.store->status, "자동 저장됨");
    // Taken before the store is destroyed. It is part of the recovery file's name, and the
    // restored store must show a different one.
    Uuid crashedSession = h.store->session;
    // The record ties the two places together: the managed document and the recovery copy of the
    // same session. A restore needs both, as the copy may be all that is left.
    auto record = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->projectURL, managedDocument.string());
    EXPECT_EQ(record->recoveryURL,
              (h.recovery / ("Recovery-" + original.id.toString() + "-" + crashedSession.toString() + ".kavri")).string());

    h.store.reset();  // the crash: nothing more is saved
    h.makeStore(true, true);
    EXPECT_TRUE(h.store->isAutomaticRestorePending());
    // Called directly so that the checks follow at once. It clears the pending flag, which keeps
    // the queued task from restoring a second time.
    h.store->restoreLastSession();  // what the start-up task runs; its own run then finds nothing to do
    EXPECT_FALSE(h.store->isAutomaticRestorePending());
    EXPECT_FALSE(*h.store->showingHome);
    EXPECT_EQ(h.store->project->id, original.id);
    EXPECT_EQ(h.store->project->layers[0].name, "편집됨");
    EXPECT_EQ(*h.store->saveURL, managedDocument);
    EXPECT_EQ(*h.store->status, "작업 복원됨");
    EXPECT_NE(h.store->session, crashedSession);
    // The restored work is saved again under its new session, and the layer name has to survive
    // that as well.
    h.runAutosave();
    EXPECT_EQ(*h.store->status, "자동 저장됨");
    EXPECT_EQ(h.store->project->layers[0].name, "편집됨");
}

TEST(StoreSessions, RestoresTheRecoveryCopyWhenTheDocumentIsGone) {
    SessionHarness h(true);
    StudioProject original = h.photoProject();
    fs::path document = h.writeDocument(original);
    ASSERT_TRUE(h.store->openProject(document, false));
    h.runAutosave();
    h.renameFirstLayer("복구본");
    h.runAutosave(StudioStore::kAutosaveDelay);
    // The first star reads the property and the second the optional inside it. The path is copied
    // because the store is destroyed on the next line.
    fs::path managedDocument = **h.store->saveURL;
    h.store.reset();
    // Removes the whole project folder, so that of document and recovery copy only the copy is
    // left.
    fs::remove_all(managedDocument.parent_path());

    h.makeStore(true, true);
    h.store->restoreLastSession();
    EXPECT_EQ(h.store->project->layers[0].name, "복구본");
    // The work exists only in the recovery copy, so it counts as unsaved, and the autosave checked
    // below is scheduled to write the document again.
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_EQ(*h.store->saveURL, managedDocument);  // the next save goes where the session worked
    EXPECT_TRUE(h.store->isAutosaveScheduled());
    EXPECT_EQ(*h.store->status, "작업 복원됨");
}

TEST(StoreSessions, OpeningTakesTheRecoveryCopyOnlyWhenItIsNewerThanTheDocument) {
    // copyOffset is in seconds and is added to the copy's modified date.
    struct Case { double copyOffset; const char* expectedName; const char* why; };
    const Case cases[] = {
        {0, "A", "the same date: the document wins"},
        {-1, "A", "an older copy"},
        {1, "복구본", "a newer copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SessionHarness h(true);
        // Opening and autosaving once creates all that the case needs: the managed document, a
        // recovery copy and the record that names it.
        ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
        h.runAutosave();
        const fs::path managedDocument = **h.store->saveURL;
        ASSERT_FALSE(*h.store->isDirty);
        // The record kept per project, not the one for the last session, says which recovery copy
        // belongs to the document being opened.
        auto record = AutomaticProjectSession::read((h.recovery / recoverySessionFileName(h.store->project->id)).string());
        ASSERT_TRUE(record);
        StudioProject copy = ProjectDocument::read(managedDocument.string());
        ASSERT_EQ(copy.layers[0].name, "A");
        copy.layers.mutableAt(0).name = "복구본";
        // The dates compared are those stored in the projects. The copy is written last in each
        // case, so going by file times would choose it even with offsets 0 and -1.
        copy.modified = copy.modified.addingSeconds(c.copyOffset);
        ProjectDocument::write(copy, record->recoveryURL);

        ASSERT_TRUE(h.store->openProject(managedDocument, false));
        EXPECT_EQ(h.store->project->layers[0].name, c.expectedName);
    }
}

TEST(StoreSessions, OpeningAProjectStartsAnEmptyUndoHistory) {
    SessionHarness h(false);
    const fs::path first = h.writeDocument(h.photoProject(), "first.kavri");
    const fs::path second = h.writeDocument(h.photoProject(), "second.kavri");
    ASSERT_TRUE(h.store->openProject(first, false));
    h.renameFirstLayer("x");
    h.renameFirstLayer("y");
    // Two edits and one undo leave one step on each side, so both lists have something to lose
    // when the second project opens.
    h.store->applyUndoRedo(false);
    ASSERT_FALSE(h.store->workspaceHistory.undo.empty());
    ASSERT_FALSE(h.store->workspaceHistory.redo.empty());
    h.store->isDirty = false;  // as if saved, so the switch gate lets the document go

    ASSERT_TRUE(h.store->openProject(second, false));
    EXPECT_TRUE(h.store->workspaceHistory.undo.empty());
    EXPECT_TRUE(h.store->workspaceHistory.redo.empty());
    EXPECT_FALSE(h.store->workspaceHistory.pending);
    EXPECT_FALSE(h.store->workspaceHistory.canUndo(*h.store->project));
}

TEST(StoreSessions, IgnoresOversizedCorruptOrForeignSessionRecords) {
    struct Case {
        std::string lastSession;
        bool opensNewestRecovery;
        const char* why;
    };
    SessionHarness h(true);
    StudioProject a = h.photoProject();
    StudioProject b = h.photoProject();
    b.name = "다른";
    fs::path older = h.recovery / "Recovery-old.kavri";
    fs::path newer = h.recovery / "Recovery-new.kavri";
    ProjectDocument::write(a, older.string());
    ProjectDocument::write(b, newer.string());
    // Sets the older file two hours back, since two files written in a row could get times too
    // close to order reliably.
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
    AutomaticProjectSession foreign{std::nullopt, newer.string(), a.id};  // names b's file with a's id
    // The first two records cannot be read and count as absent, so the newest recovery file is
    // opened instead. The third is readable but its ids disagree; the copy is skipped with no
    // fallback, and the home screen stays.
    for (const Case& c : {
             Case{std::string(AutomaticProjectSession::kMaxBytes + 1, ' '), true, "one byte over the limit is no record"},
             Case{"{\"recoveryURL\": 3}", true, "an undecodable record is no record"},
             Case{json::writeCompact(json::encode(foreign)), false, "a recovery copy of another project is skipped"},
         }) {
        SCOPED_TRACE(c.why);
        SessionHarness::writeFile(h.recovery / kLastSessionFileName, c.lastSession);
        h.makeStore(true, true);
        // Runs the start-up task that does the restore; nothing is restored while the store is
        // being made.
        h.queue->runUntilIdle();
        if (c.opensNewestRecovery) {
            EXPECT_EQ(h.store->project->name, "다른");
            EXPECT_TRUE(*h.store->isDirty);
            // A recovery file found without a record does not tell where its document was, so no
            // save location is set.
            EXPECT_EQ(*h.store->saveURL, std::nullopt);
        } else {
            EXPECT_TRUE(*h.store->showingHome);
            EXPECT_EQ(*h.store->status, "준비");
        }
        // The store goes first and the queue is drained after it, so no task left from this case
        // runs during the next one.
        h.store.reset();
        h.queue->runUntilIdle();
    }
}

TEST(StoreSessions, RestoresNothingOnceTheUserHasStartedWork) {
    SessionHarness h(true);
    StudioProject p = h.photoProject();
    ProjectDocument::write(p, (h.recovery / "Recovery-1.kavri").string());
    h.makeStore(true, true);
    h.store->showingHome = false;  // the user left the home screen before the task ran
    h.queue->runUntilIdle();
    // The request is used up although nothing was restored, so going back to the home screen later
    // cannot trigger it.
    EXPECT_FALSE(h.store->isAutomaticRestorePending());
    EXPECT_NE(h.store->project->id, p.id);

    h.makeStore(false, true);  // without managed storage nothing is restored
    h.queue->runUntilIdle();
    EXPECT_TRUE(*h.store->showingHome);
}

TEST(StoreAutosave, CoalescesEditsAndWritesOnlyTheRecoveryCopyWithoutManagedStorage) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    EXPECT_FALSE(h.store->isAutosaveScheduled());  // a plain document needs no save at opening
    h.renameFirstLayer("첫째");
    // Timeline: the edits come at 0 and 0.3 seconds. At 0.7 the first run would be due, but the
    // second edit cancelled it. The second run is due at 0.3 + 0.7 = 1.0, which the two
    // runAutosave calls reach with 0.4 and 0.3.
    h.queue->advance(0.3);
    h.renameFirstLayer("둘째");
    h.runAutosave(0.4);
    EXPECT_TRUE(listRecoveryFiles(h.recovery).empty());  // the first run was cancelled in its quiet period
    h.runAutosave(0.3);
    // A recovery copy is named by project and session, so two sessions of one project do not
    // overwrite each other's file.
    fs::path copy = h.recovery / ("Recovery-" + p.id.toString() + "-" + h.store->session.toString() + ".kavri");
    EXPECT_EQ(listRecoveryFiles(h.recovery), std::vector<fs::path>{copy});
    EXPECT_EQ(ProjectDocument::read(copy.string()).layers[0].name, "둘째");
    EXPECT_EQ(*h.store->recoveryFiles, std::vector<fs::path>{copy});
    EXPECT_TRUE(*h.store->hasRecovery);
    // A recovery copy is not a save: the project stays dirty, and status and saveURL stay as they
    // were after opening.
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_EQ(*h.store->status, "프로젝트 열림");
    EXPECT_EQ(*h.store->saveURL, h.media / "여행.kavri");
    // Session records come with managed storage, so neither the last-session file nor the
    // project's own record may appear.
    EXPECT_FALSE(fs::exists(h.recovery / kLastSessionFileName));
    EXPECT_FALSE(fs::exists(h.recovery / recoverySessionFileName(p.id)));
}

TEST(StoreAutosave, ANewSessionsRecoveryCopyReplacesTheEarlierOnesAndTheRecordsNameIt) {
    SessionHarness h(true);
    StudioProject p = h.photoProject();
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    h.runAutosave();
    fs::path managed = **h.store->saveURL;
    ASSERT_TRUE(h.store->openProject(managed, false));  // the same project again: a new session
    h.runAutosave();
    fs::path newest = h.recovery / ("Recovery-" + p.id.toString() + "-" + h.store->session.toString() + ".kavri");
    // The managed save holds the new session's work: the earlier session's copy is gone.
    EXPECT_EQ(listRecoveryFiles(h.recovery), std::vector<fs::path>{newest});
    // Both records must name the new copy; one that still named the earlier copy would point to a
    // file that has been removed.
    for (const std::string& name : {std::string(kLastSessionFileName), recoverySessionFileName(p.id)}) {
        auto record = AutomaticProjectSession::read((h.recovery / name).string());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->recoveryURL, newest.string());
    }
}

TEST(StoreAutosave, AnEditDuringTheFileWorkSupersedesTheRunWithoutTouchingTheStore) {
    SessionHarness h(true);
    fs::path document = h.writeDocument(h.photoProject());
    ASSERT_TRUE(h.store->openProject(document, false));
    std::promise<void> gate;
    // A shared_future can be copied, so the queued function holds its own handle to the gate.
    std::shared_future<void> released = gate.get_future().share();
    // Occupies recoveryQueue until the gate opens. The run's file work waits behind it, which
    // gives the test a fixed moment to edit in the middle of a save.
    h.store->recoveryQueue.async([released] { released.wait(); });
    h.queue->runUntilIdle();  // the opening's run has queued its file work behind the gate
    EXPECT_EQ(*h.store->status, "저장 중…");
    // The edit cancels the run that is waiting and schedules its own, so the later result must
    // change nothing in the store.
    h.renameFirstLayer("나중");
    gate.set_value();
    // The empty block returns once the work queued before it is done. Only then does h.queue hold
    // the result that the next line lets through.
    h.store->recoveryQueue.sync([] {});
    h.queue->runUntilIdle();
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_EQ(*h.store->saveURL, document);
    EXPECT_FALSE(fs::exists(h.app.folders().desktop / folderName("여행")));  // the cancelled run saved nothing
    // The edit's own run now does what the cancelled one left undone, and its save holds the later
    // name.
    h.runAutosave(StudioStore::kAutosaveDelay);
    EXPECT_FALSE(*h.store->isDirty);
    EXPECT_EQ(ProjectDocument::read(h.store->saveURL->value().string()).layers[0].name, "나중");
}

TEST(StoreAutosave, AProjectChangedWithoutACommitDuringTheFileWorkStaysDirty) {
    struct Case { std::function<void(StudioProject&)> change; bool dirty; const char* why; };
    const Case cases[] = {
        {[](StudioProject& p) { p.name = "다른 이름"; }, true, "another name"},
        {[](StudioProject& p) { p.modified = p.modified.addingSeconds(5); }, true, "another date"},
        {{}, false, "nothing changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SessionHarness h(true);
        ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
        std::promise<void> gate;
        std::shared_future<void> released = gate.get_future().share();
        h.store->recoveryQueue.async([released] { released.wait(); });
        h.queue->runUntilIdle();  // the opening's run waits behind the gate
        // The last case has an empty function, which tests as false, and leaves the project alone.
        if (c.change) {
            StudioProject changed = *h.store->project;
            c.change(changed);
            h.store->project = changed;  // assigned without a commit
        }
        gate.set_value();
        h.store->recoveryQueue.sync([] {});
        h.queue->runUntilIdle();
        // Without a commit the run is not cancelled, unlike in the test before: it finishes and
        // reports the save. Only comparing the project with what was written, by name and date,
        // shows that it is still dirty.
        EXPECT_EQ(*h.store->status, "자동 저장됨");
        EXPECT_EQ(*h.store->isDirty, c.dirty);
    }
}

TEST(StoreAutosave, AFailedManagedSaveIsUndoneAndReported) {
    SessionHarness h(true);
    StudioProject p = h.photoProject();
    fs::path document = h.writeDocument(p);
    // A picture that changes while it is copied cannot be copied.
    h.store->managedStorage->afterMediaCopied = [](const std::string& source, const std::string&) {
        std::ofstream(source, std::ios::app) << "more";
    };
    ASSERT_TRUE(h.store->openProject(document, false));
    h.runAutosave();
    // The error text starts with a fixed prefix and the reason follows, so the test checks only
    // the beginning.
    ASSERT_TRUE(h.store->error->has_value());
    EXPECT_TRUE(h.store->error->value().starts_with("자동 저장 실패: "));
    EXPECT_EQ(*h.store->status, "저장 중…");
    EXPECT_TRUE(*h.store->isDirty);
    // saveURL moves to the managed document only after a complete save, so it still names the
    // document that was opened.
    EXPECT_EQ(*h.store->saveURL, document);
    EXPECT_FALSE(fs::exists(h.app.folders().desktop / folderName("여행")));  // nothing left behind
}

TEST(StoreAutosave, ReportsAnUnwritableRecoveryFolder) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    // A plain file takes the folder's place, so a recovery copy cannot be created beneath it.
    fs::remove_all(h.recovery);
    SessionHarness::writeFile(h.recovery, "not a folder");
    h.renameFirstLayer("x");
    h.runAutosave(StudioStore::kAutosaveDelay);
    ASSERT_TRUE(h.store->error->has_value());
    EXPECT_TRUE(h.store->error->value().starts_with("자동 저장 실패: "));
}

TEST(StoreAutosave, ARunOfAReplacedDocumentWritesNothing) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    fs::path document = h.writeDocument(p);
    ASSERT_TRUE(h.store->openProject(document, false));
    h.renameFirstLayer("x");
    h.store->isDirty = false;  // as if saved, so the switch gate lets the document go
    ASSERT_TRUE(h.store->openProject(document, false));
    // Enough time passes for the run of the first document's edit. Opening without managed storage
    // schedules no save, so a recovery file here could only come from that old run.
    h.runAutosave(StudioStore::kAutosaveDelay);
    EXPECT_TRUE(listRecoveryFiles(h.recovery).empty());
}

// After a managed save copied the media into the project folder, the project and every undo
// snapshot in which an asset still had its old path name the copy.
TEST(StoreSaving, AManagedSaveRebasesMediaInTheProjectAndItsUndoSnapshots) {
    SessionHarness h(true);
    StudioProject p = h.photoProject();
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    h.renameFirstLayer("하나");  // supersedes the opening's save before it ran
    h.renameFirstLayer("둘");
    ASSERT_EQ(h.store->workspaceHistory.undo[Workspace::image].size(), 2u);
    h.runAutosave(StudioStore::kAutosaveDelay);
    ASSERT_EQ(*h.store->status, "자동 저장됨");

    const fs::path photos = h.app.folders().desktop / folderName("여행") / "사진";
    // A failed ASSERT leaves only this lambda, so the remaining projects are still checked, and
    // the trace says which one failed.
    auto expectInFolder = [&](const StudioProject& project, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(project.assets.size(), 2u);
        for (const MediaAsset& asset : project.assets) EXPECT_EQ(fs::path(asset.path).parent_path(), photos);
    };
    expectInFolder(*h.store->project, "project");
    // Both sides of each step must name the copies; otherwise an undo or a redo would bring back a
    // path outside the project folder.
    for (const auto& entry : h.store->workspaceHistory.undo[Workspace::image]) {
        expectInFolder(entry.before, "before");
        expectInFolder(entry.after, "after");
    }
    EXPECT_TRUE(fs::exists(h.store->project->assets[0].path));
}

// Save-as of a managed project first saves it into its folder (rebasing the media of the project
// and its history), then writes the document where the user chose.
TEST(StoreSaving, SaveAsOfAManagedProjectSavesTheFolderFirstAndThenTheChosenDocument) {
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.photoProject()), false));
    h.renameFirstLayer("다른 이름으로");  // supersedes the opening's save
    fs::path target = h.media / "사본.kavri";
    h.interface->saveChoice = target;
    h.store->saveDocument(true);
    // The checks need the folder save to be complete, and its work passes through the queues, so
    // they are run to the end first.
    h.runAutosave();
    const fs::path photos = h.app.folders().desktop / folderName("여행") / "사진";
    EXPECT_EQ(fs::path(h.store->project->assets[0].path).parent_path(), photos);
    const auto& entry = h.store->workspaceHistory.undo[Workspace::image].back();
    // Even the state before the edit names the copy, although it was recorded before any media was
    // copied.
    EXPECT_EQ(fs::path(entry.before.assets[0].path).parent_path(), photos);
    ASSERT_EQ(h.interface->savePanels.size(), 1u);
    EXPECT_EQ(*h.store->saveURL, target);
    EXPECT_FALSE(*h.store->isDirty);
    StudioProject written = ProjectDocument::read(target.string());
    EXPECT_EQ(written.layers[0].name, "다른 이름으로");
    // The document lies in h.media, but its assets point into the managed folder and not to files
    // beside the document.
    EXPECT_EQ(fs::path(written.assets[0].path).parent_path(), photos);
    EXPECT_EQ(h.store->recentProjects->front().url, target.string());
}

TEST(StoreSaving, RebasingKeepsAssetsThatChangedSinceTheSnapshotAndFollowsTheDocumentFolder) {
    testing::TemporaryFolder folder;
    const std::string oldFolder = (folder / "old").string(), newFolder = (folder / "new").string();
    // The only file created in the new folder. An asset follows the document folder only if its
    // file exists there.
    SessionHarness::writeFile(folder / "new" / "clips" / "moved.mov", "x");
    MediaAsset snapshotted = makeAsset(MediaKind::video, 10, 10, "s.mov");
    snapshotted.path = "/src/s.mov";
    // The same asset after a managed save: the id is unchanged, path names the copy and
    // originalPath keeps the source.
    MediaAsset saved = snapshotted;
    saved.path = newFolder + "/영상/s.mov";
    saved.originalPath = "/src/s.mov";
    // Has the same id as the saved asset, so a lookup by id alone would send it to the copy. Its
    // path differs from the one in the snapshot, which shows a later change and keeps it where it
    // is.
    MediaAsset relinked = snapshotted;
    relinked.path = "/elsewhere/s.mov";
    MediaAsset inFolder = makeAsset(MediaKind::video, 10, 10, "moved.mov");
    inFolder.path = oldFolder + "/clips/moved.mov";
    inFolder.bookmark = Bytes{};
    MediaAsset missingThere = inFolder;
    missingThere.path = oldFolder + "/clips/gone.mov";
    struct Case {
        MediaAsset asset;
        std::string expectedPath;
        const char* why;
    };
    StudioProject snapshot;
    snapshot.assets = {snapshotted};
    StudioProject savedProject;
    savedProject.assets = {saved};
    // The tables hold pointers into the assets of savedProject and snapshot, so both projects must
    // outlive them and their lists must not change.
    StudioStore::AssetsByID savedTable{{saved.id, &savedProject.assets[0]}};
    StudioStore::AssetsByID snapshotTable{{snapshotted.id, &snapshot.assets[0]}};
    for (const Case& c : {Case{snapshotted, saved.path, "unchanged since the snapshot: the copy"},
                          Case{relinked, "/elsewhere/s.mov", "relinked since the snapshot: kept"},
                          Case{inFolder, newFolder + "/clips/moved.mov", "inside the old folder: follows"},
                          Case{missingThere, oldFolder + "/clips/gone.mov", "no file in the new folder: kept"}}) {
        SCOPED_TRACE(c.why);
        StudioProject project;
        project.assets = {c.asset};
        // An asset that the save did not copy can still move with the document:
        // old/clips/moved.mov becomes new/clips/moved.mov, keeping the part below the folder.
        StudioStore::rebaseMediaLocations(project, savedTable, snapshotTable, oldFolder, newFolder);
        EXPECT_EQ(project.assets[0].path, c.expectedPath);
    }
}

TEST(StoreSaving, SavesADocumentWhereTheUserChoseAndThenWithoutAPanel) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    // With no location set, an ordinary save has to ask for one.
    h.store->saveURL = std::nullopt;
    h.renameFirstLayer("저장");
    fs::path target = h.media / "저장본.kavri";
    h.interface->saveChoice = target;
    h.store->saveDocument(false);
    ASSERT_EQ(h.interface->savePanels.size(), 1u);
    EXPECT_EQ(h.interface->savePanels[0].proposedName, "여행.kavri");
    EXPECT_EQ(h.interface->savePanels[0].allowedExtensions, std::vector<std::string>{"kavri"});
    EXPECT_EQ(*h.store->saveURL, target);
    EXPECT_FALSE(*h.store->isDirty);
    EXPECT_EQ(*h.store->status, "프로젝트 저장됨 · 저장본.kavri");
    EXPECT_EQ(ProjectDocument::read(target.string()).layers[0].name, "저장");
    ASSERT_EQ(h.store->recentProjects->size(), 2u);  // the opened document and the saved one
    EXPECT_EQ(h.store->recentProjects->front().url, target.string());

    h.renameFirstLayer("다시");
    // The location from the first save is still set, so the file is written directly and the panel
    // count stays at 1.
    h.store->saveDocument(false);
    EXPECT_EQ(h.interface->savePanels.size(), 1u);
    EXPECT_EQ(ProjectDocument::read(target.string()).layers[0].name, "다시");
}

TEST(StoreSaving, RefusesAnotherWindowsDocumentAndTheProjectsOwnMedia) {
    SessionHarness h(false);
    StudioProject p = h.photoProject();
    // Read before any save, so the end of the test can show that the refused save did not write
    // over the picture.
    const std::string picture = testing::readFileText(h.media / "a.jpg");
    ASSERT_TRUE(h.store->openProject(h.writeDocument(p), false));
    h.renameFirstLayer("x");
    struct Case {
        fs::path target;
        std::string message;
        const char* why;
    };
    // Makes the harness report this document as open in another window.
    h.windows->shown = {h.media / "열림.kavri"};
    for (const Case& c : {Case{h.media / "열림.kavri", "다른 창에서 열린 프로젝트입니다. 다른 이름으로 저장하세요.",
                               "open in another window"},
                          Case{h.media / "a.jpg", kSaveOverMediaMessage, "one of the project's media files"}}) {
        SCOPED_TRACE(c.why);
        // Cleared for each case, so a message left from the case before cannot satisfy the check.
        h.store->error = std::nullopt;
        h.interface->saveChoice = c.target;
        h.store->saveProject(true);
        EXPECT_EQ(*h.store->error, c.message);
        // A refused target is not remembered: the project keeps its own location and stays dirty,
        // so a later ordinary save does not go to the refused file.
        EXPECT_EQ(*h.store->saveURL, h.media / "여행.kavri");
        EXPECT_TRUE(*h.store->isDirty);
    }
    EXPECT_EQ(testing::readFileText(h.media / "a.jpg"), picture) << "the picture is left as it was";
}

}  // namespace
}  // namespace kavri::test
