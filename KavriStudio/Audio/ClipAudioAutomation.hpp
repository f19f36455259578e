#pragma once

#include <optional>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// One volume keyframe: seconds from the clip's start and a linear gain (1 = unchanged).
// A curve is a list of points with strictly increasing times and distinct ids; between points
// the gain is linear, outside them it holds the end value, and an empty curve means gain 1.
struct AudioGainPoint {
    Uuid id;
    double time = 0;
    double gain = 1;

    friend bool operator==(const AudioGainPoint&, const AudioGainPoint&) = default;

    // Throws StudioError unless the curve is ordered, has distinct ids, at most 4096 points, and
    // every time lies in 0…duration (+1e-8) and every gain in 0…maxGain.
    static void validatePoints(const std::vector<AudioGainPoint>& points, double duration, double maxGain);
    // The curve's gain at a clip time (linear between points).
    static double interpolatedGain(const std::vector<AudioGainPoint>& points, double time);
    // The part of the curve between two clip times, rebased so that `from` becomes 0; new ids.
    static std::vector<AudioGainPoint> segment(const std::vector<AudioGainPoint>& points, double from, double to);
};

// Parameters of one ducking analysis: levels in dB, times in seconds.
struct DialogueDuckingSettings {
    double thresholdDB = -35;
    double reductionDB = -12;
    double attack = 0.12;
    double hold = 0.18;
    double release = 0.45;
    double lookahead = 0.05;

    friend bool operator==(const DialogueDuckingSettings&, const DialogueDuckingSettings&) = default;

    void validate() const;
};

// The analysed ducking of a music clip, with what it was computed from.
struct AudioDuckingCurve {
    std::vector<AudioGainPoint> points;
    DialogueDuckingSettings settings;
    std::vector<Uuid> sourceClipIDs;
    Text recipeFingerprint;
    Text sourceFingerprint;

    friend bool operator==(const AudioDuckingCurve&, const AudioDuckingCurve&) = default;
};

// A clip's volume automation: the user's keyframes (gains 0…4) and an optional ducking curve.
struct ClipAudioAutomation {
    bool isEnabled = true;
    std::vector<AudioGainPoint> manual;
    std::optional<AudioDuckingCurve> ducking;

    friend bool operator==(const ClipAudioAutomation&, const ClipAudioAutomation&) = default;

    // Validates against the clip's duration in seconds; a switched-off automation is checked too.
    void validate(double duration) const;
    // A copy with every point time multiplied by the factor and every point given a new id.
    ClipAudioAutomation scalingTime(double factor) const;
};

inline constexpr double kManualMaxGain = 4;
inline constexpr double kDuckingMaxGain = 1;
inline constexpr const char* kVolumeKeyframeMessage = "볼륨 키프레임의 시간과 값을 확인하세요.";
inline constexpr const char* kDuckingSettingsMessage = "덕킹 설정을 확인하세요.";
inline constexpr const char* kDuckingAnalysisMessage = "덕킹 분석 정보가 올바르지 않습니다.";

void to_json(Json& j, const AudioGainPoint& v);
void from_json(const Json& j, AudioGainPoint& v);
void to_json(Json& j, const DialogueDuckingSettings& v);
void from_json(const Json& j, DialogueDuckingSettings& v);
void to_json(Json& j, const AudioDuckingCurve& v);
void from_json(const Json& j, AudioDuckingCurve& v);
void to_json(Json& j, const ClipAudioAutomation& v);
void from_json(const Json& j, ClipAudioAutomation& v);

}  // namespace kavri
