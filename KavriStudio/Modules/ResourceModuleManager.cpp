/*
 * Runs module installs and removals as background tasks, keeps the state shown for them (busy,
 * progress, status, error, modules), and applies module resources to the open project. The busy
 * flag admits one operation at a time: it is set before a task starts and dropped by
 * finishOperation() once the result has been recorded. Progress from the worker is posted to the
 * main queue and finds the manager through a weak handle. Resources are checked against their
 * manifest digest again before they are used, and those that the project refers to by path are
 * first copied into a cache.
 */
#include "Modules/ResourceModuleManager.hpp"

#include <unistd.h>

#include "Modules/ModuleResourceCheck.hpp"
#include "Modules/ModuleZIP.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Ed25519.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

constexpr const char* kInstallingStatus = "설치 중";
constexpr const char* kDownloadingStatus = "다운로드 중";
// Begins with a space because it is appended to the module's name.
constexpr const char* kInstalledSuffix = " 설치됨";
constexpr const char* kCancelledStatus = "중단됨";
constexpr const char* kFailedStatus = "설치 실패";
constexpr const char* kRemovedStatus = "삭제됨";

// Deletes a downloaded archive when the install ends, whatever the outcome.
struct DownloadedArchive {
    // Stays empty for a local install, so a file the user picked is not deleted.
    std::optional<std::filesystem::path> path;
    ~DownloadedArchive() {
        if (path) ::unlink(path->c_str());
    }
};

std::string sourceFileOf(const ResourceModuleManifest::Resource& resource, const InstalledResourceModule& module) {
    // Path rules are repeated here because the resource is handed in by the caller, and a path
    // that climbs upwards would leave the module's folder.
    if (!resource.path.starts_with("resources/") || !ModuleZIP::isSafePath(resource.path) || resource.path.ends_with("/"))
        throw StudioError(kModuleArchiveMessage);
    return (module.folder / resource.path).string();
}

// Reads the whole file on each call, so its cost grows with the file's size.
void requireDigest(const std::filesystem::path& file, const std::string& sha256) {
    if (sha256HexOfFile(file) != sha256) throw StudioError(kModuleArchiveMessage);
}

}  // namespace

// self_ holds a shared pointer to the manager's address. Queued closures keep a weak copy, which
// stops locking once the manager is destroyed, so late progress updates do nothing.
ResourceModuleManager::ResourceModuleManager(ResourceModuleInstaller& installer, UserDefaults& defaults,
                                             ModuleDownloadOptions download)
    : installer_(installer), defaults_(defaults), download_(std::move(download)), self_(std::make_shared<ResourceModuleManager*>(this)) {}

ResourceModuleManager::~ResourceModuleManager() = default;

ResourceModuleManager& ResourceModuleManager::shared() {
    static ResourceModuleManager manager(ResourceModuleInstaller::shared(), UserDefaults::standard());
    return manager;
}

std::map<std::string, std::string> ResourceModuleManager::storedKeyTexts() const {
    const auto stored = defaults_.value(kTrustKey);
    std::map<std::string, std::string> texts;
    if (!stored || !stored->is_object()) return texts;
    for (const auto& [name, value] : stored->items()) {
        // One value that is not text discards the whole set: {"a": "x", "b": 3} gives no keys at
        // all, not just "a".
        if (!value.is_string()) return {};
        texts[name] = value.get<std::string>();
    }
    return texts;
}

ModuleTrustedKeys ResourceModuleManager::trustedKeys() const {
    ModuleTrustedKeys keys;
    // Texts that are not Base64 are left out without an error. The length is not tested here;
    // verifyModuleSignature refuses a key of the wrong form.
    for (const auto& [name, text] : storedKeyTexts())
        if (auto decoded = base64Decode(text)) keys[name] = std::move(*decoded);
    return keys;
}

void ResourceModuleManager::addTrustedKey(const std::string& keyID, const std::string& publicKey) {
    const auto decoded = base64Decode(publicKey);
    if (!isValidModuleIdentifier(keyID) || !decoded || !isEd25519PublicKey(*decoded)) throw StudioError(kModuleKeyMessage);
    std::map<std::string, std::string> texts = storedKeyTexts();
    if (const auto found = texts.find(keyID); found != texts.end()) {
        // The comparison is on the Base64 text. Adding the same key again does nothing, while
        // another key under a taken name is refused, so a name cannot change its meaning
        // unnoticed.
        if (found->second != publicKey) throw StudioError(kModuleKeyTakenMessage);
        return;
    }
    // Comes after the lookup, so adding a known key again still succeeds when the list is full.
    if (texts.size() >= kTrustedKeyLimit) throw StudioError(kModuleKeyCountMessage);
    texts[keyID] = publicKey;
    Json value = Json::object();
    for (const auto& [name, text] : texts) value[name] = text;
    if (!defaults_.setValue(kTrustKey, std::move(value))) throw StudioError(kUnexpectedFailureMessage);
}

