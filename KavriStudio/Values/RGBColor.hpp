#pragma once

#include "Platform/Foundation/ClosedRange.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// A colour with sRGB-encoded components, 0…1 (as read from a picture rendered in extended sRGB).
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    // Every component finite and within 0…1.
    bool isValid() const { return within(red, 0, 1) && within(green, 0, 1) && within(blue, 0, 1); }
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

// One coding for nlohmann-json's tree and the printed document (its printer in the .cpp).
template <class J>
void writeRGBColor(J& j, const RGBColor& v) {
    json::put(j, "red", v.red);
    json::put(j, "green", v.green);
    json::put(j, "blue", v.blue);
}

inline void to_json(Json& j, const RGBColor& v) {
    j = Json::object();
    writeRGBColor(j, v);
}
void print_json(JsonPrinter& j, const RGBColor& v);

inline void from_json(const Json& j, RGBColor& v) {
    json::requireObject(j);
    v.red = json::required<double>(j, "red");
    v.green = json::required<double>(j, "green");
    v.blue = json::required<double>(j, "blue");
}

}  // namespace kavri
