/*
 * Keeps the zoom, centre and requested preview size of a photo canvas in step as the layout
 * changes and the user zooms or pans. Zoom changes write the zoom first, then a centre that suits
 * it, then the preview size, which is computed from the new zoom. While actual pixels are on, each
 * layout recomputes the magnification from the stored reference. scrollOffset ties the centre to
 * the magnified layout, and both point conversions are built on it.
 */
#include "Photo/CanvasViewportController.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

double clampedZoom(double factor) {
    if (!std::isfinite(factor)) return 1;
    return std::clamp(factor, CanvasViewportController::kMinimumZoom, CanvasViewportController::kMaximumZoom);
}

}  // namespace

void CanvasViewportController::setLayout(double viewWidth, double viewHeight, Rect imageRect, double devicePixelRatio) {
    const bool first = !hasLayout_;
    // Must be compared before the stored size is overwritten below.
    const bool resized = viewWidth != viewWidth_ || viewHeight != viewHeight_;
    viewWidth_ = std::max(viewWidth, 0.0);
    viewHeight_ = std::max(viewHeight, 0.0);
    imageRect_ = imageRect;
    pixelRatio_ = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    hasLayout_ = true;
    // A zoom of 1 stays centred whatever the size; a magnified view keeps its centre in bounds.
    if (*isActualPixels) return applyActualPixels();
    if (first || *zoom == 1) center = CanvasViewPoint{viewWidth_ / 2, viewHeight_ / 2};
    else if (resized) center = clampedCenter(*center, *zoom);
    updateRequestedDimension();
}

void CanvasViewportController::showActualPixels(const CanvasPixelReference& reference) {
    if (!reference.isValid()) return;
    pixelReference_ = reference;
    isActualPixels = true;
    applyActualPixels();
}

// The magnification may lie outside 1…16 here: a small source shown at its own size, or a huge one.
void CanvasViewportController::applyActualPixels() {
    const std::optional<double> m =
        pixelReference_ && hasLayout_ ? pixelReference_->actualPixelsZoom(imageRect_.width, pixelRatio_) : std::nullopt;
    // fitToView also clears isActualPixels, so failing to get a magnification, or having no layout
    // yet, ends the mode.
    if (!m) return fitToView();
    zoom = *m;
    center = clampedCenter(*center, *m);
    const int wanted = pixelReference_->sourcePixelDimension().value_or(256);
    if (wanted != *requestedPreviewDimension) requestedPreviewDimension = wanted;
}

void CanvasViewportController::fitToView() {
    isActualPixels = false;
    zoom = 1.0;
    center = CanvasViewPoint{viewWidth_ / 2, viewHeight_ / 2};
    updateRequestedDimension();
}

void CanvasViewportController::setZoom(std::optional<CanvasViewPoint> imagePoint, double factor) {
    isActualPixels = false;
    const double z = clampedZoom(factor);
    CanvasViewPoint c = *center;
    // Adding the photo's origin turns an image point into a layout point, the space that center is
    // kept in.
    if (imagePoint) c = {imageRect_.x + imagePoint->x, imageRect_.y + imagePoint->y};
    zoom = z;
    center = clampedCenter(c, z);
    updateRequestedDimension();
}

void CanvasViewportController::zoomToRect(Rect rect) {
    if (!hasLayout_ || !(rect.width > 0) || !(rect.height > 0)) return;
    isActualPixels = false;
    // The smaller ratio keeps the whole rectangle visible: 200 × 100 in an 800 × 600 view gives
    // min(4, 6) = 4.
    const double z = clampedZoom(std::min(viewWidth_ / rect.width, viewHeight_ / rect.height));
    zoom = z;
    center = clampedCenter({imageRect_.x + rect.x + rect.width / 2, imageRect_.y + rect.y + rect.height / 2}, z);
    updateRequestedDimension();
}

