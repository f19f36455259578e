/*
 * Chooses where an imported asset goes when no position is given, and checks linked clips against
 * the length of their source. New clips start at the latest end on the first track of their role,
 * and validatePlacement then builds and checks them. The project is only read, so the caller
 * inserts the result.
 */
#include "Timeline/ImportPlacement.hpp"

#include <algorithm>

#include "Model/ProjectValidation.hpp"
#include "Timeline/ClipPlacement.hpp"

namespace kavri {

namespace {

double latestEndOnFirstTrack(const StudioProject& project, TimelineMediaRole role) {
    // Starting from 0 places the first clip of an empty track at the beginning of the timeline.
    double end = 0;
    for (const TimelineClip& clip : project.clips) {
        if (clip.track == 0 && project.mediaRole(clip) == role) end = std::max(end, clip.start + clip.duration);
    }
    return end;
}

// Must agree with the length validatePlacement uses when it gets no range, or the audio track
// would be searched for the wrong span.
double placedLength(const MediaAsset& asset) {
    return asset.kind == MediaKind::image || asset.kind == MediaKind::raw ? kStillClipDuration : asset.duration;
}

int freeAudioTrack(const StudioProject& project, double start, double end) {
    for (int track = 0; track < kTracksPerRole; ++track) {
        const bool taken = std::any_of(project.clips.begin(), project.clips.end(), [&](const TimelineClip& clip) {
            // Uses the same edge test as checkFit, so a track found free here is not refused
            // there.
            return clip.track == track && project.mediaRole(clip) == TimelineMediaRole::audio &&
                   clip.start + clip.duration > start + kClipEdgeTolerance && end - kClipEdgeTolerance > clip.start;
        });
        if (!taken) return track;
    }
    throw StudioError(kNoFreeAudioTrackMessage);
}

}  // namespace

std::vector<TimelineClip> placeAudioOnFreeTrack(const StudioProject& project, const MediaAsset& asset) {
    const TimelineMediaRole role = asset.kind == MediaKind::audio ? TimelineMediaRole::audio : TimelineMediaRole::video;
    const double start = latestEndOnFirstTrack(project, role);
    int audioTrack = 0;
    // Only a video known to have sound yields a linked pair here. If V1 ends at 10 s and A1 is
    // filled from 0 to 30, a 5 s video starts at 10 and its sound goes to A2.
    if (asset.kind == MediaKind::video && asset.hasAudio == true)
        audioTrack = freeAudioTrack(project, start, start + placedLength(asset));
    return validatePlacement(project, asset, 0, audioTrack, std::nullopt, start);
}

std::vector<TimelineClip> audioWorkspaceInsertion(const StudioProject& project, const MediaAsset& asset) {
    if (project.workspace != Workspace::audio) return placeAudioOnFreeTrack(project, asset);
    // Unlike in validatePlacement, an unset hasAudio does not count as sound, and an asset without
    // sound gives an empty list instead of an error.
    const bool carriesSound = asset.kind == MediaKind::audio || (asset.kind == MediaKind::video && asset.hasAudio == true);
    if (!carriesSound) return {};
    const double start = latestEndOnFirstTrack(project, TimelineMediaRole::audio);
    return validatePlacement(project, asset, 0, 0, std::nullopt, start);
}

void validateLinkedSourceRanges(const StudioProject& project) {
    for (const TimelineClip& clip : project.clips) {
        if (!clip.linkID) continue;
        const MediaAsset* asset = project.asset(clip.assetID);
        // Stills have no source length to exceed, and a clip without an asset has nothing to
        // compare with.
        if (!asset || (asset->kind != MediaKind::video && asset->kind != MediaKind::audio)) continue;
        // Timeline seconds times speed give source seconds: sourceIn 2, duration 5 and rate 2 end
        // at 12, which a 10 s asset cannot supply.
        const double sourceEnd = clip.sourceIn + clip.duration * clip.playbackRate.value_or(1);
        if (clip.sourceIn < -kClipEdgeTolerance || sourceEnd > asset->duration + kClipEdgeTolerance)
            throw StudioError(kLinkedSourceRangeMessage);
    }
}

}  // namespace kavri
