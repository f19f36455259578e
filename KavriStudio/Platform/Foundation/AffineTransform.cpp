/*
 * Compares coefficients exactly, so rotation(π/2), whose cosine comes out near 6e-17, does not
 * count as a right angle.
 */
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

bool AffineTransform::isRightAngle() const {
    auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
    const bool axisAligned = (b == 0 && c == 0 && a != 0 && d != 0) || (a == 0 && d == 0 && b != 0 && c != 0);
    return axisAligned && unit(a) && unit(b) && unit(c) && unit(d);
}

}  // namespace kavri
