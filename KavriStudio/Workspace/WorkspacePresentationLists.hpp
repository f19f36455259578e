#pragma once

#include <string>
#include <vector>

#include "Values/ModelEnums.hpp"
#include "Workspace/EditorNavigationCategory.hpp"

namespace kavri {

// The inspector tabs a workspace offers, in their order: the adjustments tabs first, the editing
// tabs from "마스크" on.
std::vector<std::string> inspectorTabs(Workspace workspace);
// The categories of the navigation rail in a workspace, in their order.
std::vector<EditorNavigationCategory> navigationCategories(Workspace workspace);

}  // namespace kavri
