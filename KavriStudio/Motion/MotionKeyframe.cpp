#include "Motion/MotionKeyframe.hpp"

#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

namespace kavri {

void from_json(const JsonView& j, MotionTimingCurve& v);

void print_json(JsonPrinter& j, const MotionKeyframe& v) { writeMotionKeyframe(j, v); }

// A keyframe read in place from a parsed document, with the rules of its from_json in the header.
void from_json(const JsonView& j, MotionKeyframe& v) {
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
