/*
 * Codes the timeline's placement, docked sizes and floating frame as JSON and keeps the sizes and
 * frame within usable limits. Both load and save pass through normalized, so the limits hold for
 * what is written as well as for what is read. When no record can be decoded, load returns a
 * default-constructed value.
 */
#include "Workspace/TimelineWorkspacePreferences.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

double clampedOr(double value, double low, double high, double fallback) {
    // std::clamp would turn infinity into a bound and cannot order NaN; here both take the
    // fallback instead.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

bool isUsable(const TimelineWindowFrame& f) {
    // The size limits are inclusive, with a smaller minimum height and a larger minimum width than
    // the monitor window's 320 × 300. The position is only required to be finite.
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height) &&
           f.width >= 560 && f.width <= 16000 && f.height >= 220 && f.height <= 16000;
}

}  // namespace

void to_json(Json& j, const TimelineWindowFrame& v) {
    j = Json::object();
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
}

void from_json(const Json& j, TimelineWindowFrame& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.width = json::required<double>(j, "width");
    v.height = json::required<double>(j, "height");
}

void to_json(Json& j, const TimelineWorkspacePreferences& v) {
    j = Json::object();
    json::put(j, "placement", v.placement);
    json::put(j, "bottomHeight", v.bottomHeight);
    json::put(j, "sideWidth", v.sideWidth);
    json::put(j, "floatingFrame", v.floatingFrame);
}

void from_json(const Json& j, TimelineWorkspacePreferences& v) {
    json::requireObject(j);
    v.placement = json::required<TimelinePlacement>(j, "placement");
    v.bottomHeight = json::required<double>(j, "bottomHeight");
    v.sideWidth = json::required<double>(j, "sideWidth");
    v.floatingFrame = json::optional<TimelineWindowFrame>(j, "floatingFrame");
}

TimelineWorkspacePreferences TimelineWorkspacePreferences::normalized() const {
    TimelineWorkspacePreferences n = *this;
    // A height of 100 becomes 180, 5000 becomes 1200 and NaN becomes 230.
    n.bottomHeight = clampedOr(bottomHeight, 180, 1200, 230);
    n.sideWidth = clampedOr(sideWidth, 320, 2200, 360);
    // An unusable frame is dropped whole rather than clamped. The placement stays as it is, so it
    // can be floating with no frame.
    if (n.floatingFrame && !isUsable(*n.floatingFrame)) n.floatingFrame.reset();
    return n;
}

std::string_view menuTitle(TimelinePlacement placement) {
    switch (placement) {
        case TimelinePlacement::bottom: return "아래에 도킹";
        case TimelinePlacement::left: return "왼쪽에 도킹";
        case TimelinePlacement::right: return "오른쪽에 도킹";
        case TimelinePlacement::floating: return "별도 창으로 분리";
    }
    // Reached only by a value outside the enum, which gets an empty title.
    return {};
}

TimelineWorkspacePreferences TimelineWorkspacePreferences::load(const UserDefaults& defaults) {
    auto stored = loadStoredRecord<TimelineWorkspacePreferences>(defaults, kDefaultsKey);
    return stored ? stored->normalized() : TimelineWorkspacePreferences{};
}

bool TimelineWorkspacePreferences::save(UserDefaults& defaults) const {
    // The object itself is not changed, so after saving it may still hold values that differ from
    // the stored ones.
    return saveStoredRecord(defaults, kDefaultsKey, normalized());
}

}  // namespace kavri
