/*
 * Computes where a photo lies on its canvas and where that canvas lies in its view. Both fit by
 * the smaller of two side ratios and centre the rest, but unusable sizes give no layer frame,
 * while the view rectangle substitutes 1 for a bad canvas side.
 */
#include "Photo/PhotoCanvasGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

bool isPositive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::optional<Rect> photoLayerFrame(double canvasWidth, double canvasHeight, double imageWidth, double imageHeight,
                                    const std::optional<ImageCrop>& crop) {
    if (!isPositive(canvasWidth) || !isPositive(canvasHeight) || !isPositive(imageWidth) || !isPositive(imageHeight))
        return std::nullopt;
    Rect shown{0, 0, imageWidth, imageHeight};
    // An invalid crop renders as no crop, and so is placed as none.
    if (crop) {
        Rect r = crop->pixelRect(imageWidth, imageHeight);
        if (isPositive(r.width) && isPositive(r.height)) shown = r;
    }
    const double f = std::min(canvasWidth / shown.width, canvasHeight / shown.height);
    const double left = (canvasWidth - f * shown.width) / 2;
    const double bottom = (canvasHeight - f * shown.height) / 2;
    // With a 1000 × 500 canvas and a 200 × 200 region at 100, 100 of a 400 × 400 picture, f is 2.5
    // and the frame is 0, -250, 1000, 1000.
    Rect frame{left - f * shown.x, bottom - f * shown.y, f * imageWidth, f * imageHeight};
    // Extreme but valid sizes can still overflow here.
    for (double v : {frame.x, frame.y, frame.width, frame.height})
        if (!std::isfinite(v)) return std::nullopt;
    if (!(frame.width > 0 && frame.height > 0)) return std::nullopt;
    return frame;
}

Rect fittedCanvasImageRect(double canvasWidth, double canvasHeight, double offeredWidth, double offeredHeight) {
    const double w = isPositive(canvasWidth) ? canvasWidth : 1;
    const double h = isPositive(canvasHeight) ? canvasHeight : 1;
    const double margins = 2 * kCanvasImageMargin;
    // An offer under 36 points makes a quotient negative; the floor keeps the size positive.
    const double s = std::max(std::min((offeredWidth - margins) / w, (offeredHeight - margins) / h), 0.001);
    return Rect{(offeredWidth - w * s) / 2, (offeredHeight - h * s) / 2, w * s, h * s};
}

}  // namespace kavri
