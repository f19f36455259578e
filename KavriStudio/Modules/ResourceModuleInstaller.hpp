#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "Modules/ResourceModuleFormat.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

inline constexpr const char* kModuleInstallRunningMessage = "현재 모듈 설치가 끝난 뒤 다시 시도하세요.";
inline constexpr const char* kModuleManifestTooLargeMessage = "모듈 목록이 너무 큽니다.";
inline constexpr const char* kModuleLocalFileTooLargeMessage = "로컬 작업 파일이 너무 큽니다.";
inline constexpr const char* kModuleDamagedMessage = "모듈 파일이 손상되었습니다: ";
inline constexpr const char* kModuleOlderVersionMessage = "설치된 모듈보다 이전 버전입니다.";
inline constexpr const char* kModuleReplaceFailedMessage = "모듈을 교체할 수 없습니다.";
inline constexpr const char* kModuleInstallFailedMessage = "모듈을 설치할 수 없습니다.";

// The installed modules: one folder per module id under the modules root. An install extracts
// into a hidden staging folder ".install-<UUID>", checks everything there (manifest, signature,
// the resource set, every digest and content) and only then moves it into place, swapping it
// atomically with an installed version. One install runs at a time in the whole application.
// Thread-safe; install() blocks its (background) thread.
class ResourceModuleInstaller {
public:
    explicit ResourceModuleInstaller(std::filesystem::path root);

    // The application's installer over "<application support>/Modules".
    static ResourceModuleInstaller& shared();

    const std::filesystem::path& root() const { return root_; }
    bool isInstalling() const { return installing_.load(); }

    // The valid installed modules sorted by name as people read it; never throws.
    std::vector<InstalledResourceModule> installedModules() const;

    using Progress = std::function<void(double fraction)>;
    // Installs the archive (a picked file or a downloaded one; `requireSignature` for downloads),
    // reporting 0…1 in increasing order. Throws the refusal of the first failing check, platform
    // errors, or dispatch::Cancelled; after any failure the installed modules are unchanged and
    // the staging folder is gone.
    InstalledResourceModule install(const std::filesystem::path& archive, bool requireSignature,
                                    const ModuleTrustedKeys& trustedKeys, const Progress& progress,
                                    const dispatch::CancellationToken& cancellation = {});

    // Called on the install's thread once the staging folder exists, before anything is extracted;
    // a test holds an install there to cancel it at a known point. Set before installs start.
    using Checkpoint = std::function<void(const dispatch::CancellationToken&)>;
    void setCheckpointBeforeExtracting(Checkpoint checkpoint) { checkpointBeforeExtracting_ = std::move(checkpoint); }

    // Deletes the module's folder; refused while an install runs or for a folder that is not the
    // module's own place under the root.
    void remove(const InstalledResourceModule& module);

    // The module in one folder under the root, or none when anything about it is wrong.
    std::optional<InstalledResourceModule> loadInstalledModule(const std::filesystem::path& folder) const;

private:
    InstalledResourceModule installStaged(const std::filesystem::path& archive, const std::filesystem::path& staging,
                                          bool requireSignature, const ModuleTrustedKeys& trustedKeys,
                                          const Progress& progress, const dispatch::CancellationToken& cancellation);
    std::filesystem::path root_;
    std::atomic<bool> installing_{false};
    Checkpoint checkpointBeforeExtracting_;
};

}  // namespace kavri
