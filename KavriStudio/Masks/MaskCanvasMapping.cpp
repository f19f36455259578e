/*
 * Carries points from the picture through canvas pixels to the view, and from canvas units back to
 * the picture. Only the view side flips y, so a pointer must already be in y-up units before
 * normalizedPoint.
 */
#include "Masks/MaskCanvasMapping.hpp"

#include <cmath>

namespace kavri {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::optional<MaskCanvasMapping> MaskCanvasMapping::make(double canvasWidth, double canvasHeight, const Rect& layerFrame) {
    MaskCanvasMapping g{canvasWidth, canvasHeight, layerFrame};
    if (!g.isValid()) return std::nullopt;
    return g;
}

bool MaskCanvasMapping::isValid() const {
    return positive(canvasWidth) && positive(canvasHeight) && positive(layerFrame.width) && positive(layerFrame.height) &&
           std::isfinite(layerFrame.x) && std::isfinite(layerFrame.y);
}

Point MaskCanvasMapping::viewPoint(const NormalizedPoint& p, double viewWidth, double viewHeight) const {
    return {viewWidth * (layerFrame.x + p.x * layerFrame.width) / canvasWidth,
            viewHeight * (1 - (layerFrame.y + p.y * layerFrame.height) / canvasHeight)};
}

NormalizedPoint MaskCanvasMapping::normalizedPoint(double unitX, double unitY) const {
    return {(unitX * canvasWidth - layerFrame.x) / layerFrame.width, (unitY * canvasHeight - layerFrame.y) / layerFrame.height};
}

}  // namespace kavri
