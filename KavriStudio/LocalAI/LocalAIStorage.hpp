#pragma once

// The storage profile: "storage.json" in the local AI base folder, prepared outside the system,
// moves the default model and jobs folders to another root and names the volumes that root lives
// on. The system reads it and never writes it.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "LocalAI/LocalAIRecords.hpp"

namespace kavri {

inline constexpr const char* kLocalAIStorageFileTooLargeMessage = "저장소 설정 파일이 너무 큽니다.";
inline constexpr const char* kLocalAIStorageProfileMessage = "로컬 AI 저장소 설정을 확인하세요.";

struct LocalAIStorage {
    static constexpr std::int64_t kProfileByteLimit = 65536;
    static constexpr std::size_t kVolumeLimit = 8;

    struct Profile {
        std::int64_t version = 1;
        bool active = false;
        std::string root;
        std::vector<LocalAIVolumeIdentity> storageVolumes;
        // Throws kLocalAIStorageProfileMessage at the first rule broken.
        void validate() const;
    };

    // The configuration with its default folders moved to the active profile's root (and the
    // profile's volumes recorded); unchanged when both folders were chosen by the user, when there
    // is no profile or when it is inactive. Throws the read or decoding error, or StudioError.
    static LocalAIConfiguration applyingProfile(const LocalAIConfiguration& configuration, const std::filesystem::path& base);
};
void from_json(const Json& j, LocalAIStorage::Profile& v);

}  // namespace kavri
