#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Renders the stereo 48 kHz file at `source` played at `rate` (0.1…10) into a new float CAF at
// `target`, exactly speedAdjustedFrameCount frames: time-stretched with its pitch kept, or, with
// `preservesPitch` off or at rate 1, resampled so that pitch follows speed. The work happens in a
// hidden folder beside the target and the finished file is moved in unless the name is taken, so
// the target is either absent or complete. Throws StudioError, file errors or Cancelled.
void renderPitchPreservedSpeedAudio(const std::filesystem::path& source, bool preservesPitch,
                                    const std::filesystem::path& target, std::optional<std::int64_t> expectedFrames,
                                    double rate, dispatch::CancellationToken token = {});

// The varispeed branch: a windowed-sinc resampler reading source frame n × rate for output frame
// n, low-passed below the new Nyquist frequency when speeding up, with no delay. Mono or stereo.
void renderVarispeedAudio(const std::filesystem::path& source, const std::filesystem::path& output,
                          std::optional<std::int64_t> expectedFrames, double rate,
                          dispatch::CancellationToken token = {});

inline constexpr const char* kSpeedRenderRateMessage = "오디오 속도는 10~1000%로 설정하세요.";
inline constexpr const char* kSpeedRenderFormatMessage = "배속 처리에 필요한 오디오 형식이 올바르지 않습니다.";
inline constexpr const char* kSpeedRenderTargetExistsMessage = "배속 오디오 저장 위치에 파일이 있습니다.";
inline constexpr const char* kSpeedRenderSpaceMessage = "배속 오디오를 처리할 공간이 부족합니다.";
inline constexpr const char* kSpeedRenderValueMessage = "배속 오디오 계산에 실패했습니다.";
inline constexpr const char* kSpeedRenderLengthMessage = "배속 오디오 길이가 일치하지 않습니다.";

}  // namespace kavri
