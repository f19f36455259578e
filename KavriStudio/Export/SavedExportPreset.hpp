#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Export/ExportSettings.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

enum class ExportPresetKind { image, video, audio };
KAVRI_ENUM(ExportPresetKind, {ExportPresetKind::image, "image"}, {ExportPresetKind::video, "video"},
           {ExportPresetKind::audio, "audio"})

// A user's named export settings, stored newest first as one JSON list in the user defaults.
// Entries this version cannot read or use are kept as they were stored and written back after
// the usable ones, so one damaged entry never costs the user the others.
struct SavedExportPreset {
    Uuid id = Uuid::random();
    std::string name;
    ExportPresetKind kind = ExportPresetKind::video;
    ExportSettings settings;
    Date modified;

    static constexpr const char* kDefaultsKey = "KAVRI.NamedExportPresets.v1";
    static constexpr std::size_t kMaximumCount = 100;
    static constexpr std::size_t kMaximumNameBytes = 240;
    static constexpr std::size_t kMaximumStoredBytes = 1'000'000;

    // The usable presets, newest first; nothing when the stored data is missing or too large.
    static std::vector<SavedExportPreset> load(const UserDefaults& defaults, const std::string& key = kDefaultsKey);
    bool isValid() const;
    // Stores a new preset, or replaces the newest one of the same kind whose name matches
    // ignoring letter case (keeping its identifier). Throws StudioError; nothing is written then.
    static SavedExportPreset save(const std::string& name, ExportPresetKind kind, const ExportSettings& settings,
                                  const StudioProject& project, UserDefaults& defaults, Date now = Date::now(),
                                  const std::string& key = kDefaultsKey);
    static void remove(const Uuid& id, UserDefaults& defaults, const std::string& key = kDefaultsKey);
    // Stable: presets saved at the same moment keep their order.
    static void sortNewestFirst(std::vector<SavedExportPreset>& presets);

    friend bool operator==(const SavedExportPreset&, const SavedExportPreset&) = default;
};

void to_json(Json& j, const SavedExportPreset& v);
void from_json(const Json& j, SavedExportPreset& v);

// A preset that comes with the application: it replaces the whole movie part or the whole
// picture part of the settings.
struct BuiltInExportPreset {
    std::string label;
    std::optional<VideoExportSettings> video;
    std::optional<ImageExportSettings> image;

    // Applies the preset to `settings`, leaving the other part unchanged.
    ExportSettings applied(ExportSettings settings) const;
};

const BuiltInExportPreset& builtInAudioPreset();
// Share, UHD HEVC, ProRes, HLG, PQ: in the order the presets menu offers them.
const std::vector<BuiltInExportPreset>& builtInMoviePresets();
const std::vector<BuiltInExportPreset>& builtInPicturePresets();

inline constexpr const char* kPresetNameMessage = "프리셋 이름을 240바이트 이내로 입력하세요.";
inline constexpr const char* kPresetKindMessage = "프리셋 형식과 코덱이 맞지 않습니다.";
inline constexpr const char* kPresetCountMessage = "내보내기 프리셋은 최대 100개까지 저장할 수 있습니다.";

}  // namespace kavri
