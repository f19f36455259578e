#pragma once

#include <vector>

#include "Model/StudioProject.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {

// Clips for a whole imported asset, placed after the clips of its media role on track 0 (sound
// for an audio file, picture otherwise). A video's sound goes to the lowest audio track that is
// free over the new range. Returned for the caller to insert; throws StudioError on refusal.
std::vector<TimelineClip> placeAudioOnFreeTrack(const StudioProject& project, const MediaAsset& asset);

// Clips for an imported asset in the project's workspace: in the audio workspace only sound,
// after the audio clips of track 0 (none for a photo or a video without sound); elsewhere as
// placeAudioOnFreeTrack. Throws StudioError on refusal.
std::vector<TimelineClip> audioWorkspaceInsertion(const StudioProject& project, const MediaAsset& asset);

// Throws StudioError kLinkedSourceRangeMessage when a clip of a linked group runs past the end
// of its timed source (1 µs slack).
void validateLinkedSourceRanges(const StudioProject& project);

inline constexpr const char* kNoFreeAudioTrackMessage = "오디오를 배치할 빈 트랙이 없습니다.";

}  // namespace kavri
