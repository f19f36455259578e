/*
 * Keeps an undo and a redo list for each workspace and steps by patching the current project
 * rather than restoring a whole snapshot, so that newer work in other workspaces can be kept. A
 * pending baseline turns into an entry in record, which step calls before it walks a list. One
 * sequence counter orders entries across workspaces; from it step works out which key paths newer
 * work elsewhere owns. Entries dropped at the size limit leave their paths in retiredOwnership, so
 * that protection outlasts them.
 */
#include "Documents/WorkspaceHistory.hpp"

#include <algorithm>
#include <exception>

namespace kavri {

bool WorkspaceHistory::equalApartFromBookkeeping(const StudioProject& a, const StudioProject& b) {
    // With both bookkeeping fields equal, the plain comparison gives the same answer without
    // making copies.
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
    // The baseline is used up even when no entry results, as with another project's id or
    // unchanged content.
    pending.reset();
    if (baseline.project.id != current.id) return;
    if (equalApartFromBookkeeping(baseline.project, current)) return;
    // The entry belongs to the workspace in which the edit began, even if `current` shows another.
    // It is read here because the project is moved into the entry below.
    Workspace workspace = baseline.project.workspace;
    std::vector<Entry>& list = undo[workspace];
    list.push_back(Entry{++sequence, std::move(baseline.project), current, baseline.selection, selection});
    if (list.size() > kMaximumEntries) {
        auto keptFrom = list.end() - kMaximumEntries;
        // The oldest entries are at the front. They must be retired before the erase, while their
        // snapshots still exist.
        for (auto it = list.begin(); it != keptFrom; ++it) retire(workspace, *it);
        list.erase(list.begin(), keptFrom);
    }
    // A new edit ends the redo chain of its own workspace only; the other workspaces keep theirs.
    redo[workspace].clear();
}

// What a dropped entry changed stays owned by its workspace: older work elsewhere must not undo it.
void WorkspaceHistory::retire(Workspace workspace, const Entry& entry) {
    WorkspaceProjectPatch::KeyPaths paths;
    try {
        WorkspaceProjectPatch::ElementValues elements;
        paths = WorkspaceProjectPatch::changedKeyPaths(entry.before, entry.after, elements, retiredDistinctClips_);
    } catch (const std::exception&) {
        retiredDistinctClips_.reset();
        return;  // an entry that cannot be converted owns nothing
    }
    auto& owned = retiredOwnership[workspace];
    for (const auto& path : paths) {
        std::int64_t& value = owned[path];
        // The newest change decides: a path owned at 5 and retired again at 9 is held at 9, and so
        // is protected from stepping any entry numbered below 9.
        value = std::max(value, entry.sequence);
    }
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
    // A pending change counts as undoable because step records it as an entry before looking at
    // the list.
    return (it != undo.end() && !it->second.empty()) || hasPendingChange(current);
}

// ---- scopes ----

bool WorkspaceHistory::belongsToScope(const KeyPath& path, StepScope scope) {
    switch (scope) {
    case StepScope::carousel: return !path.empty() && path[0] == "carousel";
    case StepScope::culling:
        return path.size() >= 3 && path[0] == "assets" && path[1].rfind("id:", 0) == 0 && path[2] == "culling";
    }
    return false;
}

bool WorkspaceHistory::staysWithin(const StudioProject& before, const StudioProject& after, StepScope scope) {
    auto paths = WorkspaceProjectPatch::changedKeyPaths(before, after);
    paths.erase(KeyPath{"schemaVersion"});
    // The empty test is needed because all_of is true for an empty set, which would place a step
    // without changes in any scope.
    return !paths.empty() &&
           std::all_of(paths.begin(), paths.end(), [&](const KeyPath& path) { return belongsToScope(path, scope); });
}

bool WorkspaceHistory::canStep(const StudioProject& current, bool redo, StepScope scope) const {
    try {
        // Foresees what step will do: the pending change becomes the newest undo entry and clears
        // this workspace's redo list, so redo is refused and undo depends on that change alone.
        if (hasPendingChange(current)) return !redo && staysWithin(pending->project, current, scope);
        const auto& lists = redo ? this->redo : undo;
        auto it = lists.find(current.workspace);
        if (it == lists.end() || it->second.empty()) return false;
        const Entry& newest = it->second.back();
        return newest.before.id == current.id && staysWithin(newest.before, newest.after, scope);
    } catch (const std::exception&) {
        return false;
    }
}

// ---- stepping ----

WorkspaceProjectPatch::KeyPaths WorkspaceHistory::protectedKeyPaths(Workspace workspace, const Entry& entry,
                                                                    WorkspaceProjectPatch::ElementValues& elements) const {
    WorkspaceProjectPatch::KeyPaths paths;
    for (const auto& [other, entries] : undo) {
        if (other == workspace) continue;
        for (const Entry& newer : entries) {
            // When entry 4 is stepped, paths changed by entry 6 in another workspace are
            // protected, while those of entry 3 there are not. Only undo lists are read, so
            // changes already undone protect nothing.
            if (newer.sequence <= entry.sequence) continue;
            auto changed = WorkspaceProjectPatch::changedKeyPaths(newer.before, newer.after, elements);
            paths.insert(changed.begin(), changed.end());
        }
    }
    for (const auto& [other, owned] : retiredOwnership) {
        if (other == workspace) continue;
        for (const auto& [path, sequence] : owned)
            if (sequence > entry.sequence) paths.insert(path);
    }
    return paths;
}

std::optional<std::pair<StudioProject, WorkspaceHistorySelection>> WorkspaceHistory::step(
    const StudioProject& current, const WorkspaceHistorySelection& selection, bool redo, std::optional<StepScope> scope) {
    record(current, selection);
    Workspace workspace = current.workspace;
    auto& walked = redo ? this->redo : undo;
    // Works on a copy that is stored back on success or after the loop, so an exception on the way
    // leaves the stored list as it was.
    std::vector<Entry> list = walked.count(workspace) ? walked[workspace] : std::vector<Entry>();
    while (!list.empty()) {
        const Entry& candidate = list.back();
        if (scope) {
            bool within = false;
            try {
                within = staysWithin(candidate.before, candidate.after, *scope);
            } catch (const std::exception&) {
            }
            // An entry outside the scope stops the walk and stays on top; it is not skipped to
            // reach older ones.
            if (!within) break;
        }
        Entry entry = std::move(list.back());
        list.pop_back();
        if (entry.before.id != current.id) continue;
        const StudioProject& from = redo ? entry.before : entry.after;
        const StudioProject& to = redo ? entry.after : entry.before;
        // Snapshots share most list elements; each is converted once for this candidate.
        WorkspaceProjectPatch::ElementValues elements;
        auto protectedPaths = protectedKeyPaths(workspace, entry, elements);
        std::exception_ptr refusal;
        StudioProject result = WorkspaceProjectPatch::apply(from, to, current, protectedPaths, elements, &refusal);
        // A step whose outcome the project or timeline checks refuse (clips it would lay over a
        // clip placed since) is refused with their reason; the entry stays for a later try.
        if (refusal) std::rethrow_exception(refusal);
        // A step that would leave the content as it is gets dropped and the next older entry is
        // tried, so one call either changes something or returns nothing.
        if (equalApartFromBookkeeping(result, current)) continue;
        walked[workspace] = std::move(list);
        if (redo) {
            // The entry keeps its sequence, so its age relative to other workspaces survives undo
            // and redo. Its snapshots are the states really left and reached, so the opposite step
            // reverses just what this one changed.
            undo[workspace].push_back(Entry{entry.sequence, current, result, selection, entry.afterSelection});
            return std::pair{std::move(result), entry.afterSelection};
        }
        this->redo[workspace].push_back(Entry{entry.sequence, result, current, entry.beforeSelection, selection});
        return std::pair{std::move(result), entry.beforeSelection};
    }
    // Entries discarded during the walk stay discarded even though no step was made.
    walked[workspace] = std::move(list);
    return std::nullopt;
}

// ---- rebasing ----

void WorkspaceHistory::updateSnapshots(const std::function<void(StudioProject&)>& transform) {
    // The baseline has to follow the same transform as the current project, or the next record
    // would take the difference for an edit.
    if (pending) transform(pending->project);
    for (Workspace workspace : {Workspace::video, Workspace::motion, Workspace::image, Workspace::raw, Workspace::audio}) {
        for (auto* lists : {&undo, &redo}) {
            auto it = lists->find(workspace);
            if (it == lists->end()) continue;
            for (Entry& entry : it->second) {
                // Both sides are transformed, so that the transform does not itself show up as a
                // change between them.
                transform(entry.before);
                transform(entry.after);
            }
        }
    }
}

}  // namespace kavri
