#pragma once

#include <optional>

#include "Photo/ImageCrop.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// Where a photo layer sits on the photo canvas: the whole picture placed so that the region it
// shows (its crop, or the whole picture when it has none or while the crop is being edited) is
// fitted and centred in the canvas. Canvas pixels, origin at the bottom left; the frame may reach
// past the canvas when the layer is cropped. None when a size is not positive and finite.
//
//   canvas ┌───────────────┐      the crop's region fills the canvas's height and is centred;
//          │   ┌───────┐   │      the rest of the picture hangs outside the canvas
//        ┌─┼───┼─crop──┼───┼─┐
//        └─┼───┼───────┼───┼─┘ ← layer frame
std::optional<Rect> photoLayerFrame(double canvasWidth, double canvasHeight, double imageWidth, double imageHeight,
                                    const std::optional<ImageCrop>& crop);

// The photo as laid out in a canvas view of the offered size at zoom 1: the canvas fitted with an
// 18-point margin on every side (at least scale 0.001) and centred; a side that is not positive
// and finite counts as 1. View points, origin at the top left.
Rect fittedCanvasImageRect(double canvasWidth, double canvasHeight, double offeredWidth, double offeredHeight);

inline constexpr double kCanvasImageMargin = 18;

}  // namespace kavri
