#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

AffineTransform AffineTransform::quarterTurns(int turns, double width, double height) {
    switch (((turns % 4) + 4) % 4) {
    case 1: return {0, 1, -1, 0, height, 0};
    case 2: return {-1, 0, 0, -1, width, height};
    case 3: return {0, -1, 1, 0, 0, width};
    default: return identity();
    }
}

bool AffineTransform::isRightAngle() const {
    auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
    const bool axisAligned = (b == 0 && c == 0 && a != 0 && d != 0) || (a == 0 && d == 0 && b != 0 && c != 0);
    return axisAligned && unit(a) && unit(b) && unit(c) && unit(d);
}

}  // namespace kavri
