// The small values read in place from a parsed document (JsonView.hpp) and printed directly
// (JsonPrinter.hpp), with the rules of their codings beside them in NormalizedPoint.hpp and RGBColor.hpp.
#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"
#include "Values/NormalizedPoint.hpp"
#include "Values/RGBColor.hpp"

namespace kavri {

void print_json(JsonPrinter& j, const NormalizedPoint& v) { writeNormalizedPoint(j, v); }
void print_json(JsonPrinter& j, const RGBColor& v) { writeRGBColor(j, v); }

void from_json(const JsonView& j, NormalizedPoint& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
}

void from_json(const JsonView& j, RGBColor& v) {
    json::requireObject(j);
    v.red = json::required<double>(j, "red");
    v.green = json::required<double>(j, "green");
    v.blue = json::required<double>(j, "blue");
}

}  // namespace kavri
