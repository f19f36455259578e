#pragma once

#include <vector>

#include "Audio/AudioWaveform.hpp"
#include "Model/TimelineClip.hpp"

namespace kavri {

// The bars an audio clip's box shows: the source's peaks over the part the clip plays, scaled by
// the clip's volume, fades and volume automation, for the visible stretch of the box only.
namespace TimelineClipWaveform {

inline constexpr const char* kToolTip = "원본 채널 피크 · 볼륨·페이드·덕킹 반영";
inline constexpr double kMaximumBars = 8192;

struct Bars {
    double width = 1;   // of each bar, points
    double midY = 0;
    std::vector<double> x;           // centre of each drawn bar
    std::vector<double> halfHeight;  // matching x
};

// The part of its source that a clip plays, as waveforms slice it.
inline AudioSourceSlice sourceSlice(const TimelineClip& clip) {
    return AudioSourceSlice{clip.sourceIn, clip.duration, clip.playbackRate};
}

// The gain the box shows at `t` seconds into the clip (0 for a disabled or silent clip).
double gain(const TimelineClip& clip, double t);
// Bars over [visibleMinX, visibleMaxX) of a box `width` × `height` points (box coordinates).
// Nothing for a clip without length or an empty box or range.
Bars bars(const TimelineClip& clip, const AudioWaveform& waveform, double width, double height, double visibleMinX,
          double visibleMaxX);

}  // namespace TimelineClipWaveform
}  // namespace kavri
