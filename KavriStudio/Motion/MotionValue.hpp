#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Model/MotionKeyframe.hpp"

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

}  // namespace kavri
