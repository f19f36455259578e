/*
 * Fixes the layer's time span first, because the track search tests the picture clips against that
 * span, then returns a new clip without touching the project.
 */
#include "Timeline/AdjustmentLayer.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

TimelineClip adjustmentLayerAt(const StudioProject& project, double playhead) {
    const double fps = static_cast<double>(std::max<std::int64_t>(project.frameRate, 1));
    double start = std::round(playhead * fps) / fps;
    // The negated test also turns a NaN start into 0.
    if (!(start >= 0)) start = 0;
    const double end = project.timelineDuration();
    const double length = start < end ? end - start : 5;
    std::int64_t track = 0;
    for (const TimelineClip& c : project.clips) {
        if (project.mediaRole(c) != TimelineMediaRole::video) continue;
        // Clips that only touch the span's ends don't count; one on track 2 puts the layer on 3.
        if (c.start < start + length && start < c.start + c.duration) track = std::max(track, c.track + 1);
    }
    if (track > 15) throw StudioError(kNoTrackAboveMessage);
    TimelineClip layer;
    layer.isAdjustmentLayer = true;
    layer.assetID = Uuid::random();
    layer.name = kAdjustmentLayerName;
    layer.track = track;
    layer.start = start;
    layer.duration = length;
    layer.mediaRole = TimelineMediaRole::video;
    return layer;
}

}  // namespace kavri
