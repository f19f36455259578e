#pragma once

// A region with too few corners for features to fix its motion (a poster of a few flat areas with
// sharp borders) is followed by its edges and its outline: the first frame's picture of it aligned
// directly with each frame. Inside the vision module only.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Vision/VisionLibrary.hpp"

namespace kavri::vision::detail {

// Whether the region (corners in continuous pixel coordinates) holds too few clear corners for the
// feature tracker to fit its motion on.
bool holdsFewCorners(const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners);

class OutlineTracker final : public TrackerRun {
public:
    // Throws StudioError when the region's edges do not fix its motion (a flat region, or one edge).
    OutlineTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners);
    ~OutlineTracker() override;
    TrackerObservation firstObservation() const override;
    std::optional<TrackerObservation> track(const imaging::Bitmap& frame) override;
    void narrowTo(const std::vector<Point>& outline) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::vision::detail