void ResourceModuleManager::install(const std::string& source, bool remote) {
    if (*busy) return;
    // The task gets a copy, so a key added while it runs does not count for this install.
    ModuleTrustedKeys keys = trustedKeys();
    // Downloads require a signature, and without keys none could be verified; refusing now saves a
    // download that is bound to fail.
    if (remote && keys.empty()) {
        error = std::string(kModuleNoKeysMessage);
        return;
    }
    busy = true;
    error = std::nullopt;
    progress = 0.0;
    status = std::string(remote ? kDownloadingStatus : kInstallingStatus);

    std::weak_ptr<ResourceModuleManager*> weak = self_;
    std::shared_ptr<dispatch::MainQueue> main = dispatch::MainQueue::shared();
    auto onMain = [weak, main](std::function<void(ResourceModuleManager&)> change) {
        // The weak handle is locked when the change runs, not when it is posted, because the
        // manager may go away in between.
        main->post([weak, change = std::move(change)] {
            if (auto self = weak.lock()) change(**self);
        });
    };
    // Copied into locals so that the work closure does not capture this. The installer itself has
    // to outlive the task.
    ResourceModuleInstaller* installer = &installer_;
    const ModuleDownloadOptions download = download_;
    // A new source for each install, so that cancelling an earlier one has no effect on this one.
    installCancel_ = std::make_shared<dispatch::CancellationSource>();
    auto work = [=, cancel = installCancel_](const dispatch::CancellationToken& taskToken) {
        // The task's own token falls only when the manager goes away; both stop the work.
        dispatch::CancellationRegistration link = taskToken.onCancel([cancel] { cancel->cancel(); });
        const dispatch::CancellationToken token = cancel->token();
        // Declared before the download and the install, so the archive is deleted after install()
        // has returned or thrown.
        DownloadedArchive downloaded;
        std::filesystem::path archive = source;
        if (remote) {
            // A download fills the first 0.4 of the bar and the install the other 0.6: half a
            // download shows 0.2, and half of the install after it shows 0.4 + 0.6 * 0.5 = 0.7. A
            // local install uses the whole bar.
            downloaded.path = ModuleDownloadLimit::download(
                source, download, [onMain](double x) { onMain([x](ResourceModuleManager& m) { m.progress = 0.4 * x; }); }, token);
            archive = *downloaded.path;
            onMain([](ResourceModuleManager& m) { m.status = std::string(kInstallingStatus); });
        }
        // The second argument makes a signature mandatory for downloads and optional for local
        // files.
        return installer->install(
            archive, remote, keys,
            [onMain, remote](double y) { onMain([y, remote](ResourceModuleManager& m) { m.progress = remote ? 0.4 + 0.6 * y : y; }); },
            token);
    };
    installTask_ = dispatch::Task<InstalledResourceModule>::run(work, [this](dispatch::Outcome<InstalledResourceModule> outcome) {
        if (outcome.hasValue()) {
            // Cancellation gets a status but no error, since the user asked for it; a failure sets
            // both.
            status = outcome.value().manifest.name + kInstalledSuffix;
        } else if (outcome.isCancelled()) {
            status = std::string(kCancelledStatus);
        } else {
            error = userFacingMessage(outcome.error(), "module install");
            status = std::string(kFailedStatus);
        }
        // The list is read again after failures too, and busy is dropped last, so the next
        // operation starts from a current list.
        refreshModules();
        finishOperation();
    });
}

void ResourceModuleManager::remove(const InstalledResourceModule& module) {
    if (*busy) return;
    busy = true;
    ResourceModuleInstaller* installer = &installer_;
    // The module is captured by value: the caller's reference may point into the modules list,
    // which is replaced on refresh.
    removeTask_ = dispatch::Task<void>::run([installer, module](const dispatch::CancellationToken&) { installer->remove(module); },
                                            [this](dispatch::Outcome<void> outcome) {
                                                if (outcome.hasError()) {
                                                    error = userFacingMessage(outcome.error(), "module removal");
                                                } else {
                                                    refreshModules();
                                                    status = std::string(kRemovedStatus);
                                                }
                                                finishOperation();
                                            });
}

