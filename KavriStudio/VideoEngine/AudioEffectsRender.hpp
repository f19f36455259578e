#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Audio/ClipAudioSettings.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/AudioEffectsCacheLease.hpp"
#include "VideoEngine/AudioEffectsCacheStorage.hpp"

namespace kavri::videoengine {

inline constexpr const char* kAudioCacheSpaceMessage = "오디오 효과 캐시를 저장할 공간이 부족합니다.";
inline constexpr const char* kAudioSourceMissingMessage = "오디오 원본 파일을 찾을 수 없습니다.";
inline constexpr const char* kAudioNoTrackMessage = "원본에 오디오 트랙이 없습니다.";
inline constexpr const char* kAudioDecodeMessage = "오디오 디코딩에 실패했습니다.";
inline constexpr const char* kAudioEffectComputeMessage = "오디오 효과 계산에 실패했습니다.";
inline constexpr const char* kAudioTimeRangeMessage = "오디오 시간 범위가 올바르지 않습니다.";
inline constexpr const char* kReverbComputeMessage = "리버브 계산에 실패했습니다.";
inline constexpr const char* kProcessedLengthMessage = "배속 오디오 길이가 맞지 않습니다. 다시 재생해 주세요.";
inline constexpr const char* kSourceChangedMessage = "효과 처리 중 원본 오디오가 변경되었습니다. 다시 재생해 주세요.";

// What the cache hands one render.
struct AudioEffectsRenderJob {
    std::filesystem::path directory;
    std::filesystem::path finalURL;
    AudioEffectsCacheStorage storage;
    std::function<void()> onRelease;
    std::int64_t frameCount = 0;
    std::int64_t requiredBytes = 0;
    std::filesystem::path workingFolder;
    bool speedChange = false;
    std::string source;
    av::MediaTimeRange range;
    ClipAudioSettings settings;
    double rate = 1;
    bool preservesPitch = true;
    std::string sourceIdentity;
};

// A text that changes when the file at `path` is replaced or modified: its resolved path, size,
// modification time and file identity. StudioError when it is not a regular non-empty file; the
// file system's error when it cannot be examined.
std::string audioSourceIdentity(const std::string& path);

// Makes one cache file: waits for the render gate, decodes the range to 48 kHz stereo float, applies
// voice enhancement, equaliser, reverb and the channel matrix, then the speed change, checks the
// result and installs it through the storage. The working folder is always removed and the gate
// always released. Returns a lease on the installed (or an equal, already installed) file.
std::shared_ptr<AudioEffectsCacheLease> renderProcessedAudio(const AudioEffectsRenderJob& job,
                                                             const dispatch::CancellationToken& token,
                                                             AudioEffectsRenderGate& gate = AudioEffectsRenderGate::shared());

// Decodes `range` of `source` into a new float CAF `output` of exactly round(duration × 48000)
// frames, filtered through the settings' equaliser and, with `applyMix`, their channel matrix.
void renderSourceStage(const std::string& source, const av::MediaTimeRange& range, const ClipAudioSettings& settings,
                       const std::filesystem::path& output, bool applyMix, const dispatch::CancellationToken& token);

// The settings' reverb over `input` followed by their channel matrix, into a new file of the same length.
void renderReverbStage(const std::filesystem::path& input, const ClipAudioSettings& settings,
                       const std::filesystem::path& output, const dispatch::CancellationToken& token);

}  // namespace kavri::videoengine