void CanvasViewportController::zoomAround(CanvasViewPoint viewPoint, double factor) {
    if (!hasLayout_ || !std::isfinite(factor) || !(factor > 0)) return;
    const CanvasViewPoint o = scrollOffset();
    const double z = *zoom;
    // The layout point under the pointer, taken at the old zoom before anything changes.
    const CanvasViewPoint held{(viewPoint.x + o.x) / z, (viewPoint.y + o.y) / z};
    const double next = clampedZoom(z * factor);
    // At a zoom limit nothing moves, and actual pixels stay on if they were.
    if (next == z) return;
    isActualPixels = false;
    zoom = next;
    // Solves for the centre that puts the held point back under the pointer. In a view 800 wide
    // centred at 400, doubling zoom 1 at x 600 gives 600 - 200 / 2 = 500; the offset is then 600
    // and the point appears at 1200 - 600 = 600 again.
    center = clampedCenter({held.x - (viewPoint.x - viewWidth_ / 2) / next, held.y - (viewPoint.y - viewHeight_ / 2) / next}, next);
    updateRequestedDimension();
}

void CanvasViewportController::pan(double dx, double dy) {
    const double z = *zoom;
    // Dragging right shows what lies further left, so the distance is subtracted, and dividing by
    // the zoom makes it a layout distance: 100 points at zoom 4 move the centre by 25.
    center = clampedCenter({center->x - dx / z, center->y - dy / z}, z);
}

// The middle of the view may not come closer to the layout's edge than half the view, so the
// magnified layout always covers the view.
CanvasViewPoint CanvasViewportController::clampedCenter(CanvasViewPoint c, double z) const {
    const double halfW = viewWidth_ / (2 * z), halfH = viewHeight_ / (2 * z);
    // Below zoom 1 the bounds cross, which std::clamp does not allow: a view 800 wide at 0.5 gives
    // 800 and 0, so the middle, 400, is used. At zoom 1 both bounds are 400, so panning has no
    // effect.
    auto within = [](double v, double lo, double hi) { return lo > hi ? (lo + hi) / 2 : std::clamp(v, lo, hi); };
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) c = {viewWidth_ / 2, viewHeight_ / 2};
    return {within(c.x, halfW, viewWidth_ - halfW), within(c.y, halfH, viewHeight_ - halfH)};
}

CanvasViewPoint CanvasViewportController::scrollOffset() const {
    const double z = *zoom;
    return {center->x * z - viewWidth_ / 2, center->y * z - viewHeight_ / 2};
}

CanvasViewPoint CanvasViewportController::imagePoint(CanvasViewPoint p) const {
    const CanvasViewPoint o = scrollOffset();
    const double z = *zoom;
    return {(p.x + o.x) / z - imageRect_.x, (p.y + o.y) / z - imageRect_.y};
}

// The inverse of imagePoint; a change to one must be mirrored in the other.
CanvasViewPoint CanvasViewportController::viewPoint(CanvasViewPoint p) const {
    const CanvasViewPoint o = scrollOffset();
    const double z = *zoom;
    return {(p.x + imageRect_.x) * z - o.x, (p.y + imageRect_.y) * z - o.y};
}

// Every new dimension renders the preview again, so it moves in steps: a resize by a few pixels
// or a slow zoom keeps the picture already rendered.
int CanvasViewportController::fittedPreviewDimension(double width, double height, double pixelRatio, double zoom) {
    auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!usable(width) || !usable(height) || !usable(pixelRatio) || !usable(zoom)) return kMinimumFittedDimension;
    // Capped before rounding so that even an overflowing product stays finite. A photo 1000 points
    // long at ratio 2 and zoom 1.3 needs 2600 pixels, which becomes 41 steps of 64, or 2624.
    const double edge = std::min(std::max(width, height) * pixelRatio * zoom, double(kMaximumFittedDimension));
    const double stepped = kFittedDimensionStep * std::ceil(edge / kFittedDimensionStep);
    return static_cast<int>(std::clamp(stepped, double(kMinimumFittedDimension), double(kMaximumFittedDimension)));
}

void CanvasViewportController::updateRequestedDimension() {
    // Until a layout arrives there is no photo rectangle to measure, so the initial request
    // stands.
    if (!hasLayout_) return;
    const int wanted = fittedPreviewDimension(imageRect_.width, imageRect_.height, pixelRatio_, *zoom);
    if (wanted != *requestedPreviewDimension) requestedPreviewDimension = wanted;
}

}  // namespace kavri
