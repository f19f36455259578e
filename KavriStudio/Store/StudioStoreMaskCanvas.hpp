#pragma once

#include <optional>

#include "Masks/MaskCanvasControls.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The masks' side of the photo canvas: when mask tools own the canvas pointer, and the handle
// drags that reshape the selected layer's mask components. Pointers are canvas unit points
// (0…1 across the canvas, y up from the bottom edge).

// The masks creative panel is shown, or, outside the timeline workspaces, the inspector's "마스크"
// tab inside a visible adjustments panel.
bool isMaskPanelShowing(const StudioStore& store);
// Mask handles and tools own the canvas pointer: the mask panel shows in a photo workspace and no
// comparison, liquify, retouch, source pick, crop or selection tool holds the canvas.
bool maskCanvasInputActive(const StudioStore& store);

// The press on a handle: selects its mask and component and names them in the status line; the
// drag to start, or none (a brush or raster pin, or a handle that no longer resolves).
std::optional<MaskCanvasDrag> selectMaskComponentAtCanvasPoint(StudioStore& store, const MaskCanvasControl& control,
                                                               double unitX, double unitY);
// A pointer move of the drag: stores the reshaped component when it is valid and new; the first
// stored change opens the store's editing gesture.
void updateMaskCanvasDrag(StudioStore& store, MaskCanvasDrag& drag, double unitX, double unitY);
// The release: a drag that edited closes the gesture, one undo step; one that did not commits nothing.
void endMaskCanvasDrag(StudioStore& store, const MaskCanvasDrag& drag);

// The store's geometry of the selected photo layer as a checked mapping; none without one or when
// its sizes are not positive finite numbers.
std::optional<MaskCanvasMapping> photoMaskCanvasMapping(const StudioStore& store);
// The handles of the selected photo layer's masks in a view of the given size; empty without a
// geometry or a selected image layer.
std::vector<MaskCanvasControl> photoMaskCanvasControls(const StudioStore& store, double viewWidth, double viewHeight);
// The handle under a view point within `radius` view points, the best by the hit order at the zoom.
std::optional<MaskCanvasControl> hitMaskCanvasControl(const std::vector<MaskCanvasControl>& controls, Point point,
                                                      double radius, double zoomScale);

}  // namespace kavri
