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

// What a `box` frames, which tells how readily it takes on a perspective where its features show a
// flat thing in it turning out of the picture's plane (one edge shrinking while the other does not,
// which no affine motion fits): a mask's `region` takes one wherever it explains as many of the
// features over the whole region; a feature's `patch`, followed for the one point at its centre,
// only where it explains clearly more of them, since one that merely fits their small errors as
// well moves that point off.
enum class BoxUse { patch, region };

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
    // Where the motion carried across a loss puts the region: on a frame it was not found on, the
    // pose it was looked for at (what surrounds it moved it on, at the step it last made against its
    // surroundings); on the first frame it is found on again, the pose the carried motion reached
    // there. Absent on frames that follow on from a found one.
    struct Carried {
        std::array<Point, 4> corners;
        std::array<double, 9> motion{1, 0, 0, 0, 1, 0, 0, 0, 1};
    };
    std::optional<Carried> carried;
    // Found again after a loss, but so far from where the carried motion put it that the frames in
    // between cannot be placed (the region took another path while it was lost): a run ends where the
    // region was lost and keeps no frame toward it.
    bool unbridged = false;

    // Where a point of the first frame lies in this one.
    Point place(const Point& firstFramePoint) const;
};

// The least confidence of a pose the tracker carries on from: a frame whose pose is less sure than
// this is one the region was not found on, whatever was measured there.
inline constexpr double kTrackerSureConfidence = 0.5;

// A run that loses its region carries on across at most this many frames in a row, and no further
// than this many seconds past the last frame the region was found on, while the tracker looks for
// it again; the frames in between are kept only when it is found within that gap.
inline constexpr std::size_t kTrackerGapFrames = 15;
inline constexpr double kTrackerGapSeconds = 0.5;

// The region at a frame between two on which it was found, `share` of the way from `before` to
// `after` (0…1), as sure as the less sure of them (a caller lowers that to what it measured on the
// frame itself). When `after` was found again after a loss and the frame in between holds the pose
// carried across it (`between`), the region lies on the carried path, bent by `share` of the
// carried pose's miss at `after` so that it ends on the found pose (a camera's whip or a change of
// speed is not a straight line); otherwise on the motion between the two poses.
TrackerObservation bridgedObservation(const TrackerObservation& before, const TrackerObservation& after, double share,
                                      const std::optional<TrackerObservation::Carried>& between = std::nullopt);

// A decoded BGRA frame as the grey 8-bit bitmap the tracker reads (BT.601 weights).
imaging::Bitmap trackingGreyOf(const av::PixelBuffer& frame);

// Follows a region through a sequence of frames. Each frame is predicted from the last ones
// (constant velocity), followed by pyramidal Lucas–Kanade flow wide enough for fast pans, then
// refined against a recent reference frame and the first frame, each warped onto the prediction,
// brought to the frame's blur and then to its light by a gain and an offset (the
// first frame keeps a long run from drifting; the recent one holds when the look has changed:
// blur, scale, turn). Features are taken again inside the region as old ones leave or fail. While
// the region is lost, what surrounds it carries it on, and it is looked for there.
// Frames are RGBA8 or grey 8-bit bitmaps of one size. Not thread-safe; one tracker per run.
class PlanarTracker {
public:
    // The region's corners in the first frame, in the order of TrackerObservation::corners.
    // Throws StudioError when the region holds no trackable texture.
    PlanarTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners,
                  BoxUse use = BoxUse::patch);
    ~PlanarTracker();
    PlanarTracker(const PlanarTracker&) = delete;
    PlanarTracker& operator=(const PlanarTracker&) = delete;

    // The region as the first frame shows it: the seed corners, confidence 1.
    TrackerObservation firstObservation() const;
    // The region in the next frame. On a frame without a sure pose (a confidence below 0.5; 0 where
    // nothing of it could be fitted) the tracker goes on from the motion it carries across the loss
    // and keeps looking for the region against its references; a pose found again is kept only when
    // the region's own features, matched to its references, put it there (or, on a pattern that
    // repeats itself, when it is the one repeat the frame and the carried motion agree on).
    std::optional<TrackerObservation> track(const imaging::Bitmap& frame);
    // The region's own content lies within this convex outline of first-frame points (a box drawn
    // round a turned or a round thing takes in the background beside it): from now on the motion is
    // fitted, and judged, on what lies inside it alone, while the corners go on framing the whole
    // region. Kept as it was when the outline holds too few of the features followed.
    void narrowTo(const std::vector<Point>& outline);
    // How many times less sharp than the first frame the frame last tracked is, over the whole of it
    // (a focus pull): 1 for one as sharp, 0 before any frame was tracked or where it cannot be told.
    double blurredBy();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::vision
