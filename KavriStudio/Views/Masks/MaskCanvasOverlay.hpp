#pragma once

#include <QPainterPath>
#include <QSizeF>

#include <optional>
#include <vector>

#include "Masks/MaskCanvasControls.hpp"

class QPainter;

namespace kavri {

// What mask tools show over the picture while they own the canvas pointer: the outline of the
// selected component (with a dashed inner shape where a radial or rectangle feathers) and the
// handles of every editable component, the selected component's on top. It draws in view
// coordinates of a view of `size` that shows the whole canvas; the caller magnifies that view by
// `screenScale`, and every width and radius is divided by it so it keeps its size on screen.
// It only draws and takes no input.
struct MaskCanvasOverlay {
    MaskCanvasMapping geometry;
    std::vector<LayerMask> masks;
    std::optional<Uuid> selectedMask;
    std::optional<Uuid> selectedComponent;
    QSizeF size;
    double screenScale = 1;

    struct Outline {
        QPainterPath path;
        std::optional<QPainterPath> inner;  // the hardness edge of a radial or rectangle
    };

    // One view point per screen point: 1 ÷ screenScale, or 1 for a scale that is not a positive number.
    double unit() const;
    // The selected component's outline; none without one, for a raster or brush, or with fewer
    // than 2 points.
    std::optional<Outline> outline() const;
    std::vector<MaskCanvasControl> handles() const;
    // The radius of a handle in view points.
    double handleRadius(const MaskCanvasControl& control) const;
    void paint(QPainter& painter) const;
};

}  // namespace kavri
