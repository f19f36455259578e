#pragma once
// Track transforms of pictures stored turned, as a camera writes them.

#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri::testing {

// Clockwise quarter turns (1 = 90°) about the origin, translated so that a picture of the given
// size lands in the positive quadrant as a track transform does.
inline AffineTransform quarterTurns(int turns, double width, double height) {
    switch (((turns % 4) + 4) % 4) {
    case 1: return {0, 1, -1, 0, height, 0};
    case 2: return {-1, 0, 0, -1, width, height};
    case 3: return {0, -1, 1, 0, 0, width};
    default: return AffineTransform::identity();
    }
}

}  // namespace kavri::testing
