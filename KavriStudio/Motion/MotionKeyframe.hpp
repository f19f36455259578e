#pragma once

#include <optional>

#include "Motion/MotionTimingCurve.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// One key of a clip's motion animation, at clip-local time (seconds from the clip's start).
struct MotionKeyframe {
    Uuid id = Uuid::random();
    double time = 0;
    double x = 0;  // output pixels, as TimelineClip::x
    double y = 0;  // output pixels, positive downwards
    double scale = 1;
    double opacity = 1;
    std::optional<MotionTimingCurve> outgoingCurve{};  // timing up to the next key; absent is linear

    friend bool operator==(const MotionKeyframe&, const MotionKeyframe&) = default;
};

// One coding for nlohmann-json's tree and the printed document (its printer in the .cpp).
template <class J>
void writeMotionKeyframe(J& j, const MotionKeyframe& v) {
    json::put(j, "id", v.id);
    json::put(j, "time", v.time);
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "scale", v.scale);
    json::put(j, "opacity", v.opacity);
    json::put(j, "outgoingCurve", v.outgoingCurve);
}

inline void to_json(Json& j, const MotionKeyframe& v) {
    j = Json::object();
    writeMotionKeyframe(j, v);
}
void print_json(JsonPrinter& j, const MotionKeyframe& v);

inline void from_json(const Json& j, MotionKeyframe& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.time = json::required<double>(j, "time");
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.scale = json::required<double>(j, "scale");
    v.opacity = json::required<double>(j, "opacity");
    v.outgoingCurve = json::optional<MotionTimingCurve>(j, "outgoingCurve");
}

}  // namespace kavri
