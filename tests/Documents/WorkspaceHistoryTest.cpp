#include <gtest/gtest.h>

#include "Documents/WorkspaceHistory.hpp"

namespace kavri {
namespace {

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

    history.pending = WorkspaceHistory::Pending{before, {}};
    StudioProject after = named(before, "바뀜");
    after.workspace = Workspace::video;  // the edit itself moved to another workspace
    WorkspaceHistorySelection selection;
    selection.layer = Uuid::random();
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
    dated.modified = base.modified.addingSeconds(60);
    dated.workspace = Workspace::raw;
    StudioProject other;  // another identifier
    for (const StudioProject& current : {dated, other}) {
        WorkspaceHistory history;
        history.pending = WorkspaceHistory::Pending{base, {}};
        history.record(current, {});
        EXPECT_TRUE(history.undo.empty());
        EXPECT_FALSE(history.pending) << "the baseline is consumed anyway";
    }
    EXPECT_FALSE(WorkspaceHistory::hasContentChange(base, dated));
    EXPECT_TRUE(WorkspaceHistory::hasContentChange(base, named(base, "x")));
}

TEST(WorkspaceHistory, KeepsTheNewest60Entries) {
    WorkspaceHistory history;
    StudioProject p;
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
    EXPECT_TRUE(history.canUndo(named(p, "x")));
}

}  // namespace
}  // namespace kavri
