#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "Motion/MotionKeyframe.hpp"

namespace kavri {

// The four animated properties of a clip at one time.
struct MotionValue {
    double x = 0;
    double y = 0;
    double scale = 1;
    double opacity = 1;
    friend bool operator==(const MotionValue&, const MotionValue&) = default;
};

// A copy ordered by time, stably: keys with equal times keep their stored order.
std::vector<MotionKeyframe> keyframesOrderedByTime(std::vector<MotionKeyframe> keyframes);

// The motion at clip time t: held before the first key and after the last; none for no keys.
std::optional<MotionValue> evaluateKeyframes(const std::vector<MotionKeyframe>& keyframes, double t);

// The keys of the window b…c with times relative to b, reproducing the motion over the window:
//   source:  K0 ─────── K1 ─────── K2
//   window:       b ──────────── c
//   result:       S ─── K1 ───── E       (S, E hold the values at b and c; curves cut to fit)
// The boundary keys take the given identifiers, else those of source keys exactly at b or c,
// else new ones. Empty unless b < c and there are keys.
std::vector<MotionKeyframe> trimmedKeyframes(const std::vector<MotionKeyframe>& keyframes,
                                             const std::optional<std::pair<Uuid, Uuid>>& boundaryIDs, double b,
                                             double c);

// The keys with one more at t (clamped to 0…clipDuration) that leaves the motion unchanged: the
// segment it falls in has its curve split in two. Unchanged (but ordered) when a key lies within
// 1e-8 s of t. Without keys the new one holds the clip's static values.
std::vector<MotionKeyframe> keyframesInsertingKeyframe(const std::vector<MotionKeyframe>& keyframes,
                                                       double clipDuration, const MotionValue& staticValue,
                                                       double t, const Uuid& newID);

// The same for a clip (anything with keyframes, duration and the static x, y, scale, opacity).
template <class Clip>
std::vector<MotionKeyframe> keyframesInsertingKeyframe(const Clip& clip, double t, const Uuid& newID) {
    return keyframesInsertingKeyframe(clip.keyframes, clip.duration, MotionValue{clip.x, clip.y, clip.scale, clip.opacity},
                                      t, newID);
}

// The keyframe field animating the same property as a clip field: x, y, scale and opacity only.
template <class Clip>
std::optional<double MotionKeyframe::*> motionKeyframeKeyPath(double Clip::*path) {
    if (path == &Clip::x) return &MotionKeyframe::x;
    if (path == &Clip::y) return &MotionKeyframe::y;
    if (path == &Clip::scale) return &MotionKeyframe::scale;
    if (path == &Clip::opacity) return &MotionKeyframe::opacity;
    return std::nullopt;
}

// A clip property as shown at the playhead: for a keyframed property the keyframes at the clip
// time of the playhead (held to 0…duration), otherwise the clip's own value.
template <class Clip>
double motionValueAtPlayhead(const Clip& clip, double playhead, double Clip::*path) {
    const auto keyPath = motionKeyframeKeyPath(path);
    if (clip.keyframes.empty() || !keyPath) return clip.*path;
    double t = playhead - clip.start;
    if (t < 0) t = 0;
    if (t > clip.duration) t = clip.duration;
    const auto value = evaluateKeyframes(clip.keyframes, t);
    if (!value) return clip.*path;
    MotionKeyframe sample;
    sample.x = value->x;
    sample.y = value->y;
    sample.scale = value->scale;
    sample.opacity = value->opacity;
    return sample.**keyPath;
}

}  // namespace kavri
