/*
 * Turns the 68 points of a fitted face into named regions, a roll and a yaw, by plain geometry on
 * coordinates. faceFrom68Points assembles these from range, centre and the two estimates, while
 * landmarksAgreeWithBox is a separate test that a fit can be put to beforehand. The provider keeps
 * just a model path and hands each detection to detail::visionLibrary().
 */
#include "Platform/Vision/FaceLandmarks.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Platform/Vision/VisionLibrary.hpp"

namespace kavri::vision {
namespace {

// Both ends are included, hence the + 1: range(p, 36, 41) gives six points.
std::vector<Point> range(const std::array<Point, 68>& p, int from, int to) {
    return std::vector<Point>(p.begin() + from, p.begin() + to + 1);
}

// The mean of the corner points, not of the enclosed area; an empty list skips the division and
// gives the default Point.
Point centre(const std::vector<Point>& pts) {
    Point c;
    for (const Point& p : pts) c.x += p.x, c.y += p.y;
    if (!pts.empty()) c.x /= double(pts.size()), c.y /= double(pts.size());
    return c;
}

}  // namespace

double estimateRoll(Point l, Point r) { return std::atan2(r.y - l.y, r.x - l.x); }

double estimateYaw(Point jawLeft, Point jawRight, Point noseTip) {
    double dx = jawRight.x - jawLeft.x, dy = jawRight.y - jawLeft.y, len = std::hypot(dx, dy);
    if (len <= 0) return 0;
    Point mid{(jawLeft.x + jawRight.x) / 2, (jawLeft.y + jawRight.y) / 2};
    // Projects the nose tip's offset onto the jaw line, so a tilted head does not count as a
    // turned one. With jaw ends (0, 0) and (100, 0) and the tip at (75, 40), along is 25, the
    // ratio 25 / 50 = 0.5 and the yaw 30°.
    double along = ((noseTip.x - mid.x) * dx + (noseTip.y - mid.y) * dy) / len;
    return std::asin(std::clamp(along / (len / 2), -1.0, 1.0));
}

bool landmarksAgreeWithBox(const std::array<Point, 68>& p, const Rect& box) {
    auto mean = [&](int from, int to) {
        Point c;
        for (int i = from; i <= to; ++i) c.x += p[i].x, c.y += p[i].y;
        return Point{c.x / (to - from + 1), c.y / (to - from + 1)};
    };
    double bw = box.width, bh = box.height;
    auto u = [&](Point q) { return (q.x - box.x) / bw; };
    auto v = [&](Point q) { return (q.y - box.y) / bh; };
    Point left = mean(36, 41), right = mean(42, 47), mouth = mean(48, 59), nose = p[30];
    double eyeDistance = std::hypot(right.x - left.x, right.y - left.y) / bw;
    double roll = std::abs(estimateRoll(left, right));
    bool eyesInside = u(left) > 0 && u(right) < 1 && v(left) > 0 && v(right) > 0 && v(left) < 0.6 && v(right) < 0.6;
    // Heights are shares of the box, so the mouth's centre may lie up to 15 % below the bottom
    // edge.
    bool order = std::max(v(left), v(right)) < v(nose) && v(nose) < v(mouth) && v(mouth) < 1.15;
    return u(left) < u(right) && eyeDistance > 0.2 && eyeDistance < 0.75 && roll < 35 * M_PI / 180 && eyesInside && order;
}

FaceObservation faceFrom68Points(const std::array<Point, 68>& p, const Rect& box) {
    FaceObservation f;
    f.boundingBox = box;
    FaceLandmarks& l = f.landmarks;
    l.faceContour = range(p, 0, 16);
    l.leftEyebrow = range(p, 17, 21);
    l.rightEyebrow = range(p, 22, 26);
    l.noseCrest = range(p, 27, 30);
    l.nose = {p[27], p[31], p[32], p[33], p[34], p[35]};
    l.leftEye = range(p, 36, 41);
    l.rightEye = range(p, 42, 47);
    l.outerLips = range(p, 48, 59);
    l.innerLips = range(p, 60, 67);
    l.medianLine = {p[27], p[28], p[29], p[30], p[33], p[51], p[62], p[66], p[57], p[8]};
    l.leftPupil = centre(l.leftEye);
    l.rightPupil = centre(l.rightEye);
    // Reads the pupils set just above, so it must come after them.
    f.roll = estimateRoll(l.leftPupil, l.rightPupil);
    f.yaw = estimateYaw(p[0], p[16], p[30]);
    return f;
}

DlibFaceLandmarkProvider::DlibFaceLandmarkProvider(std::string modelPath) : modelPath_(std::move(modelPath)) {}
DlibFaceLandmarkProvider::~DlibFaceLandmarkProvider() = default;

bool DlibFaceLandmarkProvider::isModelAvailable() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(modelPath_, ec);
}

std::vector<FaceObservation> DlibFaceLandmarkProvider::detectFaces(const imaging::Bitmap& picture, const FaceDetectionOptions& options) {
    return detail::visionLibrary().detectFaces(modelPath_, picture, options);
}

}  // namespace kavri::vision
