/*
 * Drives the store through document edits, gestures, saves and direct project assignments, then
 * reads the traces these leave: the history, the dirty flag, the preview requests and the autosave
 * counter. Each test builds its own harness, whose clock and queue move only when the test moves
 * them, so the delays are exact. Edits go through applyDocumentEdit, which commits, and the save
 * tests split by the harness flag that makes a project managed. A managed project is saved by
 * autosave, and an unmanaged one hands its questions to the document lifecycle. The last tests
 * assign the project directly and check what the store does on the assignment itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Works on a copy, so a test can derive the next edit from *s.project itself; the store changes
// only when the result is handed to applyDocumentEdit. The index must name an existing layer.
StudioProject withLayerOpacity(const StudioProject& p, std::size_t index, double opacity) {
    StudioProject edited = p;
    edited.layers.mutableAt(index).opacity = opacity;
    return edited;
}

TEST(StudioStoreState, NewStoreShowsTheHomeScreenWithACleanImageProject) {
    StoreHarness h;
    StudioStore& s = *h.store;
    EXPECT_TRUE(*s.showingHome);
    EXPECT_EQ(*s.status, "준비");
    EXPECT_EQ(*s.inspectorTab, "색상");
    EXPECT_EQ(s.project->workspace, Workspace::image);
    EXPECT_EQ(s.project->name, Text("새 프로젝트"));
    EXPECT_EQ(s.project->canvasWidth, 1920);
    EXPECT_EQ(s.project->canvasHeight, 1080);
    EXPECT_EQ(s.project->frameRate, 30);
    EXPECT_FALSE(*s.isDirty);
    EXPECT_FALSE(s.saveURL->has_value());
    EXPECT_EQ(*s.previewMaxDimension, 1800);
    EXPECT_TRUE(*s.focusedPanels);
    EXPECT_EQ(*s.brushRadius, 0.1);
    EXPECT_EQ(*s.brushStrength, 0.5);
    EXPECT_EQ(*s.retouchBrushSettings, (RetouchBrushSettings{0.52, 0.012}));
    EXPECT_EQ(*s.maskBrushRadius, 0.05);
    EXPECT_EQ(*s.maskBrushHardness, 0.6);
    EXPECT_EQ(*s.timelineBottomHeight, 320) << "the stored default 230, raised to the docked minimum";
    EXPECT_EQ(*s.timelineSideWidth, 360);
    EXPECT_EQ(*s.effectsPage, "효과");
    EXPECT_EQ(*s.motionEditorPage, "프리셋");
    EXPECT_EQ(*s.navigationCategory, EditorNavigationCategory::media);
    EXPECT_TRUE(*s.inspectorOverview);
    EXPECT_TRUE(*s.libraryVisible);
}

TEST(StudioStoreState, FocusedPanelsStartFromTheSavedSettingWhenItIsABool) {
    struct Case {
        std::optional<Json> stored;
        bool expected;
        const char* why;
    };
    for (const Case& c : {Case{std::nullopt, true, "absent"}, Case{Json(false), false, "stored false"},
                          Case{Json("no"), true, "not a Bool"}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        // The harness has already built a store by now. The setting is written first and makeStore
        // then called again, because the check is about the value a store starts from, not about a
        // later change of the defaults.
        if (c.stored) h.defaults.setValue(StudioStore::kFocusedPanelsKey, *c.stored);
        h.makeStore();
        EXPECT_EQ(*h.store->focusedPanels, c.expected);
    }
}

TEST(StudioStoreCommit, AnEditIsStampedRecordedDirtiedPreviewedAndAutosavedAfterQuiet) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    const StudioProject before = *s.project;
    // Taken before the edit, because the history entry must carry the selection as it was before
    // the change and not as it is after the commit.
    const auto selectionBefore = s.historySelection();
    int revision = s.previewRevision();
    // Moves the clock away from the time at which the project was opened, so a modified date of
    // 5000 can only come from the commit's own stamp.
    h.clockSeconds = 5000;

    StudioProject edited = withLayerOpacity(before, 0, 0.25);
    PhotoCullingMetadata culling;
    culling.rating = 3;
    edited.assets.mutableAt(0).culling = culling;  // content that needs a newer document version
    s.applyDocumentEdit(edited);

    EXPECT_EQ(s.project->layers[0].opacity, 0.25);
    EXPECT_EQ(s.project->schemaVersion, 2);
    EXPECT_EQ(s.project->modified, Date(5000));
    EXPECT_TRUE(*s.isDirty);
    EXPECT_EQ(s.previewRevision(), revision + 1);
    ASSERT_EQ(h.photo->requests.size(), 1u);
    EXPECT_EQ(h.photo->requests[0].revision, s.previewRevision());
    EXPECT_EQ(h.photo->requests[0].project.layers[0].opacity, 0.25);

    ASSERT_EQ(h.undoCount(Workspace::image), 1u);
    const auto& entry = s.workspaceHistory.undo[Workspace::image][0];
    EXPECT_EQ(entry.before, before);
    // The entry's after state equals the whole committed project, including the new date and
    // schema version. Stamping therefore has to come before recording, or a redo would bring back
    // a project that was never current.
    EXPECT_EQ(entry.after, *s.project);
    EXPECT_EQ(entry.beforeSelection, selectionBefore);
    // Outside a gesture the baseline lives no longer than the edit. One left here would be taken
    // as the before state of the next edit and merge the two.
    EXPECT_FALSE(s.workspaceHistory.pending.has_value());

    // The autosave waits for 0.7 s of quiet; a second edit restarts the wait.
    h.queue->advance(0.5);
    EXPECT_EQ(h.documents->autosaves, 0);
    // Made at 0.5 s, this edit moves the due time from 0.7 s to 1.2 s. The next advance brings the
    // queue to 1.19 s, still without a save, and the one after it to 1.21 s, when the save has
    // run.
    s.applyDocumentEdit(withLayerOpacity(*s.project, 0, 0.5));
    h.queue->advance(0.69);
    EXPECT_EQ(h.documents->autosaves, 0);
    h.queue->advance(0.02);
    EXPECT_EQ(h.documents->autosaves, 1);
    // One save covers both edits and does not repeat. The undo count below stays at two, so the
    // shared quiet period joins saves but not history entries.
    h.queue->advance(5);
    EXPECT_EQ(h.documents->autosaves, 1);
    EXPECT_EQ(h.undoCount(Workspace::image), 2u);
}

TEST(StudioStoreCommit, AnUnchangedCopyDoesNothing) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    int revision = s.previewRevision();
    auto mutations = s.documentMutationRevision;
    // The edit is compared by value with the current project, so an equal copy must stop before
    // the assignment. The mutation counter would rise even for an equal project once it is
    // assigned.
    s.applyDocumentEdit(*s.project);
    EXPECT_EQ(s.previewRevision(), revision);
    EXPECT_EQ(s.documentMutationRevision, mutations);
    EXPECT_FALSE(*s.isDirty);
    EXPECT_FALSE(s.isAutosaveScheduled());
    // Checks the map itself and not just a count of zero: not even an empty list for the workspace
    // may be created.
    EXPECT_TRUE(s.workspaceHistory.undo.empty());
    EXPECT_FALSE(s.workspaceHistory.pending.has_value());
    EXPECT_TRUE(h.photo->requests.empty());
}

TEST(StudioStoreCommit, AChangeOfOnlyTheDateMarksDirtyButRecordsNothing) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioProject edited = *h.store->project;
    // The date is part of the project's equality, so this is a real change for the dirty flag. The
    // history leaves it out, otherwise an undo step would appear that changes nothing the user can
    // see.
    edited.modified = Date(99);
    h.store->applyDocumentEdit(edited);
    EXPECT_TRUE(*h.store->isDirty);
    EXPECT_EQ(h.undoCount(Workspace::image), 0u);
}

TEST(StudioStoreCommit, AGestureFoldsItsEditsIntoOneUndoEntry) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.applyDocumentEdit(withLayerOpacity(*s.project, 0, 0.9));  // an earlier, separate edit
    // Taken after the separate edit, so it is the state at opacity 0.9. The gesture's entry has to
    // start here and not at the state in which the project was opened.
    const StudioProject atBegin = *s.project;

    s.beginEditing();
    EXPECT_TRUE(s.editing);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u) << "the earlier edit is recorded at the gesture's start";
    // Each step starts from the project the previous step left, as a drag does. With the edit
    // before the gesture this makes 1 + 3 = 4 preview requests, while the undo count stays at 1
    // until endEditing.
    for (double opacity : {0.8, 0.6, 0.4}) s.applyDocumentEdit(withLayerOpacity(*s.project, 0, opacity));
    EXPECT_EQ(h.photo->requests.size(), 4u) << "every step of the drag refreshes";
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    // Read after the first begin, so the difference shows what the nested begin adds on its own.
    int cancels = h.imageEngine->cancels;
    s.beginEditing();  // a nested begin is ignored, apart from cancelling the liquify preparation
    EXPECT_EQ(h.imageEngine->cancels, cancels + 1);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    s.endEditing();

    EXPECT_FALSE(s.editing);
    ASSERT_EQ(h.undoCount(Workspace::image), 2u);
    const auto& entry = s.workspaceHistory.undo[Workspace::image].back();
    // The nested begin came when the opacity was already 0.4. Had it replaced the baseline, before
    // and after would be equal here and the drag could not be undone.
    EXPECT_EQ(entry.before, atBegin);
    EXPECT_EQ(entry.after.layers[0].opacity, 0.4);

    s.endEditing();  // an end without a begin records nothing
    EXPECT_EQ(h.undoCount(Workspace::image), 2u);
}

TEST(StudioStoreCommit, ACommitWithoutABaselineStillDirtiesAndReschedulesTheAutosave) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    int revision = s.previewRevision();
    // The commit is called directly, with no edit before it to set a baseline, so there is no
    // before state to record. The project still becomes dirty and is queued for saving, while
    // requestPreview = false keeps the preview revision still.
    s.commitDocumentChange({.touchModified = false, .requestPreview = false});
    EXPECT_TRUE(*s.isDirty);
    EXPECT_EQ(s.previewRevision(), revision);
    EXPECT_TRUE(s.isAutosaveScheduled());
    EXPECT_TRUE(s.workspaceHistory.undo.empty());
}

TEST(StudioStoreCommit, TouchingTheDateAssignsTheProjectOnceAndPublishesDirtyOnce) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    int dirtyWrites = 0;
    auto c = s.isDirty.subscribe([&](bool) { ++dirtyWrites; });
    auto mutations = s.documentMutationRevision;
    h.clockSeconds = 777;
    s.commitDocumentChange({.touchModified = true, .requestPreview = false});
    s.commitDocumentChange({.touchModified = true, .requestPreview = false});
    EXPECT_EQ(s.project->modified, Date(777));
    // The counter rises by one for each assignment of the project. Two commits that touch the date
    // add exactly two, so neither assigns the project a second time, for instance once for the
    // date and once for the version.
    EXPECT_EQ(s.documentMutationRevision, mutations + 2);
    // The first commit turns the flag from false to true, and the second finds it true already and
    // must not publish again. A count of 1 also shows that subscribing does not report the current
    // value.
    EXPECT_EQ(dirtyWrites, 1);
}

TEST(StudioStoreCommit, CarouselGesturesOpenOnlyForThisStoreInAPhotoWorkspaceWhenIdle) {
    struct Case {
        Workspace workspace;
        bool busy;
        bool foreign;
        bool gestureOpen;
        bool opens;
        const char* why;
    };
    // Beyond the two workspaces that open, each row breaks one condition and leaves the others
    // met, so a refusal points to that condition alone.
    for (const Case& c : {Case{Workspace::image, false, false, false, true, "image"},
                          Case{Workspace::raw, false, false, false, true, "raw"},
                          Case{Workspace::video, false, false, false, false, "video"},
                          Case{Workspace::audio, false, false, false, false, "audio"},
                          Case{Workspace::image, true, false, false, false, "busy"},
                          Case{Workspace::image, false, true, false, false, "another store's session"},
                          Case{Workspace::image, false, false, true, false, "a gesture is open"}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        StudioProject p = makePhotoProject();
        p.workspace = c.workspace;
        h.open(p);
        StudioStore& s = *h.store;
        s.isBusy = c.busy;
        if (c.gestureOpen) s.beginEditing();
        // A foreign id stands for a view that still holds the session of another store. The store
        // must compare it with its own session before opening anything.
        Uuid id = c.foreign ? Uuid::random() : s.session;
        s.beginCarouselEdit(id);
        EXPECT_EQ(s.carouselEditSession == std::optional<Uuid>(id), c.opens);
        if (!c.opens) continue;
        EXPECT_TRUE(s.editing);
        // Only the id that opened the gesture may close it. Otherwise a late end from elsewhere
        // would cut a running drag into two undo steps.
        s.endCarouselEdit(Uuid::random());
        EXPECT_TRUE(s.editing) << "a foreign end leaves the gesture open";
        s.applyDocumentEdit(withLayerOpacity(*s.project, 0, 0.3));
        s.endCarouselEdit(id);
        EXPECT_FALSE(s.editing);
        EXPECT_FALSE(s.carouselEditSession.has_value());
        EXPECT_EQ(h.undoCount(c.workspace), 1u);
    }
}

TEST(StudioStoreCommit, HistoryStepsAreRefusedToOtherSessionsAndWhileBusy) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    // Gives the history one step, so canUndo has something to refuse. With an empty history it
    // would be false whoever asked.
    s.applyDocumentEdit(withLayerOpacity(*s.project, 0, 0.3));
    EXPECT_FALSE(s.canUndo(Uuid::random()));
    s.isBusy = true;
    EXPECT_FALSE(s.canUndo(s.session));
    EXPECT_FALSE(s.canRedo(s.session));
    EXPECT_FALSE(s.canRedo());
}

TEST(StudioStoreSave, SavingAManagedProjectIsAnImmediateAutosave) {
    StoreHarness h(true);
    h.open(makePhotoProject());
    h.store->saveDocument(false);
    EXPECT_TRUE(h.documents->saves.empty());
    // The save goes through the queue even though it skips the quiet period, so nothing is counted
    // until the queue runs. The lifecycle's own save is not asked at all.
    h.queue->runUntilIdle();
    EXPECT_EQ(h.documents->autosaves, 1);
}

TEST(StudioStoreSave, SavingAnUnmanagedProjectAsksTheDocumentLifecycle) {
    StoreHarness h;
    h.open(makePhotoProject());
    h.store->saveDocument(false);
    h.store->saveDocument(true);
    // Each call is passed on with its flag and in order: first the plain save, then Save As.
    EXPECT_EQ(h.documents->saves, (std::vector<bool>{false, true}));
}

TEST(StudioStoreSave, ARefusedEndOfTextEditingStopsSaveAndLeave) {
    for (bool managed : {false, true}) {
        StoreHarness h(managed);
        h.open(makePhotoProject());
        h.interface->textEditing = TextEditingEnd::refused;
        h.store->saveDocument(false);
        std::optional<bool> answer;
        h.store->confirmReadyToLeaveDocument([&](bool ok) { answer = ok; });
        h.queue->runUntilIdle();
        EXPECT_TRUE(h.documents->saves.empty());
        EXPECT_EQ(h.documents->autosaves, 0);
        // Comparing the optional with false fails on an empty value too, so this checks that the
        // completion was called with a refusal and not that it was left waiting.
        EXPECT_EQ(answer, false);
    }
}

TEST(StudioStoreSave, LeavingAManagedProjectWaitsForItsAutosave) {
    struct Case {
        bool dirty;
        bool busy;
        bool autosaveCleans;
        bool expected;
        const char* why;
    };
    // The busy row has a working autosave, so its refusal comes from being busy alone. The last
    // two rows differ only in whether the autosave clears the dirty flag, which decides the answer
    // once the save is over.
    for (const Case& c : {Case{false, false, false, true, "clean"}, Case{true, true, true, false, "busy"},
                          Case{true, false, true, true, "saved"}, Case{true, false, false, false, "save failed"}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h(true);
        h.open(makePhotoProject());
        h.store->isDirty = c.dirty;
        h.store->isBusy = c.busy;
        h.documents->autosaveCleans = c.autosaveCleans;
        // Holds back the autosave's completion, so the test can look at the store between the
        // start and the end of the save.
        h.documents->finishAtOnce = false;
        std::optional<bool> answer;
        h.store->confirmReadyToLeaveDocument([&](bool ok) { answer = ok; });
        h.queue->runUntilIdle();
        // Only a dirty, idle project starts an autosave. The clean and busy rows must already have
        // their answer here, with no save to finish.
        if (c.dirty && !c.busy) {
            EXPECT_FALSE(answer.has_value()) << "waits while the autosave runs";
            ASSERT_EQ(h.documents->unfinished.size(), 1u);
            h.documents->unfinished[0]();
        }
        EXPECT_EQ(answer, c.expected);
        // The store sets an error only for the busy row. A failed save answers false and leaves
        // the store's error empty here.
        EXPECT_EQ(h.store->error->has_value(), c.busy);
        if (c.busy) {
            EXPECT_EQ(**h.store->error, "가져오기 또는 내보내기가 진행 중입니다.");
        }
    }
}

TEST(StudioStoreSave, SaveAsOfAManagedProjectSavesOnceTheProjectMayBeLeft) {
    StoreHarness h(true);
    h.open(makePhotoProject());
    h.store->saveDocument(true);
    EXPECT_TRUE(h.documents->saves.empty()) << "it waits for the main queue";
    h.queue->runUntilIdle();
    // The project is clean, so leaving is allowed and the lifecycle gets one save with the Save As
    // flag set.
    EXPECT_EQ(h.documents->saves, (std::vector<bool>{true}));

    h.store->isDirty = true;  // the autosave fails to clean it
    h.store->saveDocument(true);
    h.queue->runUntilIdle();
    // Still only the save from before: the project stayed dirty, so leaving it was refused and
    // Save As went no further.
    EXPECT_EQ(h.documents->saves.size(), 1u);
}

TEST(StudioStoreSave, APendingAutosaveDiesWithItsStore) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioProject edited = *h.store->project;
    edited.name = "다른 이름";
    h.store->applyDocumentEdit(edited);
    // Destroys the store while its autosave is still waiting. The queue outlives the store and
    // passes the 0.7 s mark below, so the waiting work must neither keep the store alive nor use
    // it afterwards.
    h.store.reset();
    h.queue->advance(1);
    EXPECT_EQ(h.documents->autosaves, 0);
}

TEST(StudioStoreSave, LeavingAnUnmanagedProjectAsksToSwitch) {
    StoreHarness h;
    h.open(makePhotoProject());
    std::optional<bool> answer;
    h.store->isDirty = true;
    h.store->confirmReadyToLeaveDocument([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false) << "without the lifecycle a dirty project cannot be saved, so it is kept";
    // The project is still dirty, so the true below comes from the lifecycle's answer. Both
    // answers arrive within the call, without running the queue, unlike those for a managed
    // project.
    h.documents->switchAnswer = true;
    h.store->confirmReadyToLeaveDocument([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, true);
}

TEST(StudioStoreProjectObserver, EveryAssignmentCountsAndOnlyAWorkspaceChangeSwapsPresentations) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.effectLoopEnabled = true;
    auto mutations = s.documentMutationRevision;
    // An equal copy, assigned directly. The counter follows assignments and not differences, while
    // the loop setting and the presentation log react only to another project or workspace.
    s.project = StudioProject(*s.project);
    EXPECT_EQ(s.documentMutationRevision, mutations + 1);
    EXPECT_TRUE(*s.effectLoopEnabled);
    EXPECT_TRUE(h.log->empty());

    StudioProject other = *s.project;
    other.workspace = Workspace::raw;
    s.project = other;
    EXPECT_FALSE(*s.effectLoopEnabled);
    // The order matters: the old workspace's presentation has to be captured before the new one is
    // applied, or the capture would store the new state under the old workspace.
    EXPECT_EQ(*h.log, (Log{"capture:image", "apply:raw"}));

    s.effectLoopEnabled = true;
    h.log->clear();
    // A different project in the same workspace. The loop belongs to a shot of the old project and
    // is switched off, but the workspace is still raw, so nothing is captured or applied.
    StudioProject another = makePhotoProject();
    another.workspace = Workspace::raw;
    s.project = another;
    EXPECT_FALSE(*s.effectLoopEnabled) << "another project";
    EXPECT_TRUE(h.log->empty());

    // The next assignment goes past the largest 64-bit value. Unsigned arithmetic wraps to 0, so a
    // reader may compare revisions for equality but not for order.
    s.documentMutationRevision = std::numeric_limits<std::uint64_t>::max();
    s.project = StudioProject(*s.project);
    EXPECT_EQ(s.documentMutationRevision, 0u);
}

TEST(StudioStoreProjectObserver, AComparisonThatNoLongerFitsTheDocumentIsDropped) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    VideoColorGraph graph;
    VideoColorNode node;
    node.id = Uuid::random();
    node.kind = VideoColorNodeKind::correction;
    graph.nodes.push_back(node);
    p.clips.mutableAt(0).colorGraph = graph;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[0].id;
    s.selectedColorNode = node.id;
    // Names session, project, workspace, clip and node together. It fits only while all of them
    // still match the document, which is why the equal copy assigned below leaves it in place.
    ColorNodeComparison comparison{s.session, p.id, Workspace::video, p.clips[0].id, node.id,
                                   ColorNodePreviewMode::input};
    s.colorNodeComparison = comparison;
    s.project = StudioProject(*s.project);
    EXPECT_EQ(*s.colorNodeComparison, comparison) << "still fits";
    int revision = s.previewRevision();
    StudioProject moved = *s.project;
    // Only the workspace changes. Clip and node are still in the document, but the comparison
    // names the video workspace and so no longer fits.
    moved.workspace = Workspace::motion;
    s.project = moved;
    EXPECT_FALSE(s.colorNodeComparison->has_value());
    EXPECT_EQ(s.previewRevision(), revision + 1) << "dropping it refreshes the preview";
}

}  // namespace
}  // namespace kavri::test
