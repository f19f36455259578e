/*
 * Turns a mask's stored keyframes and tracking samples into the shape or placement at one moment,
 * checks that such data is well formed, and converts it to and from JSON. The two evaluators share
 * a pattern: an empty list and times outside the span are answered first, then a forward scan
 * finds the two neighbours to blend. Neither validates its list, so they rely on the strict time
 * order that isValid demands.
 */
#include "Masks/MaskAnimation.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

bool isTime(double t) { return std::isfinite(t) && t >= 0; }

double lerp(double a, double b, double f) { return a + (b - a) * f; }

NormalizedPoint lerp(const NormalizedPoint& a, const NormalizedPoint& b, double f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f)};
}

// Index of the first element after the first one whose time is at or after `time`, or the
// size of the list when none is: a not-a-number time (asked or stored) compares with nothing.
template <class T>
std::size_t firstAtOrAfter(const std::vector<T>& list, double time) {
    // Starting at 1 lets callers read list[k - 1] without a check; they have already answered
    // times at or before the first element. An empty list also yields 1, so emptiness has to be
    // tested beforehand.
    std::size_t k = 1;
    while (k < list.size() && !(time <= list[k].time)) ++k;
    return k;
}

}  // namespace

bool isMaskCoordinateValid(const NormalizedPoint& p) { return within(p.x, -4, 5) && within(p.y, -4, 5); }

bool MaskTrackingSample::isValid() const {
    return isTime(time) && isMaskCoordinateValid(center) && within(scaleX, 0.01, 100) && within(scaleY, 0.01, 100) &&
           within(confidence, 0, 1);
}

bool MaskAnimation::isValid() const {
    if (shapeKeyframes.size() > kMaxMaskShapeKeyframes || tracking.size() > kMaxMaskTrackingSamples) return false;
    for (const auto& k : shapeKeyframes) {
        if (!isTime(k.time) || k.points.size() < 2 || k.points.size() > 64) return false;
        if (!std::all_of(k.points.begin(), k.points.end(), isMaskCoordinateValid)) return false;
    }
    for (const auto& s : tracking)
        if (!s.isValid()) return false;
    // Strict order also rules out equal times: two keyframes at 1.0 would leave shapePoints with a
    // divisor of zero.
    for (std::size_t i = 1; i < shapeKeyframes.size(); ++i)
        if (!(shapeKeyframes[i - 1].time < shapeKeyframes[i].time)) return false;
    for (std::size_t i = 1; i < tracking.size(); ++i)
        if (!(tracking[i - 1].time < tracking[i].time)) return false;
    // One point count throughout lets shapePoints pair points by index. Without keyframes the loop
    // body never runs, so front() is not reached.
    for (const auto& k : shapeKeyframes)
        if (k.points.size() != shapeKeyframes.front().points.size()) return false;
    // Samples need an origin, but an origin without samples is accepted as long as its coordinates
    // are in range.
    if (!trackingOrigin) return tracking.empty();
    return isMaskCoordinateValid(*trackingOrigin);
}

std::vector<NormalizedPoint> MaskAnimation::shapePoints(const std::vector<NormalizedPoint>& fallback,
                                                        const std::vector<MaskShapeKeyframe>& keyframes, double time) {
    if (keyframes.empty()) return fallback;
    if (time <= keyframes.front().time) return keyframes.front().points;
    if (time >= keyframes.back().time) return keyframes.back().points;
    const std::size_t k = firstAtOrAfter(keyframes, time);
    // A not-a-number time fails both comparisons above and is caught here, before keyframes[k]
    // would read past the end.
    if (k == keyframes.size()) return keyframes.back().points;
    const MaskShapeKeyframe& before = keyframes[k - 1];
    const MaskShapeKeyframe& after = keyframes[k];
    if (before.points.size() != after.points.size()) return before.points;
    // In an ordered list the scan leaves before.time < time <= after.time, so f is above 0 and at
    // most 1. Keyframes at 1 and 3 asked at 1.5 give f = 0.25, and an x going from 0.2 to 0.6
    // becomes 0.3.
    const double f = (time - before.time) / (after.time - before.time);
    std::vector<NormalizedPoint> points;
    points.reserve(before.points.size());
    for (std::size_t i = 0; i < before.points.size(); ++i) points.push_back(lerp(before.points[i], after.points[i], f));
    return points;
}

std::optional<MaskTrackingSample> MaskAnimation::trackingSample(const std::vector<MaskTrackingSample>& samples,
                                                                double time) {
    if (samples.empty()) return std::nullopt;
    // Outside the span the stored sample comes back whole, keeping its own time rather than the
    // asked one.
    if (time <= samples.front().time) return samples.front();
    if (time >= samples.back().time) return samples.back();
    const std::size_t k = firstAtOrAfter(samples, time);
    if (k == samples.size()) return samples.back();
    const MaskTrackingSample& before = samples[k - 1];
    const MaskTrackingSample& after = samples[k];
    const double f = (time - before.time) / (after.time - before.time);
    // The bridged flag is not set below, so a blended sample leaves it absent whatever its
    // neighbours carry.
    MaskTrackingSample s;
    s.time = time;
    s.center = lerp(before.center, after.center, f);
    s.scaleX = lerp(before.scaleX, after.scaleX, f);
    s.scaleY = lerp(before.scaleY, after.scaleY, f);
    s.confidence = after.confidence < before.confidence ? after.confidence : before.confidence;
    return s;
}

void to_json(Json& j, const MaskShapeKeyframe& v) {
    j = Json::object();
    json::put(j, "time", v.time);
    json::put(j, "points", v.points);
}

void from_json(const Json& j, MaskShapeKeyframe& v) {
    json::requireObject(j);
    v.time = json::required<double>(j, "time");
    v.points = json::required<std::vector<NormalizedPoint>>(j, "points");
}

void to_json(Json& j, const MaskTrackingSample& v) {
    j = Json::object();
    json::put(j, "time", v.time);
    json::put(j, "center", v.center);
    json::put(j, "scaleX", v.scaleX);
    json::put(j, "scaleY", v.scaleY);
    json::put(j, "confidence", v.confidence);
    json::put(j, "bridged", v.bridged);
}

void from_json(const Json& j, MaskTrackingSample& v) {
    json::requireObject(j);
    v.time = json::required<double>(j, "time");
    v.center = json::required<NormalizedPoint>(j, "center");
    v.scaleX = json::required<double>(j, "scaleX");
    v.scaleY = json::required<double>(j, "scaleY");
    v.confidence = json::required<double>(j, "confidence");
    v.bridged = json::optional<bool>(j, "bridged");
}

void to_json(Json& j, const MaskAnimation& v) {
    j = Json::object();
    json::put(j, "shapeKeyframes", v.shapeKeyframes);
    json::put(j, "tracking", v.tracking);
    json::put(j, "trackingOrigin", v.trackingOrigin);
}

// Only the structure is read here; ranges, time order and the origin rule are tested by isValid,
// which this does not call.
void from_json(const Json& j, MaskAnimation& v) {
    json::requireObject(j);
    v.shapeKeyframes = json::required<std::vector<MaskShapeKeyframe>>(j, "shapeKeyframes");
    v.tracking = json::required<std::vector<MaskTrackingSample>>(j, "tracking");
    v.trackingOrigin = json::optional<NormalizedPoint>(j, "trackingOrigin");
}

}  // namespace kavri
