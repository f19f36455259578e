/*
 * Turns media assets into timeline clips on a copy of the project, so a throw midway leaves the
 * caller's project as it was. After checkTarget, placeMediaAssets settles each asset's library
 * record through adoptAsset, then has timelineClips build its clips against the copy, so later
 * assets are checked against clips already placed. The next start is carried from asset to asset
 * as a frame number, and the finished copy is validated before it is returned.
 */
#include "Timeline/TimelineMediaPlacement.hpp"

#include <algorithm>
#include <cmath>

#include "Model/ProjectValidation.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Timeline/ClipPlacement.hpp"
#include "Timeline/ImportPlacement.hpp"

namespace kavri {

namespace {

bool isSoundClip(const StudioProject& project, const TimelineClip& clip) {
    return project.mediaRole(clip) == TimelineMediaRole::audio;
}

//   existing:  |-----|              |----
//   new:             |------------|        edges within 1 µs touch
bool trackIsFree(const StudioProject& project, int track, double start, double length) {
    if (track < 0 || track >= kTracksPerRole) return false;
    if (!std::isfinite(length) || !(length > 0) || !std::isfinite(start) || start < 0) return false;
    const double end = start + length;
    if (!std::isfinite(end)) return false;
    return std::none_of(project.clips.begin(), project.clips.end(), [&](const TimelineClip& clip) {
        // Video and sound tracks are numbered separately, so a picture clip with the same number
        // does not block.
        if (clip.track != track || !isSoundClip(project, clip)) return false;
        const bool before = clip.start + clip.duration <= start + kClipEdgeTolerance;
        const bool after = clip.start >= end - kClipEdgeTolerance;
        return !before && !after;
    });
}

double placedLength(const MediaAsset& asset, const std::optional<SourceMediaRange>& range) {
    if (range) {
        range->validated(asset);
        return range->end - range->start;
    }
    return asset.duration;
}

std::string normalisedPath(const std::string& path) { return resolvedPath(path); }

// The library record of the asset's file refreshed from the new reading, or the asset appended.
// Returns the record as it now stands in `project`.
MediaAsset adoptAsset(StudioProject& project, const MediaAsset& read) {
    const std::string path = normalisedPath(read.path);
    for (std::size_t i = 0; i < project.assets.size(); ++i) {
        const MediaAsset& existing = project.assets[i];
        if (normalisedPath(existing.path) != path) continue;
        // Clips refer to this record by its id, which is kept below, so a file of another kind is
        // refused rather than swapped in under them.
        if (existing.kind != read.kind) throw StudioError(kRelinkKindMessage);
        MediaAsset refreshed = read;
        refreshed.id = existing.id;
        refreshed.name = existing.name;
        refreshed.binID = existing.binID;
        refreshed.originalPath = existing.originalPath;
        refreshed.culling = existing.culling;
        if (!refreshed.bookmark) refreshed.bookmark = existing.bookmark;
        project.assets.mutableAt(i) = refreshed;
        return refreshed;
    }
    project.assets.push_back(read);
    return read;
}

void checkTarget(const StudioProject& project, const std::vector<MediaAsset>& assets,
                 const TimelineMediaPlacement& placement, const std::optional<SourceMediaRange>& sourceRange) {
    // The frame rate is tested because the caller divides by it. A source range belongs to one
    // file, so it is refused with several assets.
    const bool ok = project.frameRate >= 1 && !assets.empty() && (!sourceRange || assets.size() == 1) && usesTimeline(project.workspace) &&
                    std::isfinite(placement.start) && placement.start >= 0 && placement.track >= 0 &&
                    placement.track < kTracksPerRole;
    if (!ok) throw StudioError(kPlacementTargetMessage);
}

}  // namespace

std::vector<TimelineClip> timelineClips(const MediaAsset& asset, const StudioProject& project,
                                        const TimelineMediaPlacement& placement,
                                        const std::optional<SourceMediaRange>& sourceRange) {
    if (placement.role == TimelineMediaRole::audio && asset.kind != MediaKind::audio &&
        project.workspace != Workspace::audio)
        throw StudioError(kPictureOnSoundLaneMessage);
    const double length = placedLength(asset, sourceRange);
    const int wanted = placement.audioTrack.value_or(placement.track);
    const bool videoWithSound = asset.kind == MediaKind::video && asset.hasAudio == true;
    // Only a video with sound gets the search for a free sound track; other assets are handed on
    // with the tracks as asked.
    if (!videoWithSound)
        return validatePlacement(project, asset, placement.track, wanted, sourceRange, placement.start);
    // The wanted track is tried first, then the rest upwards: for 2 the order is 2, 0, 1, 3 and so
    // on. A wanted number out of range is passed over, as trackIsFree refuses it.
    std::vector<int> candidates{wanted};
    for (int track = 0; track < kTracksPerRole; ++track)
        if (track != wanted) candidates.push_back(track);
    for (int track : candidates)
        if (trackIsFree(project, track, placement.start, length))
            return validatePlacement(project, asset, placement.track, track, sourceRange, placement.start);
    throw StudioError(kNoFreeAudioTrackMessage);
}

PlacedMedia placeMediaAssets(const StudioProject& project, const std::vector<MediaAsset>& assets,
                             const TimelineMediaPlacement& placement,
                             const std::optional<SourceMediaRange>& sourceRange) {
    checkTarget(project, assets, placement, sourceRange);
    PlacedMedia placed{project, {}};
    const double fps = static_cast<double>(project.frameRate);
    // Counting in frames keeps rounding errors from adding up over many assets. At 30 frames per
    // second a start of 1.49 s becomes frame 45, that is 1.5 s.
    double frame = std::round(placement.start * fps);
    for (const MediaAsset& read : assets) {
        // The clips must be built from the returned record, not from `read`: for a file already in
        // the library the two have different ids.
        const MediaAsset asset = adoptAsset(placed.project, read);
        TimelineMediaPlacement here = placement;
        here.start = frame / fps;
        std::vector<TimelineClip> clips = timelineClips(asset, placed.project, here, sourceRange);
        double end = here.start;
        for (TimelineClip& clip : clips) {
            // An asset can make several clips, so the furthest end decides where the next one
            // starts.
            end = std::max(end, clip.start + clip.duration);
            placed.project.clips.push_back(clip);
            placed.clips.push_back(std::move(clip));
        }
        // The tolerance stops an end computed as 45.0000001 frames from being pushed on to 46,
        // while a true 45.4 does go to 46.
        frame = std::ceil(end * fps - kClipEdgeTolerance);
    }
    validate(placed.project);
    return placed;
}

}  // namespace kavri
