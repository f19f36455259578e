#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Model/ModelEnums.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/Uuid.hpp"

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
// (copy-on-write), so an entry costs what its edit changed.
//
// This holds the recording side that the store drives. Stepping (undo/redo through a three-way
// merge of the entries' changes), the ownership of key paths that entries falling off the limit
// leave behind, and rebasing snapshots belong to the undo feature and are not here yet.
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

    static constexpr std::size_t kMaximumEntries = 60;

    std::map<Workspace, std::vector<Entry>> undo;  // oldest first
    std::map<Workspace, std::vector<Entry>> redo;  // newest undone last
    std::optional<Pending> pending;                // baseline of the edit in progress
    std::int64_t sequence = 0;                     // number of the newest recorded entry
    std::map<Workspace, WorkspaceHistorySelection> selections;  // selection when a workspace was last left

    // Turns the pending baseline into one entry of the baseline's workspace when the project kept
    // its identity and changed in more than its date and workspace; the baseline is consumed
    // either way. Keeps the newest 60 entries and empties that workspace's redo list.
    void record(const StudioProject& current, const WorkspaceHistorySelection& selection);

    // Same project, same workspace, and a change beyond the bookkeeping fields.
    static bool hasContentChange(const StudioProject& baseline, const StudioProject& current);
    bool hasPendingChange(const StudioProject& current) const;
    bool canUndo(const StudioProject& current) const;

    // Equal once `modified` and `workspace` are set aside.
    static bool equalApartFromBookkeeping(const StudioProject& a, const StudioProject& b);
};

}  // namespace kavri
