#pragma once

#include <optional>

#include "Photo/ImageCrop.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Store/StoreServices.hpp"
#include "Values/NormalizedPoint.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// A point on a photo layer in the crop's space: fractions of the source picture, x from the left
// and y from the top.
using CropPoint = NormalizedPoint;

// A crop-frame drag on the photo canvas: what the press grabbed and everything needed to turn
// each later pointer position into a crop of the layer.
struct PhotoCropGesture {
    // The corners are named as the user sees them: top is the crop's smaller y.
    enum class Handle { move, topLeft, topRight, bottomLeft, bottomRight, draw };

    Uuid layerID;
    CropPoint start;           // the press
    ImageCrop original;        // the layer's crop at the press (the full crop when it had none)
    Handle handle = Handle::draw;
    MaskCanvasGeometry geometry;  // every later position is converted with the press's geometry
    bool didEdit = false;         // the drag has changed the crop

    // The crop for the pointer at `p`. Corners keep the opposite corner and never cross it; with a
    // locked ratio they and a drawn frame keep the ratio and stop at the picture's edge; a move
    // keeps the size and is pushed back inside the picture.
    ImageCrop crop(CropPoint p) const;

    friend bool operator==(const PhotoCropGesture&, const PhotoCropGesture&) = default;
};

// How near a corner (in fractions of the picture) a press grabs it.
inline constexpr double kCropCornerGrabDistance = 0.045;

// What a press at `p` grabs of the crop `c`: the nearest corner within the grab distance (ties to
// the earlier of top left, top right, bottom left, bottom right), else the inside to move it,
// else the outside to draw a new frame.
PhotoCropGesture::Handle photoCropHandle(const ImageCrop& c, CropPoint p);

// A canvas point (fractions of the canvas, y up from the bottom) on the layer placed by the
// geometry, as x from the left and y′ up from the bottom of the layer's picture (not flipped).
CropPoint layerPointOnCanvas(const MaskCanvasGeometry& geometry, double u, double v);

// The crop's frame in a displayed canvas of width × height view points (origin top left).
Rect photoCropFrame(const MaskCanvasGeometry& geometry, const ImageCrop& crop, double width, double height);

}  // namespace kavri
