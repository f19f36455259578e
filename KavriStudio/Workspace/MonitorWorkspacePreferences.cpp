/*
 * Codes the monitor's window preferences as JSON and keeps them in the settings. save writes the
 * values as they are; load does the range checking, dropping an unusable frame while keeping
 * detached.
 */
#include "Workspace/MonitorWorkspacePreferences.hpp"

#include <cmath>

#include "Workspace/TimelineWorkspacePreferences.hpp"

namespace kavri {

namespace {

Json encodeFrame(const Rect& r) {
    return Json::array({Json::array({json::encode(r.x), json::encode(r.y)}),
                        Json::array({json::encode(r.width), json::encode(r.height)})});
}

Rect decodeFrame(const Json& j) {
    // Tests the outer pair and the requested inner pair before either is indexed. A standard
    // exception thrown while decoding ends in loadStoredRecord, which then reports no record.
    auto pairAt = [&](std::size_t i) -> const Json& {
        if (!j.is_array() || j.size() != 2 || !j[i].is_array() || j[i].size() != 2) json::failWrongType("array");
        return j[i];
    };
    const Json& origin = pairAt(0);
    const Json& size = pairAt(1);
    return Rect{json::decode<double>(origin[0]), json::decode<double>(origin[1]), json::decode<double>(size[0]),
                json::decode<double>(size[1])};
}

bool isUsable(const Rect& f) {
    // The size bounds are inclusive; the position need only be finite, so it may lie off every
    // screen.
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height) &&
           f.width >= 320 && f.width <= 16000 && f.height >= 300 && f.height <= 16000;
}

}  // namespace

void to_json(Json& j, const MonitorWorkspacePreferences& v) {
    j = Json::object();
    json::put(j, "detached", v.detached);
    // Without a frame the key is left out; from_json reads a missing key and null alike.
    if (v.frame) j["frame"] = encodeFrame(*v.frame);
}

void from_json(const Json& j, MonitorWorkspacePreferences& v) {
    json::requireObject(j);
    v.detached = json::required<bool>(j, "detached");
    auto frame = j.find("frame");
    // Clears a frame that v held before, which would otherwise survive a record without one.
    v.frame.reset();
    if (frame != j.end() && !frame->is_null()) v.frame = decodeFrame(*frame);
}

MonitorWorkspacePreferences MonitorWorkspacePreferences::load(const UserDefaults& defaults) {
    auto stored = loadStoredRecord<MonitorWorkspacePreferences>(defaults, kDefaultsKey);
    if (!stored) return {};
    if (stored->frame && !isUsable(*stored->frame)) stored->frame.reset();
    return *stored;
}

bool MonitorWorkspacePreferences::save(UserDefaults& defaults) const { return saveStoredRecord(defaults, kDefaultsKey, *this); }

}  // namespace kavri
