#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioLoudnessMeter.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {

// A one-clip audio project that plays the clip's sound exactly as the edit does (speed, effects,
// fades, volume curve and volume) from time 0, with no other track. Throws StudioError when the
// clip is missing, muted, on a switched-off track, not 0.4 s – 30 min long, spans more than two
// hours of source, or has no sound; the video engine's refusals pass through.
StudioProject loudnessAnalysisProject(const StudioProject& project, const Uuid& clipID);

// Names the state of a media file: its resolved path, size, modification time and file identity.
// Throws StudioError when it is not a regular file of at least one byte.
std::string audioSourceIdentity(const std::filesystem::path& file);

// Feeds `frames` frames of interleaved stereo 48 kHz samples, read through `read` (which must
// return exactly the frames asked for), into a loudness meter. Reports progress from 0.1 to 0.95 in
// steps of at least 0.02; checks the token and the 120-second limit of `uptime` (seconds) between
// reads of at most 4,096 frames.
AudioLoudnessMeasurement measureLoudness(const std::function<std::vector<float>(std::int64_t)>& read, std::int64_t frames,
                                         const std::function<void(double)>& progress,
                                         const dispatch::CancellationToken& token,
                                         const std::function<double()>& uptime = {});

// Measures the clip's own output (see loudnessAnalysisProject) and fails when its media file
// changes while it is read. Progress 0.1 once the sound is prepared, then as measureLoudness, then 1.
AudioLoudnessMeasurement measureClipLoudness(const StudioProject& project, const Uuid& clipID,
                                             const std::function<void(double)>& progress,
                                             const dispatch::CancellationToken& token,
                                             std::shared_ptr<ProcessedSoundSource> processedSound);

inline constexpr const char* kLoudnessClipMessage = "음소거되지 않은 0.4초–30분 오디오 클립을 선택하세요.";
inline constexpr const char* kLoudnessSourceMissingMessage = "오디오 원본 파일을 찾을 수 없습니다.";
inline constexpr const char* kLoudnessRangeMessage = "오디오 분석 범위를 확인하세요.";
inline constexpr const char* kLoudnessNoAudioMessage = "클립에 오디오가 없습니다.";
inline constexpr const char* kLoudnessSpanMessage = "분석 구간은 0.4초–30분으로 설정하세요.";
inline constexpr const char* kLoudnessTimeoutMessage = "분석 시간이 초과되었습니다.";
inline constexpr const char* kLoudnessSourceChangedMessage = "분석 중 원본이 변경되었습니다. 다시 분석하세요.";
inline constexpr const char* kLoudnessSampleCountMessage = "오디오 샘플 수가 맞지 않습니다.";

}  // namespace kavri::videoengine
