/*
 * Treats the project's flat folder list as a tree linked by parentID. A path is read by climbing
 * from a folder to the top, and a removal relinks assets and subfolders before it drops the
 * record. Lookups are linear and take the first record with the identifier.
 */
#include "Media/MediaBinTree.hpp"

#include <deque>
#include <unordered_set>

namespace kavri {

namespace {

const MediaBin* firstBin(const StudioProject& project, const Uuid& id) {
    if (!project.mediaBins) return nullptr;
    for (const MediaBin& bin : *project.mediaBins)
        if (bin.id == id) return &bin;
    return nullptr;
}

}  // namespace

std::string mediaBinPath(const StudioProject& project, const std::optional<Uuid>& binID) {
    std::deque<const Text*> names;
    std::unordered_set<Uuid> visited;
    std::optional<Uuid> current = binID;
    while (current) {
        // With A and B each the other's parent, asking for A collects A, then B in front, and
        // stops at A again: "B / A".
        if (!visited.insert(*current).second) break;
        const MediaBin* bin = firstBin(project, *current);
        if (!bin) break;
        names.push_front(&bin->name);
        current = bin->parentID;
    }
    if (names.empty()) return kTopLevelBinName;
    std::string path;
    for (const Text* name : names) {
        if (!path.empty()) path += " / ";
        path += *name;
    }
    return path;
}

void removeMediaBin(StudioProject& project, const Uuid& binID) {
    const MediaBin* removed = firstBin(project, binID);
    // A copy, because `removed` points into the list that is edited and erased from below.
    const std::optional<Uuid> newHome = removed ? removed->parentID : std::nullopt;
    for (std::size_t i = 0; i < project.assets.size(); ++i) {
        if (project.assets[i].binID == binID) project.assets.mutableAt(i).binID = newHome;
    }
    if (!project.mediaBins) return;
    CowList<MediaBin>& bins = *project.mediaBins;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        if (bins[i].parentID == binID) bins.mutableAt(i).parentID = newHome;
    }
    // Runs backwards so that an erase shifts only entries already visited; every record with the
    // identifier goes, though the new home came from the first.
    for (std::size_t i = bins.size(); i-- > 0;) {
        if (bins[i].id == binID) bins.erase(bins.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void renameMediaBin(StudioProject& project, const Uuid& binID, const std::string& name) {
    if (!project.mediaBins) return;
    for (std::size_t i = 0; i < project.mediaBins->size(); ++i)
        if ((*project.mediaBins)[i].id == binID) {
            project.mediaBins->mutableAt(i).name = name;
            return;
        }
}

}  // namespace kavri
