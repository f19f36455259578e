#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Masks/PhotoSelectionState.hpp"
#include "Retouch/RetouchStroke.hpp"
#include "Store/StoreServices.hpp"

namespace kavri {

class StudioStore;

// The editing state a retouch brush drag started with. A move applies only while a context made
// from the store at that moment still equals it, so that any change in between (another layer,
// tool setting, frame on the canvas, or a raised cancellation revision) ends the drag's effect.
struct PhotoRetouchGestureContext {
    PhotoSelectionOwner owner;
    std::string workspace;
    PhotoSelectionState selectionState;
    std::optional<RetouchSelectionCoverage> selection;
    RetouchBrushMode mode = RetouchBrushMode::heal;
    std::optional<NormalizedPoint> source;
    bool automaticSource = false;
    bool enabled = false;
    bool pickingSource = false;
    bool liquifyEnabled = false;
    double radius = 0;    // fraction of the canvas's shorter side
    double strength = 0;
    RetouchBrushSettings brush;
    double canvasWidth = 0;
    double canvasHeight = 0;
    Rect layerFrame;
    int cancellationRevision = 0;
    friend bool operator==(const PhotoRetouchGestureContext&, const PhotoRetouchGestureContext&) = default;
};

// The held photo selection as a stroke coverage: rectangle, ellipse or polygon; none without a
// selection or for a shape that cannot limit a stroke.
std::optional<RetouchSelectionCoverage> photoRetouchSelectionCoverage(const StudioStore& store);
// None in a timeline workspace, while busy, comparing, cropping or showing a frequency band,
// without a selected photo layer or its frame on the canvas, or with a selection that cannot
// limit strokes.
std::optional<PhotoRetouchGestureContext> makePhotoRetouchGestureContext(const StudioStore& store);
// One move of the drag from the previous to the current canvas position (fractions, y up): dabs
// every half brush radius along the way, each copying from the picked source moved along with the
// brush, appended to the selected layer's strokes and committed (one undo step per drag while the
// drag's editing gesture is open).
void applyPhotoRetouchStep(StudioStore& store, const std::optional<PhotoRetouchGestureContext>& context, double previousX,
                           double previousY, double currentX, double currentY, double originX, double originY);

std::string_view retouchStatusLabel(RetouchBrushMode mode);

inline constexpr const char* kRetouchSourceMissingStatus = "복구에 사용할 원본 영역을 먼저 지정하세요";

}  // namespace kavri
