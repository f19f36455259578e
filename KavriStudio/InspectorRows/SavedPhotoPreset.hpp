#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Model/Adjustments.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// A look the user saved under a name: complete adjustment values laid onto a photo layer, a clip
// or a colour node in one step. The user's presets form one library shared by every window, kept
// as a compact JSON array in "PhotoPresets.json" of the application support folder, in the order
// they were added. Names need not be unique; presets are told apart by `id` only.
struct SavedPhotoPreset {
    Uuid id = Uuid::random();
    Text name;
    Adjustments adjustments;

    friend bool operator==(const SavedPhotoPreset&, const SavedPhotoPreset&) = default;

    static constexpr std::int64_t kLibraryLimit = 50'000'000;  // bytes, read and written
    static constexpr const char* kLibraryTooLarge = "프리셋 보관함이 너무 큽니다.";
    static constexpr const char* kLibraryNotSaved = "프리셋 보관함을 저장하지 못했습니다.";

    static std::filesystem::path libraryPath();

    // The library in its file; any failure (no file, too large, not a library) gives an empty list.
    static std::vector<SavedPhotoPreset> loadLibrary(const std::filesystem::path& file = libraryPath());
    // The library decoded from the file's text; throws JsonDecodingError.
    static std::vector<SavedPhotoPreset> decodeLibrary(std::string_view text);
    // Replaces the library file with the list, atomically, creating its folder when missing. An
    // encoding over the limit is refused with kLibraryTooLarge and leaves the file alone.
    static void saveLibrary(const std::vector<SavedPhotoPreset>& presets, const std::filesystem::path& file = libraryPath());

    // One preset file: bounded, decoded and checked (readAdjustmentsPreset).
    static Adjustments readPresetFile(const std::filesystem::path& path);
    // The check before a preset is applied or imported (validateAdjustmentsPreset).
    static void validatePresetAdjustments(const Adjustments& adjustments);
    // The name a preset imported from the file takes: the file name without its last extension.
    static Text nameOfPresetFile(const std::filesystem::path& path);
};

void to_json(Json& j, const SavedPhotoPreset& v);
void from_json(const Json& j, SavedPhotoPreset& v);

}  // namespace kavri
