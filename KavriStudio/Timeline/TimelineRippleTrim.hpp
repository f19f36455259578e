#pragma once

#include <optional>

#include "Model/StudioProject.hpp"

namespace kavri {

enum class TimelineRippleDirection { previous, next };

// Removing the stretch between the edit time and the nearest edit point of a reference lane from
// every track at once, pulling what follows left so all tracks stay in step.
struct TimelineRippleResult {
    CowList<TimelineClip> clips;
    double removedLower = 0;
    double removedUpper = 0;
    int targetTrack = 0;
    std::optional<Uuid> selectedClipID;

    // None when there is no stretch to remove; throws the project check's and quick motion's errors.
    static std::optional<TimelineRippleResult> compute(const StudioProject& project, const std::optional<Uuid>& selected,
                                                       TimelineRippleDirection direction, double time);
    // The clip whose lane gives the edit points (the edit time already frame-rounded).
    static const TimelineClip* referenceClip(const StudioProject& project, const std::optional<Uuid>& selected,
                                             TimelineRippleDirection direction, double time);
    // 0 ordinary pictures, 1 captions, titles, adjustment layers and rendered text, 2 sound.
    static int referencePriority(const TimelineClip& clip, const StudioProject& project);
};

inline constexpr const char* kRippleTrimNothingStatus = "현재 편집점에서 지울 구간이 없습니다";

}  // namespace kavri
