#pragma once

#include <filesystem>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// A recovery session file with its content-modification date.
struct RecoveryFile {
    std::filesystem::path url;
    Date modified;
    friend bool operator==(const RecoveryFile&, const RecoveryFile&) = default;
};

// Newest first; files with equal dates keep their listing order.
void sortRecoveryFilesNewestFirst(std::vector<RecoveryFile>& files);

// The recovery project files directly in the folder: visible entries whose name begins with
// "Recovery" and ends with ".kavri" (both case-sensitive), newest modification first; an entry
// whose date cannot be read sorts as the oldest. A folder that cannot be listed lists nothing.
std::vector<std::filesystem::path> listRecoveryFiles(const std::filesystem::path& folder);

// Removes the project's recovery copies of other document sessions ("Recovery-" + id + "-" +
// session + ".kavri") whose bytes are those of `kept`, the copy of what a managed save has just
// written: they hold nothing the saved document does not. A copy with other content (the work of
// a session that crashed or was never saved) stays until the user restores or discards it.
// Never throws.
void removeRecoveryCopiesHoldingTheSavedWork(const std::filesystem::path& folder, const Uuid& projectID,
                                             const std::filesystem::path& kept);

}  // namespace kavri
