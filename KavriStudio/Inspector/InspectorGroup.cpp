/*
 * Holds the table of inspector tabs for each group and workspace, and the reverse lookup that
 * searches this table, so a tab added to the table is found without further changes.
 */
#include "Inspector/InspectorGroup.hpp"

#include <algorithm>

namespace kavri {

std::vector<std::string> inspectorGroupTabs(InspectorGroup group, Workspace workspace) {
    const bool adjustments = group == InspectorGroup::adjustments;
    switch (workspace) {
        case Workspace::video:
        case Workspace::motion:
            if (adjustments) return {"색상", "프리셋", "인물", "자막"};
            return {"마스크", "효과", "구성"};
        case Workspace::audio:
            if (adjustments) return {"색상", "프리셋", "인물"};
            return {"마스크", "효과", "구성"};
        case Workspace::image:
            if (adjustments) return {"색상", "프리셋", "인물", "정밀", "자막"};
            return {"마스크", "자르기", "유동화", "효과", "구성"};
        case Workspace::raw:
            if (adjustments) return {"색상", "프리셋"};
            return {"마스크"};
    }
    return {};
}

// Adjustments is searched first and is also the answer for a tab the workspace does not offer:
// "자르기" belongs to editing in the image workspace but gives adjustments in raw.
InspectorGroup inspectorGroupOfTab(std::string_view tab, Workspace workspace) {
    for (InspectorGroup group : {InspectorGroup::adjustments, InspectorGroup::editing}) {
        auto tabs = inspectorGroupTabs(group, workspace);
        if (std::find(tabs.begin(), tabs.end(), tab) != tabs.end()) return group;
    }
    return InspectorGroup::adjustments;
}

}  // namespace kavri
