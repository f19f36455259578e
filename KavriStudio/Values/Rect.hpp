#pragma once

namespace kavri {

// An axis-aligned rectangle of doubles: origin and size, in whatever space its user names
// (normalised picture fractions, or pixels with the origin at the bottom left).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kavri
