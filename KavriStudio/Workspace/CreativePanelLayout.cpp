/*
 * Keeps the arrangement of the creative panels: where each one is docked or floating, whether it
 * shows, and which one is active at each placement. Panel state is looked up with a per-kind
 * default, so a sparse map still answers for each kind. The visible list is filtered by placement
 * and workspace, and the active panel is picked from that list. Loading merges an older visibility
 * setting and then normalizes a stored layout; saving normalizes first as well. A separate helper
 * fits a remembered floating frame onto the screens now present.
 */
#include "Workspace/CreativePanelLayout.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

using K = CreativePanelKind;

// The finite test has to come first, because std::clamp would hand a NaN straight back. With the
// left width limits, 100 becomes 280, while NaN or infinity becomes the fallback 300.
double clampedOr(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// Limits are inclusive and apply to the size only. Any finite position passes, even one off every
// screen, since fittedCreativePanelFrame moves the frame later.
bool isUsable(const CreativePanelFrame& f) {
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height) &&
           f.width >= 300 && f.width <= 16000 && f.height >= 220 && f.height <= 16000;
}

}  // namespace

std::string_view title(CreativePanelKind kind) {
    switch (kind) {
        case K::adjustments: return "조정";
        case K::layers: return "레이어";
        case K::masks: return "마스크";
        case K::effects: return "컨트롤";
        case K::aiEditing: return "AI 편집";
        case K::colorNodes: return "노드";
        case K::histogram: return "히스토그램";
        case K::effectLibrary: return "효과";
    }
    // Reached only by a value outside the listed enumerators, which yields an empty title.
    return {};
}

// The tests run in order and the first match decides. The effect library is settled before the
// audio rule, and later rules need not consider the audio workspace.
bool isAvailable(CreativePanelKind kind, Workspace workspace) {
    if (kind == K::layers && editsVideo(workspace)) return false;
    if (kind == K::effectLibrary) return editsVideo(workspace);
    if (workspace == Workspace::audio) return kind == K::adjustments || kind == K::layers;
    if (kind == K::aiEditing) return workspace == Workspace::video;
    if (kind == K::colorNodes) return editsVideo(workspace);
    if (kind == K::histogram) return !usesTimeline(workspace);
    return true;
}

void to_json(Json& j, const CreativePanelFrame& v) {
    j = Json::object();
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
}

void from_json(const Json& j, CreativePanelFrame& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.width = json::required<double>(j, "width");
    v.height = json::required<double>(j, "height");
}

CreativePanelState CreativePanelState::defaultFor(CreativePanelKind kind) {
    return CreativePanelState{kind == K::effectLibrary ? TimelinePlacement::left : TimelinePlacement::right,
                              kind == K::adjustments || kind == K::layers, std::nullopt};
}

void to_json(Json& j, const CreativePanelState& v) {
    j = Json::object();
    json::put(j, "placement", v.placement);
    json::put(j, "visible", v.visible);
    json::put(j, "floatingFrame", v.floatingFrame);
}

void from_json(const Json& j, CreativePanelState& v) {
    json::requireObject(j);
    v.placement = json::required<TimelinePlacement>(j, "placement");
    v.visible = json::required<bool>(j, "visible");
    v.floatingFrame = json::optional<CreativePanelFrame>(j, "floatingFrame");
}

std::map<TimelinePlacement, CreativePanelKind> CreativePanelLayout::defaultSelection() {
    return {{TimelinePlacement::right, CreativePanelKind::layers}};
}

std::map<CreativePanelKind, CreativePanelState> CreativePanelLayout::defaultPanels() {
    std::map<CreativePanelKind, CreativePanelState> panels;
    for (const auto& [kind, raw] : kCreativePanelKindRawValues) panels[kind] = CreativePanelState::defaultFor(kind);
    return panels;
}

// Does not insert the default it returns, so reading a missing kind leaves the map as it was.
CreativePanelState CreativePanelLayout::state(CreativePanelKind kind) const {
    auto found = panels.find(kind);
    return found != panels.end() ? found->second : CreativePanelState::defaultFor(kind);
}

void CreativePanelLayout::show(CreativePanelKind kind, std::optional<TimelinePlacement> placement) {
    CreativePanelState current = state(kind);
    TimelinePlacement target = placement.value_or(current.placement);
    panels[kind] = CreativePanelState{target, true, current.floatingFrame};
    // Adjustments docked right is left out of visibleKinds, so selecting it there could never
    // match. Skipping it keeps the current choice: with layers selected on the right, showing
    // adjustments leaves layers active.
    if (!(kind == K::adjustments && target == TimelinePlacement::right)) selection[target] = kind;
}

// The selection is left pointing at the hidden kind; activeKind copes by falling back to the first
// visible one.
void CreativePanelLayout::hide(CreativePanelKind kind) {
    CreativePanelState current = state(kind);
    current.visible = false;
    panels[kind] = current;
}

CreativePanelLayout CreativePanelLayout::normalized() const {
    CreativePanelLayout n = *this;
    // Clearing the copy loses nothing, because state() below reads this object's own map. The
    // rebuilt map holds exactly the kinds in the raw value table, with gaps filled by defaults.
    n.panels.clear();
    for (const auto& [kind, raw] : kCreativePanelKindRawValues) {
        CreativePanelState s = state(kind);
        // Only the frame is dropped; placement and visibility survive.
        if (s.floatingFrame && !isUsable(*s.floatingFrame)) s.floatingFrame.reset();
        n.panels[kind] = s;
    }
    n.leftWidth = clampedOr(leftWidth, 280, 900, 300);
    n.rightWidth = clampedOr(rightWidth, 300, 900, 330);
    n.bottomHeight = clampedOr(bottomHeight, 180, 1200, 240);
    n.rightGroupHeight = clampedOr(rightGroupHeight, 160, 1200, 230);
    return n;
}

