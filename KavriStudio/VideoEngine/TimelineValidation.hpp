#pragma once

#include "Model/StudioProject.hpp"

namespace kavri::videoengine {

inline constexpr const char* kEmptyTimelineMessage = "타임라인에 클립을 추가해 주세요.";
inline constexpr const char* kQuickMotionMessage = "시작·끝 모션의 시간·거리·곡선 값을 확인하세요.";
// The next three are followed by the clip's name.
inline constexpr const char* kClipValuesMessagePrefix = "클립 변형·볼륨·페이드 값이 잘못되었습니다: ";
inline constexpr const char* kKeyframeMessagePrefix = "키프레임 값 또는 시간이 잘못되었습니다: ";
inline constexpr const char* kDuplicateKeyframeMessagePrefix = "같은 시간의 키프레임이 중복되었습니다: ";
inline constexpr const char* kOverlapMessage =
    "같은 트랙에서 클립이 겹칩니다. 다른 트랙으로 옮기거나 시작 시간을 조절해 주세요.";

inline constexpr double kMaxClipVolume = 4;
// Neighbours on one track may touch within this many seconds of rounding.
inline constexpr double kOverlapTolerance = 0.000001;

// The gate before a timeline becomes media, and before an edit is committed: the project rules,
// then every clip's values and keyframes in stored order, then overlaps within each (role, track).
// Throws StudioError with the first failure; errors of the project check pass through unchanged.
// Pure: any thread may call it.
void validate(const StudioProject& project);
// The same verdict for a project whose records other than the clips not shared with `base` are
// known to be valid: those clips' values and keyframes, then overlaps over every clip.
void validateClipChanges(const StudioProject& project, const StudioProject& base);

}  // namespace kavri::videoengine
