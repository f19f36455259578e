/*
 * Turns a detector's face, given in pixels with rows running down, into 0…1 coordinates with y
 * upwards, and tests such faces. The conversion refuses only weak, empty or small detections. The
 * two tests are separate steps for the caller: a strict one on whether the parts fit together as a
 * face, and a wide one on whether the numbers can be drawn at all.
 */
#include "Retouch/VideoFaceLandmarks.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

// An empty list would give 0/0, so callers check the point counts first.
Point centroid(const std::vector<Point>& points) {
    Point c{0, 0};
    for (const Point& p : points) c.x += p.x, c.y += p.y;
    const double n = double(points.size());
    return {c.x / n, c.y / n};
}

// Stops at the first point that fails; a region without points passes.
template <class F>
bool allRegions(const VideoFaceLandmarks& f, F test) {
    for (const auto* region : {&f.contour, &f.leftEye, &f.rightEye, &f.leftBrow, &f.rightBrow, &f.nose, &f.lips})
        for (const Point& p : *region)
            if (!test(p)) return false;
    return true;
}

}  // namespace

bool VideoFaceLandmarks::isPlausible() const {
    const NormalizedRect& b = bounds;
    if (!(b.width > 0.04 && b.height > 0.06 && b.width <= 1 && b.height <= 1 && b.x >= 0 && b.y >= 0 &&
          b.maxX() <= 1.001 && b.maxY() <= 1.001))
        return false;
    if (contour.size() <= 4 || leftEye.size() <= 2 || rightEye.size() <= 2 || lips.size() <= 2) return false;
    // Must precede the measurements below: a NaN coordinate would make the minimum and maximum
    // searches meaningless.
    if (!allRegions(*this, [](Point p) {
            return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -0.02 && p.x <= 1.02 && p.y >= -0.02 && p.y <= 1.02;
        }))
        return false;
    auto [minX, maxX] = std::minmax_element(contour.begin(), contour.end(), [](Point a, Point c) { return a.x < c.x; });
    auto [minY, maxY] = std::minmax_element(contour.begin(), contour.end(), [](Point a, Point c) { return a.y < c.y; });
    if (maxX->x - minX->x < 0.55 * b.width || maxY->y - minY->y < 0.38 * b.height) return false;
    const Point l = centroid(leftEye), r = centroid(rightEye), m = centroid(lips);
    // Eye distance is judged against the box width: for a box 0.3 wide the centres must lie 0.06
    // to 0.24 apart.
    const double eyes = std::hypot(r.x - l.x, r.y - l.y);
    if (eyes < 0.2 * b.width || eyes > 0.8 * b.width) return false;
    // With y upwards the eyes need the larger value. The last test then wants the mouth above the
    // lowest contour point.
    if ((l.y + r.y) / 2 - m.y < 0.1 * b.height) return false;
    return m.y - minY->y >= 0.025 * b.height;
}

bool VideoFaceLandmarks::isDrawable() const {
    const NormalizedRect& b = bounds;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !std::isfinite(b.height)) return false;
    if (!(b.width > 0 && b.width <= 3 && b.height > 0 && b.height <= 3)) return false;
    return allRegions(*this, [](Point p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -3 && p.x <= 4 && p.y >= -3 && p.y <= 4;
    });
}

std::optional<VideoFaceLandmarks> faceLandmarks(const vision::FaceObservation& o, int width, int height,
                                                double minimumWidth, double minimumHeight) {
    // Written as a negated >= so that a NaN confidence is refused.
    if (width <= 0 || height <= 0 || !(o.confidence >= kFaceMinimumConfidence)) return std::nullopt;
    const vision::FaceLandmarks& l = o.landmarks;
    // Brows or a nose alone do not count as landmarks.
    if (l.faceContour.empty() && l.leftEye.empty() && l.rightEye.empty() && l.outerLips.empty()) return std::nullopt;
    const double W = width, H = height;
    VideoFaceLandmarks f;
    // The flip turns the box's lower edge into its origin. In a picture 1000 high, a box from row
    // 200 to row 500 gets y = 0.5 and height 0.3, so maxY() is 0.8.
    f.bounds = {o.boundingBox.x / W, 1 - o.boundingBox.maxY() / H, o.boundingBox.width / W, o.boundingBox.height / H};
    if (f.bounds.width < minimumWidth || f.bounds.height < minimumHeight) return std::nullopt;
    auto map = [&](const std::vector<Point>& points) {
        std::vector<Point> out;
        out.reserve(points.size());
        for (const Point& p : points) out.push_back({p.x / W, 1 - p.y / H});
        return out;
    };
    f.contour = map(l.faceContour);
    f.leftEye = map(l.leftEye);
    f.rightEye = map(l.rightEye);
    f.leftBrow = map(l.leftEyebrow);
    f.rightBrow = map(l.rightEyebrow);
    f.nose = map(l.nose);
    f.lips = map(l.outerLips);
    f.frontal = std::abs(o.roll) < kFrontalLimit && std::abs(o.yaw) < kFrontalLimit;
    return f;
}

}  // namespace kavri
