/*
 * Turns a clip's tracking sample for one moment into a pixel shift or four target corners,
 * multiplying normalized coordinates by the frame size.
 */
#include "VideoEngine/LayerTrackingPlacement.hpp"

namespace kavri::videoengine {

LayerTrackingPlacement layerTrackingPlacement(const TimelineClip& clip, double clipTime, double width, double height,
                                              double x, double y, double scale) {
    LayerTrackingPlacement placement;
    if (!clip.layerTracking || !clip.layerTracking->isEnabled) return placement;
    const LayerTracking& tracking = *clip.layerTracking;
    // Tracking is sampled in source time: sourceIn 10, clipTime 2, rate 2 and offset 0.5 give
    // 14.5.
    const double clock = clip.sourceIn + clipTime * clip.playbackRate.value_or(1) + clip.maskTimeOffset.value_or(0);
    const std::optional<LayerTrackingSample> sample = tracking.sample(clock);
    if (!sample) {
        placement.kind = LayerTrackingPlacement::Kind::hidden;
        return placement;
    }
    if (tracking.mode == LayerTrackingMode::position) {
        placement.kind = LayerTrackingPlacement::Kind::moved;
        // An anchor at 0.5 and a point at 0.6 on a 1000-wide frame give 100; x, y and scale play
        // no part in this mode.
        placement.dx = width * (sample->points.front().x - tracking.anchor.x);
        placement.dy = height * (sample->points.front().y - tracking.anchor.y);
        return placement;
    }
    double cx = 0, cy = 0;
    for (const NormalizedPoint& p : sample->points) cx += p.x * 0.25, cy += p.y * 0.25;
    placement.kind = LayerTrackingPlacement::Kind::warped;
    for (std::size_t i = 0; i < 4; ++i) {
        const NormalizedPoint& p = sample->points[i];
        // With width 1000, cx 0.5, scale 2 and x 10, a corner at 0.25 lands at 10 + 1000 * (0.5 -
        // 0.5) = 10.
        placement.corners[i] = {x + width * (cx + scale * (p.x - cx)), y + height * (cy + scale * (p.y - cy))};
    }
    return placement;
}

}  // namespace kavri::videoengine
