/*
 * Splits a clip at a given time and moves the playhead to the previous or next edit point. A split
 * is computed and checked before playback is paused and editing closed, so a refused one disturbs
 * neither. Edit points are zero, the timeline's end and both ends of each clip on whatever track.
 */
#include <algorithm>
#include <vector>

#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ClipEdits.hpp"

namespace kavri {

void StudioStore::splitSelectedClipAtPlayhead(std::optional<Uuid> clipID, double time) {
    if (!usesTimeline(project->workspace) || *isBusy) return;
    std::optional<Uuid> target = clipID ? clipID : *selectedClip;
    if (!target) return;
    std::optional<ClipSplit> split;
    if (!runCommand([&] {
            split = kavri::splitClip(*project, *target, time);
            if (split) checkClipsWithVideoEngine(split->clips);
        }) ||
        !split)
        return;
    editorTransport().pause();
    endEditing();
    commitClipList(std::move(split->clips));
    selectedClip = split->selectedClipID;
    error = std::nullopt;
}

void StudioStore::seekToEditPoint(int direction) {
    EditorTransport& transport = editorTransport();
    const double t = transport.currentTime();
    // This margin keeps a point under the playhead from being found again: at 30 fps and t = 2.0,
    // a backward search takes points below about 1.983. A frame rate of zero counts as 1.
    const double halfFrame = 0.5 / static_cast<double>(std::max<std::int64_t>(project->frameRate, 1));
    const double end = project->timelineDuration();
    std::vector<double> points{0.0, end};
    for (const TimelineClip& clip : project->clips) {
        points.push_back(clip.start);
        points.push_back(clip.start + clip.duration);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    double target;
    if (direction < 0) {
        auto below = std::lower_bound(points.begin(), points.end(), t - halfFrame);
        target = below == points.begin() ? 0.0 : *std::prev(below);
    } else {
        auto above = std::upper_bound(points.begin(), points.end(), t + halfFrame);
        target = above == points.end() ? end : *above;
    }
    transport.seek(target, true);
}

}  // namespace kavri
