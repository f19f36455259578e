/*
 * Checks undo and redo kept per workspace over one shared project. An edit is recorded by storing
 * a baseline in pending, changing the project and calling record, which files the before and after
 * snapshots under the baseline's workspace with a rising sequence number. A step does not restore
 * a whole snapshot: it puts back just the values its entry changed, unless newer work of another
 * workspace owns them. Entries pushed off the 60-entry limit leave their key paths and numbers
 * behind in retiredOwnership, so that ownership outlives them.
 */
#include <gtest/gtest.h>

#include "support/ModelFixtures.hpp"

#include <cmath>
#include <functional>

#include "Documents/WorkspaceHistory.hpp"

namespace kavri {
namespace {

// Copies the base with its identifier, so the result counts as a content change of the same
// project and not as another project.
StudioProject named(const StudioProject& base, const std::string& name) {
    StudioProject p = base;
    p.name = name;
    return p;
}

TEST(WorkspaceHistory, RecordsAChangeInTheBaselinesWorkspaceAndConsumesTheBaseline) {
    WorkspaceHistory history;
    StudioProject before;
    before.workspace = Workspace::image;
    history.record(before, {});
    EXPECT_TRUE(history.undo.empty()) << "no baseline, nothing recorded";

    // The baseline's workspace decides the list. The edited project already says video, yet the
    // entry has to land under image, where the edit began.
    history.pending = WorkspaceHistory::Pending{before, {}};
    StudioProject after = named(before, "바뀜");
    after.workspace = Workspace::video;  // the edit itself moved to another workspace
    WorkspaceHistorySelection selection;
    selection.layer = Uuid::random();
    // Placeholder entries in both redo lists show which one the new change clears.
    history.redo[Workspace::image].push_back({});
    history.redo[Workspace::video].push_back({});
    history.record(after, selection);
    ASSERT_EQ(history.undo[Workspace::image].size(), 1u);
    const auto& entry = history.undo[Workspace::image][0];
    EXPECT_EQ(entry.sequence, 1);
    EXPECT_EQ(entry.before, before);
    EXPECT_EQ(entry.after, after);
    EXPECT_EQ(entry.afterSelection, selection);
    EXPECT_FALSE(history.pending);
    EXPECT_TRUE(history.redo[Workspace::image].empty());
    EXPECT_EQ(history.redo[Workspace::video].size(), 1u) << "only its own workspace's redo list empties";
}

TEST(WorkspaceHistory, BookkeepingChangesAndOtherProjectsRecordNothing) {
    StudioProject base;
    StudioProject dated = base;
    // The modification date and the current workspace are bookkeeping: switching workspace or
    // touching the date must not create an undo step.
    dated.modified = base.modified.addingSeconds(60);
    dated.workspace = Workspace::raw;
    StudioProject other;  // another identifier
    for (const StudioProject& current : {dated, other}) {
        WorkspaceHistory history;
        history.pending = WorkspaceHistory::Pending{base, {}};
        history.record(current, {});
        EXPECT_TRUE(history.undo.empty());
        // If the stale baseline stayed, the next record would compare against it and file a change
        // that does not belong to that edit.
        EXPECT_FALSE(history.pending) << "the baseline is consumed anyway";
    }
    EXPECT_FALSE(WorkspaceHistory::hasContentChange(base, dated));
    EXPECT_TRUE(WorkspaceHistory::hasContentChange(base, named(base, "x")));
}

TEST(WorkspaceHistory, KeepsTheNewest60Entries) {
    WorkspaceHistory history;
    StudioProject p;
    // Each round takes the previous result as its baseline, so 61 real changes are numbered 1 to
    // 61. The limit drops number 1 and leaves 2 to 61.
    for (int i = 0; i < 61; ++i) {
        history.pending = WorkspaceHistory::Pending{p, {}};
        p = named(p, std::to_string(i));
        history.record(p, {});
    }
    const auto& list = history.undo[p.workspace];
    ASSERT_EQ(list.size(), 60u);
    EXPECT_EQ(list.front().sequence, 2);
    EXPECT_EQ(list.back().sequence, 61);
}

TEST(WorkspaceHistory, AnUnrecordedChangeCanBeUndone) {
    WorkspaceHistory history;
    StudioProject p;
    EXPECT_FALSE(history.canUndo(p));
    history.pending = WorkspaceHistory::Pending{p, {}};
    EXPECT_FALSE(history.canUndo(p));
    // Nothing has been recorded yet; the difference between the pending baseline and the given
    // project is enough. With an equal project, as above, there is nothing to undo.
    EXPECT_TRUE(history.canUndo(named(p, "x")));
}

// ---- stepping across workspaces ----

StudioProject timelineProject() { return makeThreeClipProject(); }

// Two image assets, each with a layer that refers to it by identifier, so that scoped steps have
// both asset data and layer data to change.
StudioProject photoProject() {
    StudioProject p;
    p.workspace = Workspace::image;
    for (int i = 0; i < 2; ++i) {
        MediaAsset a;
        a.name = "p" + std::to_string(i) + ".jpg";
        a.path = "/media/" + a.name.str();
        a.kind = MediaKind::image;
        a.width = 400;
        a.height = 300;
        p.assets.push_back(a);
        ImageLayer layer;
        layer.assetID = a.id;
        layer.name = "L" + std::to_string(i);
        p.layers.push_back(layer);
    }
    return p;
}

WorkspaceHistorySelection selecting(std::optional<Uuid> clip) {
    WorkspaceHistorySelection s;
    s.clip = clip;
    return s;
}

// Works on `current` the way the store does: a baseline in workspace `w`, a change, a record.
struct Session {
    WorkspaceHistory history;
    StudioProject current;

