#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

// A caption look the user saved under a name.
struct SavedCaptionAppearance {
    Uuid id = Uuid::random();
    Text name;  // stored trimmed
    CaptionAppearance appearance;
    Date modified;

    friend bool operator==(const SavedCaptionAppearance&, const SavedCaptionAppearance&) = default;
};

void to_json(Json& j, const SavedCaptionAppearance& v);
void from_json(const Json& j, SavedCaptionAppearance& v);

// The user's saved caption looks, at most 100, kept whole as one compact JSON document
// {"version": 1, "presets": [...]} under kDefaultsKey. Every operation reads the document afresh,
// checks all of it and writes it back whole; a damaged document blocks every change until it is
// replaced. Failures are StudioError with Korean messages; a failed operation writes nothing.
class CaptionAppearancePresetLibrary {
public:
    explicit CaptionAppearancePresetLibrary(UserDefaults& defaults) : defaults_(&defaults) {}

    // Newest first; equal dates by name in plain byte order, then in stored order.
    std::vector<SavedCaptionAppearance> load() const;
    // A new saved look, or the one with `overwriting` replaced in place of its old entry (moved to
    // the end of the stored list). The name is trimmed and must not equal another's ignoring case.
    SavedCaptionAppearance save(const std::string& name, const CaptionAppearance& appearance,
                                std::optional<Uuid> overwriting = std::nullopt) const;
    // Gives the saved look a new name; it keeps its appearance and takes a new date.
    SavedCaptionAppearance replace(const Uuid& id, const std::string& name) const;
    // Removes the saved look; an identifier that is not stored is not a failure.
    void remove(const Uuid& id) const;
    void store(const std::vector<SavedCaptionAppearance>& presets) const;

    // Not blank after trimming, at most 240 UTF-8 bytes untrimmed, no control or format character.
    static void validateName(const std::string& name);

    static constexpr const char* kDefaultsKey = "KAVRI.CaptionAppearancePresets.v1";
    static constexpr std::size_t kMaximumCount = 100;
    static constexpr std::size_t kMaximumStoredBytes = 1'000'000;
    static constexpr std::size_t kMaximumNameBytes = 240;

private:
    UserDefaults* defaults_;
};

inline constexpr const char* kCaptionPresetNameMessage = "스타일 이름을 240바이트 이내로 입력하세요.";
inline constexpr const char* kCaptionPresetsTooLargeMessage = "저장된 자막 스타일이 너무 큽니다.";
inline constexpr const char* kCaptionPresetsUnreadableMessage = "저장된 자막 스타일을 읽을 수 없습니다.";
inline constexpr const char* kCaptionPresetDateMessage = "자막 스타일 날짜가 올바르지 않습니다.";
inline constexpr const char* kCaptionPresetMissingMessage = "수정할 자막 스타일을 찾을 수 없습니다.";
inline constexpr const char* kCaptionPresetDuplicateMessage = "같은 이름의 자막 스타일이 있습니다.";
inline constexpr const char* kCaptionPresetsFullMessage = "자막 스타일은 최대 100개까지 저장할 수 있습니다.";
inline constexpr const char* kCaptionPresetsNoSpaceMessage = "자막 스타일 저장 공간이 가득 찼습니다.";

}  // namespace kavri
