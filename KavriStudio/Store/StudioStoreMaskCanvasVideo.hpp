#pragma once

#include <optional>
#include <vector>

#include "Masks/MaskCanvasControls.hpp"
#include "Store/StudioStore.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// The masks of the video-mask target (the selected clip, or a colour node of it) on the program
// monitor: their drawing space and the handle drags that reshape them at the playhead.

// A clip mask's tie to the monitor: `source` places the clip's picture on the project canvas at
// the playhead, `programFrame` is where that whole canvas is shown in the monitor view (points,
// y down).
struct VideoMaskGeometry {
    MaskCanvasMapping source;
    Rect programFrame;
    friend bool operator==(const VideoMaskGeometry&, const VideoMaskGeometry&) = default;
};

// The mask clock at the playhead: the selected clip's source time, the playhead held inside the
// clip, plus its mask offset; 0 without a selected clip.
double videoMaskTime(const StudioStore& store);
// The monitor takes mask pointer input: a target, the masks panel shown, mask editing on, not
// comparing, and the playhead inside the selected clip (its end excluded).
bool videoMaskCanvasActive(const StudioStore& store);
// The geometry for a monitor view of the given size; none without a selected clip, a usable
// source size or a finite transform.
std::optional<VideoMaskGeometry> videoMaskGeometry(const StudioStore& store, double viewWidth, double viewHeight);
// The target's masks as they stand at the playhead (keyframes and tracking applied).
std::vector<LayerMask> videoMasksAtPlayhead(const StudioStore& store);

// Stores a component of the selected video mask as it should look at the playhead: as a shape
// keyframe there while frame editing is on, else moving the whole animation; tracking is undone
// first. Invalid or unchanged results are dropped.
void updateVideoMaskComponent(StudioStore& store, const MaskComponent& edited);
// The press on a handle at a monitor view point: selects its mask and component and returns the
// drag (a pin moves the whole shape), or none.
std::optional<MaskCanvasDrag> beginVideoMaskCanvasDrag(StudioStore& store, const MaskCanvasControl& control,
                                                       const VideoMaskGeometry& geometry, Point location);
// A move to (x, y), fractions of the program frame from its left and bottom edges.
void updateVideoMaskCanvasDrag(StudioStore& store, MaskCanvasDrag& drag, double x, double y);

// One press on the monitor's mask overlay, from press to release.
struct VideoMaskPointerSession {
    enum class Phase { began, changed, ended, cancelled };
    static constexpr double kHitRadius = 12;  // view points around a handle

    std::optional<MaskCanvasDrag> drag;
    std::optional<VideoMaskGeometry> dragGeometry;
    bool ignoreUntilMouseUp = false;

    // Locations in monitor view points (y down); G is the geometry the overlay shows.
    void handlePointer(StudioStore& store, Phase phase, Point location, Point startLocation, const VideoMaskGeometry& g);
    // Ends the drag (one undo step when it edited); `keepIgnoring` makes the rest of an interrupted
    // drag ignored until the release.
    void endDrag(StudioStore& store, bool keepIgnoring);
};

// The handles of the target's masks at the playhead within the program frame, in view points.
std::vector<MaskCanvasControl> videoMaskCanvasControls(const StudioStore& store, const VideoMaskGeometry& g,
                                                       const std::optional<Uuid>& selectedComponent);

}  // namespace kavri
