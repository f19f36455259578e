#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Multicam/MulticamOffsetEstimation.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Timeline/MulticamSession.hpp"

namespace kavri {

inline constexpr const char* kMulticamSyncAngleCountMessage = "영상을 2–4개 선택하세요.";
inline constexpr const char* kMulticamSyncTimeLimitMessage = "동기 분석 시간이 초과되었습니다. 구간을 줄여 주세요.";
inline constexpr const char* kMulticamSyncSourceChangedMessage = "분석 중 원본이 변경되었습니다.";
inline constexpr const char* kMulticamSourceMissingPrefix = "원본 파일을 찾을 수 없습니다: ";
inline constexpr const char* kMulticamNoTrackInfix = " 트랙이 없습니다: ";
inline constexpr const char* kMulticamSourceLengthPrefix = "원본 길이를 확인하세요: ";
inline constexpr const char* kMulticamSyncStretchMessage = "동기 분석 구간은 4초–30분으로 선택하세요.";
inline constexpr const char* kMulticamSyncNoSoundMessage = "동기용 오디오가 없습니다.";
inline constexpr const char* kMulticamSyncTimeMessage = "오디오 시간 정보가 올바르지 않습니다.";
inline constexpr const char* kMulticamSyncSampleMessage = "오디오 샘플이 올바르지 않습니다.";

// Lines up camera angles against one fixed audio reference by their sound, probes a medium that
// becomes an angle, and fingerprints source files so that a change under the window is noticed.
// Every call stands alone; none keeps state.
struct MulticamAudioSynchronizer {
    using Match = MulticamSyncMatch;
    struct Result {
        std::map<Uuid, Match> matches;  // by angle asset id
        std::vector<Uuid> unresolved;   // in the order the angles were given
        friend bool operator==(const Result&, const Result&) = default;
    };
    // 5 ms loudness bins of an angle's stretch; bin 0 sits at source time `lower`.
    struct Envelope {
        std::vector<float> bins;
        double lower = 0;
    };
    // Monotonic seconds; the process's steady clock when empty.
    using Uptime = std::function<double()>;

    // Places each angle against `audio` by sound, within one 120 s limit on `uptime` for all of
    // them. An angle that is the reference itself matches at 0 with confidence 1 unread; one whose
    // sound cannot be read or does not match is unresolved. Blocking: run it off the main thread.
    // `progress` gets (i + 1) / n after each angle, on the calling thread. Throws
    // dispatch::Cancelled, StudioError (angle count, time limit, a fault of the reference, a
    // source changed during the analysis) and media errors of the reference.
    static Result synchronize(const std::vector<MulticamAngle>& angles, const MulticamAngle& audio,
                              const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                              const Uptime& uptime = {});

    // The asset as an angle at offset 0 over the time range of its first video (or audio) track,
    // cut at the asset's duration. Blocking.
    static MulticamAngle makeAngle(const MediaAsset& asset, bool video);

    // "id|standardised path|size|modification seconds|file identity" per asset, in order;
    // compared only within one run of the program. Throws kMulticamSourceMissingPrefix + name for
    // a missing, non-regular or empty file.
    static std::vector<std::string> sourceSignatures(const std::vector<MediaAsset>& assets);
    static std::string sourceSignature(const MediaAsset& asset);

    // The root mean square of (left² + right²) / 2 per 5 ms bin of [lower, upper], decoded at
    // 8 kHz stereo; a bin without frames is 0.
    static Envelope loudnessEnvelope(const MulticamAngle& angle, double startedAt, const dispatch::CancellationToken& token,
                                     const Uptime& uptime = {});

    static constexpr double kTimeLimit = 120;
    static constexpr int kSampleRate = 8000;
    static constexpr double kLeastStretch = 4;
    static constexpr double kMostStretch = 1800;
};

}  // namespace kavri
