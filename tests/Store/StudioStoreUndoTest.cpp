/*
 * Exercises the undo and redo lists that a StudioStore keeps for each workspace. Edits enter
 * through applyDocumentEdit, or as a project write followed by commitDocumentChange inside a
 * gesture, and applyUndoRedo or stepCulling takes them back. A step changes the current project
 * instead of restoring an old copy, so later work from another workspace remains, and a step whose
 * result is not acceptable is refused. Scoped steps, for culling and for the card news editor, act
 * on the newest entry when it belongs to their kind of data and otherwise leave the project as it
 * is.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "StoreHarness.hpp"
#include "Timeline/ClipEdits.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri::test {
namespace {

// Changes a copy and hands it over whole, so the store still holds the old project to compare
// with. In these tests each call adds one undo entry to the workspace that is current at the time,
// so switch workspaces before calling it.
void editProject(StudioStore& s, const std::function<void(StudioProject&)>& change) {
    StudioProject edited = *s.project;
    change(edited);
    s.applyDocumentEdit(std::move(edited));
}

// A workspace without any redo entry may be absent from the map, which counts as zero. Looking it
// up with find keeps the helper usable on a const store.
std::size_t redoCount(const StudioStore& s, Workspace w) {
    auto it = s.workspaceHistory.redo.find(w);
    return it == s.workspaceHistory.redo.end() ? 0 : it->second.size();
}

TEST(StudioStoreUndo, UndoInOneWorkspaceKeepsLaterWorkOfAnotherAndRedoReappliesIt) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.5; });
    s.switchWorkspace(Workspace::motion);
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(0).name = "새 이름"; });
    s.switchWorkspace(Workspace::video);

    // The rename is newer but belongs to motion's list, so video's undo passes it by: opacity goes
    // from 0.5 back to 1 while the new name stays. Restoring a full snapshot from before the
    // opacity edit would lose the name.
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips[0].opacity, 1);
    EXPECT_EQ(s.project->clips[0].name, Text("새 이름"));
    EXPECT_TRUE(s.canRedo());
    EXPECT_EQ(h.undoCount(Workspace::motion), 1u);

    s.applyUndoRedo(true);
    EXPECT_EQ(s.project->clips[0].opacity, 0.5);
    EXPECT_EQ(s.project->clips[0].name, Text("새 이름"));
    EXPECT_FALSE(s.canRedo());
    EXPECT_FALSE(s.error->has_value());
}

TEST(StudioStoreUndo, AnUndoIsStampedDirtiedAutosavedAndMovesTheEntryToRedo) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(1).x = 30; });
    h.settle();
    // The edit has already made the project dirty and settling ends its pending work, so clearing
    // the flag and moving the clock to 7000 lets the checks below see what the undo itself does.
    s.isDirty = false;
    h.clockSeconds = 7000;
    int cancellations = *s.editingCancellationRevision;

    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips[1].x, 0);
    EXPECT_EQ(s.project->modified, Date(7000));
    EXPECT_TRUE(*s.isDirty);
    EXPECT_TRUE(s.isAutosaveScheduled());
    EXPECT_EQ(*s.editingCancellationRevision, cancellations + 1);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);
    ASSERT_EQ(redoCount(s, Workspace::video), 1u);
    EXPECT_EQ(s.workspaceHistory.redo.at(Workspace::video)[0].sequence, 1);
    EXPECT_FALSE(s.workspaceHistory.pending) << "the commit after the step records nothing";
}

TEST(StudioStoreUndo, UndoWithNothingToUndoOnlyEndsToolsAndRefreshes) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    const StudioProject before = *s.project;
    h.settle();

    s.applyUndoRedo(false);
    EXPECT_EQ(h.count("endColorSampling"), 1);
    EXPECT_FALSE(s.pointRangePreview->has_value());
    EXPECT_GE(h.count("videoRequest"), 1);
    EXPECT_EQ(*s.project, before);
    EXPECT_FALSE(*s.isDirty);
    EXPECT_FALSE(s.isAutosaveScheduled());
}

TEST(StudioStoreUndo, ABusyStoreIgnoresUndoAndRedo) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(1).x = 30; });
    h.settle();
    // Busy is tested before anything else happens. An undo with an empty list still ends sampling
    // and requests a picture, but here even those calls must be missing from the log.
    s.isBusy = true;
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips[1].x, 30);
    EXPECT_TRUE(h.log->empty());
}

TEST(StudioStoreUndo, UndoAndRedoRestoreTheSelectionsSavedWithTheEntry) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    const Uuid first = s.project->clips[0].id;
    const Uuid second = s.project->clips[1].id;
    const Uuid third = s.project->clips[2].id;
    s.selectedClip = first;
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.4; });
    s.selectedClip = third;

    s.applyUndoRedo(false);
    EXPECT_EQ(*s.selectedClip, first) << "the selection before the change";
    // A third, different selection shows that redo does not simply keep the current one. The undo
    // stored the selection it replaced, the third clip, and redo brings that back instead of the
    // second.
    s.selectedClip = second;
    s.applyUndoRedo(true);
    EXPECT_EQ(*s.selectedClip, third) << "the selection when it was undone";
}

TEST(StudioStoreUndo, AGestureIsOneEntryAndUndoDuringADragUndoesThatDrag) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    // Each step writes the project directly and commits it, as a moving pointer would. Between
    // beginEditing and endEditing these commits merge into one entry; drag(0.9, 0.7) makes three
    // commits, at about 0.9, 0.8 and 0.7.
    auto drag = [&](double from, double to) {
        for (double opacity = from; opacity >= to; opacity -= 0.1) {
            StudioProject moved = *s.project;
            moved.layers.mutableAt(0).opacity = opacity;
            s.project = std::move(moved);
            s.commitDocumentChange({.touchModified = true, .requestPreview = true});
        }
    };
    s.beginEditing();
    drag(0.9, 0.7);
    s.endEditing();
    EXPECT_EQ(h.undoCount(Workspace::image), 1u) << "the whole drag is one entry";
    // Read from the store because repeated subtraction of 0.1 does not land exactly on 0.7, and
    // the comparison below is exact.
    const double afterFirst = s.project->layers[0].opacity;

    s.beginEditing();
    drag(0.5, 0.3);
    // The gesture is still open here. The undo first closes it as a second entry and then takes
    // that entry back, which leaves one entry in each list and the opacity of the first drag.
    s.applyUndoRedo(false);
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(s.project->layers[0].opacity, afterFirst);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    EXPECT_EQ(redoCount(s, Workspace::image), 1u);
}

TEST(StudioStoreUndo, ANewEditEmptiesTheRedoList) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.layers.mutableAt(0).opacity = 0.5; });
    s.applyUndoRedo(false);
    EXPECT_TRUE(s.canRedo());
    // The new edit touches another layer, so the old redo entry could still be applied without
    // conflict. It is dropped all the same, and the redo that follows changes nothing.
    editProject(s, [](StudioProject& p) { p.layers.mutableAt(1).opacity = 0.5; });
    EXPECT_FALSE(s.canRedo());
    s.applyUndoRedo(true);
    EXPECT_EQ(s.project->layers[0].opacity, 1) << "the undone change does not come back";
}

TEST(StudioStoreUndo, CullingStepsActOnlyForTheCurrentSessionAndOnlyOnCullingData) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.layers.mutableAt(1).opacity = 0.5; });
    // The second asset is selected before the culling edit, so its entry carries that selection.
    // Moving to the first asset afterwards makes the restored selection visible.
    s.selectedAsset = s.project->assets[1].id;
    editProject(s, [](StudioProject& p) {
        PhotoCullingMetadata culling;
        culling.flag = PhotoCullingFlag::pick;
        p.assets.mutableAt(1).culling = culling;
    });
    s.selectedAsset = s.project->assets[0].id;
    h.settle();

    PhotoCullingSession current{Uuid::random(), s.project->id, s.session, Workspace::image, std::nullopt};
    PhotoCullingSession stale = current;
    // Differs from the current session by its ID alone, so the refusal cannot come from the
    // project, editor session or workspace.
    stale.sessionID = Uuid::random();
    EXPECT_FALSE(s.canStepCulling(stale, false));
    s.stepCulling(stale, false);
    EXPECT_TRUE(s.project->assets[1].culling.has_value());

    ASSERT_TRUE(s.canStepCulling(current, false));
    s.stepCulling(current, false);
    EXPECT_FALSE(s.project->assets[1].culling.has_value());
    EXPECT_EQ(s.project->layers[1].opacity, 0.5);
    EXPECT_EQ(*s.selectedAsset, s.project->assets[1].id) << "the selection before that step";
    const int scopedRequests = h.count("photoRequest");
    EXPECT_FALSE(s.canStepCulling(current, false)) << "the next entry changed a layer";

    h.settle();
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->layers[1].opacity, 1);
    EXPECT_EQ(h.count("photoRequest"), scopedRequests + 1)
        << "an unscoped step also refreshes through its commit; a scoped one does not";
}

TEST(StudioStoreUndo, AFailingStepShowsItsErrorAndKeepsTheProject) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.5; });
    s.switchWorkspace(Workspace::motion);
    // The NaN sits in another clip and another workspace's entry, yet it makes the video undo
    // fail. A step is therefore judged by the whole resulting project, not just by the field it
    // restores.
    editProject(s, [](StudioProject& p) { p.clips.mutableAt(1).opacity = std::nan(""); });
    s.switchWorkspace(Workspace::video);
    const StudioProject before = *s.project;

    s.applyUndoRedo(false);
    EXPECT_TRUE(s.error->has_value());
    EXPECT_EQ(s.project->clips[0].opacity, 0.5);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

TEST(StudioStoreUndo, AnUndoThatWouldLayAClipOverAnotherIsRefusedWithTheReason) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    const Uuid first = s.project->clips[0].id;
    const Uuid second = s.project->clips[1].id;
    // The inspector's start field moves a clip as the application's timeline does.
    h.timeline->move = [](const StudioProject& project, const Uuid& id, double start) {
        return kavri::moveClip(project, id, start, std::nullopt);
    };
    s.selectedClip = first;
    s.setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 10);
    ASSERT_EQ(s.project->clips[0].start, 10);
    s.switchWorkspace(Workspace::motion);
    // The first clip now starts at 10 s, which leaves 0 s free for the second. Motion records this
    // move, so video's newest entry is still the move of the first clip from 0 to 10.
    s.selectedClip = second;
    s.setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 0);
    ASSERT_EQ(s.project->clips[1].start, 0);
    s.switchWorkspace(Workspace::video);
    const StudioProject before = *s.project;

    // Taking the first clip back to 0 s would put it over the second, moved there since.
    s.applyUndoRedo(false);
    ASSERT_TRUE(s.error->has_value());
    EXPECT_EQ(**s.error, videoengine::kOverlapMessage);
    EXPECT_EQ(*s.project, before);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "the refused entry stays for a later try";
    EXPECT_EQ(redoCount(s, Workspace::video), 0u);

    // With the second clip moved out of the way, the same undo goes through.
    s.error = std::nullopt;
    s.switchWorkspace(Workspace::motion);
    s.setSelectedClipTiming(&TimelineClip::start, TimelineEditTimingPolicy::frames, 20);
    s.switchWorkspace(Workspace::video);
    s.applyUndoRedo(false);
    EXPECT_FALSE(s.error->has_value());
    EXPECT_EQ(s.project->clips[0].start, 0);
    EXPECT_EQ(s.project->clips[1].start, 20);
}

TEST(StudioStoreUndo, TheCardNewsEditorStepsOnlyItsOwnGestures) {
    StoreHarness h;
    StudioProject project = makePhotoProject();
    project.carousel = CarouselDocument();
    h.open(project);
    StudioStore& s = *h.store;
    editProject(s, [](StudioProject& p) { p.layers.mutableAt(0).opacity = 0.5; });
    EXPECT_FALSE(s.canUndo(s.session)) << "the newest entry changed a layer";

    s.beginCarouselEdit(s.session);
    StudioProject titled = *s.project;
    titled.carousel->pages[0].title = Text("표지");
    // The same pattern as a layer drag: write the project, then commit inside an open gesture. The
    // default document already has a first page, titled 새 카드, which the undo below brings back.
    s.project = std::move(titled);
    s.commitDocumentChange({.touchModified = true, .requestPreview = false});
    s.endCarouselEdit(s.session);
    EXPECT_TRUE(s.canUndo(s.session));
    EXPECT_FALSE(s.canUndo(Uuid::random())) << "another editor session";
    EXPECT_FALSE(s.canRedo(s.session));

    s.applyUndoRedo(false, WorkspaceHistory::StepScope::carousel);
    EXPECT_EQ(s.project->carousel->pages[0].title, Text("새 카드"));
    EXPECT_EQ(s.project->layers[0].opacity, 0.5);
    EXPECT_TRUE(s.canRedo(s.session));
    // With the title entry gone, the newest one is the layer edit. The scoped undo stops there
    // instead of searching further or taking back work done outside the card editor.
    s.applyUndoRedo(false, WorkspaceHistory::StepScope::carousel);
    EXPECT_EQ(s.project->layers[0].opacity, 0.5) << "the layer edit is outside the scope";
}

}  // namespace
}  // namespace kavri::test