void ResourceModuleManager::finishOperation() { busy = false; }

void ResourceModuleManager::refreshModules() { modules = installer_.installedModules(); }

void ResourceModuleManager::cancelOperation() {
    // A removal also sets busy but does not look at its token. Cancelling then reaches at most the
    // source of an earlier install, and the removal runs to its end.
    if (*busy && installCancel_) installCancel_->cancel();
}

std::filesystem::path ResourceModuleManager::cachedResourceURL(const ResourceModuleManifest::Resource& resource,
                                                               const InstalledResourceModule& module) const {
    const std::filesystem::path source = sourceFileOf(resource, module);
    requireDigest(source, resource.sha256);
    // The cache sits beside the modules root, not in it, so it is not scanned as a module and its
    // files outlast the module they came from.
    const std::filesystem::path cache = installer_.root().parent_path() / "Module Resource Cache";
    std::filesystem::create_directories(cache);
    // Named by content: two modules that ship the same bytes with the same extension share one
    // cached file.
    const std::filesystem::path target = cache / (resource.sha256 + source.extension().string());
    // symlink_status does not follow links, so a dangling link also counts as present and goes to
    // the digest check.
    if (std::filesystem::exists(std::filesystem::symlink_status(target))) {
        requireDigest(target, resource.sha256);
        return target;
    }
    // Copied under a private name first, so that the cache never shows a partial file.
    const std::filesystem::path partial = cache / (".copy-" + Uuid::random().toString());
    try {
        std::filesystem::copy_file(source, partial);
        moveUnlessTaken(partial, target);
    } catch (const NameTakenError&) {
        // Another caller put the same target in place after the check above. The private copy is
        // dropped and the other one is used once its digest matches.
        std::filesystem::remove(partial);
        requireDigest(target, resource.sha256);
    } catch (...) {
        // The error_code overload keeps a failed cleanup from replacing the exception that is
        // passed on below.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    return target;
}

bool ResourceModuleManager::canApply(const ResourceModuleManifest::Resource& resource, const InstalledResourceModule& module,
                                     const StudioStore& store) const {
    if (*busy || *store.isBusy) return false;
    const Workspace workspace = store.project->workspace;
    const auto& served = module.manifest.workspaces;
    // A module is offered only in the workspaces its manifest names.
    if (std::find(served.begin(), served.end(), workspace) == served.end()) return false;
    switch (resource.kind) {
        case ResourceModuleKind::colorPreset:
        case ResourceModuleKind::lut:
            if (workspace == Workspace::audio) return false;
            // Colour goes to the selected clip where the workspace has a timeline, and to the
            // selected image layer elsewhere.
            if (usesTimeline(workspace)) return store.selectedTimelineClip() && store.canApplyClipColorEdits();
            return store.selectedImageLayer() != nullptr;
        case ResourceModuleKind::audioPreset: return usesTimeline(workspace) && store.audioTargetClip().has_value();
        case ResourceModuleKind::image: return workspace != Workspace::audio;
    }
    return false;
}

void ResourceModuleManager::apply(const ResourceModuleManifest::Resource& resource, const InstalledResourceModule& module,
                                  StudioStore& store) {
    try {
        // Runs before the checks, so editing has ended even when the resource is then refused.
        store.endEditing();
        switch (resource.kind) {
            case ResourceModuleKind::colorPreset: {
                const std::filesystem::path source = sourceFileOf(resource, module);
                requireDigest(source, resource.sha256);
                // The preset's values are read into the project, so it can come straight from the
                // module's folder without a cached copy.
                store.replaceColorTargetAdjustments(readModuleColorPreset(source, kModuleArchiveMessage));
                break;
            }
            case ResourceModuleKind::audioPreset: {
                const std::filesystem::path source = sourceFileOf(resource, module);
                requireDigest(source, resource.sha256);
                store.applyClipAudioSettings(readModuleAudioPreset(source));
                break;
            }
            case ResourceModuleKind::lut: {
                // The project keeps this path. The cached copy stays valid after the module is
                // removed or replaced, which a path into its folder would not.
                const std::string path = cachedResourceURL(resource, module).string();
                store.updateColorTargetAdjustments([&](Adjustments& a) { a.lutPath = Text(path); });
                break;
            }
            case ResourceModuleKind::image: store.importMedia({cachedResourceURL(resource, module)}, std::nullopt); break;
        }
    } catch (...) {
        // Nothing is thrown to the caller; each failure above ends up as the text in error.
        error = userFacingMessage(std::current_exception(), "module apply");
    }
}

}  // namespace kavri
