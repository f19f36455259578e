/*
 * Passes the public picture-analysis calls on to a function table that a separately loaded module
 * provides, fetched on first use. PlanarTracker works the same way: its constructor has the module
 * start a run, and its methods forward to that run. The plain arithmetic is done here without the
 * module: the grey conversion, the matte radius, placing a point and bridging between two
 * observations.
 */
#include "Platform/Vision/VisionLibrary.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/ModuleLoader.hpp"
#include "Platform/Vision/ForegroundCut.hpp"

namespace kavri::vision {

namespace detail {

const VisionLibrary& visionLibrary() {
    // A function-local static is initialised once even when several threads make the first call
    // together. A null result is kept too, so later calls throw again without another attempt to
    // load.
    static const VisionLibrary* const library =
        kavri::detail::moduleTable(&kavriVisionLibrary, "libkavri_vision.so", "kavriVisionLibrary");
    if (!library) throw StudioError("사진 분석 모듈을 불러오지 못했습니다.");
    return *library;
}

}  // namespace detail

std::vector<std::uint8_t> grabCutForeground(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX, int rectY,
                                            int rectWidth, int rectHeight, int iterations, const std::atomic<bool>* stop) {
    return detail::visionLibrary().grabCutForeground(rgb, width, height, rectX, rectY, rectWidth, rectHeight, iterations, stop);
}

std::vector<std::uint8_t> edgeConnectedBackground(const std::vector<std::uint8_t>& rgb, int width, int height, int tolerance) {
    return detail::visionLibrary().edgeConnectedBackground(rgb, width, height, tolerance);
}

// Twice the scale, rounded, but at least 2: a scale of 1.6 gives 3, while 0.5 would give 1 and is
// raised to 2.
int matteRefinementRadius(double scale) { return std::max(2, int(std::lround(2 * scale))); }

void refineMatte(std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height, int radius) {
    detail::visionLibrary().refineMatte(matte, rgb, width, height, radius);
}

MatteRegions matteRegions(const std::vector<float>& values, int width, int height, float threshold) {
    return detail::visionLibrary().matteRegions(values, width, height, threshold);
}

imaging::Bitmap trackingGreyOf(const av::PixelBuffer& frame) {
    imaging::Bitmap grey;
    grey.width = frame.width();
    grey.height = frame.height();
    grey.format = imaging::PixelFormat::gray8;
    grey.data.resize(std::size_t(grey.width) * std::size_t(grey.height));
    for (int y = 0; y < grey.height; ++y) {
        const std::uint8_t* s = frame.row(0, y);
        std::uint8_t* d = grey.data.data() + std::size_t(y) * std::size_t(grey.width);
        // Bytes come in the order blue, green, red, alpha, and alpha is ignored. The weights add
        // up to 256, so the shift by 8 brings the sum back to 0…255: white stays 255, and pure
        // green gives 38250 >> 8 = 149.
        for (int x = 0; x < grey.width; ++x, s += 4) d[x] = std::uint8_t((s[0] * 29 + s[1] * 150 + s[2] * 77) >> 8);
    }
    return grey;
}

Point TrackerObservation::place(const Point& p) const {
    // The perspective divisor. With an affine motion the last row is 0, 0, 1, so it is 1 and the
    // division changes nothing.
    const double w = motion[6] * p.x + motion[7] * p.y + motion[8];
    return {(motion[0] * p.x + motion[1] * p.y + motion[2]) / w, (motion[3] * p.x + motion[4] * p.y + motion[5]) / w};
}

TrackerObservation bridgedObservation(const TrackerObservation& before, const TrackerObservation& after, double share,
                                      const std::optional<TrackerObservation::Carried>& between) {
    const double s = std::clamp(share, 0.0, 1.0);
    TrackerObservation o;
    // The motions are kept with a last element of 1, so their elements mix directly.
    if (between && after.carried) {
        const TrackerObservation::Carried& missed = *after.carried;
        // Adds a share of the miss to the carried pose. If x was carried to 40 here and to 60 at
        // `after`, where the region was found at 66, a share of 0.5 gives 40 + 0.5 × 6 = 43. At
        // share 0 the carried pose stays as it is.
        for (std::size_t i = 0; i < 9; ++i) o.motion[i] = between->motion[i] + s * (after.motion[i] - missed.motion[i]);
        for (std::size_t k = 0; k < 4; ++k)
            o.corners[k] = {between->corners[k].x + s * (after.corners[k].x - missed.corners[k].x),
                            between->corners[k].y + s * (after.corners[k].y - missed.corners[k].y)};
    } else {
        // A straight mix of the two poses: from 10 to 20 at a share of 0.25 gives 12.5. The
        // corners are mixed separately below, not derived from the mixed motion.
        for (std::size_t i = 0; i < 9; ++i) o.motion[i] = before.motion[i] * (1 - s) + after.motion[i] * s;
        for (std::size_t k = 0; k < 4; ++k)
            o.corners[k] = {before.corners[k].x * (1 - s) + after.corners[k].x * s,
                            before.corners[k].y * (1 - s) + after.corners[k].y * s};
    }
    // `carried` and `unbridged` keep their defaults, so a bridged observation does not itself tell
    // of a loss.
    o.confidence = std::min(before.confidence, after.confidence);
    return o;
}

// Owns the run that the module created; the run's virtual destructor lets it be released through
// the interface.
struct PlanarTracker::Impl {
    std::unique_ptr<detail::TrackerRun> run;
};

PlanarTracker::PlanarTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners,
                             BoxUse use)
    : impl_(std::make_unique<Impl>(Impl{detail::visionLibrary().startTracker(model, firstFrame, corners, use)})) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
PlanarTracker::~PlanarTracker() = default;

TrackerObservation PlanarTracker::firstObservation() const { return impl_->run->firstObservation(); }

std::optional<TrackerObservation> PlanarTracker::track(const imaging::Bitmap& frame) { return impl_->run->track(frame); }

void PlanarTracker::narrowTo(const std::vector<Point>& outline) { impl_->run->narrowTo(outline); }

double PlanarTracker::blurredBy() { return impl_->run->blurredBy(); }

}  // namespace kavri::vision
