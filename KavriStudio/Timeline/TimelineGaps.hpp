#pragma once

#include <optional>

#include "Model/StudioProject.hpp"
#include "Timeline/TimelineGapSelection.hpp"

namespace kavri {

// The empty stretch of the lane that contains `time`, between the last clip ending at or before
// it (or 0) and the next clip; none on a clip, after the lane's last clip, or on a lane with a
// clip of no length.
std::optional<TimelineGap> timelineGap(const StudioProject& project, const TimelineTrackKey& lane, double time);

// The clips with the gap closed: everything from its end on, on every track, moves left by its
// length. Throws StudioError when the gap changed, a clip overlaps it or a link spans it.
CowList<TimelineClip> clipsAfterGapDeletion(const StudioProject& project, const TimelineGap& gap);

inline constexpr const char* kGapChangedMessage = "빈 구간이 변경되었습니다. 다시 선택하세요.";
inline constexpr const char* kGapOverlapSuffix = " 클립이 빈 구간과 겹칩니다. 겹치는 구간을 먼저 편집하세요.";
inline constexpr const char* kGapLinkSpansMessage = "연결된 영상과 음원이 빈 구간 양쪽에 있습니다. 연결을 확인하세요.";

}  // namespace kavri
