#include "Documents/WorkspaceHistory.hpp"

namespace kavri {

bool WorkspaceHistory::equalApartFromBookkeeping(const StudioProject& a, const StudioProject& b) {
    if (a.modified == b.modified && a.workspace == b.workspace) return a == b;
    // Copies share their lists, so this costs the scalar fields only.
    StudioProject x = a;
    StudioProject y = b;
    x.modified = Date::fromUnixSeconds(0);
    y.modified = Date::fromUnixSeconds(0);
    x.workspace = Workspace::video;
    y.workspace = Workspace::video;
    return x == y;
}

void WorkspaceHistory::record(const StudioProject& current, const WorkspaceHistorySelection& selection) {
    if (!pending) return;
    Pending baseline = std::move(*pending);
    pending.reset();
    if (baseline.project.id != current.id) return;
    if (equalApartFromBookkeeping(baseline.project, current)) return;
    Workspace workspace = baseline.project.workspace;
    std::vector<Entry>& list = undo[workspace];
    list.push_back(Entry{++sequence, std::move(baseline.project), current, baseline.selection, selection});
    if (list.size() > kMaximumEntries) list.erase(list.begin(), list.end() - kMaximumEntries);
    redo[workspace].clear();
}

bool WorkspaceHistory::hasContentChange(const StudioProject& baseline, const StudioProject& current) {
    return baseline.id == current.id && baseline.workspace == current.workspace &&
           !equalApartFromBookkeeping(baseline, current);
}

bool WorkspaceHistory::hasPendingChange(const StudioProject& current) const {
    return pending && hasContentChange(pending->project, current);
}

bool WorkspaceHistory::canUndo(const StudioProject& current) const {
    auto it = undo.find(current.workspace);
    return (it != undo.end() && !it->second.empty()) || hasPendingChange(current);
}

}  // namespace kavri
