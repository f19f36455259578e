#include "Masks/VideoMaskTracker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "Masks/TrackedBoxContent.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Vision/PlanarTracker.hpp"
#include "Platform/Vision/TrackerFrames.hpp"

namespace kavri {
namespace {

constexpr double kMinRegionSide = 0.015;
constexpr double kMinBoxSide = 0.005;
constexpr std::size_t kMaxFrames = 600;
// The last poses before a loss that ends a run are kept only when at least this sure.
constexpr double kLeastLastConfidence = 0.75;
// How many times less sharp than the first frame, over the whole frame, a frame may be and still
// tell what the box was drawn round (0: every frame tells). A bench build may set another value to
// measure it (bench/content-tuning.sh).
#ifndef KAVRI_CONTENT_SHARPEST
#define KAVRI_CONTENT_SHARPEST 2.0
#endif
constexpr double kContentSharpest = KAVRI_CONTENT_SHARPEST;

int clampedRate(double rate) { return int(std::clamp(std::isfinite(rate) ? std::round(rate) : 1.0, 1.0, 30.0)); }

}  // namespace

std::vector<double> VideoMaskTracker::sampleTimes(double rate, bool backward, double start, double rangeStart,
                                                  double rangeEnd) {
    const double step = 1.0 / clampedRate(rate);
    std::vector<double> times;
    times.reserve(kMaxFrames);
    for (std::size_t j = 0; j < kMaxFrames; ++j) {
        const double t = backward ? start - double(j) * step : start + double(j) * step;
        if (t < rangeStart || t > rangeEnd) break;
        times.push_back(t);
    }
    return times;
}

VideoMaskTrackResult VideoMaskTracker::track(const std::string& path, double rate, bool backward,
                                             const VideoMaskRegion& r, double start, double rangeStart,
                                             double rangeEnd, const dispatch::CancellationToken& token) {
    const bool regionInside = r.width >= kMinRegionSide && r.height >= kMinRegionSide && r.x >= 0 && r.y >= 0 &&
                              r.x + r.width <= 1 && r.y + r.height <= 1;
    if (!regionInside || !std::isfinite(start) || !std::isfinite(rangeEnd) || !(rangeStart >= 0) || start < rangeStart ||
        start > rangeEnd)
        throw StudioError(kVideoMaskRegionMessage);
    const std::vector<double> times = sampleTimes(rate, backward, start, rangeStart, rangeEnd);
    VideoMaskTrackResult result;
    result.origin = {r.x + r.width / 2, r.y + r.height / 2};

    vision::TrackerFrames frames(path, times, backward, [token] { return token.isCancelled(); });
    std::unique_ptr<vision::PlanarTracker> tracker;
    std::optional<TrackedBoxContent> content;
    bool completed = !times.empty();
    // Records the box of a frame; false when it is not one to keep.
    double w = 0, h = 0;
    auto record = [&](const vision::TrackerObservation& seen, std::size_t i, bool bridged = false) {
        // The box that holds what the region's box was drawn round, whose width and height scale on
        // their own.
        const auto [x0, y0, x1, y1] = content->boxAt(seen);
        const double bw = (x1 - x0) / w, bh = (y1 - y0) / h;
        const NormalizedPoint centre{(x0 + x1) / 2 / w, 1 - (y0 + y1) / 2 / h};
        MaskTrackingSample sample{times[i], centre, bw / r.width, bh / r.height, std::clamp(seen.confidence, 0.0, 1.0),
                                  bridged ? std::optional<bool>(true) : std::nullopt};
        const bool usable = bw > kMinBoxSide && bh > kMinBoxSide && centre.x >= 0 && centre.x <= 1 && centre.y >= 0 &&
                            centre.y <= 1 && sample.isValid();
        if (!usable) return false;
        // The first sample reproduces the drawn shape exactly.
        if (i == 0) sample = {times[i], result.origin, 1, 1, 1};
        result.samples.push_back(sample);
        return true;
    };
    // The frames since the region was last found: kept on the motion between the two found poses
    // once it is found again within the gap; the run ends at the first of them otherwise.
    struct Unfound {
        std::size_t index = 0;
        double confidence = 0;  // what the tracker measured there (none found: 0)
        std::optional<vision::TrackerObservation::Carried> carried;  // where the motion carried across the loss put it
    };
    std::vector<Unfound> gap;
    bool lostForGood = false;  // the run ends where the region was lost
    vision::TrackerObservation lastFound;
    std::size_t lastFoundAt = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        token.throwIfCancelled();
        const vision::TrackerFrame decoded = frames.at(i);
        token.throwIfCancelled();
        const imaging::Bitmap& grey = decoded.grey;
        std::optional<vision::TrackerObservation> seen;
        if (i == 0) {
            w = decoded.frame.buffer.width(), h = decoded.frame.buffer.height();
            // Mask coordinates count y upwards; the frame's rows count downwards.
            const double left = r.x * w, right = (r.x + r.width) * w;
            const double top = (1 - r.y - r.height) * h, bottom = (1 - r.y) * h;
            const std::array<Point, 4> box{Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
            try {
                tracker = std::make_unique<vision::PlanarTracker>(vision::TrackerModel::box, grey, box,
                                                                  vision::BoxUse::region);
            } catch (const StudioError&) {
                throw StudioError(kVideoMaskUnstableMessage);
            }
            content.emplace(grey, box);
            seen = tracker->firstObservation();
        } else {
            seen = tracker->track(grey);
            token.throwIfCancelled();
        }
        // A pose the tracker itself did not carry on from is not one to keep as found: the frame
        // waits in the gap, to be placed on the motion between the found poses or to end the run.
        if (!seen || seen->confidence < vision::kTrackerSureConfidence) {
            if (i == 0 || gap.size() >= vision::kTrackerGapFrames ||
                std::fabs(times[i] - times[lastFoundAt]) > vision::kTrackerGapSeconds + 1e-9) {
                completed = false;
                lostForGood = i > 0;
                break;
            }
            gap.push_back({i, seen ? seen->confidence : 0, seen ? seen->carried : std::nullopt});
            continue;
        }
        if (i > 0) {
            // What the box was drawn round is told only on a frame about as sharp as the first: one out
            // of focus misses the first frame's picture both where the content moved on and where it
            // stayed, and its blurred edges are told for the background beside them.
            if (!(kContentSharpest > 0) || tracker->blurredBy() <= kContentSharpest) content->observe(grey, *seen);
            // Once the box is told from what it was drawn round, the motion is that of the content alone.
            if (!content->outline().empty()) tracker->narrowTo(content->outline());
        }
        // Found again off the path carried across the loss: the frames in between cannot be placed.
        if (seen->unbridged && !gap.empty()) {
            completed = false;
            lostForGood = true;
            break;
        }
        bool kept = true;
        for (const Unfound& u : gap) {
            const double share = (times[u.index] - times[lastFoundAt]) / (times[i] - times[lastFoundAt]);
            vision::TrackerObservation bridged = vision::bridgedObservation(lastFound, *seen, share, u.carried);
            bridged.confidence = std::min(bridged.confidence, u.confidence);
            if (!(kept = record(bridged, u.index, true))) break;
        }
        gap.clear();
        if (!kept || !record(*seen, i)) {
            completed = false;
            break;
        }
        lastFound = *seen;
        lastFoundAt = i;
    }
    // Times ran out while the region was lost: the frames since it was last found are not kept.
    if (!gap.empty()) completed = false, lostForGood = true;
    // The last poses before a loss the run ends at were found as the region went out of sight (a cover
    // coming over it), fitted on what little of it showed: those not clearly sure are not kept, and
    // the run ends before them.
    while (lostForGood && result.samples.size() > 1 && !result.samples.back().bridged &&
           result.samples.back().confidence < kLeastLastConfidence)
        result.samples.pop_back();
    token.throwIfCancelled();
    if (result.samples.size() < 2) throw StudioError(kVideoMaskUnstableMessage);
    std::ranges::sort(result.samples, {}, &MaskTrackingSample::time);
    const double span = backward ? start - rangeStart : rangeEnd - start;
    result.stoppedEarly = !completed || span > 599.0 / clampedRate(rate) + 1e-5;
    return result;
}

}  // namespace kavri
