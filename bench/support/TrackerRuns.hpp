#pragma once
// One run of a tracker in one of its three modes over a movie whose region is known on every frame,
// and how it is judged: the error of every kept sample against the truth in pixels of the movie,
// and whether the run stopped while the region was still in view. Shared by the tracker benches.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Masks/VideoMaskTracker.hpp"
#include "Platform/Vision/PlanarTracker.hpp"
#include "Tracking/VideoLayerTracker.hpp"

namespace kavri::bench {

enum class TrackerMode { point, corners, mask };
inline const char* nameOf(TrackerMode m) {
    return m == TrackerMode::point ? "point" : m == TrackerMode::corners ? "corners" : "mask box";
}

// A run that stops where at least this share of the region is inside the picture and uncovered has
// lost a region it should have followed: on the first frame it did not keep, or on one of the frames
// after it on which it could still have found the region again (those it may bridge).
inline constexpr double kLeastInViewShare = 0.6;
// No kept sample may lie further than this from the truth (pixels of a 1080p movie).
inline constexpr double kMostKeptError = 5;

// The region on one frame: the quad's corners (top-left, top-right, bottom-right, bottom-left, in
// pixels, y down), the picture's centre on it, and the share of it inside the picture and uncovered.
struct RegionTruth {
    std::array<cv::Point2d, 4> corners;
    cv::Point2d centre;
    double inView = 1;
};

// x0, y0, x1, y1 of the box round a quad.
inline std::array<double, 4> boxOf(const std::array<cv::Point2d, 4>& q) {
    std::array<double, 4> b{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const cv::Point2d& p : q) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    return b;
}

// What of a polygon lies inside a convex one (Sutherland–Hodgman).
inline std::vector<cv::Point2f> clippedTo(std::vector<cv::Point2f> polygon, const std::vector<cv::Point2f>& convex) {
    const double way = cv::contourArea(convex, true) > 0 ? 1 : -1;
    for (std::size_t k = 0; k < convex.size() && !polygon.empty(); ++k) {
        const cv::Point2f a = convex[k], b = convex[(k + 1) % convex.size()];
        auto side = [&](cv::Point2f p) { return way * double((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)); };
        std::vector<cv::Point2f> kept;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const cv::Point2f p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) kept.push_back(p);
            if ((sp >= 0) != (sq >= 0)) kept.push_back(p + (q - p) * float(sp / (sp - sq)));
        }
        polygon = std::move(kept);
    }
    return polygon;
}

inline double areaOf(const std::vector<cv::Point2f>& polygon) { return polygon.size() >= 3 ? cv::contourArea(polygon) : 0; }

// The share of a region (a convex quad in frame pixels) that is in view: inside a picture of
// width x height and, when a cover is given, not under it.
inline double shareInView(const std::vector<cv::Point2f>& region, const std::vector<cv::Point2f>* cover, int width, int height) {
    const double area = cv::contourArea(region);
    const float fw = float(width), fh = float(height);
    const std::vector<cv::Point2f> shown = clippedTo(region, {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}});
    double inView = areaOf(shown) / area;
    if (cover && shown.size() >= 3) inView -= areaOf(clippedTo(shown, *cover)) / area;
    return inView;
}

// Whether the point a mode needs inside the picture (the point, a corner, the box's centre) has
// left it: the tracker's geometry then ends the run, however much of the region is in view.
inline bool modePointLeft(const RegionTruth& t, TrackerMode mode, double width, double height) {
    auto outside = [&](const cv::Point2d& p) { return p.x < 0 || p.y < 0 || p.x > width || p.y > height; };
    if (mode == TrackerMode::point) return outside(t.centre);
    if (mode == TrackerMode::corners) return std::ranges::any_of(t.corners, outside);
    const auto b = boxOf(t.corners);
    return outside({(b[0] + b[2]) / 2, (b[1] + b[3]) / 2});
}

// One run and its judgement. Frames are counted in the movie; `followed` counts kept samples.
struct TrackerRun {
    std::size_t followed = 0;
    std::size_t bridged = 0;
    double mean = 0, worst = 0;        // over every kept sample, bridged ones too
    std::int64_t worstFrame = -1;
    double worstBridged = 0;           // over the bridged samples alone
    double lowest = 1;                 // the lowest confidence of a measured sample
    double seconds = 0;
    bool stopped = false;              // ended before the range edge, or refused to start
    std::string stop;                  // the stop reason, "stopped" (the mask tracker gives none) or "refused: …"
    std::optional<std::int64_t> stopFrame;  // the first frame in the run's direction it did not keep
    double inViewAtStop = 0;
    // The first frame from the stop on, within the frames the tracker may bridge, with at least
    // kLeastInViewShare of the region in view.
    std::optional<std::int64_t> inViewFrame;
    bool modePointLeftAtStop = false;  // the mode's point left the picture within 3 frames of the stop

