#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Modules/ModuleDownloadLimit.hpp"
#include "Modules/ResourceModuleFormat.hpp"
#include "Modules/ResourceModuleInstaller.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

class StudioStore;

inline constexpr const char* kModuleKeyMessage = "Ed25519 공개 키와 키 이름을 확인하세요.";
inline constexpr const char* kModuleKeyTakenMessage = "같은 이름의 다른 키가 등록되어 있습니다.";
inline constexpr const char* kModuleKeyCountMessage = "배포 키는 최대 32개까지 등록할 수 있습니다.";
inline constexpr const char* kModuleNoKeysMessage = "배포자의 공개 키를 먼저 등록하세요.";

// The one object behind the module manager sheet: the installed modules, the user's trusted
// publisher keys, the one install or removal that may run at a time with its progress, status and
// error texts, and applying one resource of a module to a window's project. LUT and image files
// are applied from copies in a content-addressed cache beside the modules root, so that a project
// keeps its files after the module is removed. Main thread only.
class ResourceModuleManager {
public:
    static constexpr const char* kTrustKey = "KAVRI.ResourceModule.trustedKeys.v1";
    static constexpr std::size_t kTrustedKeyLimit = 32;

    ResourceModuleManager(ResourceModuleInstaller& installer, UserDefaults& defaults, ModuleDownloadOptions download = {});
    ~ResourceModuleManager();
    // The application's manager: the shared installer, the standard user defaults and the
    // system's certificate authorities.
    static ResourceModuleManager& shared();

    Published<std::vector<InstalledResourceModule>> modules;
    Published<bool> busy{false};
    Published<double> progress{0.0};
    Published<std::string> status;
    Published<std::optional<std::string>> error;

    // The stored keys that decode (name → raw key); a stored value of another shape is no keys.
    ModuleTrustedKeys trustedKeys() const;
    // Stores a key exactly as typed, or throws StudioError with the reason.
    void addTrustedKey(const std::string& keyID, const std::string& publicKey);

    // Starts installing a picked archive (remote false) or a download from an HTTPS address
    // (remote true, which needs a trusted key and a signed module). Ignored while busy.
    void install(const std::string& source, bool remote);
    void remove(const InstalledResourceModule& module);
    void refreshModules();
    void cancelOperation();

    // The resource's copy in the cache, made when missing; checks the module file's digest first.
    std::filesystem::path cachedResourceURL(const ResourceModuleManifest::Resource& resource,
                                            const InstalledResourceModule& module) const;
    bool canApply(const ResourceModuleManifest::Resource& resource, const InstalledResourceModule& module,
                  const StudioStore& store) const;
    // Applies the resource to the store's project as one undoable change; failures go to `error`.
    void apply(const ResourceModuleManifest::Resource& resource, const InstalledResourceModule& module, StudioStore& store);

private:
    std::map<std::string, std::string> storedKeyTexts() const;
    void finishOperation();

    ResourceModuleInstaller& installer_;
    UserDefaults& defaults_;
    ModuleDownloadOptions download_;
    std::optional<dispatch::Task<InstalledResourceModule>> installTask_;
    // What "중단" cancels: the install's own work, not the task, so that an install that had
    // already finished when the cancel came is still reported as installed.
    std::shared_ptr<dispatch::CancellationSource> installCancel_;
    std::optional<dispatch::Task<void>> removeTask_;
    // Progress reports posted from the worker hold this weakly, so none outlives the manager.
    std::shared_ptr<ResourceModuleManager*> self_;
};

}  // namespace kavri
