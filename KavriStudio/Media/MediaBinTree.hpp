#pragma once

#include <optional>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

// What the library calls its top level, and the path of any asset outside every folder.
inline constexpr const char* kTopLevelBinName = "미디어";

// The folder's names from the top down joined with " / ", or "미디어" for no folder or one that
// does not exist. A missing parent ends the path; a parent loop ends at the first repeated folder.
std::string mediaBinPath(const StudioProject& project, const std::optional<Uuid>& binID);

// Removes the folder record only: its assets and subfolders move up to the folder's own parent
// (the top level when it has none or it is not found). An absent folder list stays absent.
void removeMediaBin(StudioProject& project, const Uuid& binID);

// Gives the first folder with the identifier the new name; nothing without such a folder.
void renameMediaBin(StudioProject& project, const Uuid& binID, const std::string& name);

}  // namespace kavri
