#pragma once

#include <filesystem>

#include "Audio/ClipAudioSettings.hpp"
#include "Model/Adjustments.hpp"
#include "Modules/ResourceModuleFormat.hpp"

namespace kavri {

inline constexpr const char* kModulePresetPathMessage = "모듈 프리셋에는 외부 파일 경로를 넣을 수 없습니다.";
inline constexpr const char* kModuleImageMessage = "모듈 이미지 크기 또는 형식을 확인하세요.";
inline constexpr const char* kModulePresetTooLargeMessage = "로컬 작업 파일이 너무 큽니다.";
// A preset file that does not decode as the settings record of its kind.
inline constexpr const char* kModulePresetUnreadableMessage = "모듈 프리셋을 읽을 수 없습니다.";

inline constexpr std::int64_t kModulePresetLimit = 128'000;
inline constexpr std::int64_t kModuleLutByteLimit = 16'777'216;
inline constexpr int kModuleImageSideLimit = 16'384;
inline constexpr long long kModuleImagePixelLimit = 80'000'000;

// Reads a colour preset of a module: bounded, decoded, without an outside LUT path, and forming a
// valid colour graph as a clip correction. `pathMessage` is what a LUT path is refused with.
Adjustments readModuleColorPreset(const std::filesystem::path& file, const char* pathMessage);
// Reads an audio preset of a module: bounded, decoded and validated.
ClipAudioSettings readModuleAudioPreset(const std::filesystem::path& file);

// The content check of one extracted resource by its kind; throws the kind's refusal.
void checkModuleResource(const ResourceModuleManifest::Resource& resource, const std::filesystem::path& file);

}  // namespace kavri
