#include "Tracking/VideoLayerTracker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Vision/PlanarTracker.hpp"
#include "Platform/Vision/TrackerFrames.hpp"

namespace kavri {
namespace {

// The least confidence of the last poses kept before a loss that ends a run.
constexpr double kLeastLastConfidence = 0.6;

bool isUnit(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

av::FrameReaderOptions trackerFrames() {
    av::FrameReaderOptions options;
    options.pixelFormat = av::PixelFormat::bgra8;
    options.appliesPreferredTrackTransform = true;
    options.maximumSize = kLayerTrackingFrameSide;
    return options;
}

// The followed square of a point seed, shifted to stay inside the frame (normalised, y down).
struct SeedBox {
    double left = 0, top = 0, side = 0;
};

SeedBox seedBox(const LayerTrackingSeed& seed) {
    const double p = seed.patchSize;
    const NormalizedPoint q = seed.points.front();
    return {std::clamp(q.x - p / 2, 0.0, 1 - p), std::clamp(q.y - p / 2, 0.0, 1 - p), p};
}

}  // namespace

bool LayerTrackingSeed::isValid() const {
    const std::size_t expected = mode == LayerTrackingMode::position ? 1 : 4;
    if (points.size() != expected) return false;
    if (!std::ranges::all_of(points, [](const NormalizedPoint& p) { return isUnit(p.x) && isUnit(p.y); })) return false;
    if (!(std::isfinite(patchSize) && patchSize >= 0.03 && patchSize <= 0.5)) return false;
    return mode == LayerTrackingMode::position || isClockwiseConvexQuad(points);
}

std::vector<double> VideoLayerTracker::sampleTimes(bool backward, double anchor, double lower, double upper, double fps) {
    std::vector<double> times;
    if (!std::isfinite(anchor) || !std::isfinite(lower) || !std::isfinite(upper) || anchor < lower || anchor > upper ||
        !(std::isfinite(fps) && fps > 0))
        return times;
    const double step = fps >= 1 ? 1 / std::min(fps, kLayerTrackingMaxRate) : 1.0;
    times.reserve(kMaxLayerTrackingSamples);
    for (std::size_t j = 0; j < kMaxLayerTrackingSamples; ++j) {
        const double t = backward ? anchor - double(j) * step : anchor + double(j) * step;
        if (t < lower || t > upper) break;
        times.push_back(t);
    }
    const double edge = backward ? lower : upper;
    if (!times.empty() && times.size() < kMaxLayerTrackingSamples && std::fabs(times.back() - edge) > 1e-9)
        times.push_back(edge);
    return times;
}

LayerTrackingObservations VideoLayerTracker::track(const std::string& path, const LayerTrackingSeed& seed,
                                                   double requestedRate, double anchorTime, double lower, double upper,
                                                   bool backward, const Progress& progress,
                                                   const dispatch::CancellationToken& token) {
    if (!seed.isValid() || !(lower >= 0) || !std::isfinite(upper) || !std::isfinite(anchorTime) || anchorTime < lower ||
        anchorTime > upper)
        throw StudioError(kLayerTrackingArgumentsMessage);
    const av::MediaInfo info = av::probeMedia(path);
    if (info.videoTracks.empty()) throw StudioError(kLayerTrackingNoVideoMessage);
    const double nominal = info.videoTracks.front().nominalFrameRate;
    const double sourceRate = std::isfinite(nominal) && nominal > 0 ? nominal : 1;
    token.throwIfCancelled();
    const double rate = std::min(std::max({sourceRate, requestedRate, 1.0}), kLayerTrackingMaxRate);
    const std::vector<double> times = sampleTimes(backward, anchorTime, lower, upper, rate);

    LayerTrackingObservations result;
    if (seed.mode == LayerTrackingMode::position) {
        result.anchor = seed.points.front();
    } else {
        for (const NormalizedPoint& p : seed.points) result.anchor.x += p.x * 0.25, result.anchor.y += p.y * 0.25;
    }
    result.anchorTime = anchorTime;

    vision::TrackerFrames frames(path, times, backward, [token] { return token.isCancelled(); });
    std::unique_ptr<vision::PlanarTracker> tracker;
    const SeedBox box = seedBox(seed);
    std::map<double, double> frameEnds;  // sample time → end of its source frame
    // A frame that cannot be decoded or tracked (damaged, or of another size) ends a run that has
    // a path to keep; before two samples there is none, and the failure is the run's own.
    auto stopOnFailure = [&](const std::function<void()>& step) {
        try {
            step();
            return false;
        } catch (const UserFacingError&) {
            token.throwIfCancelled();
            if (result.samples.size() < kMinLayerTrackingSamples) throw;
            result.stoppedEarly = true;
            result.stopReason = LayerTrackingStopReason::decoder;
            return true;
        }
    };
    // Records the pose of a frame; false (the run stopped for its geometry) when it is not one to keep.
    auto record = [&](const vision::TrackerObservation& seen, double t, double frameEnd, std::size_t index,
                      bool bridged = false) {
        LayerTrackingSample sample{t, {}, std::clamp(seen.confidence, 0.0, 1.0), std::nullopt,
                                   bridged ? std::optional<bool>(true) : std::nullopt};
        if (seed.mode == LayerTrackingMode::screen) {
            for (const Point& c : seen.corners) sample.points.push_back({c.x / result.sourceWidth, c.y / result.sourceHeight});
        } else {
            // The point moves with the content of its patch (which may turn and stretch).
            const NormalizedPoint s = seed.points.front();
            const Point p = seen.place({s.x * result.sourceWidth, s.y * result.sourceHeight});
            sample.points.push_back({p.x / result.sourceWidth, p.y / result.sourceHeight});
        }
        const bool inside = std::ranges::all_of(sample.points, [](const NormalizedPoint& p) { return isUnit(p.x) && isUnit(p.y); });
        bool sound = inside && (seed.mode == LayerTrackingMode::position || isClockwiseConvexQuad(sample.points));
        if (!result.samples.empty()) {
            const std::vector<NormalizedPoint>& last = result.samples.back().points;
            for (std::size_t k = 0; sound && k < std::min(last.size(), sample.points.size()); ++k)
                sound = std::hypot(sample.points[k].x - last[k].x, sample.points[k].y - last[k].y) <= kLayerTrackingMaxJump;
        }
        if (!sound) {
            result.stoppedEarly = true;
            result.stopReason = LayerTrackingStopReason::geometry;
            return false;
        }
        if (result.samples.empty()) sample.points = seed.points;  // the first sample is exactly the seed
        frameEnds[t] = frameEnd;
        result.samples.push_back(std::move(sample));
        if (progress) progress(double(index + 1) / double(std::max<std::size_t>(times.size(), 1)));
        return true;
    };
    // The frames since the region was last found, each kept on the motion between the two found
    // poses once it is found again within the gap; the run stops at the first of them otherwise.
    struct Unfound {
        double time = 0, end = 0;
        std::size_t index = 0;
        double confidence = 0;  // what the tracker measured there (none found: 0)
        std::optional<vision::TrackerObservation::Carried> carried;  // where the motion carried across the loss put it
    };
    std::vector<Unfound> gap;
    vision::TrackerObservation lastFound;
    double lastFoundTime = 0;
    auto stopAtTheGap = [&] {
        result.stoppedEarly = true;
        result.stopReason = LayerTrackingStopReason::confidence;
    };
    for (std::size_t index = 0; index < times.size(); ++index) {
        token.throwIfCancelled();
        vision::TrackerFrame decoded;
        if (stopOnFailure([&] { decoded = frames.at(index); })) break;
        const av::VideoFrame& frame = decoded.frame;
        const double t = frame.time.seconds();
        if (!std::isfinite(t) || t < 0 || t > upper + 1e-6) continue;
        if (!result.samples.empty() && std::fabs(t - (gap.empty() ? result.samples.back().time : gap.back().time)) < 1e-6)
            continue;
        const imaging::Bitmap& grey = decoded.grey;
        const double frameEnd = t + frame.duration.seconds();

        std::optional<vision::TrackerObservation> seen;
        if (!tracker) {
            const double w = frame.buffer.width(), h = frame.buffer.height();
            result.anchorTime = t;
            result.sourceWidth = w;
            result.sourceHeight = h;
            std::array<Point, 4> region;
            if (seed.mode == LayerTrackingMode::position) {
                const double l = box.left * w, r = (box.left + box.side) * w;
                const double top = box.top * h, bottom = (box.top + box.side) * h;
                region = {Point{l, top}, Point{r, top}, Point{r, bottom}, Point{l, bottom}};
            } else {
                for (std::size_t k = 0; k < 4; ++k) region[k] = {seed.points[k].x * w, seed.points[k].y * h};
            }
            try {
                tracker = std::make_unique<vision::PlanarTracker>(
                    seed.mode == LayerTrackingMode::position ? vision::TrackerModel::box : vision::TrackerModel::quad, grey,
                    region);
            } catch (const StudioError&) {
                throw StudioError(kLayerTrackingNoFeaturesMessage);
            }
            seen = tracker->firstObservation();
        } else {
            if (stopOnFailure([&] { seen = tracker->track(grey); })) break;
            token.throwIfCancelled();
        }
        if (!seen || seen->confidence < kLayerTrackingMinConfidence) {
            if (result.samples.empty() || gap.size() >= vision::kTrackerGapFrames ||
                std::fabs(t - lastFoundTime) > vision::kTrackerGapSeconds + 1e-9) {
                stopAtTheGap();
                break;
            }
            gap.push_back({t, frameEnd, index, seen ? seen->confidence : 0, seen ? seen->carried : std::nullopt});
            continue;
        }
        // Found again off the path carried across the loss: the frames in between cannot be placed.
        if (seen->unbridged && !gap.empty()) {
            stopAtTheGap();
            break;
        }
        bool kept = true;
        for (const Unfound& u : gap) {
            const double share = (u.time - lastFoundTime) / (t - lastFoundTime);
            vision::TrackerObservation bridged = vision::bridgedObservation(lastFound, *seen, share, u.carried);
            bridged.confidence = std::min(bridged.confidence, u.confidence);
            if (!(kept = record(bridged, u.time, u.end, u.index, true))) break;
        }
        gap.clear();
        if (!kept || !record(*seen, t, frameEnd, index)) break;
        lastFound = *seen;
        lastFoundTime = t;
    }
    // Times ran out while the region was lost: the frames since it was last found are not kept.
    if (!gap.empty() && !result.stoppedEarly) stopAtTheGap();
    // The last poses before a loss the run ends at were fitted on what little of the region still
    // showed as it went out of sight (a cover coming over it): those not clearly sure are not kept,
    // and the run ends before them.
    if (result.stopReason == LayerTrackingStopReason::confidence)
        while (result.samples.size() > 1 && !result.samples.back().bridged.value_or(false) &&
               result.samples.back().confidence < kLeastLastConfidence)
            result.samples.pop_back();
    token.throwIfCancelled();
    if (result.samples.size() < kMinLayerTrackingSamples) throw StudioError(kLayerTrackingNoFeaturesMessage);
    if (!result.stoppedEarly && times.size() == kMaxLayerTrackingSamples &&
        std::fabs(times.back() - (backward ? lower : upper)) > 1e-9) {
        result.stoppedEarly = true;
        result.stopReason = LayerTrackingStopReason::frameLimit;
    }

    std::ranges::sort(result.samples, {}, &LayerTrackingSample::time);
    for (std::size_t i = 0; i + 1 < result.samples.size(); ++i) result.samples[i].endTime = result.samples[i + 1].time;
    // The last pose holds until its source frame ends (within the file).
    LayerTrackingSample& last = result.samples.back();
    const double fileEnd = info.duration.seconds();
    double end = frameEnds[last.time];
    if (!(end > last.time)) end = last.time + 1 / sourceRate;
    if (std::isfinite(fileEnd) && fileEnd > last.time) end = std::min(end, fileEnd);
    last.endTime = end;
    return result;
}

LayerTrackingFrame VideoLayerTracker::frame(const std::string& path, double time, const dispatch::CancellationToken& token) {
    token.throwIfCancelled();
    av::FrameReader reader(path, trackerFrames(), [token] { return token.isCancelled(); });
    const av::VideoFrame frame = reader.frameAt(av::MediaTime::fromSeconds(time));
    token.throwIfCancelled();
    return {frame.buffer, frame.time.seconds()};
}

}  // namespace kavri
