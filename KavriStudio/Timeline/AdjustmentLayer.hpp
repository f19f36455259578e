#pragma once

#include "Model/StudioProject.hpp"

namespace kavri {

// A new adjustment layer at the playhead's frame (not before 0) reaching to the end of the
// timeline (5 s when the playhead is at or past it), on the video track above the highest
// picture clip it covers. Throws StudioError when that track would be above the sixteenth.
TimelineClip adjustmentLayerAt(const StudioProject& project, double playhead);

inline constexpr const char* kAdjustmentLayerName = "조정 레이어";
inline constexpr const char* kNoTrackAboveMessage = "조정 레이어를 놓을 상위 영상 트랙이 없습니다. 최상위 트랙을 비워 주세요.";

}  // namespace kavri
