#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "Model/Adjustments.hpp"

namespace kavri {

inline constexpr std::int64_t kAdjustmentsPresetLimit = 2'097'152;  // bytes
inline constexpr const char* kAdjustmentsPresetTooLarge = "프리셋 파일이 너무 큽니다.";

// Reads a shared adjustments preset: bounded, decoded as Adjustments and validated (its colour
// recipe and its colour values). A preset's LUT path is not taken over: a file handed around must
// not name the files this application opens next, so the LUT stays whatever the target had.
// Throws StudioError with a Korean message.
Adjustments readAdjustmentsPreset(const std::filesystem::path& path);

// The check a preset passes before it is applied or taken into the library: its AI colour recipe
// (with the recipe's own message), then every value within the limits of a colour node. The LUT
// path is not looked at, since applying a preset never takes it over. Throws a UserFacingError.
void validateAdjustmentsPreset(const Adjustments& preset);

// The preset as applied to a target: everything from the preset except the target's own LUT.
Adjustments adjustmentsFromPreset(const Adjustments& preset, const Adjustments& target);

}  // namespace kavri
