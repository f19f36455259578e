#pragma once

#include <filesystem>

#include "Audio/AudioBiquad.hpp"
#include "Audio/ClipAudioSettings.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

inline constexpr const char* kVoiceSettingsMessage = "음성 강화 설정을 확인하세요.";
inline constexpr const char* kVoiceMemoryMessage = "음성 강화 모델을 준비할 메모리가 부족합니다.";
inline constexpr const char* kVoiceFormatMessage = "음성 강화 오디오 형식이 올바르지 않습니다.";
inline constexpr const char* kVoiceShortReadMessage = "음성 강화 오디오를 끝까지 읽지 못했습니다.";
inline constexpr const char* kVoiceBadSampleMessage = "오디오에 올바르지 않은 샘플이 있습니다.";
inline constexpr const char* kVoiceDenoiseMessage = "음성 강화 처리에 실패했습니다.";
inline constexpr const char* kVoiceComputeMessage = "음성 강화 계산에 실패했습니다.";
inline constexpr const char* kVoiceLengthMessage = "음성 강화 결과 길이가 맞지 않습니다.";

// The low-cut and presence filters of one channel: an 80 Hz high-pass (skipped when off) and a
// 2.8 kHz peaking boost of 4 × clarity dB over 1.5 octaves.
struct VoiceEnhancementFilters {
    AudioBiquadState highPass;
    bool highPassBypassed = false;
    AudioBiquadState clarity;

    VoiceEnhancementFilters(bool highPassOn, double clarityAmount);
    static AudioBiquad highPassSection();
    static AudioBiquad claritySection(double clarityAmount);
};

namespace VoiceEnhancement {

// Turns the 48 kHz stereo file `source` into a voice-enhanced float CAF of the same length at
// `destination` (created new): each channel is denoised, low-cut, brightened, level-ridden while
// speech is heard and soft-clipped, blended with the untouched input by `amount`, then run through
// the settings' equaliser and, with `appliesStereoStage`, their channel matrix. Throws the
// settings' validation error, StudioError with the messages above, file errors, or Cancelled.
// A destination written partly before a failure is left for the caller to discard.
void process(const std::filesystem::path& source, const ClipAudioSettings& settings,
             const std::filesystem::path& destination, bool appliesStereoStage,
             const dispatch::CancellationToken& token = {});

}  // namespace VoiceEnhancement

}  // namespace kavri
