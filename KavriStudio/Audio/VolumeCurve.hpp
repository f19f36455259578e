#pragma once

#include <optional>
#include <vector>

#include "Audio/ClipAudioAutomation.hpp"

namespace kavri {

// What the effective volume curve reads of a timeline clip: seconds, a linear volume and its
// automation (absent when the clip has none).
struct VolumeCurveClip {
    double duration = 0;
    double volume = 1;
    double fadeIn = 0;
    double fadeOut = 0;
    std::optional<ClipAudioAutomation> audioAutomation;
};

inline constexpr const char* kVolumeCurveTooComplexMessage = "볼륨 곡선이 너무 복잡합니다. 키프레임 수를 줄여 주세요.";
inline constexpr const char* kVolumeKeyframesTooCloseMessage = "볼륨 키프레임 사이의 간격을 넓혀 주세요.";

// The fade factor at clip time t: the smaller of the fade-in and fade-out ramps, each 0…1.
double clipFadeFactor(const VolumeCurveClip& clip, double t);

// Points whose straight-line interpolation stays within `tolerance` (a linear gain difference) of
// volume × manual × ducking × fade at every instant of the clip. Throws StudioError when the curve
// would need more than 32,768 points or a span too short to halve.
std::vector<AudioGainPoint> effectiveVolumeCurve(const VolumeCurveClip& clip, double tolerance);

// The recursive step of effectiveVolumeCurve over t0…t1: appends the points of the span, halving
// it while the product's bend exceeds the tolerance.
void appendVolumeRamp(int depth, std::vector<AudioGainPoint>& output, const std::vector<AudioGainPoint>& manual,
                      const std::vector<AudioGainPoint>& ducking, const VolumeCurveClip& clip, double t0, double t1,
                      double tolerance);

// The effective curve of any clip value carrying duration, volume, fadeIn, fadeOut and audioAutomation.
template <class Clip>
    requires requires(const Clip& c) { c.duration; c.volume; c.fadeIn; c.fadeOut; c.audioAutomation; }
std::vector<AudioGainPoint> effectiveVolumeCurve(const Clip& clip, double tolerance) {
    return effectiveVolumeCurve(
        VolumeCurveClip{clip.duration, clip.volume, clip.fadeIn, clip.fadeOut, clip.audioAutomation}, tolerance);
}

}  // namespace kavri
