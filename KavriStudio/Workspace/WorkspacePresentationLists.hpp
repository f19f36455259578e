#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"
#include "Workspace/EditorNavigationCategory.hpp"

namespace kavri {

// The inspector tabs a workspace offers, in their order: the adjustments tabs first, the editing
// tabs from "마스크" on.
std::vector<std::string> inspectorTabs(Workspace workspace);
// The two groups of inspector tabs; the raw values are their Korean titles.
enum class InspectorGroup { adjustments, editing };
KAVRI_ENUM(InspectorGroup, {InspectorGroup::adjustments, "보정"}, {InspectorGroup::editing, "편집"})

// The tabs of one group in a workspace, in display order.
std::vector<std::string> inspectorTabs(Workspace workspace, InspectorGroup group);
// The first group whose tabs hold the tab; adjustments when none does.
InspectorGroup inspectorGroupContaining(const std::string& tab, Workspace workspace);

// The categories of the navigation rail in a workspace, in their order.
std::vector<EditorNavigationCategory> navigationCategories(Workspace workspace);

}  // namespace kavri
