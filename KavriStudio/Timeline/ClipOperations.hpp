#pragma once

#include <optional>
#include <unordered_set>

#include "Model/StudioProject.hpp"

namespace kavri {

// Sets the label of every clip whose identifier is in `clipIDs` (none: no label).
void applyLabel(CowList<TimelineClip>& clips, std::optional<TimelineClipLabel> label,
                const std::unordered_set<Uuid>& clipIDs);

struct ClipDuplicate {
    CowList<TimelineClip> clips;      // the project's clips followed by the copies
    std::optional<Uuid> copyOfClip;   // the copy of the clip that was asked for
};

// Copies of the clip's link group placed so that the earliest starts where the sequence ends,
// named with " 복사", linked among themselves only, with new identifiers for keyframes, gain
// points, effects, masks and mask components. None when no clip has the identifier.
std::optional<ClipDuplicate> duplicatingAtEnd(const StudioProject& project, const Uuid& clipID);

struct ClipRippleDelete {
    CowList<TimelineClip> clips;
    double removedStart = 0;  // where the removed span began
};

// The clips without the clip's link group, later clips pulled back by the group's span. None
// when no clip has the identifier or the span is empty. Throws StudioError when another clip lies
// inside the span, or when the result fails the source-range check.
std::optional<ClipRippleDelete> rippleDeletingClip(const StudioProject& project, const Uuid& clipID);

inline constexpr const char* kCopyNameSuffix = " 복사";
inline constexpr const char* kRippleDeleteOverlapMessage =
    "같은 시간대에 다른 클립이 있습니다. 일반 삭제를 사용하거나 겹치는 구간을 먼저 편집하세요.";

}  // namespace kavri
