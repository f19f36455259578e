#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// The sound of a timeline as one stereo WAV file of 16- or 24-bit integers at 44.1 or 48 kHz:
// exactly round(duration × rate) frames of the timeline's mix, silence where the mix has none.

// Refuses (StudioError) other depths and rates, a duration that is not in (0, 2 h], and a file
// whose samples would not fit a WAV's 4 GB.
void validateWAVExportLimits(std::int64_t bitDepth, std::int64_t sampleRate, double duration);

// The bytes a file of `frames` stereo frames needs on its volume: the samples and 32 MiB of margin.
std::int64_t wavBytesRequired(std::int64_t frames, std::int64_t bitDepth);
// Refuses (StudioError) when the volume's available capacity is known and below that; an unknown
// capacity skips the check.
void checkWAVFreeSpace(std::optional<std::uintmax_t> available, std::int64_t frames, std::int64_t bitDepth);

// Renders into a hidden ".kavri-audio-<UUID>.wav" beside the destination and moves it in under
// its name only if that is still free; never writes over a file or a project media file, and
// leaves no file when it fails or is cancelled. Progress in steps of at least 1 %, at most 0.99
// until the file is in place, then 1.0. Throws StudioError, MediaError or dispatch::Cancelled.
void renderWAVToDestination(const std::filesystem::path& destination, const StudioProject& project, std::int64_t bitDepth,
                            std::int64_t sampleRate, const std::function<void(double)>& progress = {},
                            const dispatch::CancellationToken& token = {});

// Writes the mix into `file` (which must not exist), streaming 4,096 frames at a time.
void renderWAVMix(const StudioProject& project, const std::filesystem::path& file, std::int64_t bitDepth,
                  std::int64_t sampleRate, const std::function<void(double)>& progress = {},
                  const dispatch::CancellationToken& token = {});

inline constexpr const char* kWAVLimitsMessage = "WAV 설정과 길이를 확인하세요. 최대 2시간까지 내보낼 수 있습니다.";
inline constexpr const char* kWAVSizeMessage = "WAV 파일의 4GB 한도를 넘습니다. 구간을 나누거나 샘플률을 낮춰 주세요.";
inline constexpr const char* kWAVNameMessage = "WAV 파일 이름을 선택하세요.";
inline constexpr const char* kWAVNameTakenMessage = "같은 이름의 파일이 있습니다.";
inline constexpr const char* kWAVNameAppearedMessage = "같은 이름의 파일이 생겼습니다. 새 이름으로 내보내 주세요.";
inline constexpr const char* kWAVSpaceMessage = "WAV를 저장할 공간이 부족합니다.";
inline constexpr const char* kWAVBadSampleMessage = "오디오 믹스에 올바르지 않은 값이 있습니다.";

}  // namespace kavri
