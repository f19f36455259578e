#pragma once

#include <optional>

#include "Platform/Foundation/AffineTransform.hpp"
#include "Values/NormalizedPoint.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// Where a mask owner's full, uncropped picture lies on the canvas that shows it (the store's
// MaskCanvasGeometry record, checked), and the mappings
// between its normalised points (y up from the bottom-left corner), canvas unit points (0…1 across
// the canvas, y up) and the points of a view showing the whole canvas (y down from the top left).
struct MaskCanvasMapping {
    double canvasWidth = 0;  // canvas pixels
    double canvasHeight = 0;
    Rect layerFrame;  // the picture's frame on the canvas, canvas pixels, origin at the bottom left

    // The geometry, or none unless both sizes are finite and above 0 and the frame's origin is finite.
    static std::optional<MaskCanvasMapping> make(double canvasWidth, double canvasHeight, const Rect& layerFrame);
    bool isValid() const;

    // A normalised point in a view of the given size showing the whole canvas.
    Point viewPoint(const NormalizedPoint& p, double viewWidth, double viewHeight) const;
    // A canvas unit point as a normalised point of the picture (not clamped; may be infinite).
    NormalizedPoint normalizedPoint(double unitX, double unitY) const;

    friend bool operator==(const MaskCanvasMapping&, const MaskCanvasMapping&) = default;
};

}  // namespace kavri
