#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/PlanarTracker.hpp"

namespace kavri {

// What a mask's box was drawn round, as the frames show it moving: the pixels of the first frame
// whose picture reappears where the tracked motion carries them, against those whose picture stays
// where it was (the background the box took in round a turned or a round thing). The box a frame
// keeps is the one round the motion's image of that content, not round the motion's image of the
// first box, so that a box drawn round something turned shrinks as it turns straight. Where the
// content has a few straight sides, they are laid on the edges the first frame shows; its outline is
// taken once it reaches every side of the first box, which was drawn round it. A flat rectangle the
// first frame shows turned inside the box, touching each of its sides (the background slivers at
// the corners too thin for the motion to tell soon), is found on that frame alone and holds.
//
// Grey 8-bit frames of one size; coordinates are frame pixels, continuous from the top-left.
class TrackedBoxContent {
public:
    TrackedBoxContent(const imaging::Bitmap& firstFrame, const std::array<Point, 4>& box);

    // A frame on which the region was found at `seen`.
    void observe(const imaging::Bitmap& frame, const vision::TrackerObservation& seen);

    // The box (left, top, right, bottom) round the content where `seen` puts it.
    std::array<double, 4> boxAt(const vision::TrackerObservation& seen) const;

    // The content's outline in the first frame (convex): a turned rectangle that the first frame shows
    // fitting the box, else what the frames have told from the box; empty while nothing has.
    const std::vector<Point>& outline() const { return turned_.empty() ? outline_ : turned_; }

private:
    void updateOutline();
    std::vector<Point> turnedRectangle() const;
    std::vector<Point> onItsEdges(const std::vector<Point>& hull) const;

    imaging::Bitmap first_;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // the first box's pixels, x0 ≤ x < x1
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // the first box, continuous
    std::vector<std::uint16_t> moved_, stayed_;  // per pixel of the box: frames that told each way
    std::vector<std::uint8_t> textured_;         // per pixel of the box: whether it can tell
    std::vector<float> missedMoving_, missedStaying_;  // per pixel of the box: grey levels missed each way, summed
    std::vector<Point> outline_;                 // convex, first-frame pixels
    std::vector<Point> turned_;                  // a turned rectangle the first frame shows fitting the box, if any
    std::vector<Point> part_;                    // before there is one: the part told so far
    std::array<bool, 4> partReaches_{};          // the box's sides it reaches: left, top, right, bottom
};

}  // namespace kavri
