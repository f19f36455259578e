/*
 * Turns a preset file into a checked Adjustments value by a bounded read, a decode and a
 * validation, and merges such a value into a target.
 */
#include "InspectorRows/AdjustmentsPresetFile.hpp"

#include "Color/BasicVideoColorGraph.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

constexpr const char* kUnreadablePreset = "프리셋 파일을 읽을 수 없습니다.";
constexpr const char* kInvalidPreset = "프리셋의 보정 값이 올바르지 않습니다.";

}  // namespace

Adjustments readAdjustmentsPreset(const std::filesystem::path& path) {
    Bytes bytes = readRegularFile(path.string(), kAdjustmentsPresetLimit, kAdjustmentsPresetTooLarge);
    Adjustments preset;
    // The read stays outside the try block, so its own errors, such as the one for size, are not
    // replaced by the general message.
    try {
        preset = json::decodeText<Adjustments>(bytes.view());
    } catch (...) {
        // The decoder's own texts are English and technical.
        throw StudioError(kUnreadablePreset);
    }
    validateAdjustmentsPreset(preset);
    return preset;
}

void validateAdjustmentsPreset(const Adjustments& preset) {
    if (preset.ownColor) preset.ownColor->validate();
    if (!isValidForColorNode(preset)) throw StudioError(kInvalidPreset);
}

Adjustments adjustmentsFromPreset(const Adjustments& preset, const Adjustments& target) {
    // Copying everything first carries new fields along without a change here. A target without a
    // LUT ends up without one.
    Adjustments applied = preset;
    applied.lutPath = target.lutPath;
    return applied;
}

}  // namespace kavri