// The result follows the order of the raw value table, which also decides the fallback in
// activeKind.
std::vector<CreativePanelKind> CreativePanelLayout::visibleKinds(TimelinePlacement placement, Workspace workspace) const {
    std::vector<CreativePanelKind> kinds;
    for (const auto& [kind, raw] : kCreativePanelKindRawValues) {
        CreativePanelState s = state(kind);
        if (!s.visible || s.placement != placement || !isAvailable(kind, workspace)) continue;
        if (kind == K::adjustments && placement == TimelinePlacement::right) continue;
        kinds.push_back(kind);
    }
    return kinds;
}

std::optional<CreativePanelKind> CreativePanelLayout::activeKind(TimelinePlacement placement, Workspace workspace) const {
    std::vector<CreativePanelKind> kinds = visibleKinds(placement, workspace);
    auto selected = selection.find(placement);
    // The remembered kind may since have been hidden, moved or become unavailable in this
    // workspace. It is ignored then but not erased, so it becomes active again once it is back in
    // the list.
    if (selected != selection.end() && std::find(kinds.begin(), kinds.end(), selected->second) != kinds.end())
        return selected->second;
    if (kinds.empty()) return std::nullopt;
    return kinds.front();
}

CreativePanelLayout CreativePanelLayout::load(const UserDefaults& defaults) {
    const bool legacyVisible = defaults.get<bool>(kLegacyInspectorKey).value_or(true);
    const CreativePanelState legacy{TimelinePlacement::right, legacyVisible, std::nullopt};
    if (auto stored = loadStoredRecord<CreativePanelLayout>(defaults, kDefaultsKey)) {
        // Fills in adjustments only when the stored layout has no entry for it. This must precede
        // normalized(), which would otherwise add the visible default and lose an older setting of
        // false.
        stored->panels.try_emplace(K::adjustments, legacy);
        return stored->normalized();
    }
    CreativePanelLayout built;
    built.panels[K::adjustments] = legacy;
    return built;
}

bool CreativePanelLayout::save(UserDefaults& defaults) const { return saveStoredRecord(defaults, kDefaultsKey, normalized()); }

// Picks the screen sharing the largest area with the frame, then shrinks and shifts the frame into
// it. For two 1920-wide screens side by side, a frame at x 1800 and width 400 overlaps them by 120
// and 280, so the second wins and x becomes 1920.
std::optional<CreativePanelFrame> fittedCreativePanelFrame(const CreativePanelFrame& frame,
                                                           const std::vector<CreativePanelFrame>& screens) {
    if (!isUsable(frame) || screens.empty()) return std::nullopt;
    auto overlap = [&frame](const CreativePanelFrame& s) {
        double w = std::min(frame.x + frame.width, s.x + s.width) - std::max(frame.x, s.x);
        double h = std::min(frame.y + frame.height, s.y + s.height) - std::max(frame.y, s.y);
        // Both extents must be positive, since two negative ones would multiply into a false
        // overlap.
        return w > 0 && h > 0 ? w * h : 0.0;
    };
    // The first screen stands when nothing overlaps, and the strict comparison below keeps the
    // earlier screen on a tie.
    const CreativePanelFrame* chosen = &screens.front();
    double best = overlap(*chosen);
    for (const CreativePanelFrame& s : screens)
        if (double area = overlap(s); area > best) {
            best = area;
            chosen = &s;
        }
    CreativePanelFrame fitted;
    fitted.width = std::min(frame.width, chosen->width);
    fitted.height = std::min(frame.height, chosen->height);
    // Uses the already reduced width, so the upper bound never falls left of the screen's own
    // edge.
    fitted.x = std::min(std::max(frame.x, chosen->x), chosen->x + chosen->width - fitted.width);
    fitted.y = std::min(std::max(frame.y, chosen->y), chosen->y + chosen->height - fitted.height);
    return fitted;
}

void to_json(Json& j, const CreativePanelLayout& v) {
    j = Json::object();
    j["panels"] = encodeAlternating(v.panels);
    j["selection"] = encodeAlternating(v.selection);
    json::put(j, "leftWidth", v.leftWidth);
    json::put(j, "rightWidth", v.rightWidth);
    json::put(j, "bottomHeight", v.bottomHeight);
    json::put(j, "rightGroupHeight", v.rightGroupHeight);
}

void from_json(const Json& j, CreativePanelLayout& v) {
    json::requireObject(j);
    // A null counts as missing, and both keys are checked before any member of v is assigned.
    // Sizes are taken as read here; load() clamps them afterwards.
    for (const char* key : {"panels", "selection"})
        if (!j.contains(key) || j.at(key).is_null())
            throw JsonDecodingError(JsonDecodingError::Kind::missingKey, key);
    v.panels = decodeAlternating<CreativePanelKind, CreativePanelState>(j.at("panels"));
    v.selection = decodeAlternating<TimelinePlacement, CreativePanelKind>(j.at("selection"));
    v.leftWidth = json::required<double>(j, "leftWidth");
    v.rightWidth = json::required<double>(j, "rightWidth");
    v.bottomHeight = json::required<double>(j, "bottomHeight");
    v.rightGroupHeight = json::required<double>(j, "rightGroupHeight");
}

}  // namespace kavri
