#pragma once

// Faces made in code for the face retouch tests: landmarks laid out like a real face in a box.

#include <cmath>
#include <numbers>
#include <vector>

#include "Retouch/VideoFaceLandmarks.hpp"

namespace kavri::testing {

inline std::vector<Point> ellipsePoints(Point centre, double rx, double ry, int n) {
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        points.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
    return points;
}

// A face whose box has its lower left corner at (x, y) and the given size (normalised, y up).
inline VideoFaceLandmarks syntheticFace(double x, double y, double w, double h, bool frontal = true, double eyeOpenness = 0.4) {
    VideoFaceLandmarks f;
    f.bounds = {x, y, w, h};
    const double cx = x + w / 2;
    for (int i = 0; i <= 16; ++i) {  // the jaw: the lower half of an ellipse, left to right
        const double a = std::numbers::pi + std::numbers::pi * i / 16;
        f.contour.push_back({cx + 0.45 * w * std::cos(a), y + 0.55 * h + 0.5 * h * std::sin(a)});
    }
    const double eyeY = y + 0.62 * h, ew = 0.09 * w;
    f.leftEye = ellipsePoints({cx - 0.2 * w, eyeY}, ew, ew * eyeOpenness, 6);
    f.rightEye = ellipsePoints({cx + 0.2 * w, eyeY}, ew, ew * eyeOpenness, 6);
    f.leftBrow = ellipsePoints({cx - 0.2 * w, y + 0.74 * h}, 0.1 * w, 0.01 * h, 5);
    f.rightBrow = ellipsePoints({cx + 0.2 * w, y + 0.74 * h}, 0.1 * w, 0.01 * h, 5);
    f.nose = ellipsePoints({cx, y + 0.45 * h}, 0.06 * w, 0.1 * h, 6);
    f.lips = ellipsePoints({cx, y + 0.25 * h}, 0.15 * w, 0.05 * h, 12);
    f.frontal = frontal;
    return f;
}

}  // namespace kavri::testing
