#pragma once

#include <mutex>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"

namespace kavri {

// The most points a tone curve holds.
inline constexpr std::size_t kMaxToneCurvePoints = 32;

// The value at `x` of the monotone cubic curve through `points`, exactly as the colour engine
// renders it (straight continuation beyond the ends). A list of fewer than 2 points, or whose x do
// not strictly increase, is the identity: the result is `x`.
double toneCurveValue(const std::vector<CurvePoint>& points, double x);

// The drawn shape of one tone curve, rebuilt only when its point list changes. The shape is 161
// points in the unit square with y pointing down (a value v sits at height 1 − v), unclamped.
class ToneCurvePathCache {
public:
    static constexpr int kSegments = 160;

    std::vector<CurvePoint> path(const std::vector<CurvePoint>& points);
    int preparations() const;

private:
    mutable std::mutex lock_;
    std::vector<CurvePoint> points_;
    std::vector<CurvePoint> cached_;
    int preparations_ = 0;
};

}  // namespace kavri
