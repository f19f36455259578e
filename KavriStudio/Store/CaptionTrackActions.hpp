#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;

// Whole-track caption edits on the store's current project, each one undo step. They refuse
// outside the video workspaces, while the store is busy or an export runs, and for a track
// outside 0…15; a refused or failed action changes nothing (playback and history included).
// StudioError carries the message.

// The identifiers of the track's captions, in project order.
std::vector<Uuid> captionTrackClipIDs(const StudioStore& store, std::int64_t track);
// Moves every caption of the track by `offset` seconds (later when positive). All of them must
// stay within 0 s…24 h and pass the engine's timeline check; only their starts change. Empty when
// the track holds no caption or the offset is 0.
std::vector<Uuid> moveCaptionTrack(StudioStore& store, std::int64_t track, double offset);
// Removes every caption of the track; empty when it holds none.
std::vector<Uuid> deleteCaptionTrack(StudioStore& store, std::int64_t track);

inline constexpr const char* kCaptionTrackWorkspaceMessage = "영상 작업에서 자막을 편집하세요.";
inline constexpr const char* kCaptionTrackCheckMessage = "자막 트랙을 확인하세요.";
inline constexpr const char* kCaptionTrackOffsetMessage = "이동 시간을 확인하세요.";
inline constexpr const char* kCaptionTrackRangeMessage = "자막이 0초 이전 또는 24시간 이후로 이동합니다.";
inline constexpr double kCaptionTrackLatestEnd = 86'400;

}  // namespace kavri