    bool tooFarOff() const { return worst > kMostKeptError; }
    // A stop is a miss where the region was in view, unless the mode's own point had left the picture.
    bool stoppedInView() const { return stopped && stopFrame && !modePointLeftAtStop && inViewFrame; }
};

struct TrackerRunSetup {
    std::string path;
    double fps = 30;
    double width = 1920, height = 1080;  // the movie's pixels, in which the truth is given
    double patch = 0.2;                  // the point mode's patch, a share of the frame
};

// Runs the mode over the whole movie, forwards from its first frame or backwards from its last,
// seeded with the truth of that frame, and judges it against the truth of every frame.
inline TrackerRun runTracker(const TrackerRunSetup& setup, const std::vector<RegionTruth>& truth, TrackerMode mode,
                             bool backward) {
    TrackerRun run;
    const double w = setup.width, h = setup.height;
    const auto frames = std::int64_t(truth.size());
    const std::int64_t seedFrame = backward ? frames - 1 : 0;
    const double end = double(frames - 1) / setup.fps, anchor = backward ? end : 0;
    const RegionTruth& seedTruth = truth[std::size_t(seedFrame)];
    auto frameOf = [&](double time) { return std::clamp<std::int64_t>(std::llround(time * setup.fps), 0, frames - 1); };
    double sum = 0;
    int count = 0;
    auto add = [&](double e, std::int64_t frame, bool bridged) {
        sum += e, ++count;
        if (e > run.worst) run.worst = e, run.worstFrame = frame;
        if (bridged) run.worstBridged = std::max(run.worstBridged, e);
    };
    std::vector<double> kept;  // the times of the kept samples
    // KAVRI_TRACKING_FRAMES=1 prints every kept sample's frame, error (and for a point, which way:
    // the sample less the truth), confidence, the region's share in view and uncovered, and whether
    // it was bridged to the error stream, to find where a run goes wrong; it takes no part in the
    // judgement.
    const bool perFrame = std::getenv("KAVRI_TRACKING_FRAMES") != nullptr;
    cv::Point2d way;  // the point's sample less the truth
    auto dump = [&](std::int64_t frame, double error, double confidence, bool bridged) {
        if (!perFrame) return;
        char offset[48] = "";
        if (mode == TrackerMode::point) std::snprintf(offset, sizeof offset, " (%+7.2f, %+7.2f)", way.x, way.y);
        std::fprintf(stderr, "  f%-3lld %7.2f px%s  conf %.3f  in view %3.0f%%%s\n", static_cast<long long>(frame), error,
                     offset, confidence, 100 * truth[std::size_t(frame)].inView, bridged ? "  bridged" : "");
    };
    // The step between analysed frames, in frames: the mask tracker samples at most 30 a second.
    std::int64_t step = 1;
    const auto started = std::chrono::steady_clock::now();
    try {
        if (mode == TrackerMode::mask) {
            step = std::max<std::int64_t>(1, std::llround(setup.fps / std::clamp(std::round(setup.fps), 1.0, 30.0)));
            auto b0 = boxOf(seedTruth.corners);
            b0 = {std::max(b0[0], 0.0), std::max(b0[1], 0.0), std::min(b0[2], w), std::min(b0[3], h)};
            const VideoMaskRegion region{b0[0] / w, 1 - b0[3] / h, (b0[2] - b0[0]) / w, (b0[3] - b0[1]) / h};
            const VideoMaskTrackResult r = VideoMaskTracker::track(setup.path, setup.fps, backward, region, anchor, 0, end);
            for (const MaskTrackingSample& sample : r.samples) {
                const std::int64_t i = frameOf(sample.time);
                const auto t = boxOf(truth[std::size_t(i)].corners);
                const double cx = sample.center.x * w, cy = (1 - sample.center.y) * h;
                const double hw = sample.scaleX * region.width * w / 2, hh = sample.scaleY * region.height * h / 2;
                const bool bridged = sample.bridged.value_or(false);
                const double e[4] = {std::hypot(cx - hw - t[0], cy - hh - t[1]), std::hypot(cx + hw - t[2], cy - hh - t[1]),
                                     std::hypot(cx + hw - t[2], cy + hh - t[3]), std::hypot(cx - hw - t[0], cy + hh - t[3])};
                for (double ek : e) add(ek, i, bridged);
                dump(i, *std::max_element(e, e + 4), sample.confidence, bridged);
                if (bridged) ++run.bridged;
                else run.lowest = std::min(run.lowest, sample.confidence);
                kept.push_back(sample.time);
            }
            run.stopped = r.stoppedEarly;
            run.stop = r.stoppedEarly ? "stopped" : "";
        } else {
            LayerTrackingSeed seed;
            if (mode == TrackerMode::corners) {
                seed.mode = LayerTrackingMode::screen;
                for (const cv::Point2d& c : seedTruth.corners) seed.points.push_back({c.x / w, c.y / h});
            } else {
                seed.points = {{seedTruth.centre.x / w, seedTruth.centre.y / h}};
                seed.patchSize = setup.patch;
            }
            const LayerTrackingObservations o = VideoLayerTracker::track(setup.path, seed, setup.fps, anchor, 0, end, backward);
            for (const LayerTrackingSample& sample : o.samples) {
                const std::int64_t i = frameOf(sample.time);
                const RegionTruth& t = truth[std::size_t(i)];
                const bool bridged = sample.bridged.value_or(false);
                double most = 0;
                if (mode == TrackerMode::corners) {
                    for (std::size_t k = 0; k < 4; ++k) {
                        const double e = std::hypot(sample.points[k].x * w - t.corners[k].x, sample.points[k].y * h - t.corners[k].y);
                        add(e, i, bridged);
                        most = std::max(most, e);
                    }
                } else {
                    way = {sample.points[0].x * w - t.centre.x, sample.points[0].y * h - t.centre.y};
                    most = std::hypot(way.x, way.y);
                    add(most, i, bridged);
                }
                dump(i, most, sample.confidence, bridged);
                if (bridged) ++run.bridged;
                else run.lowest = std::min(run.lowest, sample.confidence);
                kept.push_back(sample.time);
            }
            // Ending on the 600-frame limit is the tracker's rule, not a loss.
            run.stopped = o.stoppedEarly && o.stopReason != LayerTrackingStopReason::frameLimit;
            run.stop = o.stopReason ? std::string(toString(*o.stopReason)) : "";
        }
    } catch (const std::exception& e) {
        run.stopped = true;
        run.stop = std::string("refused: ") + e.what();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.followed = kept.size();
    run.mean = count ? sum / count : 0;
    if (run.stopped) {
        // The frame after the last kept one in the run's direction; the seed's own when none was kept.
        std::int64_t at = seedFrame, window = 0;
        if (!kept.empty()) {
            const std::int64_t last = frameOf(backward ? *std::ranges::min_element(kept) : *std::ranges::max_element(kept));
            at = backward ? last - step : last + step;
            // The tracker looks for a lost region on this many more frames, within its gap of time.
            window = std::min(std::int64_t(vision::kTrackerGapFrames) * step,
                              std::int64_t(std::floor(vision::kTrackerGapSeconds * setup.fps + 1e-9)) - step);
        }
        if (at >= 0 && at < frames) {
            run.stopFrame = at;
            run.inViewAtStop = truth[std::size_t(at)].inView;
            const std::int64_t way = backward ? -1 : 1;
            for (std::int64_t k = 0; k <= std::max<std::int64_t>(window, 3); ++k) {
                const std::int64_t i = at + way * k;
                if (i < 0 || i >= frames) break;
                if (k <= 3 && modePointLeft(truth[std::size_t(i)], mode, w, h)) run.modePointLeftAtStop = true;
                if (k <= window && !run.inViewFrame && truth[std::size_t(i)].inView >= kLeastInViewShare) run.inViewFrame = i;
            }
        }
    }
    return run;
}

// How a run ended, for a table: "whole", or the stop, its frame and the share in view there.
inline std::string endingOf(const TrackerRun& r) {
    if (!r.stopped) return r.stop.empty() ? "whole" : r.stop;
    std::string text = r.stop;
    if (r.stopFrame) {
        char at[96];
        std::snprintf(at, sizeof at, " at f%lld, %.0f%% in view", static_cast<long long>(*r.stopFrame), 100 * r.inViewAtStop);
        text += at;
        if (r.inViewFrame && *r.inViewFrame != *r.stopFrame) {
            std::snprintf(at, sizeof at, " (60%% in view again at f%lld)", static_cast<long long>(*r.inViewFrame));
            text += at;
        }
        if (r.modePointLeftAtStop) text += " (its point left the picture)";
    }
    return text;
}

}  // namespace kavri::bench
