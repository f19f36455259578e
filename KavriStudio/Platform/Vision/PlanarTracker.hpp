#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Rect.hpp"

namespace kavri::vision {

// How the tracked region may change from frame to frame: `box` under an affine motion (it moves,
// turns and stretches along each axis, a feature's patch or a mask's box), `quad` under a full
// homography (a flat surface seen in perspective, such as a screen).
enum class TrackerModel { box, quad };

// One frame's observation of the tracked region. Coordinates are pixels of that frame, continuous
// from its top-left corner (pixel (i, j) covers [i, i + 1) × [j, j + 1)).
struct TrackerObservation {
    std::array<Point, 4> corners;  // top-left, top-right, bottom-right, bottom-left
    // First frame → this frame, row-major 3 × 3 (an affine matrix for `box`).
    std::array<double, 9> motion{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // How sure the motion is, judged on the part of the region that the frame shows: the share of its
    // textured cells, those judged covered left out, whose texture matches the references warped by
    // the motion, taken for the cells along its edges and for those in its middle apart and the lower
    // of the two counting. A cell whose match did not come with the region from the last frame lies on
    // something passing over it and counts as covered. A cover over part of the region takes nothing
    // from it; a wrong motion (one that has shrunk, turned or skewed the region too), a cut or a
    // region mostly covered or out of the frame bring it below 0.5.
    double confidence = 0;
    // The region's references fit here, but the pose is not proven to be the region's: found again
    // after a loss, or held only by its nearness to the prediction, it is not the one place they fit
    // (a repeat of the region's own pattern fits as well), or it does not follow on from the motion
    // carried across the loss. A run ends where the region was lost and keeps no frame toward it.
    bool refuted = false;

    // Where a point of the first frame lies in this one.
    Point place(const Point& firstFramePoint) const;
};

// A run that loses its region carries on across at most this many frames in a row, and no further
// than this many seconds past the last frame the region was found on, while the tracker looks for
// it again; the frames in between are kept only when it is found within that gap.
inline constexpr std::size_t kTrackerGapFrames = 15;
inline constexpr double kTrackerGapSeconds = 0.5;

// The region at a frame between two on which it was found, `share` of the way from `before` to
// `after` (0…1): on the motion between the two poses, as sure as the less sure of them (a caller
// lowers that to what it measured on the frame itself).
TrackerObservation bridgedObservation(const TrackerObservation& before, const TrackerObservation& after, double share);

// A decoded BGRA frame as the grey 8-bit bitmap the tracker reads (BT.601 weights).
imaging::Bitmap trackingGreyOf(const av::PixelBuffer& frame);

// Follows a region through a sequence of frames. Each frame is predicted from the last ones
// (constant velocity), followed by pyramidal Lucas–Kanade flow wide enough for fast pans, then
// refined against a recent reference frame and the first frame, each warped onto the prediction and
// brought to the frame's light by a gain and an offset (the first frame keeps a long run from
// drifting; the recent one holds when the look has changed: blur, scale, turn). Features are taken
// again inside the region as old ones leave or fail.
// Frames are RGBA8 or grey 8-bit bitmaps of one size. Not thread-safe; one tracker per run.
class PlanarTracker {
public:
    // The region's corners in the first frame, in the order of TrackerObservation::corners.
    // Throws StudioError when the region holds no trackable texture.
    PlanarTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners);
    ~PlanarTracker();
    PlanarTracker(const PlanarTracker&) = delete;
    PlanarTracker& operator=(const PlanarTracker&) = delete;

    // The region as the first frame shows it: the seed corners, confidence 1.
    TrackerObservation firstObservation() const;
    // The region in the next frame; none when too little of it can be found to fit a motion. After a
    // frame without a sure pose (none, or a confidence below 0.5) the tracker goes on from the motion
    // it predicts and keeps looking for the region against its references.
    std::optional<TrackerObservation> track(const imaging::Bitmap& frame);
    // The region's own content lies within this convex outline of first-frame points (a box drawn
    // round a turned or a round thing takes in the background beside it): from now on the motion is
    // fitted, and judged, on what lies inside it alone, while the corners go on framing the whole
    // region. Kept as it was when the outline holds too few of the features followed.
    void narrowTo(const std::vector<Point>& outline);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::vision
