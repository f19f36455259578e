#include "Workspace/InspectorGroup.hpp"

#include <algorithm>

#include "Workspace/WorkspacePresentationLists.hpp"

namespace kavri {

// The workspace's tool list holds the adjustments tools first and the editing tools from "마스크" on.
std::vector<std::string> inspectorGroupTabs(InspectorGroup group, Workspace workspace) {
    std::vector<std::string> tabs = inspectorTabs(workspace);
    auto editing = std::find(tabs.begin(), tabs.end(), "마스크");
    if (group == InspectorGroup::adjustments) return {tabs.begin(), editing};
    return {editing, tabs.end()};
}

InspectorGroup inspectorGroupOfTab(std::string_view tab, Workspace workspace) {
    for (InspectorGroup group : {InspectorGroup::adjustments, InspectorGroup::editing}) {
        auto tabs = inspectorGroupTabs(group, workspace);
        if (std::find(tabs.begin(), tabs.end(), tab) != tabs.end()) return group;
    }
    return InspectorGroup::adjustments;
}

}  // namespace kavri
