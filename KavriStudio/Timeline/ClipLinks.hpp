#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// A clip without a role of its own whose asset is a video file: picture and sound in one clip.
bool isCombinedVideoClip(const StudioProject& project, const TimelineClip& clip);
// Its sound is present or not yet known (the asset's audio flag is true or absent).
bool mayHaveSound(const MediaAsset& asset);

// Whether `other` could be linked to `clip`: an unlinked clip of the same asset in the other
// role with the same start, source start, duration and speed (within a microsecond), any track.
bool isLinkCandidate(const StudioProject& project, const TimelineClip& other, const TimelineClip& clip);
// The link candidates of the clip in project order.
std::vector<TimelineClip> linkCandidates(const StudioProject& project, const TimelineClip& clip);

void assignLinkID(StudioProject& project, const Uuid& linkID, const std::unordered_set<Uuid>& clipIDs);
void removeLink(StudioProject& project, const Uuid& linkID);

// The first audio track, the clip's own number first and then 0…15, where no sound clip overlaps
// the clip's time (1 µs slack); none when the clip's time is not usable or every track is taken.
std::optional<std::int64_t> freeAudioTrack(const StudioProject& project, const TimelineClip& clip);
// The sound of a video clip as a clip of its own on `track`: same timing and sound settings, no
// picture settings, no link.
TimelineClip detachedSoundClip(const TimelineClip& clip, std::int64_t track);
// Stores `asset` over the project's asset with its identifier, makes the clip at `videoIndex`
// picture only and unlinked, and appends `sound`.
void insertDetachedAudio(StudioProject& project, const TimelineClip& sound, const MediaAsset& asset,
                         std::size_t videoIndex);

// Flips the first clip with the identifier between enabled and disabled (absent counts as enabled).
void toggleClipEnabled(StudioProject& project, const Uuid& clipID);
// Sets the track's entry in the track states, appending one when the track has none.
void setTrackEnabled(StudioProject& project, TimelineMediaRole role, std::int64_t track, bool enabled);

inline constexpr const char* kNoSoundInVideoMessage = "이 영상에는 오디오가 없습니다.";
inline constexpr const char* kNoFreeAudioTrackForDetachMessage = "오디오를 배치할 빈 트랙이 없습니다.";

}  // namespace kavri
