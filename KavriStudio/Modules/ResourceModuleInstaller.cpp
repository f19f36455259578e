/*
 * Lists, installs and removes module folders under one root. install() claims the installing flag
 * and a staging folder, and installStaged() extracts and checks everything there before one final
 * move or swap puts it in place, so a failed check leaves the installed modules as they were. Two
 * scope guards then delete the staging folder and release the flag, in that order. Listing relies
 * on the same rule as installing: a folder's name equals its manifest's id.
 */
#include "Modules/ResourceModuleInstaller.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "Modules/ModuleResourceCheck.hpp"
#include "Modules/ModuleZIP.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Updates/StudioUpdateFeed.hpp"

namespace kavri {
namespace {

bool isSymbolicLink(const std::filesystem::path& path) {
    // lstat looks at the link itself, where stat would follow it. A failed call counts as "not a
    // link".
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool somethingAt(const std::filesystem::path& path) {
    struct stat info {};
    // A link whose target is gone still counts as something, so it is not mistaken for a free
    // name.
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::int64_t> asList(const std::array<std::int64_t, 3>& v) { return {v.begin(), v.end()}; }

// Clears `flag` when the install ends, whatever the outcome.
struct InstallingFlag {
    std::atomic<bool>& flag;
    ~InstallingFlag() { flag.store(false); }
};

// Removes the staging folder on every way out unless it was moved into place.
struct StagingFolder {
    std::filesystem::path path;
    ~StagingFolder() {
        // The error_code overload is needed because a filesystem_error leaving a destructor would
        // end the program.
        std::error_code ignored;
        // After a plain move the path no longer exists and nothing is removed; after a swap it
        // holds the version that was replaced.
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

ResourceModuleInstaller::ResourceModuleInstaller(std::filesystem::path root) : root_(std::move(root)) {}

ResourceModuleInstaller& ResourceModuleInstaller::shared() {
    static ResourceModuleInstaller installer(AppFolders::current().applicationSupport / "Modules");
    return installer;
}

std::optional<InstalledResourceModule> ResourceModuleInstaller::loadInstalledModule(const std::filesystem::path& folder) const {
    // A path with a trailing slash has an empty filename and is refused by the identifier check.
    const std::string name = folder.filename().string();
    if (!isValidModuleIdentifier(name) || isSymbolicLink(folder)) return std::nullopt;
    try {
        const Bytes bytes = readRegularFile((folder / "manifest.json").string(), kModuleManifestLimit, kModuleManifestTooLargeMessage);
        ResourceModuleManifest manifest = decodeModuleManifest(bytes.view());
        // Installing and removing both find a module by its id, so a folder that was copied or
        // renamed is not listed.
        if (manifest.id != name) return std::nullopt;
        // A module whose host range excludes this version drops out of the list, but its folder
        // stays. Resource files are not read here; their digests are checked when one is used.
        manifest.validate(moduleHostVersion);
        return InstalledResourceModule{std::move(manifest), folder};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<InstalledResourceModule> ResourceModuleInstaller::installedModules() const {
    std::vector<InstalledResourceModule> modules;
    std::error_code error;
    std::filesystem::directory_iterator it(root_, error);
    // A root that does not exist yet, as before the first install, gives an empty list.
    if (error) return modules;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // Skips hidden entries, among them the staging folder of an install that is still running.
        if (name.starts_with(".")) continue;
        if (auto module = loadInstalledModule(entry.path())) modules.push_back(std::move(*module));
    }
    // Modules whose names compare equal keep the order in which the directory listed them.
    std::stable_sort(modules.begin(), modules.end(), [](const InstalledResourceModule& a, const InstalledResourceModule& b) {
        return localizedStandardCompare(a.manifest.name, b.manifest.name) < 0;
    });
    return modules;
}

InstalledResourceModule ResourceModuleInstaller::install(const std::filesystem::path& archive, bool requireSignature,
                                                         const ModuleTrustedKeys& trustedKeys, const Progress& progress,
                                                         const dispatch::CancellationToken& cancellation) {
    bool expected = false;
    // Testing and setting in one step means that of two threads arriving together exactly one goes
    // on.
    if (!installing_.compare_exchange_strong(expected, true)) throw StudioError(kModuleInstallRunningMessage);
    // Created only after the flag was won; a guard made earlier would let a refused second call
    // clear the flag of the running install.
    InstallingFlag clear{installing_};
    cancellation.throwIfCancelled();
    std::filesystem::create_directories(root_);
    // Declared after the flag guard and so destroyed before it: the staging folder is dealt with
    // before another install can start. It lies under the root, next to the place it will be moved
    // to.
    StagingFolder staging{root_ / (".install-" + Uuid::random().toString())};
    if (!std::filesystem::create_directory(staging.path)) throw StudioError(kModuleInstallFailedMessage);
    return installStaged(archive, staging.path, requireSignature, trustedKeys, progress, cancellation);
}

InstalledResourceModule ResourceModuleInstaller::installStaged(const std::filesystem::path& archive,
                                                               const std::filesystem::path& staging, bool requireSignature,
                                                               const ModuleTrustedKeys& trustedKeys, const Progress& progress,
                                                               const dispatch::CancellationToken& cancellation) {
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    // Extraction stops at its next chunk when the install is cancelled.
    ModuleProcessCancellation extraction;
    // Declared after extraction, so the registration is destroyed before the object its callback
    // refers to.
    dispatch::CancellationRegistration stop = cancellation.onCancel([&extraction] { extraction.cancel(); });
    if (checkpointBeforeExtracting_) checkpointBeforeExtracting_(cancellation);
    cancellation.throwIfCancelled();

    const std::vector<ModuleZIP::Entry> entries = ModuleZIP::entries(archive, cancellation);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        cancellation.throwIfCancelled();
        ModuleZIP::extract(entries[k], archive, staging / entries[k].path, extraction, cancellation);
        // Extraction fills the first 0.6: after the second of four entries this reports 0.3. An
        // archive without entries skips the loop, so there is no division by zero.
        report(0.6 * static_cast<double>(k + 1) / static_cast<double>(entries.size()));
    }

    const Bytes manifestBytes = readRegularFile((staging / "manifest.json").string(), kModuleManifestLimit, kModuleManifestTooLargeMessage);
    ResourceModuleManifest manifest = decodeModuleManifest(manifestBytes.view());
    manifest.validate(moduleHostVersion);
    std::optional<ResourceModuleSignature> signature;
    if (somethingAt(staging / "signature.json")) {
        const Bytes bytes = readRegularFile((staging / "signature.json").string(), kModuleSignatureLimit, kModuleLocalFileTooLargeMessage);
        signature = decodeModuleSignature(bytes.view());
    }
    // Checks the very bytes that were decoded above. The signature covers the manifest alone; the
    // resources are tied to it by the digests compared below.
    verifyModuleSignature(manifestBytes.view(), signature, trustedKeys, requireSignature);

    // Comparing whole sets catches both directions: a resource file the manifest does not list,
    // and a listed one the archive lacks.
    std::set<std::string> archived, listed;
    for (const auto& e : entries)
        if (e.path.starts_with("resources/")) archived.insert(e.path);
    for (const auto& r : manifest.resources) listed.insert(r.path);
    if (archived != listed) throw StudioError(kModuleArchiveMessage);

    for (std::size_t i = 0; i < manifest.resources.size(); ++i) {
        cancellation.throwIfCancelled();
        const auto& resource = manifest.resources[i];
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.path == resource.path; });
        // The size is compared first because it is cheap; hashing reads the whole file.
        if (entry == entries.end() || entry->bytes != resource.bytes) throw StudioError(kModuleArchiveMessage);
        const std::filesystem::path file = staging / resource.path;
        if (sha256HexOfFile(file, cancellation) != resource.sha256) throw StudioError(kModuleDamagedMessage + resource.name);
        // Runs after the digest matched, so the content check sees exactly the bytes the manifest
        // describes.
        checkModuleResource(resource, file);
        // Checking covers 0.6 to 0.95: the first of two resources reports 0.775. The rest is left
        // for the move.
        report(0.6 + 0.35 * static_cast<double>(i + 1) / static_cast<double>(manifest.resources.size()));
    }

    // The last look at the token. A cancellation after this point no longer stops the install.
    cancellation.throwIfCancelled();
    const std::filesystem::path destination = root_ / manifest.id;
    if (somethingAt(destination)) {
        if (isSymbolicLink(destination)) throw StudioError(kModuleArchiveMessage);
        const Bytes installedBytes =
            readRegularFile((destination / "manifest.json").string(), kModuleManifestLimit, kModuleLocalFileTooLargeMessage);
        // Decoded but not validated, so a module that no longer fits this host can still be
        // replaced by a newer one.
        const ResourceModuleManifest installed = decodeModuleManifest(installedBytes.view());
        const auto installedVersion = parseModuleVersion(installed.version);
        const auto newVersion = parseModuleVersion(manifest.version);
        // An equal version passes, which allows a reinstall: over 1.2.0, another 1.2.0 is accepted
        // and 1.1.9 is refused.
        if (installed.id != manifest.id || !installedVersion || !newVersion ||
            versionComponentsPrecede(asList(*newVersion), asList(*installedVersion)))
            throw StudioError(kModuleOlderVersionMessage);
        try {
            exchangePaths(staging, destination);
        } catch (const PosixError&) {
            throw StudioError(kModuleReplaceFailedMessage);
        }
        // The staging path now holds the previous version, which the staging guard deletes.
    } else {
        try {
            // Fails if the name was taken since the check above, rather than overwriting what is
            // there.
            moveUnlessTaken(staging, destination);
        } catch (const std::exception&) {
            throw StudioError(kModuleInstallFailedMessage);
        }
    }
    report(1.0);
    return InstalledResourceModule{std::move(manifest), destination};
}

void ResourceModuleInstaller::remove(const InstalledResourceModule& module) {
    // The folder comes from the caller and is about to be deleted with all its content, so it has
    // to match the path built from root and id. lexically_normal compares the text of the paths
    // without touching the disk.
    if (installing_.load() || !isValidModuleIdentifier(module.manifest.id) ||
        module.folder.lexically_normal() != (root_ / module.manifest.id).lexically_normal() || isSymbolicLink(module.folder))
        throw StudioError(kModuleArchiveMessage);
    std::filesystem::remove_all(module.folder);
}

}  // namespace kavri