    // The workspace is set before the baseline is taken, because record files the entry under the
    // baseline's workspace. The change has to come after the baseline, or before and after would
    // be equal and nothing would be recorded.
    void edit(Workspace w, const std::function<void(StudioProject&)>& change, WorkspaceHistorySelection after = {}) {
        current.workspace = w;
        history.pending = WorkspaceHistory::Pending{current, {}};
        change(current);
        history.record(current, after);
    }
    // Changes the project without a baseline, which lets a test imitate a value that moved on
    // outside the history.
    TimelineClip& clip(std::size_t i) { return current.clips.mutableAt(i); }
    bool undo(Workspace w, std::optional<WorkspaceHistory::StepScope> scope = std::nullopt) { return step(w, false, scope); }
    bool redo(Workspace w) { return step(w, true, std::nullopt); }
    // The history picks its list by the project's workspace, so that is set first and stays set
    // even when the step fails. The rest of the project is replaced only on success; the returned
    // selection is dropped here, and tests that need it call history.step themselves.
    bool step(Workspace w, bool redo, std::optional<WorkspaceHistory::StepScope> scope) {
        current.workspace = w;
        auto result = history.step(current, {}, redo, scope);
        if (result) current = result->first;
        return result.has_value();
    }
    std::size_t undoCount(Workspace w) { return history.undo[w].size(); }
    std::size_t redoCount(Workspace w) { return history.redo[w].size(); }
};

TEST(WorkspaceHistoryStep, UndoInOneWorkspaceKeepsLaterWorkOfAnother) {
    Session s{{}, timelineProject()};
    s.edit(Workspace::video, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.5; });
    s.edit(Workspace::motion, [](StudioProject& p) { p.clips.mutableAt(0).name = "새 이름"; });

