#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Audio/ClipAudioAutomation.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {

// Dialogue ducking: the level of the chosen dialogue clips, as the engine mixes them, in 20 ms
// windows over a music clip's span, its speech regions, and the volume curve that lowers the
// music while people speak, with the fingerprints that tell when it no longer fits.
struct DialogueDuckingAnalyzer {
    struct Result {
        AudioDuckingCurve curve;
        int activeRegions = 0;
    };
    struct Region {
        double start = 0;
        double end = 0;
        friend bool operator==(const Region&, const Region&) = default;
    };

    static constexpr double kWindow = 0.02;
    static constexpr std::int64_t kMaxWindows = 91000;
    static constexpr double kTimeLimit = 120;

    // Analyses the dialogue clips (ids in `dialogue`) under the music clip. Progress 0.1 once the
    // sound is prepared, up to 0.95 while reading, 1.0 at the end. Throws StudioError (Korean),
    // the engine's refusals, or dispatch::Cancelled.
    static Result analyze(const StudioProject& project, const Uuid& musicClipID, const std::set<Uuid>& dialogue,
                          const DialogueDuckingSettings& settings, const std::function<void(double)>& progress,
                          const dispatch::CancellationToken& token,
                          std::shared_ptr<ProcessedSoundSource> processedSound,
                          const std::function<double()>& uptime = {});

    // Speech regions in window levels (linear) whose first window starts at `firstWindowStart`: a
    // region opens at the threshold, closes 6 dB below it, and counts when it spans 3 windows.
    static std::vector<Region> detectRegions(const std::vector<double>& levels, double firstWindowStart,
                                             double thresholdDB);
    // The ducking gain points of a music clip (times from its start, gains 0…1) for the regions.
    static std::vector<AudioGainPoint> buildCurve(std::vector<Region> regions, const DialogueDuckingSettings& settings,
                                                  double clipStart, double clipDuration);
    // What the analysis was made from: the music clip's place, every requested dialogue clip and
    // their assets, the track states and the settings, as a SHA-256 text.
    static std::string recipeFingerprint(const StudioProject& project, const TimelineClip& music,
                                         const std::set<Uuid>& dialogue, const DialogueDuckingSettings& settings);
    // The state of every source file (path, size, modification time, identity), as a SHA-256 text.
    static std::string sourceFingerprint(const StudioProject& project, const TimelineClip& music,
                                         const std::set<Uuid>& dialogue);
    // Whether the clip's ducking curve no longer fits the project (its recipe changed).
    static bool isStale(const StudioProject& project, const TimelineClip& music);
};

inline constexpr const char* kDuckingRequestMessage = "음악 클립과 대사를 선택하세요. 분석 구간은 최대 30분입니다.";
inline constexpr const char* kDuckingNoDialogueMessage = "음악과 겹치는 활성 대사 클립을 선택하세요.";
inline constexpr const char* kDuckingSourceMissingMessage = "대사 원본 파일을 찾을 수 없습니다.";
inline constexpr const char* kDuckingNoAudioMessage = "대사에 오디오가 없습니다.";
inline constexpr const char* kDuckingTooLongMessage = "분석 구간이 너무 깁니다.";
inline constexpr const char* kDuckingTimeoutMessage = "분석 시간이 초과되었습니다. 구간을 나눠 다시 분석하세요.";
inline constexpr const char* kDuckingBadSampleMessage = "대사 샘플에 잘못된 값이 있습니다.";
inline constexpr const char* kDuckingNoSpeechMessage = "대사 구간을 찾지 못했습니다. 감도를 조정하세요.";
inline constexpr const char* kDuckingSourceChangedMessage = "분석 중 원본이 변경되었습니다. 다시 분석하세요.";

}  // namespace kavri::videoengine
