#pragma once

#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

enum class PointerPhase { began, changed, ended, cancelled };

// One step of a pointer gesture over a canvas, in the canvas's coordinates (origin top left,
// y downward). The translation is the distance from where the press began.
struct CanvasPointerEvent {
    PointerPhase phase = PointerPhase::began;
    Point location;
    Point startLocation;
    double translationWidth = 0;
    double translationHeight = 0;
    friend bool operator==(const CanvasPointerEvent&, const CanvasPointerEvent&) = default;
};

}  // namespace kavri
