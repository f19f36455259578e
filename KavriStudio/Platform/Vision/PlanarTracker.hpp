#pragma once

#include <array>
#include <memory>
#include <optional>

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Rect.hpp"

namespace kavri::vision {

// How the tracked region may change from frame to frame: `box` moves and scales uniformly (an
// upright square around a feature), `quad` follows a plane under a full homography (a screen).
enum class TrackerModel { box, quad };

// One frame's observation of the tracked region, in pixels of that frame (top-left origin).
struct TrackerObservation {
    std::array<Point, 4> corners;  // top-left, top-right, bottom-right, bottom-left
    // Share of the region's features that were found again on this frame and agree with the
    // fitted motion: 1 for a clean track, below 0.5 when much of the region is hidden or lost.
    double confidence = 0;
};

// Follows a region through a sequence of frames with pyramidal Lucas–Kanade optical flow and a
// robust fit of the region's motion (RANSAC on the features, then least squares on the inliers).
// Each frame is first predicted from the previous one, then refined against the first frame
// warped by the prediction, so small errors do not pile up over a long run. Frames are RGBA8 or
// grey 8-bit bitmaps of one size. Not thread-safe; one tracker per run.
// A decoded BGRA frame as the grey 8-bit bitmap the tracker reads (BT.601 weights).
imaging::Bitmap trackingGreyOf(const av::PixelBuffer& frame);

class PlanarTracker {
public:
    // The region's corners in the first frame, in the order of TrackerObservation::corners.
    // Throws StudioError when the region holds no trackable texture.
    PlanarTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners);
    ~PlanarTracker();
    PlanarTracker(const PlanarTracker&) = delete;
    PlanarTracker& operator=(const PlanarTracker&) = delete;

    // The region in the next frame; none when too few features survive to fit a motion.
    std::optional<TrackerObservation> track(const imaging::Bitmap& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::vision
