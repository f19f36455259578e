/*
 * Applies the optional storage.json profile to a configuration. applyingProfile reads the file
 * with a size limit, decodes and validates it, and then swaps only those folders that still have
 * their default paths. A missing file leaves the configuration as it was, while a damaged one
 * throws.
 */
#include "LocalAI/LocalAIStorage.hpp"

#include "LocalAI/LocalAIStartup.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

bool isAbsolutePathText(const std::string& path) {
    // A NUL inside the text would cut the path short once it is passed on as a C string.
    return !path.empty() && path.front() == '/' && path.size() <= 4096 && path.find('\0') == std::string::npos;
}

}  // namespace

void from_json(const Json& j, LocalAIStorage::Profile& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.active = json::required<bool>(j, "active");
    v.root = json::required<std::string>(j, "root");
    v.storageVolumes = json::required<std::vector<LocalAIVolumeIdentity>>(j, "storageVolumes");
}

void LocalAIStorage::Profile::validate() const {
    if (version != 1 || !isAbsolutePathText(root) || storageVolumes.size() > kVolumeLimit)
        throw StudioError(kLocalAIStorageProfileMessage);
    // The UUID is mandatory here, so verifyLocalAIVolume never skips its identity check for a
    // profile's volumes.
    for (const LocalAIVolumeIdentity& volume : storageVolumes)
        if (!isAbsolutePathText(volume.mountPath) || volume.uuid.empty() || volume.uuid.size() > 128)
            throw StudioError(kLocalAIStorageProfileMessage);
}

LocalAIConfiguration LocalAIStorage::applyingProfile(const LocalAIConfiguration& configuration,
                                                     const std::filesystem::path& base) {
    const std::string defaultModel = (base / "models/sdxl-base-1.0").string();
    const std::string defaultJobs = (base / "jobs").string();
    // Defaults are recognized by exact text, so "jobs/" with a trailing slash counts as a chosen
    // folder.
    if (configuration.modelPath != defaultModel && configuration.jobsPath != defaultJobs) return configuration;
    Bytes text;
    try {
        text = readRegularFile((base / "storage.json").string(), kProfileByteLimit, kLocalAIStorageFileTooLargeMessage);
    } catch (...) {
        if (isMissingFileError(std::current_exception())) return configuration;
        throw;
    }
    const Profile profile = json::decodeText<Profile>(text.view(), 16);
    // Validation comes before the active test, so an inactive profile with broken values throws as
    // well.
    profile.validate();
    if (!profile.active) return configuration;
    const std::filesystem::path root(profile.root);
    LocalAIConfiguration moved = configuration;
    // With root /media/u/disk, a default jobs folder becomes /media/u/disk/jobs; a chosen model
    // folder stays.
    if (configuration.modelPath == defaultModel) moved.modelPath = (root / "models/sdxl-base-1.0").string();
    if (configuration.jobsPath == defaultJobs) moved.jobsPath = (root / "jobs").string();
    if (moved == configuration) return moved;
    // The profile's volumes replace the recorded ones; they are not merged.
    moved.storageVolumes = profile.storageVolumes;
    return moved;
}

}  // namespace kavri
