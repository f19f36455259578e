#pragma once

#include "Model/StudioProject.hpp"

namespace kavri {

// Whether the clip's speed may change: a video or audio file's clip that is neither an
// adjustment layer nor a caption.
bool supportsSpeedChange(const TimelineClip& clip, const StudioProject& project);

// The project's clip list with the clip's link group played at `speed` (1 normal, 0.1 … 10): the
// same stretch of source, so durations, fades, keyframes, automation and quick motion scale by
// old speed / new speed while starts stay. Pitch is kept unless `preservesAudioPitch` is false.
// Throws StudioError; the project is not changed.
CowList<TimelineClip> clipsChangingSpeed(const StudioProject& project, const Uuid& clipID, double speed,
                                         bool preservesAudioPitch);

inline constexpr const char* kClipSpeedRangeMessage = "영상·음원 클립의 속도는 10–1000%로 설정하세요.";
inline constexpr const char* kLinkedSpeedMismatchMessage = "시간이나 속도가 다른 클립은 연결을 해제한 뒤 조정하세요.";
inline constexpr const char* kMinimumOneFrameMessage = "지속 시간은 최소 한 프레임이어야 합니다.";

}  // namespace kavri
