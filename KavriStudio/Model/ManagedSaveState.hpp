#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Model/ManagedProjectStorage.hpp"
#include "Platform/Foundation/Bytes.hpp"

namespace kavri {

// What one managed save has read and changed so far: the working copy it rewrites and, for
// undoing a failed save, everything it made on disk.
struct ManagedSaveState {
    std::string folder;
    StudioProject working;
    ManagedProjectManifest manifest;
    std::map<std::string, std::string> copiedBySource;  // resolved source path → copy used in this save
    std::vector<std::string> copiesMade;                // in the order they were made
    std::vector<Uuid> offlineAssets;                    // left as they stood: no readable file
    std::optional<std::string> movedFrom;               // the folder's previous path when renamed
    bool createdFolder = false;
    std::vector<std::string> createdSubfolders;
    std::optional<std::string> writtenDocument;
    std::optional<Bytes> previousDocument;  // content the written document replaced
    bool previousDocumentUnknown = false;   // it existed but could not be read: leave it alone
};

}  // namespace kavri
