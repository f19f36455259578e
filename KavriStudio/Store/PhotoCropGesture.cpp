#include "Store/PhotoCropGesture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavri {

namespace {

constexpr double kMinSide = 0.001;  // the smallest side of a valid crop

using Handle = PhotoCropGesture::Handle;

// A corner drag without a ratio: the grabbed corner follows the pointer, the opposite one stays,
// and the grabbed edges keep at least the smallest side from the opposite ones.
Rect freeCornerRect(Handle handle, const ImageCrop& o, double dx, double dy) {
    const double L = o.x, R = o.x + o.width, T = o.y, B = o.y + o.height, m = kMinSide;
    const bool left = handle == Handle::topLeft || handle == Handle::bottomLeft;
    const bool top = handle == Handle::topLeft || handle == Handle::topRight;
    const double F = (left ? L : R) + dx;
    const double E = (top ? T : B) + dy;
    Rect r;
    if (left) {
        r.x = std::min(F, R - m);
        r.width = std::max(R - F, m);
    } else {
        r.x = L;
        r.width = std::max(F - L, m);
    }
    if (top) {
        r.y = std::min(E, B - m);
        r.height = std::max(B - E, m);
    } else {
        r.y = T;
        r.height = std::max(E - T, m);
    }
    return r;
}

// A corner drag or a drawn frame with the ratio k (normalised width ÷ normalised height): the
// frame grows from its anchor towards the pointer's quadrant, as far as the larger of the two
// pointer distances asks and the picture allows.
//
//   anchor A ┌──────────┐
//            │          │ ← width from the larger candidate, height = width ÷ k
//            └──────────● pointer (F, E)
ImageCrop ratioLockedCrop(Handle handle, const ImageCrop& o, CropPoint s, CropPoint p, double k) {
    const double L = o.x, R = o.x + o.width, T = o.y, B = o.y + o.height;
    const double dx = p.x - s.x, dy = p.y - s.y;
    CropPoint anchor, moved;
    bool growsLeft = false, growsUp = false;
    switch (handle) {
    case Handle::topLeft: anchor = {R, B}, moved = {L + dx, T + dy}, growsLeft = true, growsUp = true; break;
    case Handle::topRight: anchor = {L, B}, moved = {R + dx, T + dy}, growsUp = true; break;
    case Handle::bottomLeft: anchor = {R, T}, moved = {L + dx, B + dy}, growsLeft = true; break;
    case Handle::bottomRight: anchor = {L, T}, moved = {R + dx, B + dy}; break;
    case Handle::draw: anchor = s, moved = p, growsLeft = p.x < s.x, growsUp = p.y < s.y; break;
    case Handle::move: return o;
    }
    const double least = std::max(kMinSide, kMinSide * k);
    const double roomX = growsLeft ? anchor.x : 1 - anchor.x;
    const double roomY = (growsUp ? anchor.y : 1 - anchor.y) * k;
    const double most = std::min(roomX, roomY);
    if (most < least) return o;
    const double byX = growsLeft ? anchor.x - moved.x : moved.x - anchor.x;
    const double byY = (growsUp ? anchor.y - moved.y : moved.y - anchor.y) * k;
    const double width = std::clamp(std::max(byX, byY), least, most);
    const double height = width / k;
    return ImageCrop{growsLeft ? anchor.x - width : anchor.x, growsUp ? anchor.y - height : anchor.y, width, height,
                     o.aspectRatio};
}

}  // namespace

ImageCrop PhotoCropGesture::crop(CropPoint p) const {
    const ImageCrop& o = original;
    const double dx = p.x - start.x, dy = p.y - start.y;
    if (handle == Handle::move) return ImageCrop::clamped({o.x + dx, o.y + dy, o.width, o.height}, o.aspectRatio);
    if (o.aspectRatio) {
        const Rect& frame = geometry.layerFrame;
        const double k = *o.aspectRatio * frame.height / frame.width;
        if (!std::isfinite(k) || !(k > 0)) return o;
        return ratioLockedCrop(handle, o, start, p, k);
    }
    if (handle == Handle::draw)
        return ImageCrop::clamped({std::min(p.x, start.x), std::min(p.y, start.y), std::fabs(p.x - start.x),
                                   std::fabs(p.y - start.y)},
                                  std::nullopt);
    // Computed from the unclamped corner: an overshoot past the picture's edge widens the frame
    // and the clamping then moves the opposite edge outwards by as much as the picture allows.
    return ImageCrop::clamped(freeCornerRect(handle, o, dx, dy), std::nullopt);
}

PhotoCropGesture::Handle photoCropHandle(const ImageCrop& c, CropPoint p) {
    const std::array<std::pair<Handle, CropPoint>, 4> corners = {{
        {Handle::topLeft, {c.x, c.y}},
        {Handle::topRight, {c.x + c.width, c.y}},
        {Handle::bottomLeft, {c.x, c.y + c.height}},
        {Handle::bottomRight, {c.x + c.width, c.y + c.height}},
    }};
    Handle nearest = Handle::topLeft;
    double distance = INFINITY;
    for (const auto& [handle, corner] : corners) {
        const double d = std::hypot(p.x - corner.x, p.y - corner.y);
        if (d < distance) {
            distance = d;
            nearest = handle;
        }
    }
    if (distance < kCropCornerGrabDistance) return nearest;
    const bool inside = c.x <= p.x && p.x < c.x + c.width && c.y <= p.y && p.y < c.y + c.height;
    return inside ? Handle::move : Handle::draw;
}

CropPoint layerPointOnCanvas(const MaskCanvasGeometry& g, double u, double v) {
    const Rect& f = g.layerFrame;
    return {(u * g.canvasWidth - f.x) / f.width, (v * g.canvasHeight - f.y) / f.height};
}

Rect photoCropFrame(const MaskCanvasGeometry& g, const ImageCrop& c, double width, double height) {
    const Rect& f = g.layerFrame;
    const double left = width * (f.x + c.x * f.width) / g.canvasWidth;
    const double right = width * (f.x + (c.x + c.width) * f.width) / g.canvasWidth;
    const double top = height * (1 - (f.y + (1 - c.y) * f.height) / g.canvasHeight);
    const double bottom = height * (1 - (f.y + (1 - c.y - c.height) * f.height) / g.canvasHeight);
    return {left, top, right - left, bottom - top};
}

}  // namespace kavri
