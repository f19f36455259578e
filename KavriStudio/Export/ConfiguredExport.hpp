#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "Export/ExportSettings.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Writes one movie (H.264, HEVC or ProRes 422 picture with optional AAC sound) or one AAC sound
// file from a project's timeline, as the settings ask. Refuses an unsafe destination before any
// work; composes every frame with the timeline compositor, mixes the sound, encodes into a
// hidden ".kavri-video-<UUID>.<ext>" beside the destination and moves it in under its name only
// when complete and only if the name is still free. Nothing is ever written over, and a failed or
// cancelled export leaves no file. Progress runs from 0 to at most 0.99, then 1.0 once the file
// is in place; it is called on the calling thread. Returns the Korean reason why automatic masks
// were exported empty (their model is missing or damaged), none when nothing was left out.
// Throws StudioError (Korean), MediaError, or dispatch::Cancelled when the token is cancelled.
std::optional<std::string> exportConfigured(const StudioProject& project, const std::filesystem::path& destination,
                      const VideoExportSettings& settings, av::MovieContainer container,
                      const std::function<void(double)>& progress = {}, const dispatch::CancellationToken& token = {});

// The tuning that only benchmarks change.
struct ConfiguredExportTuning {
    int encoderThreadCount = 0;  // 0: as many as the encoder makes use of
};
std::optional<std::string> exportConfigured(const StudioProject& project, const std::filesystem::path& destination,
                                            const VideoExportSettings& settings, av::MovieContainer container,
                                            const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                                            const ConfiguredExportTuning& tuning);

// Whether a sound track of the composition holds sound, not only the silent padding.
bool compositionHasSound(const av::Composition& composition);

inline constexpr const char* kContainerMismatchMessage = "파일 형식과 영상 코덱이 맞지 않습니다.";
inline constexpr const char* kExtensionMismatchMessage = "파일 확장자와 선택한 영상 코덱이 다릅니다.";
inline constexpr const char* kNoOverwriteMessage = "기존 파일 또는 원본에 덮어쓸 수 없습니다. 새 이름으로 내보내세요.";
inline constexpr const char* kNoAudioToExportMessage = "내보낼 오디오가 없습니다.";
inline constexpr const char* kNoVideoClipsMessage = "영상 클립이 없습니다. AAC · M4A 형식을 선택하세요.";
inline constexpr const char* kNoTracksMessage = "선택한 설정으로 내보낼 트랙이 없습니다.";
inline constexpr const char* kEncoderSettingsMessage = "이 Mac에서 코덱·해상도·프레임률 조합을 인코딩할 수 없습니다.";
inline constexpr const char* kEncodingFailedMessage = "영상 인코딩에 실패했습니다.";
inline constexpr const char* kFinishFailedMessage = "출력 파일을 마무리하지 못했습니다.";

}  // namespace kavri
