#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Documents/WorkspaceProjectPatch.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The selection saved with an undo entry and per workspace: seven optional identifiers.
struct WorkspaceHistorySelection {
    std::optional<Uuid> asset;
    std::optional<Uuid> layer;
    std::optional<Uuid> clip;
    std::optional<Uuid> node;       // colour node
    std::optional<Uuid> mask;
    std::optional<Uuid> component;  // mask component
    std::optional<Uuid> maskNode;   // colour node whose mask the monitor edits
    friend bool operator==(const WorkspaceHistorySelection&, const WorkspaceHistorySelection&) = default;
};

// Per-workspace undo and redo of whole-project snapshots. Snapshots share unchanged list elements
// (copy-on-write), so an entry costs what its edit changed. A step never restores a snapshot: it
// merges the entry's change into the current project, leaving alone the key paths that later
// entries of other workspaces own, so their work survives.
struct WorkspaceHistory {
    struct Entry {
        std::int64_t sequence = 0;
        StudioProject before;
        StudioProject after;
        WorkspaceHistorySelection beforeSelection;
        WorkspaceHistorySelection afterSelection;
    };
    struct Pending {
        StudioProject project;
        WorkspaceHistorySelection selection;
    };
    // Restricts a step to changes of one area: the card-news editor's and the culling window's.
    enum class StepScope { carousel, culling };
    using KeyPath = WorkspaceProjectPatch::KeyPath;

    static constexpr std::size_t kMaximumEntries = 60;

    std::map<Workspace, std::vector<Entry>> undo;  // oldest first
    std::map<Workspace, std::vector<Entry>> redo;  // newest undone last
    std::optional<Pending> pending;                // baseline of the edit in progress
    std::int64_t sequence = 0;                     // number of the newest recorded entry
    // Per key path, the highest sequence of an entry that fell off the limit having changed it.
    std::map<Workspace, std::map<KeyPath, std::int64_t>> retiredOwnership;
    std::map<Workspace, WorkspaceHistorySelection> selections;  // selection when a workspace was last left

    // Turns the pending baseline into one entry of the baseline's workspace when the project kept
    // its identity and changed in more than its date and workspace; the baseline is consumed
    // either way. Keeps the newest 60 entries, retiring the key paths of those it drops, and
    // empties that workspace's redo list.
    void record(const StudioProject& current, const WorkspaceHistorySelection& selection);

    // Same project, same workspace, and a change beyond the bookkeeping fields.
    static bool hasContentChange(const StudioProject& baseline, const StudioProject& current);
    bool hasPendingChange(const StudioProject& current) const;
    bool canUndo(const StudioProject& current) const;
    // Whether the next undo (or redo) in the current workspace would stay within the scope.
    bool canStep(const StudioProject& current, bool redo, StepScope scope) const;

    // One undo or redo in the current project's workspace, after recording any pending change.
    // Gives the merged project and the selection to restore, or nothing when no entry has an
    // effect any more. Throws a conversion error, or the validation error of a step whose outcome
    // the project or timeline checks refuse; the lists then stay as the recording left them.
    std::optional<std::pair<StudioProject, WorkspaceHistorySelection>> step(const StudioProject& current,
                                                                            const WorkspaceHistorySelection& selection,
                                                                            bool redo,
                                                                            std::optional<StepScope> scope = std::nullopt);

    // Changes every snapshot (pending, then each workspace's undo and redo entries) without
    // making the change undoable, e.g. media paths rebased after a managed save.
    void updateSnapshots(const std::function<void(StudioProject&)>& transform);

    // The key paths other workspaces' newer work owns, which undoing or redoing `entry` of
    // `workspace` must leave alone. Throws a conversion error.
    WorkspaceProjectPatch::KeyPaths protectedKeyPaths(Workspace workspace, const Entry& entry,
                                                      WorkspaceProjectPatch::ElementValues& elements) const;

    static bool belongsToScope(const KeyPath& path, StepScope scope);
    // The change's key paths, apart from the schema version, are not empty and all in the scope.
    // Throws a conversion error.
    static bool staysWithin(const StudioProject& before, const StudioProject& after, StepScope scope);

    // Equal once `modified` and `workspace` are set aside.
    static bool equalApartFromBookkeeping(const StudioProject& a, const StudioProject& b);

private:
    void retire(Workspace workspace, const Entry& entry);

    // The clips of the last retired entry, when their identifiers are known not to repeat: the
    // next entry to retire usually starts from these very elements and need not check them again.
    std::optional<CowList<TimelineClip>> retiredDistinctClips_;
};

}  // namespace kavri
