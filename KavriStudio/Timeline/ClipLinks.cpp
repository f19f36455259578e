/*
 * Decides which clips may be linked, edits link identifiers, detaches the sound of a video clip
 * and switches clips and tracks on or off. Detaching takes several calls: freeAudioTrack finds a
 * place, detachedSoundClip builds the new clip for it, and insertDetachedAudio stores that clip
 * and turns the original into picture only. The last step leaves both clips unlinked, so a link
 * has to be assigned afterwards if one is wanted. Functions that take a mutable project change it
 * in place.
 */
#include "Timeline/ClipLinks.hpp"

#include <cmath>

namespace kavri {
namespace {

constexpr double kEpsilon = 0.000001;
constexpr std::int64_t kTrackCount = 16;

// The clip's own role decides when it has one, and the kind of its file only otherwise. A combined
// video clip is therefore not a sound clip and does not occupy an audio track in freeAudioTrack.
bool isSoundClip(const StudioProject& project, const TimelineClip& clip) {
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::audio;
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && asset->kind == MediaKind::audio;
}

}  // namespace

bool mayHaveSound(const MediaAsset& asset) { return asset.hasAudio.value_or(true); }

// Any explicit role ends this state, so a clip stops being combined once insertDetachedAudio has
// set its role.
bool isCombinedVideoClip(const StudioProject& project, const TimelineClip& clip) {
    if (clip.mediaRole) return false;
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && asset->kind == MediaKind::video;
}

// Only k has to be unlinked; a link on c is not looked at. A missing playback rate compares as 1,
// so it matches an explicit rate of 1.
bool isLinkCandidate(const StudioProject& project, const TimelineClip& k, const TimelineClip& c) {
    return k.id != c.id && !k.linkID && k.assetID == c.assetID && project.mediaRole(k) != project.mediaRole(c) &&
           std::abs(k.start - c.start) < kEpsilon && std::abs(k.sourceIn - c.sourceIn) < kEpsilon &&
           std::abs(k.duration - c.duration) < kEpsilon &&
           std::abs(k.playbackRate.value_or(1) - c.playbackRate.value_or(1)) < kEpsilon;
}

std::vector<TimelineClip> linkCandidates(const StudioProject& project, const TimelineClip& clip) {
    std::vector<TimelineClip> found;
    for (const TimelineClip& k : project.clips)
        if (isLinkCandidate(project, k, clip)) found.push_back(k);
    return found;
}

void assignLinkID(StudioProject& project, const Uuid& linkID, const std::unordered_set<Uuid>& clipIDs) {
    // Clips that already carry the link are skipped, so mutableAt is called only where something
    // changes.
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (clipIDs.count(project.clips[i].id) && project.clips[i].linkID != linkID)
            project.clips.mutableAt(i).linkID = linkID;
}

void removeLink(StudioProject& project, const Uuid& linkID) {
    // A clip without a link never equals linkID, so it is left alone.
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (project.clips[i].linkID == linkID) project.clips.mutableAt(i).linkID.reset();
}

std::optional<std::int64_t> freeAudioTrack(const StudioProject& project, const TimelineClip& clip) {
    const double start = clip.start;
    const double end = clip.start + clip.duration;
    // The negated comparison refuses zero and negative durations. The end is tested as well, since
    // two finite numbers can add up to infinity.
    if (!std::isfinite(start) || start < 0 || !std::isfinite(clip.duration) || !(clip.duration > 0) ||
        !std::isfinite(end))
        return std::nullopt;
    std::vector<std::int64_t> order;
    // A clip on track 3 gives the order 3, 0, 1, 2, 4 and so on. A track number outside the range
    // is not tried at all.
    if (clip.track >= 0 && clip.track < kTrackCount) order.push_back(clip.track);
    for (std::int64_t t = 0; t < kTrackCount; ++t)
        if (t != clip.track) order.push_back(t);
    for (std::int64_t t : order) {
        bool free = true;
        for (const TimelineClip& o : project.clips) {
            if (o.track != t || !isSoundClip(project, o)) continue;
            // Clips that merely touch don't overlap: with sound from 0 to 2 on a track, a clip
            // starting at 2 still fits there.
            if (o.start + o.duration > start + kEpsilon && end - kEpsilon > o.start) {
                free = false;
                break;
            }
        }
        if (free) return t;
    }
    return std::nullopt;
}

TimelineClip detachedSoundClip(const TimelineClip& clip, std::int64_t track) {
    // Starting from a full copy carries over the timing, fades and volume. Whatever is not reset
    // below stays as it was in the video clip.
    TimelineClip sound = clip;
    sound.id = Uuid::random();
    sound.mediaRole = TimelineMediaRole::audio;
    sound.linkID.reset();
    sound.track = track;
    sound.adjustments = Adjustments{};
    sound.keyframes.clear();
    sound.effects.reset();
    sound.masks.reset();
    sound.colorGraph.reset();
    sound.opacity = 1;
    sound.scale = 1;
    sound.x = 0;
    sound.y = 0;
    return sound;
}

void insertDetachedAudio(StudioProject& project, const TimelineClip& sound, const MediaAsset& asset,
                         std::size_t videoIndex) {
    // The asset is written only when it differs from the stored one. If the project has no asset
    // with that identifier, nothing is added.
    for (std::size_t i = 0; i < project.assets.size(); ++i)
        if (project.assets[i].id == asset.id && !(project.assets[i] == asset)) project.assets.mutableAt(i) = asset;
    // videoIndex must be a valid position in the clip list. The reference is finished with before
    // push_back, which may move the elements it points into.
    TimelineClip& picture = project.clips.mutableAt(videoIndex);
    picture.mediaRole = TimelineMediaRole::video;
    picture.linkID.reset();
    project.clips.push_back(sound);
}

void toggleClipEnabled(StudioProject& project, const Uuid& clipID) {
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        if (project.clips[i].id != clipID) continue;
        TimelineClip& clip = project.clips.mutableAt(i);
        // A clip without the flag counts as enabled, so its first toggle stores false.
        clip.isEnabled = !clip.isEnabled.value_or(true);
        return;
    }
}

void setTrackEnabled(StudioProject& project, TimelineMediaRole role, std::int64_t track, bool enabled) {
    // The list of states is optional and is created on first use.
    if (!project.trackStates) project.trackStates.emplace();
    CowList<TimelineTrackState>& states = *project.trackStates;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].kind == role && states[i].index == track) {
            if (states[i].isEnabled != enabled) states.mutableAt(i).isEnabled = enabled;
            return;
        }
    // Reached only when no entry matches, so repeated calls don't pile up entries for the same
    // role and track.
    project.trackStates->push_back(TimelineTrackState{role, track, enabled});
}

}  // namespace kavri
