/*
 * Builds, repairs, loads and saves the window arrangement kept for each workspace. Loading parses
 * one stored JSON text, decodes the map through from_json and passes each entry through
 * normalized, which upgrades the older form and then replaces page, tab, category and panel values
 * that do not fit. The default arrangement doubles as the source of fallback values during that
 * repair. Saving runs the other way through to_json and does no repair of its own.
 */
#include "Documents/WorkspacePresentation.hpp"

#include <algorithm>

#include "Inspector/InspectorColorPage.hpp"
#include "Workspace/WorkspacePresentationLists.hpp"

namespace kavri {

namespace {

using K = CreativePanelKind;
using C = EditorNavigationCategory;

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The old effects page must be read before it is overwritten: a record with effectsPage "모션" ends
// with effectLibraryPage "모션" and effectsPage "컨트롤". Other records keep their library page, absent
// or not.
void migrateOlderForm(Workspace workspace, WorkspacePresentation& p) {
    if (p.effectsPage == "모션") p.effectLibraryPage = "모션";
    p.effectsPage = "컨트롤";
    p.panels.hide(K::adjustments);
    p.focusedPanel = K::effects;
    p.panels.show(K::effects, TimelinePlacement::right);
    if (workspace != Workspace::motion) return;
    p.panels.show(K::effectLibrary, TimelinePlacement::left);
    p.category = C::effects;
}

// A stored page survives only if it parses and this workspace offers it, so a page valid in one
// workspace can still be replaced in another.
std::string colorPageOrDefault(Workspace workspace, const std::optional<std::string>& page) {
    if (page) {
        auto parsed = fromString<InspectorColorPage>(*page);
        if (parsed && contains(offeredColorPages(workspace), *parsed)) return *page;
    }
    return std::string(toString(editsVideo(workspace) ? InspectorColorPage::grading : InspectorColorPage::light));
}

}  // namespace

// The result is not passed through normalized: effectLibraryPage stays absent, and colorPage too
// where the workspace does not edit video. The motion block comes last, so its category and panel
// choices override those set above it.
WorkspacePresentation WorkspacePresentation::defaultPresentation(Workspace workspace) {
    WorkspacePresentation p;
    p.panelVersion = kCurrentPanelVersion;
    if (editsVideo(workspace)) {
        p.colorPage = "컬러 휠";
        p.panels.hide(K::layers);
        p.panels.hide(K::adjustments);
        p.panels.show(K::effects);
        p.focusedPanel = K::effects;
        p.effectsPage = "컨트롤";
    }
    if (workspace == Workspace::raw || workspace == Workspace::audio) {
        p.category = C::adjustments;
        p.inspectorOverview = false;
    }
    if (workspace == Workspace::motion) {
        p.category = C::effects;
        p.panels.hide(K::adjustments);
        p.panels.show(K::effects);
        p.panels.show(K::effectLibrary, TimelinePlacement::left);
        p.libraryVisible = false;
        p.timeline.bottomHeight = 320;
    }
    return p;
}

WorkspacePresentation WorkspacePresentation::normalized(Workspace workspace, WorkspacePresentation p) {
    p.panels = p.panels.normalized();
    p.timeline = p.timeline.normalized();
    // Has to run before the version is stamped below, or the test would read 2 and skip the
    // migration. An absent version counts as 1. Once stamped, a record is not migrated again, so
    // later panel choices survive the next load.
    if (editsVideo(workspace) && p.panelVersion.value_or(1) <= 1) migrateOlderForm(workspace, p);
    p.panelVersion = kCurrentPanelVersion;
    if (workspace == Workspace::motion) p.libraryVisible = false;

    static const std::vector<std::string> kLibraryPages{"효과", "모션", "색상", "자막"};
    if (!p.effectLibraryPage || !contains(kLibraryPages, *p.effectLibraryPage)) p.effectLibraryPage = "효과";
    if (!contains(navigationCategories(workspace), p.category))
        p.category = defaultPresentation(workspace).category;
    if (!isAvailable(p.focusedPanel, workspace)) p.focusedPanel = defaultPresentation(workspace).focusedPanel;
    if (!contains(inspectorTabs(workspace), p.inspectorTab)) p.inspectorTab = "색상";

    static const std::vector<std::string> kEffectsPages{"효과", "컨트롤", "모션"};
    // "모션" passes the list but is kept only where video is edited; elsewhere it becomes "효과".
    if (!contains(kEffectsPages, p.effectsPage) || (p.effectsPage == "모션" && !editsVideo(workspace)))
        p.effectsPage = "효과";
    if (p.motionPage != "프리셋" && p.motionPage != "키프레임") p.motionPage = "프리셋";
    p.colorPage = colorPageOrDefault(workspace, p.colorPage);
    return p;
}

std::map<Workspace, WorkspacePresentation> WorkspacePresentation::loadStored(const UserDefaults& defaults) {
    std::optional<std::string> text = defaults.get<std::string>(kDefaultsKey);
    // The limit is exclusive and counts bytes, not characters: 262,143 bytes are parsed, 262,144
    // are not.
    if (!text || text->size() >= kStoredByteLimit) return {};
    std::map<Workspace, WorkspacePresentation> map;
    try {
        map = decodeAlternating<Workspace, WorkspacePresentation>(json::parse(*text));
    } catch (const JsonDecodingError&) {
        // A decoding error in one entry discards the arrangements of all workspaces, not just its
        // own.
        return {};
    }
    // Workspaces missing from the stored text stay missing from the map; no default is added for
    // them here.
    for (auto& [workspace, presentation] : map) presentation = normalized(workspace, std::move(presentation));
    return map;
}

bool WorkspacePresentation::store(UserDefaults& defaults, const std::map<Workspace, WorkspacePresentation>& presentations) {
    try {
        // The JSON is saved as a string value, which is why loadStored fetches a string and parses
        // it itself.
        return defaults.setValue(kDefaultsKey, Json(json::writeCompact(encodeAlternating(presentations))));
    } catch (const std::exception&) {  // a value JSON cannot hold: nothing is written
        return true;
    }
}

// The key names must match those from_json reads; renaming a required one would make existing
// records fail to decode.
void to_json(Json& j, const WorkspacePresentation& v) {
    j = Json::object();
    json::put(j, "panels", v.panels);
    json::put(j, "category", v.category);
    json::put(j, "focusedPanel", v.focusedPanel);
    json::put(j, "inspectorTab", v.inspectorTab);
    json::put(j, "inspectorOverview", v.inspectorOverview);
    json::put(j, "effectsPage", v.effectsPage);
    json::put(j, "motionPage", v.motionPage);
    json::put(j, "libraryVisible", v.libraryVisible);
    json::put(j, "focusedPanels", v.focusedPanels);
    json::put(j, "timeline", v.timeline);
    json::put(j, "effectLibraryPage", v.effectLibraryPage);
    json::put(j, "panelVersion", v.panelVersion);
    json::put(j, "colorPage", v.colorPage);
}

// Strings are taken as they come, without checking that they name a known page; normalized does
// that afterwards.
void from_json(const Json& j, WorkspacePresentation& v) {
    json::requireObject(j);
    v.panels = json::required<CreativePanelLayout>(j, "panels");
    v.category = json::required<EditorNavigationCategory>(j, "category");
    v.focusedPanel = json::required<CreativePanelKind>(j, "focusedPanel");
    v.inspectorTab = json::required<std::string>(j, "inspectorTab");
    v.inspectorOverview = json::required<bool>(j, "inspectorOverview");
    v.effectsPage = json::required<std::string>(j, "effectsPage");
    v.motionPage = json::required<std::string>(j, "motionPage");
    v.libraryVisible = json::required<bool>(j, "libraryVisible");
    v.focusedPanels = json::required<bool>(j, "focusedPanels");
    v.timeline = json::required<TimelineWorkspacePreferences>(j, "timeline");
    // These three may be absent, so records without them still load; normalized then fills in the
    // pages and treats the missing version as 1.
    v.effectLibraryPage = json::optional<std::string>(j, "effectLibraryPage");
    v.panelVersion = json::optional<int>(j, "panelVersion");
    v.colorPage = json::optional<std::string>(j, "colorPage");
}

}  // namespace kavri
