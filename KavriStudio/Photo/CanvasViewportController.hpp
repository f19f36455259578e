#pragma once

#include <optional>

#include "Photo/CanvasPixelReference.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// A point of the photo canvas view, in view points.
struct CanvasViewPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const CanvasViewPoint&, const CanvasViewPoint&) = default;
};

// The zoom and scroll state of the photo canvas, one per monitor area and kept across redraws.
// The canvas view lays the photo out fitted at zoom 1 (its layout) and magnifies that whole
// layout by `zoom`; `center` is the point of the unmagnified layout shown in the view's middle.
// Image points have their origin at the top left of the displayed photo, in unmagnified points.
class CanvasViewportController {
public:
    static constexpr double kMinimumZoom = 1;
    static constexpr double kMaximumZoom = 16;
    static constexpr int kMaximumFittedDimension = 8192;  // pixels of the long edge a view may ask for
    static constexpr int kMinimumFittedDimension = 256;
    static constexpr int kFittedDimensionStep = 64;

    Published<double> zoom{1.0};
    Published<CanvasViewPoint> center;
    Published<bool> isActualPixels{false};
    // The long edge in pixels the current view needs; the monitor hands it to the store's preview cap.
    Published<int> requestedPreviewDimension{1800};

    // The long edge to render outside actual pixels for a photo shown `width` × `height` points at
    // zoom 1: the edge in screen pixels at `zoom`, rounded up to a multiple of 64 within 256…8192;
    // 256 when any input is not a finite number above 0.
    static int fittedPreviewDimension(double width, double height, double pixelRatio, double zoom);

    // The view's size and the photo's rectangle in it at zoom 1; the view reports each new layout.
    void setLayout(double viewWidth, double viewHeight, Rect imageRect, double devicePixelRatio);
    const Rect& imageRect() const { return imageRect_; }

    // Zoom 1 around the middle, actual pixels off.
    void fitToView();
    // Actual pixels off; centres on the image point when one is given; zoom = the factor clamped
    // to 1…16 (1 when not finite).
    void setZoom(std::optional<CanvasViewPoint> imagePoint, double factor);
    // Magnifies so that the rectangle of image points fills the view (zoom clamped to 1…16, 1 when
    // not finite) and centres it; nothing for an empty rectangle or before a layout.
    void zoomToRect(Rect imageRect);
    // Wheel zoom: multiplies the zoom (clamped to 1…16) keeping the layout point under the view
    // point where it is.
    void zoomAround(CanvasViewPoint viewPoint, double factor);
    // Actual pixels: one source pixel of the layer per screen pixel, kept through later layouts
    // until another zoom change; the preview is asked for at the source's own resolution. Nothing
    // for an invalid reference; a reference that gives no magnification fits the view instead.
    void showActualPixels(const CanvasPixelReference& reference);
    // Moves the shown part by a distance in view points (a hand drag), within the magnified layout.
    void pan(double dx, double dy);

    // Top left of the shown part within the magnified layout.
    CanvasViewPoint scrollOffset() const;
    CanvasViewPoint imagePoint(CanvasViewPoint viewPoint) const;
    CanvasViewPoint viewPoint(CanvasViewPoint imagePoint) const;

private:
    void updateRequestedDimension();
    void applyActualPixels();
    CanvasViewPoint clampedCenter(CanvasViewPoint c, double z) const;

    double viewWidth_ = 0;
    double viewHeight_ = 0;
    double pixelRatio_ = 1;
    Rect imageRect_;
    bool hasLayout_ = false;
    std::optional<CanvasPixelReference> pixelReference_;
};

}  // namespace kavri
