#pragma once

#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

struct ClipSplit {
    CowList<TimelineClip> clips;
    Uuid selectedClipID;  // the right piece of the clip that was asked for
};

// Cuts the clip and the members of its link group that the frame at `time` lies inside; the right
// pieces get new identifiers and the right side of the group a new link. None when the time is
// not finite or the clip is gone. Throws StudioError when the cut is refused.
std::optional<ClipSplit> splitClip(const StudioProject& project, const Uuid& clipID, double time);

// The clip's link group moved by the clip's change of start (no member before 0), the members of
// the clip's role also by its change of track; none when the time is not finite or the clip is
// gone. Throws StudioError when a member would leave tracks 1–16.
std::optional<std::vector<TimelineClip>> movedLinkGroup(const StudioProject& project, const Uuid& clipID, double start,
                                                        std::optional<int> track);

// Moves the clip's link group by the clip's change of start (no member before 0) and the clip's
// role by its change of track. The project's clips when the time is not finite or the clip is gone.
CowList<TimelineClip> moveClip(const StudioProject& project, const Uuid& clipID, double start,
                               std::optional<int> track);

inline constexpr const char* kSplitInsideFrameMessage = "클립 안쪽의 프레임에서 분할해 주세요.";
inline constexpr const char* kSplitOutsideFadeMessage = "페이드 바깥에서 분할해 주세요.";
inline constexpr const char* kTrackRangeMessage = "트랙 범위는 1–16입니다.";

}  // namespace kavri