    // Restoring the whole before snapshot would also lose the new name, which the motion edit made
    // later. Only the opacity that this entry changed goes back.
    ASSERT_TRUE(s.undo(Workspace::video));
    EXPECT_EQ(s.current.clips[0].opacity, 1);
    EXPECT_EQ(s.current.clips[0].name, Text("새 이름"));
    EXPECT_EQ(s.current.workspace, Workspace::video);
    EXPECT_EQ(s.undoCount(Workspace::video), 0u);
    ASSERT_EQ(s.redoCount(Workspace::video), 1u);
    // The number must survive the move between lists, since it decides whose work is newer when
    // two workspaces touched the same value.
    EXPECT_EQ(s.history.redo[Workspace::video][0].sequence, 1) << "the entry keeps its number";
    EXPECT_EQ(s.undoCount(Workspace::motion), 1u);

    ASSERT_TRUE(s.redo(Workspace::video));
    EXPECT_EQ(s.current.clips[0].opacity, 0.5);
    EXPECT_EQ(s.current.clips[0].name, Text("새 이름"));
    EXPECT_EQ(s.undoCount(Workspace::video), 1u);
}

TEST(WorkspaceHistoryStep, NewerWorkOfAnotherWorkspaceOwnsItsKeyPathsAlsoAfterRetiring) {
    for (bool retired : {false, true}) {
        SCOPED_TRACE(retired ? "the audio entries fell off the limit" : "the audio entries are listed");
        Session s{{}, timelineProject()};
        // Entry 1 changes two values, so that one can be blocked by the audio work while the other
        // is still undone.
        s.edit(Workspace::video, [](StudioProject& p) {
            p.clips.mutableAt(0).volume = 0.5;
            p.clips.mutableAt(0).opacity = 0.7;
        });
        s.edit(Workspace::audio, [](StudioProject& p) { p.clips.mutableAt(0).volume = 0.8; });
        // Puts the volume back to the value the video entry had set. Comparing values alone would
        // then find the video entry's own result and undo it; only the sequence numbers, 3 against
        // 1, show that audio owns it.
        s.edit(Workspace::audio, [](StudioProject& p) { p.clips.mutableAt(0).volume = 0.5; });
        if (retired) {
            // Sixty more audio entries, numbered 4 to 63, push out both volume entries. They
            // change another clip's fade, so no listed audio entry mentions the volume any more.
            for (int i = 0; i < 60; ++i)
                s.edit(Workspace::audio, [i](StudioProject& p) { p.clips.mutableAt(2).fadeIn = 0.01 * (i + 1); });
            ASSERT_EQ(s.undoCount(Workspace::audio), 60u);
            // A clip is addressed by its identifier and not by its index, so the path still fits
            // after clips are reordered.
            WorkspaceHistory::KeyPath volume{"clips", "id:" + s.current.clips[0].id.toString(), "volume"};
            EXPECT_EQ(s.history.retiredOwnership[Workspace::audio][volume], 3);
        }
        ASSERT_TRUE(s.undo(Workspace::video));
        EXPECT_EQ(s.current.clips[0].opacity, 1) << "the rest of the entry is undone";
        EXPECT_EQ(s.current.clips[0].volume, 0.5) << "the audio work owns the volume";
    }
}

TEST(WorkspaceHistoryStep, Record61stRetiresTheOldestEntrysKeyPathsWithItsNumber) {
    Session s{{}, timelineProject()};
    // With the canvas change there are 62 records, so entries 1 and 2 retire. Both touched the
    // name, and the larger number 2 is kept. The canvas width is not in the map because its entry
    // is still listed.
    for (int i = 0; i < 61; ++i) s.edit(Workspace::video, [i](StudioProject& p) { p.name = "이름 " + std::to_string(i); });
    s.edit(Workspace::video, [](StudioProject& p) { p.canvasWidth = 1280; });
    EXPECT_EQ(s.undoCount(Workspace::video), 60u);
    auto& owned = s.history.retiredOwnership[Workspace::video];
    EXPECT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[WorkspaceHistory::KeyPath{"name"}], 2) << "the larger number of the two retired name changes";
    EXPECT_EQ(s.history.sequence, 62);
}

