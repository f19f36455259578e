#pragma once

// Small pieces both region trackers share: a frame's grey picture, homographies applied to
// OpenCV's pixel-centre points, and a pose turned into the observation the trackers report.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/PlanarTracker.hpp"

namespace kavri::vision::detail {

using Homography = cv::Matx33d;

inline cv::Mat greyOf(const imaging::Bitmap& frame) {
    if (frame.format == imaging::PixelFormat::gray8)
        return cv::Mat(frame.height, frame.width, CV_8UC1, const_cast<std::uint8_t*>(frame.data.data())).clone();
    if (frame.format != imaging::PixelFormat::rgba8) throw StudioError("추적할 프레임 형식을 읽을 수 없습니다.");
    const cv::Mat rgba(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.data.data()));
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    return grey;
}

inline cv::Point2f apply(const Homography& h, cv::Point2f p) {
    const double w = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
    return {float((h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2)) / w), float((h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2)) / w)};
}

inline std::vector<cv::Point2f> applied(const Homography& h, const std::vector<cv::Point2f>& pts) {
    std::vector<cv::Point2f> out;
    out.reserve(pts.size());
    for (const cv::Point2f& p : pts) out.push_back(apply(h, p));
    return out;
}

inline Homography shift(double x, double y) { return Homography(1, 0, x, 0, 1, y, 0, 0, 1); }
inline Homography scaling(double s) { return Homography(s, 0, 0, 0, s, 0, 0, 0, 1); }

// Clockwise on screen (y down) and strictly convex.
inline bool isConvexClockwise(const std::vector<cv::Point2f>& q) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        const cv::Point2f a = q[(i + 1) % q.size()] - q[i];
        const cv::Point2f b = q[(i + 2) % q.size()] - q[(i + 1) % q.size()];
        if (double(a.x) * b.y - double(a.y) * b.x <= 1e-6) return false;
    }
    return true;
}

// The farthest the region's `corners` lie apart under two motions, in pixels.
inline double cornersApart(const std::vector<cv::Point2f>& corners, const Homography& a, const Homography& b) {
    double d = 0;
    for (const cv::Point2f& c : corners) {
        const cv::Point2f p = apply(a, c), q = apply(b, c);
        d = std::max(d, double(std::hypot(p.x - q.x, p.y - q.y)));
    }
    return d;
}

// Share of the region (its `corners` carried by `h`) inside a frame of `size`, on a grid of 8 × 8
// points over it.
inline double shareInFrame(const std::vector<cv::Point2f>& corners, const Homography& h, cv::Size size) {
    int inside = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const float s = (float(i) + 0.5f) / 8, t = (float(j) + 0.5f) / 8;
            const cv::Point2f top = corners[0] * (1 - s) + corners[1] * s;
            const cv::Point2f bottom = corners[3] * (1 - s) + corners[2] * s;
            const cv::Point2f p = apply(h, top * (1 - t) + bottom * t);
            inside += p.x >= -0.5f && p.y >= -0.5f && p.x < float(size.width) - 0.5f && p.y < float(size.height) - 0.5f;
        }
    return inside / 64.0;
}

// The region's corners (OpenCV's pixel-centre coordinates) carried by `motion`, reported in
// continuous coordinates with the motion that carries them.
inline TrackerObservation observationOf(const std::vector<cv::Point2f>& corners, const Homography& motion, double confidence) {
    const Homography continuous = shift(0.5, 0.5) * motion * shift(-0.5, -0.5);
    TrackerObservation o;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2f p = apply(motion, corners[i]);
        o.corners[i] = {double(p.x) + 0.5, double(p.y) + 0.5};
    }
    const double scale = continuous(2, 2);
    for (int i = 0; i < 9; ++i) o.motion[std::size_t(i)] = continuous.val[i] / scale;
    o.confidence = std::clamp(confidence, 0.0, 1.0);
    return o;
}

}  // namespace kavri::vision::detail
