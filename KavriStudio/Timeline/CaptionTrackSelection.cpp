/*
 * Copies the caption clips of one track at construction and later tells whether the project still
 * yields the same list. Both sides come from the same filter and sort, so any change to either
 * affects the comparison too.
 */
#include "Timeline/CaptionTrackSelection.hpp"

#include <algorithm>

namespace kavri {

bool isTrackCaption(const StudioProject& project, const TimelineClip& clip) {
    if (!clip.caption || clip.isTitle.value_or(false)) return false;
    // A role stored on the clip overrides the kind of its asset; without either, the clip counts
    // as video.
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::video;
    const MediaAsset* asset = project.asset(clip.assetID);
    return !asset || asset->kind != MediaKind::audio;
}

std::vector<TimelineClip> trackCaptionClips(const StudioProject& project, std::int64_t track) {
    std::vector<TimelineClip> clips;
    for (const TimelineClip& clip : project.clips)
        if (clip.track == track && isTrackCaption(project, clip)) clips.push_back(clip);
    // Ordering by id keeps a mere reordering of the project's clips from making a selection
    // outdated.
    std::ranges::sort(clips, {}, [](const TimelineClip& c) { return c.id.toString(); });
    return clips;
}

CaptionTrackSelection::CaptionTrackSelection(const StudioProject& project, std::int64_t track)
    : projectID(project.id), track(track) {
    if (!editsVideo(project.workspace) || track < 0 || track >= kCaptionTrackCount)
        throw StudioError(kCaptionTrackChooseMessage);
    clips = trackCaptionClips(project, track);
    if (clips.empty()) throw StudioError(kCaptionTrackEmptyMessage);
}

bool CaptionTrackSelection::isCurrent(const StudioProject& project) const {
    return project.id == projectID && editsVideo(project.workspace) && trackCaptionClips(project, track) == clips;
}

}  // namespace kavri
