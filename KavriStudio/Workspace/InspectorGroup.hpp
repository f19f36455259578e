#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The inspector's two tool groups; the raw values are their Korean titles.
enum class InspectorGroup { adjustments, editing };
KAVRI_ENUM(InspectorGroup, {InspectorGroup::adjustments, "보정"}, {InspectorGroup::editing, "편집"})

// The tools (tabs, named by their titles) the group offers in a workspace, in menu order.
std::vector<std::string> inspectorGroupTabs(InspectorGroup group, Workspace workspace);

// The group whose tools in the workspace hold the title: adjustments first, then editing;
// adjustments when neither does.
InspectorGroup inspectorGroupOfTab(std::string_view tab, Workspace workspace);

}  // namespace kavri
