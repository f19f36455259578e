#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Values/ModelEnums.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"

namespace kavri {

// The eight creative panels, in the order every list of them uses.
enum class CreativePanelKind { adjustments, layers, masks, effects, aiEditing, colorNodes, histogram, effectLibrary };
KAVRI_ENUM(CreativePanelKind, {CreativePanelKind::adjustments, "adjustments"}, {CreativePanelKind::layers, "layers"},
           {CreativePanelKind::masks, "masks"}, {CreativePanelKind::effects, "effects"},
           {CreativePanelKind::aiEditing, "aiEditing"}, {CreativePanelKind::colorNodes, "colorNodes"},
           {CreativePanelKind::histogram, "histogram"}, {CreativePanelKind::effectLibrary, "effectLibrary"})

// The title shown in headers, menus and window titles.
std::string_view title(CreativePanelKind kind);
// Whether the workspace offers the panel.
bool isAvailable(CreativePanelKind kind, Workspace workspace);

// A floating panel window's frame in screen points, origin at the bottom left.
struct CreativePanelFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const CreativePanelFrame&, const CreativePanelFrame&) = default;
};
void to_json(Json& j, const CreativePanelFrame& v);
void from_json(const Json& j, CreativePanelFrame& v);

// One panel's place; the floating frame is kept while docked or hidden so its window reopens
// where it was.
struct CreativePanelState {
    TimelinePlacement placement = TimelinePlacement::right;
    bool visible = false;
    std::optional<CreativePanelFrame> floatingFrame;
    friend bool operator==(const CreativePanelState&, const CreativePanelState&) = default;

    // Effect library on the left, the others on the right; adjustments and layers shown.
    static CreativePanelState defaultFor(CreativePanelKind kind);
};
void to_json(Json& j, const CreativePanelState& v);
void from_json(const Json& j, CreativePanelState& v);

// The arrangement of the creative panels in an editor window, stored under
// "creativePanelWorkspace.v1". Maps keyed by an enumeration are coded as one array alternating
// the key's raw value and the value.
struct CreativePanelLayout {
    std::map<CreativePanelKind, CreativePanelState> panels = defaultPanels();
    std::map<TimelinePlacement, CreativePanelKind> selection = defaultSelection();
    double leftWidth = 300;
    double rightWidth = 330;
    double bottomHeight = 240;
    double rightGroupHeight = 230;
    friend bool operator==(const CreativePanelLayout&, const CreativePanelLayout&) = default;

    static constexpr const char* kDefaultsKey = "creativePanelWorkspace.v1";
    static constexpr const char* kLegacyInspectorKey = "inspectorVisible";

    static std::map<CreativePanelKind, CreativePanelState> defaultPanels();
    // The layers panel chosen on the right.
    static std::map<TimelinePlacement, CreativePanelKind> defaultSelection();

    // The stored state of the kind, or its default state.
    CreativePanelState state(CreativePanelKind kind) const;
    // Makes the panel visible at the placement (absent: where it is) and brings it to the front
    // there; the adjustments panel on the right is its own group and never the right selection.
    void show(CreativePanelKind kind, std::optional<TimelinePlacement> placement = std::nullopt);
    // Hides the panel; its placement and floating frame stay for the next time it shows.
    void hide(CreativePanelKind kind);
    // A state for every kind, sizes within their ranges, unusable floating frames dropped.
    CreativePanelLayout normalized() const;
    // The shown kinds at the placement that the workspace offers, in kind order.
    std::vector<CreativePanelKind> visibleKinds(TimelinePlacement placement, Workspace workspace) const;
    // The kind in front at the placement: the selected one when it is shown there, else the first.
    std::optional<CreativePanelKind> activeKind(TimelinePlacement placement, Workspace workspace) const;

    // The stored layout (with the legacy "inspectorVisible" filling a missing adjustments entry),
    // normalised; the built-in layout when nothing readable is stored. Never fails.
    static CreativePanelLayout load(const UserDefaults& defaults);
    // False when the settings could not keep it.
    bool save(UserDefaults& defaults) const;
};
void to_json(Json& j, const CreativePanelLayout& v);

// A floating panel window's frame kept on the screens (their visible areas, in screen order): on
// the screen it overlaps most (the earlier one on a tie, the first when it overlaps none), no
// larger than that screen and moved inside it. None for an unusable frame or without screens.
std::optional<CreativePanelFrame> fittedCreativePanelFrame(const CreativePanelFrame& frame,
                                                           const std::vector<CreativePanelFrame>& screens);
void from_json(const Json& j, CreativePanelLayout& v);

// One array alternating keys and values: [key, value, key, value, ...]. Reading refuses an odd
// length or an unreadable key or value; a later pair for the same key wins.
template <class K, class V>
Json encodeAlternating(const std::map<K, V>& map) {
    Json array = Json::array();
    for (const auto& [key, value] : map) {
        array.push_back(json::encode(key));
        array.push_back(json::encode(value));
    }
    return array;
}

template <class K, class V>
std::map<K, V> decodeAlternating(const Json& array) {
    if (!array.is_array()) json::failWrongType("array");
    if (array.size() % 2 != 0)
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "", "an unpaired key");
    std::map<K, V> map;
    for (std::size_t i = 0; i < array.size(); i += 2) map[json::decode<K>(array[i])] = json::decode<V>(array[i + 1]);
    return map;
}

}  // namespace kavri
