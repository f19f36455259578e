#pragma once
// The packaged photograph of two men passing a ball in an office (basketball2.png, 640 × 480,
// grey), the one on the right cut by the frame's right and bottom edges, with each man outlined by
// hand in the photograph's pixels.

#include <utility>
#include <vector>

namespace kavri::testing {

inline constexpr const char* kPlayersPhotograph = "/usr/share/doc/opencv-doc/examples/data/basketball2.png";
inline constexpr int kPlayersPhotographWidth = 640;
inline constexpr int kPlayersPhotographHeight = 480;

inline bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1.0;
}

// Whether (x, y) lies inside the polygon (even-odd rule).
inline bool inPolygon(double x, double y, const std::vector<std::pair<double, double>>& p) {
    bool inside = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].second > y) != (p[j].second > y) &&
            x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first)
            inside = !inside;
    return inside;
}

// The man on the left, whole in the frame.
inline bool leftPlayer(double x, double y) {
    return inEllipse(x, y, 80, 108, 24, 30) ||
           inPolygon(x, y, {{38, 150}, {62, 138}, {100, 138}, {125, 150}, {160, 150}, {158, 215}, {136, 220}, {132, 290},
                            {140, 450}, {150, 470}, {110, 468}, {95, 330}, {80, 470}, {42, 478}, {45, 290}, {40, 230}});
}

// The man on the right, cut by the frame's right and bottom edges.
inline bool rightPlayer(double x, double y) {
    return inEllipse(x, y, 552, 78, 42, 55) ||
           inPolygon(x, y, {{500, 140}, {590, 120}, {640, 150}, {640, 480}, {478, 480}, {500, 330}, {440, 250}, {455, 220},
                            {495, 215}});
}

inline bool basketballPlayers(double x, double y) { return leftPlayer(x, y) || rightPlayer(x, y); }

}  // namespace kavri::testing