TEST(WorkspaceHistoryStep, EntriesWithoutEffectOrOfAnotherProjectAreDroppedOnTheWay) {
    Session s{{}, timelineProject()};
    s.edit(Workspace::video, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.5; });
    s.edit(Workspace::video, [](StudioProject& p) { p.clips.mutableAt(1).opacity = 0.5; });
    StudioProject other = timelineProject();
    // Placed last, so the step meets the entry of another project first.
    s.history.undo[Workspace::video].push_back({99, other, timelineProject(), {}, {}});
    s.clip(1).opacity = 0.3;  // changed since, outside the history

    // The step walks back from the end: 99 belongs to another project, entry 2 expects an opacity
    // of 0.5 but finds 0.3, and entry 1 applies. Skipped entries do not move to redo, so just one
    // is there.
    ASSERT_TRUE(s.undo(Workspace::video));
    EXPECT_EQ(s.current.clips[0].opacity, 1);
    EXPECT_EQ(s.current.clips[1].opacity, 0.3) << "the newer value stays";
    EXPECT_EQ(s.undoCount(Workspace::video), 0u) << "both skipped entries are gone";
    EXPECT_EQ(s.redoCount(Workspace::video), 1u);

    Session t{{}, timelineProject()};
    t.edit(Workspace::video, [](StudioProject& p) { p.clips.mutableAt(1).opacity = 0.5; });
    t.clip(1).opacity = 0.3;
    StudioProject before = t.current;
    // When no entry applies, the step reports failure and leaves the project alone, but the
    // useless entry is dropped all the same.
    EXPECT_FALSE(t.undo(Workspace::video));
    EXPECT_EQ(t.current, before);
    EXPECT_EQ(t.undoCount(Workspace::video), 0u);
}

TEST(WorkspaceHistoryStep, UndoRecordsAPendingChangeFirstAndRedoReturnsToIt) {
    Session s{{}, timelineProject()};
    const StudioProject original = s.current;
    // Leaves the change unrecorded on purpose: the baseline holds the selection of clip 0, and
    // record has not been called.
    s.history.pending = WorkspaceHistory::Pending{s.current, selecting(s.current.clips[0].id)};
    s.clip(2).x = 40;
    const StudioProject edited = s.current;
    EXPECT_TRUE(s.history.canUndo(s.current));
    EXPECT_FALSE(s.history.canStep(s.current, true, WorkspaceHistory::StepScope::carousel));

    // The step first records the pending change with the selection passed in, clip 2, as its after
    // selection, and then undoes it. The redo further down returns that stored selection although
    // it is given an empty one.
    auto undone = s.history.step(s.current, selecting(s.current.clips[2].id), false, std::nullopt);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(WorkspaceHistory::equalApartFromBookkeeping(undone->first, original));
    EXPECT_EQ(undone->second, selecting(original.clips[0].id)) << "the selection before the change";
    s.current = undone->first;

    auto redone = s.history.step(s.current, {}, true, std::nullopt);
    ASSERT_TRUE(redone);
    EXPECT_TRUE(WorkspaceHistory::equalApartFromBookkeeping(redone->first, edited));
    EXPECT_EQ(redone->second, selecting(original.clips[2].id)) << "the selection after the change";
}

