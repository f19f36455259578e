#pragma once

#include <cmath>

namespace kavri {

// The model's numeric checks: a finite number inside the closed range (NaN and the infinities
// fail; negative zero counts as zero).
inline bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Within 0…1: fractions, opacities, normalised coordinates and colour components.
inline bool inUnit(double v) { return within(v, 0, 1); }

}  // namespace kavri
