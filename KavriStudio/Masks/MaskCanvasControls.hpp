#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Masks/MaskCanvasMapping.hpp"

namespace kavri {

// One on-canvas handle of a mask component, for drawing and for hit-testing.
struct MaskCanvasControl {
    // What dragging the handle does. `index` is the point a vertex moves (0 for every other case).
    struct Kind {
        enum class Case { vertex, pin, move, linearStart, linearEnd, radialLeft, radialRight, radialTop, radialBottom };
        Case value = Case::pin;
        int index = 0;

        static Kind vertex(int i) { return {Case::vertex, i}; }
        static Kind of(Case c) { return {c, 0}; }
        bool isPinOrMove() const { return value == Case::pin || value == Case::move; }
        // "vertex(3)", "pin", "radialTop", …
        std::string text() const;
        friend bool operator==(const Kind&, const Kind&) = default;
    };

    Uuid maskID;
    Uuid componentID;
    Kind kind;
    Point position;         // the handle's centre in view points (y down)
    bool selected = false;  // it belongs to the selected component
    bool subtracts = false; // the component subtracts
    bool enabled = true;    // the mask and the component are both enabled

    // The handles of every editable component of the masks, in mask and component order: the
    // selected component's shape handles, one pin for each other component. Range components and
    // invalid components have none.
    static std::vector<MaskCanvasControl> controls(const std::vector<LayerMask>& masks, const std::optional<Uuid>& selectedMask,
                                                   const std::optional<Uuid>& selectedComponent, double viewWidth,
                                                   double viewHeight, const MaskCanvasMapping& geometry);
    // Whether the first (control, distance in view points) pair wins over the second: the nearer,
    // unless their distances lie within 0.01 ÷ zoom of each other; then the selected component's
    // handle, then a shape handle over a pin or move.
    static bool hitOrder(const MaskCanvasControl& a, double da, const MaskCanvasControl& b, double db, double zoomScale);
    // The same with a fixed window of 0.01 (the program monitor).
    static bool hitOrder(const MaskCanvasControl& a, double da, const MaskCanvasControl& b, double db);

    friend bool operator==(const MaskCanvasControl&, const MaskCanvasControl&) = default;
};

// A handle drag in progress. Every update starts again from the component, origin and geometry
// the drag started with, so updates do not pile up and a zoom change has no effect.
struct MaskCanvasDrag {
    Uuid layerID;  // the owner of the masks at the start
    Uuid maskID;
    MaskComponent component;  // as it was when the drag started
    MaskCanvasControl::Kind kind;
    NormalizedPoint origin;  // the press, normalised, not clamped
    MaskCanvasMapping geometry;
    bool didEdit = false;  // the drag has changed the document

    // The component with the dragged handle moved to a pointer in canvas unit coordinates;
    // unchanged for a pointer that is not finite or a component with fewer than 2 points.
    MaskComponent applied(double unitX, double unitY) const;
};

}  // namespace kavri
