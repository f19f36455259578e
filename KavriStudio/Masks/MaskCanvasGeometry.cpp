/*
 * Places a picture's normalised points in a view of the whole canvas, and turns canvas unit points
 * back into normalised ones. Both conversions divide by sizes that make has checked; a geometry
 * filled in directly needs isValid first.
 */
#include "Masks/MaskCanvasGeometry.hpp"

#include <cmath>

namespace kavri {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::optional<MaskCanvasGeometry> MaskCanvasGeometry::make(double canvasWidth, double canvasHeight, const Rect& layerFrame) {
    MaskCanvasGeometry g{canvasWidth, canvasHeight, layerFrame};
    if (!g.isValid()) return std::nullopt;
    return g;
}

bool MaskCanvasGeometry::isValid() const {
    return positive(canvasWidth) && positive(canvasHeight) && positive(layerFrame.width) && positive(layerFrame.height) &&
           std::isfinite(layerFrame.x) && std::isfinite(layerFrame.y);
}

Point MaskCanvasGeometry::viewPoint(const NormalizedPoint& p, double viewWidth, double viewHeight) const {
    return {viewWidth * (layerFrame.x + p.x * layerFrame.width) / canvasWidth,
            viewHeight * (1 - (layerFrame.y + p.y * layerFrame.height) / canvasHeight)};
}

NormalizedPoint MaskCanvasGeometry::normalizedPoint(double unitX, double unitY) const {
    return {(unitX * canvasWidth - layerFrame.x) / layerFrame.width, (unitY * canvasHeight - layerFrame.y) / layerFrame.height};
}

}  // namespace kavri
