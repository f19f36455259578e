#pragma once

#include <string>
#include <vector>

#include "Model/ManagedProjectManifest.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// The copies in the project folder that the project's assets use although they no longer match
// the newest record of their path (changed or replaced there since they were copied): their paths
// relative to the folder, once each, in asset order. A managed save keeps such a copy as it is.
std::vector<std::string> changedStoredCopies(const StudioProject& project, const std::string& folder,
                                             const ManagedProjectManifest& manifest);

}  // namespace kavri
