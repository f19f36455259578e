#pragma once

#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Values/ModelEnums.hpp"
#include "Workspace/CreativePanelLayout.hpp"
#include "Workspace/EditorNavigationCategory.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"

namespace kavri {

// One workspace's arrangement of the editor window. The store keeps one per workspace and
// stores them together under "workspace.presentation.v1".
struct WorkspacePresentation {
    CreativePanelLayout panels;
    EditorNavigationCategory category = EditorNavigationCategory::media;
    CreativePanelKind focusedPanel = CreativePanelKind::adjustments;
    std::string inspectorTab = "색상";
    bool inspectorOverview = true;
    std::string effectsPage = "효과";
    std::string motionPage = "프리셋";
    bool libraryVisible = true;
    bool focusedPanels = true;
    TimelineWorkspacePreferences timeline{TimelinePlacement::bottom, 340, 360, std::nullopt};
    std::optional<std::string> effectLibraryPage;
    std::optional<int> panelVersion;  // 2 in every record written now; absent or 1: the older form
    std::optional<std::string> colorPage;  // an InspectorColorPage raw value
    friend bool operator==(const WorkspacePresentation&, const WorkspacePresentation&) = default;

    static constexpr const char* kDefaultsKey = "workspace.presentation.v1";
    // Stored values of this many bytes or more are ignored.
    static constexpr std::size_t kStoredByteLimit = 262'144;
    static constexpr int kCurrentPanelVersion = 2;

    static WorkspacePresentation defaultPresentation(Workspace workspace);
    // Migrates the older form and replaces values the workspace does not offer.
    static WorkspacePresentation normalized(Workspace workspace, WorkspacePresentation presentation);
    // The stored map, every entry normalised; empty when absent, too large or unreadable.
    static std::map<Workspace, WorkspacePresentation> loadStored(const UserDefaults& defaults);
    // Writes the whole map; a map that cannot be encoded writes nothing. False when the settings
    // could not keep it.
    static bool store(UserDefaults& defaults, const std::map<Workspace, WorkspacePresentation>& presentations);
};
void to_json(Json& j, const WorkspacePresentation& v);
void from_json(const Json& j, WorkspacePresentation& v);

}  // namespace kavri
