#pragma once

// A region with too little texture for features to fix its motion (a poster of a few flat areas
// with sharp borders) is followed by its edges and its outline: the first frame's picture of it aligned
// directly with each frame. Inside the vision module only.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "Platform/Vision/VisionLibrary.hpp"

namespace kavri::vision::detail {

// Whether most of the region (corners in continuous pixel coordinates) is flat, its texture in a few
// borders: the feature tracker's corners there are few, and those along a border slide along it.
// `least` is the share of its cells with texture under which it is (the usual where none is given).
bool isMostlyFlat(const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners,
                  std::optional<double> least = std::nullopt);
// The same for a convex region of a grey 8-bit frame, in its index coordinates (pixel centres on
// whole numbers).
bool isMostlyFlat(const cv::Mat& grey, const std::vector<cv::Point2f>& region, std::optional<double> least = std::nullopt);

class OutlineTracker final : public TrackerRun {
public:
    // Throws StudioError when the region's edges do not fix its motion (a flat region, or one edge).
    // `use` tells what a box frames (a point's patch, or a region drawn round something).
    OutlineTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners, BoxUse use);
    // Takes over a run whose region's own content (`area`, convex) holds too few corners, from the
    // motion the run reached (first frame → last frame, and → the frame before it). Index
    // coordinates throughout; throws StudioError as the constructor does.
    static std::unique_ptr<OutlineTracker> takingOver(TrackerModel model, const cv::Mat& firstGrey,
                                                      const std::vector<cv::Point2f>& corners,
                                                      const std::vector<cv::Point2f>& area, const cv::Matx33d& motion,
                                                      const std::optional<cv::Matx33d>& before, BoxUse use);
    ~OutlineTracker() override;
    TrackerObservation firstObservation() const override;
    std::optional<TrackerObservation> track(const imaging::Bitmap& frame) override;
    void narrowTo(const std::vector<Point>& outline) override;
    double blurredBy() override;

private:
    OutlineTracker();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::vision::detail
