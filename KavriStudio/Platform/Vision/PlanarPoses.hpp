#pragma once

// Small pieces both region trackers share: a frame's grey picture, homographies applied to
// OpenCV's pixel-centre points, and a pose turned into the observation the trackers report.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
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

// Clockwise on screen (y down) and strictly convex.
inline bool isConvexClockwise(const std::vector<cv::Point2f>& q) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        const cv::Point2f a = q[(i + 1) % q.size()] - q[i];
        const cv::Point2f b = q[(i + 2) % q.size()] - q[(i + 1) % q.size()];
        if (double(a.x) * b.y - double(a.y) * b.x <= 1e-6) return false;
    }
    return true;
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
