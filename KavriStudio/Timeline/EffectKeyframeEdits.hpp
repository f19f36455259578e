#pragma once

#include "Effects/EffectKeyframeProperty.hpp"
#include "Model/TimelineClip.hpp"

namespace kavri {

// The keyframe rules of the effect workspace's keyframe page, as pure edits of one clip. The
// clip's keyframes stay ordered by time (stably); the start key (time 0) and the end key (time =
// duration) always exist once any key was added, keep their times and cannot be deleted; an inner
// key's time lies on the frame grid strictly between its neighbours. Each edit throws StudioError
// with the rule it broke and leaves the clip to the caller.
//   0 ◆──────◆────────◆ duration
//   start   inner     end

inline constexpr const char* kKeyframeTimeMessage = "키프레임 시간을 확인하세요.";
inline constexpr const char* kKeyframeAddFailedMessage = "키프레임을 추가하지 못했습니다.";
inline constexpr const char* kKeyframeValueMessage = "키프레임 값을 확인하세요.";
inline constexpr const char* kKeyframePositionMessage = "위치는 ±1,000,000 px 안에서 설정하세요.";
inline constexpr const char* kKeyframeScaleMessage = "크기는 1–10,000% 안에서 설정하세요.";
inline constexpr const char* kKeyframeOpacityMessage = "불투명도는 0–100% 안에서 설정하세요.";
inline constexpr const char* kKeyframeFixedTimeMessage = "시작과 끝 키프레임의 시간은 고정되어 있습니다.";
inline constexpr const char* kKeyframeNeighbourTimeMessage = "이웃 키프레임 사이의 시간을 입력하세요.";
inline constexpr const char* kKeyframeKeepEndsMessage = "시작과 끝 키프레임은 유지됩니다.";

// Two key times closer than this are one time.
inline constexpr double kKeyframeTimeTolerance = 1e-8;

// Whether the key sits at the clip's start or end (within the tolerance).
bool isStartOrEndKeyframe(const MotionKeyframe& keyframe, double clipDuration);

struct InsertedEffectKeyframe {
    TimelineClip clip;
    Uuid keyframeID;  // the key at the clamped time: new, or the one already there
};

// Adds the start and end keys when missing, then a key at `time` (clamped to 0…duration) holding
// the motion there; an existing key within the tolerance is reused.
InsertedEffectKeyframe insertingEffectKeyframe(const TimelineClip& clip, double time);

// Sets one value of a key (model units; a time is snapped to the frame grid of `frameRate`).
TimelineClip settingEffectKeyframe(const TimelineClip& clip, const Uuid& keyframeID, EffectKeyframeProperty property,
                                   double value, double frameRate);

// Removes the key; an id no key has changes nothing.
TimelineClip removingEffectKeyframe(const TimelineClip& clip, const Uuid& keyframeID);

// The key's value of the property.
double keyframeValue(const MotionKeyframe& keyframe, EffectKeyframeProperty property);

}  // namespace kavri
