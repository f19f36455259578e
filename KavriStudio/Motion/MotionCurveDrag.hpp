#pragma once

#include <optional>
#include <utility>

#include "Motion/MotionTimingCurve.hpp"

namespace kavri {

// The arithmetic of dragging one control point of a timing curve in its graph. The translation
// counts from the press, so a press beside the handle does not make it jump; the value range of
// the drag's start is kept for the whole drag, so the handle follows the pointer above the old
// maximum; a move that would make the curve invalid (or not change it) is refused.
struct MotionCurveDrag {
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    struct Range {
        double lower = 0;
        double upper = 1;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // What the drag started from.
    struct Origin {
        MotionTimingCurve curve;
        int handle = 1;  // 1: (x1, y1), 2: (x2, y2)
        Size size;
        Range range;
        friend bool operator==(const Origin&, const Origin&) = default;
    };

    std::optional<Origin> origin;
    bool editing = false;     // the drag has changed the curve
    bool isIgnoring = false;  // cancelled while pressed: the rest of the press is refused

    // The progress range a graph shows for a curve: 0…1 widened to take in y1 and y2.
    static Range valueRange(const MotionTimingCurve& curve);

    // One change event of a drag: the new curve and whether it is the drag's first change, or
    // none when the event is refused.
    std::optional<std::pair<MotionTimingCurve, bool>> update(int handle, double dx, double dy, Size size,
                                                            const MotionTimingCurve& curve);

    // Back to idle; true when the drag had changed the curve (its owner then ends the edit).
    bool reset();
    // Ends the drag and, while the pointer is still down, refuses the rest of that press; true
    // when the drag had changed the curve.
    bool cancel(bool pointerActive);
};

}  // namespace kavri