TEST(WorkspaceHistoryStep, ScopedStepsTakeOnlyChangesInsideTheScope) {
    using Scope = WorkspaceHistory::StepScope;
    Session s{{}, photoProject()};
    // Returns a change that replaces the culling data of the first asset. The rating is captured
    // by value because the returned function outlives the call to rate.
    auto rate = [](int rating) {
        return [rating](StudioProject& p) {
            PhotoCullingMetadata culling;
            culling.rating = rating;
            p.assets.mutableAt(0).culling = culling;
        };
    };
    s.edit(Workspace::image, rate(2));
    EXPECT_TRUE(s.history.canStep(s.current, false, Scope::culling));
    EXPECT_FALSE(s.history.canStep(s.current, false, Scope::carousel));
    s.edit(Workspace::image, [&](StudioProject& p) {
        rate(4)(p);
        p.layers.mutableAt(1).opacity = 0.5;  // also outside the culling data
    });
    // The newest entry also touches a layer, so it does not fit the scope. The step stops there
    // and does not reach past it to the older rating entry, which would fit.
    EXPECT_FALSE(s.history.canStep(s.current, false, Scope::culling));
    const StudioProject before = s.current;
    EXPECT_FALSE(s.undo(Workspace::image, Scope::culling));
    EXPECT_EQ(s.current, before);
    // Unlike an entry without effect, one outside the scope is kept, so the unscoped undo below
    // can still take it.
    EXPECT_EQ(s.undoCount(Workspace::image), 2u) << "the entry stays where it is";

    ASSERT_TRUE(s.undo(Workspace::image));
    EXPECT_EQ(s.current.assets[0].culling->rating, 2);
    ASSERT_TRUE(s.undo(Workspace::image, Scope::culling));
    // The first edit started from an asset without culling data, so undoing it empties the
    // optional and does not leave a rating of 0.
    EXPECT_FALSE(s.current.assets[0].culling);
}

TEST(WorkspaceHistoryStep, AFailedConversionThrowsAndKeepsTheLists) {
    Session s{{}, timelineProject()};
    s.edit(Workspace::video, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.5; });
    // The NaN sits in the motion entry, yet undoing video fails: the step has to look into newer
    // entries of other workspaces to learn which values they own.
    s.edit(Workspace::motion, [](StudioProject& p) { p.clips.mutableAt(1).opacity = std::nan(""); });
    s.current.workspace = Workspace::video;
    EXPECT_ANY_THROW(s.history.step(s.current, {}, false, std::nullopt));
    // The lists must be unchanged after the exception, so an entry may not leave the undo list
    // before the conversion has succeeded.
    EXPECT_EQ(s.undoCount(Workspace::video), 1u);
    EXPECT_EQ(s.redoCount(Workspace::video), 0u);
    s.current.workspace = Workspace::motion;
    EXPECT_FALSE(s.history.canStep(s.current, false, WorkspaceHistory::StepScope::culling)) << "no throw";
}

TEST(WorkspaceHistoryStep, UpdateSnapshotsChangesEverySnapshotButNotTheBookkeeping) {
    Session s{{}, timelineProject()};
    s.edit(Workspace::video, [](StudioProject& p) { p.clips.mutableAt(0).opacity = 0.5; });
    s.edit(Workspace::audio, [](StudioProject& p) { p.clips.mutableAt(0).volume = 0.5; });
    ASSERT_TRUE(s.undo(Workspace::audio));
    // Set after the undo, because a step records and consumes a pending baseline first.
    s.history.pending = WorkspaceHistory::Pending{s.current, {}};
    std::vector<Workspace> seen;
    s.history.updateSnapshots([&](StudioProject& p) {
        seen.push_back(p.workspace);
        p.assets.mutableAt(0).path = "/rebased/v.mov";
    });
    // 1 pending project + 2 snapshots of the video entry in undo + 2 of the audio entry, which the
    // undo moved to redo, make 5.
    EXPECT_EQ(seen.size(), 5u) << "pending, video before and after, audio redo before and after";
    EXPECT_EQ(s.history.pending->project.assets[0].path, "/rebased/v.mov");
    for (auto* lists : {&s.history.undo, &s.history.redo})
        for (auto& [w, entries] : *lists)
            for (auto& e : entries) {
                EXPECT_EQ(e.before.assets[0].path, "/rebased/v.mov");
                EXPECT_EQ(e.after.assets[0].path, "/rebased/v.mov");
            }
    // Rewriting a path in the snapshots is no edit of its own, so the counter stays at the two
    // recorded changes.
    EXPECT_EQ(s.history.sequence, 2);
}

}  // namespace
}  // namespace kavri
