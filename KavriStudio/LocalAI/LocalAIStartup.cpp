/*
 * Reads the saved local AI state from disk for the start of a window. loadLocalAIStartup applies
 * the storage profile first and passes the resulting configuration to readPreviousJob, which
 * checks volumes and folder layout before readStatusUpdate reads the job's state. Failures of the
 * profile, the previous job and the pilot adapter are caught there and turned into notices,
 * whereas the single-job functions throw. The volume functions find mounts through a
 * LocalAIVolumeLookup, so a caller can replace the system's mount table.
 */
#include "LocalAI/LocalAIStartup.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "LocalAI/LocalAIStorage.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"

namespace kavri {

namespace {

// Mount points of /proc/self/mountinfo are written with octal escapes for blanks.
std::string unescapeMount(const std::string& text) {
    // For example "/media/u/My\040Disk" becomes "/media/u/My Disk", since octal 040 is 32, the
    // blank. A backslash without three octal digits after it is copied as it stands.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isRemovableMountPoint(const std::string& mount) {
    // The size test asks for a name below the root: "/mnt/disk" passes, "/mnt/" and "/mnt" do not.
    for (const char* root : {"/media/", "/run/media/", "/mnt/"})
        if (mount.rfind(root, 0) == 0 && mount.size() > std::string(root).size()) return true;
    return false;
}

std::string lowerCased(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The path with its links resolved, a link whose target is missing (an unplugged disk) included.
std::optional<std::filesystem::path> resolvedThroughLinks(std::filesystem::path path) {
    std::error_code error;
    // The hop limit ends a cycle of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, error); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return std::nullopt;
        // A relative target counts from the folder that holds the link: /home/u/models with target
        // ../disk gives /home/u/../disk.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    // weakly_canonical resolves the part of the path that exists and only normalizes the rest, so
    // a missing target still yields a path.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return resolved;
}

std::string volumeName(const std::string& mountPath) {
    return std::filesystem::path(mountPath).filename().string();
}

std::string uuidOfDevice(const std::string& device) {
    std::error_code error;
    // The entries are links named by UUID, so each is resolved to its device node and compared.
    // When none leads to the device, or the folder cannot be read, the result is empty.
    for (std::filesystem::directory_iterator it("/dev/disk/by-uuid", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code resolveError;
        const auto target = std::filesystem::canonical(it->path(), resolveError);
        if (!resolveError && target == std::filesystem::path(device)) return it->path().filename().string();
    }
    return {};
}

}  // namespace

std::optional<LocalAIMountedVolume> mountedLocalAIVolume(const std::filesystem::path& path) {
    std::ifstream info("/proc/self/mountinfo");
    std::string line, bestMount, bestSource;
    // The path is compared as text and its links are not followed here; bindStorageVolumes asks a
    // second time with the resolved form.
    const std::string target = path.lexically_normal().string();
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, mount;
        fields >> id >> parent >> devno >> root >> mount;
        mount = unescapeMount(mount);
        if (!isRemovableMountPoint(mount)) continue;
        // The added slash keeps "/media/u/disk2" from counting as part of "/media/u/disk".
        if (target != mount && target.rfind(mount + "/", 0) != 0) continue;
        // The deepest mount wins: for /media/u/disk/models, "/media/u/disk" beats "/media/u". At
        // equal length the later line replaces the earlier one, as a later mount covers the one
        // below it.
        if (mount.size() < bestMount.size()) continue;
        std::string word, source;
        // Mount options and a varying number of optional fields come before the "-", so the file
        // system type and source can only be found by reading up to it.
        while (fields >> word && word != "-") {}
        std::string fsType;
        fields >> fsType >> source;
        bestMount = mount;
        bestSource = source;
    }
    if (bestMount.empty()) return std::nullopt;
    return LocalAIMountedVolume{bestMount, uuidOfDevice(bestSource)};
}

void verifyLocalAIVolume(const std::filesystem::path& folder, const std::vector<LocalAIVolumeIdentity>& volumes,
                         const LocalAIVolumeLookup& lookup) {
    // The folder as given and, when it resolves, through its links: a link into a volume is
    // checked against that volume.
    std::vector<std::string> candidates{canonicalComposed(folder.lexically_normal().string())};
    if (const auto resolved = resolvedThroughLinks(folder)) candidates.push_back(canonicalComposed(resolved->string()));
    for (const std::string& path : candidates)
        for (const LocalAIVolumeIdentity& volume : volumes) {
            const std::string mount = canonicalComposed(volume.mountPath);
            if (path != mount && path.rfind(mount + "/", 0) != 0) continue;
            // The lookup gets the recorded mount path, not the folder. With the disk unplugged it
            // finds nothing or an enclosing mount, whose different path fails the next test too.
            const std::optional<LocalAIMountedVolume> mounted = lookup(volume.mountPath);
            if (!mounted || canonicalComposed(mounted->mountPath) != mount)
                throw StudioError(kLocalAIConnectVolumeMessage + volumeName(volume.mountPath));
            // A volume recorded without a UUID is matched by its mount path alone.
            if (!volume.uuid.empty() && lowerCased(mounted->uuid) != lowerCased(volume.uuid))
                throw StudioError(kLocalAIOtherVolumeMessage + volumeName(volume.mountPath));
            // The first recorded volume that contains the path settles this candidate; the other
            // candidate is still checked.
            break;
        }
}

LocalAIConfiguration bindStorageVolumes(const LocalAIConfiguration& configuration, const LocalAIVolumeLookup& lookup) {
    std::vector<LocalAIVolumeIdentity> volumes = configuration.storageVolumes.value_or(std::vector<LocalAIVolumeIdentity>{});
    for (const std::string& folder : {configuration.modelPath, configuration.jobsPath}) {
        // Checked before anything is added, so a folder under a recorded but absent volume throws
        // instead of being bound to whatever is mounted there now. The jobs folder is also checked
        // against a volume just added for the model folder.
        verifyLocalAIVolume(folder, volumes, lookup);
        std::vector<std::filesystem::path> forms{std::filesystem::path(folder)};
        std::error_code error;
        const auto resolved = std::filesystem::weakly_canonical(folder, error);
        if (!error) forms.push_back(resolved);
        // The path as given is tried first, then the resolved one. With /home/u/models linking to
        // /media/u/disk/models, only the second form finds the volume.
        for (const auto& form : forms) {
            const std::optional<LocalAIMountedVolume> mounted = lookup(form);
            if (!mounted) continue;
            bool known = false;
            // Two folders on one disk give one entry, and an entry already recorded keeps its
            // UUID.
            for (const auto& v : volumes) known = known || v.mountPath == mounted->mountPath;
            if (!known) volumes.push_back({mounted->mountPath, mounted->uuid});
            break;
        }
    }
    if (volumes.size() > 8) throw StudioError(kLocalAIVolumeSettingsMessage);
    LocalAIConfiguration bound = configuration;
    // No volumes is stored as an absent list, not as an empty one.
    bound.storageVolumes = volumes.empty() ? std::nullopt : std::optional(volumes);
    return bound;
}

// The pointer must not be null, because rethrowing a null exception_ptr is undefined. ENOENT
// counts only in the generic category; other exceptions give false.
bool isMissingFileError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        return e.code().value() == ENOENT && e.code().category() == std::generic_category();
    } catch (...) {
        return false;
    }
}

bool localAIProcessExists(int pid) {
    // kill gives 0 and negative numbers a meaning for groups of processes, so they must not reach
    // it; process 1 is never a worker.
    if (pid < 2) return false;
    // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but may
    // not be signalled by this user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

LocalAIStartup::Update readStatusUpdate(const LocalAIJobRecord& record, bool liveness) {
    LocalAIJobStatus status = json::decode<LocalAIJobStatus>(readLocalAIJSONFile(record.folder / "status.json"));
    status.validate(record.request.id);
    // An unfinished job without a recorded worker identifier counts as stopped too. The failed
    // state goes into the returned record only; status.json is left as it is.
    if (liveness && !isFinished(status.state) && (!status.workerPID || !localAIProcessExists(*status.workerPID))) {
        status.state = LocalAIJobState::failed;
        status.error = kLocalAIJobStoppedMessage;
        status.stage = "중단됨";
    }
    LocalAIStartup::Update update;
    update.record = record;
    update.record.status = status;
    // This tests the state as possibly rewritten above. A cancel flag matters only while the job
    // is unfinished.
    if (!isFinished(status.state)) {
        std::error_code error;
        update.cancellationRequested = std::filesystem::exists(record.folder / "cancel.flag", error);
    }
    if (status.state != LocalAIJobState::completed) return update;
    try {
        const LocalAIJobResult result =
            json::decode<LocalAIJobResult>(readLocalAIJSONFile(record.folder / "result.json"));
        // The returned value is dropped; the call matters for its exceptions, which the outer
        // catch turns into a notice.
        result.assetURLs(record.folder, record.request.id);
        if (record.request.operation == LocalAIOperation::train && result.adapterPath) {
            std::filesystem::path adapterFolder, jobFolder;
            try {
                adapterFolder = canonicalLocalAIPath(*result.adapterPath);
                jobFolder = canonicalLocalAIPath(record.folder);
            } catch (const PosixError&) {
                // A path that cannot be resolved gets the same message as one outside the job
                // folder.
                throw StudioError(kLocalAIAdapterPathMessage);
            }
            std::error_code error;
            // The adapter path must be absolute and, once both sides are resolved, a folder inside
            // this job's folder, so a link leading elsewhere is refused.
            if (result.adapterPath->empty() || result.adapterPath->front() != '/' ||
                !liesStrictlyInside(adapterFolder, jobFolder) || !std::filesystem::is_directory(adapterFolder, error))
                throw StudioError(kLocalAIAdapterPathMessage);
            LocalAIAdapter adapter;
            // Each read makes a new identifier, so reading one completed job twice gives two
            // adapters with different identifiers.
            adapter.id = Uuid::random();
            adapter.name = record.request.name;
            adapter.kind = record.request.adapterKind;
            adapter.triggerWord = record.request.triggerWord;
            adapter.path = adapterFolder.string();
            update.adapter = adapter;
        }
        // Set last, so completedID is present only when the whole result was accepted.
        update.completedID = record.request.id;
    } catch (...) {
        // A bad result does not fail the read: the record stays completed, but without completedID
        // or adapter, and the notice says why.
        update.adapter.reset();
        update.notice = userFacingMessage(std::current_exception(), "local AI result");
    }
    return update;
}

LocalAIStartup::Update readPreviousJob(const std::string& path, const LocalAIConfiguration& configuration) {
    if (!isAcceptableLocalAIPath(path)) throw StudioError(kLocalAIPreviousPathMessage);
    const std::filesystem::path folder = canonicalLocalAIPath(path);
    const auto volumes = configuration.storageVolumes.value_or(std::vector<LocalAIVolumeIdentity>{});
    // The configuration's volumes are checked before job.json is opened. Those named by the
    // request are known only once it is decoded, hence the second check below.
    verifyLocalAIVolume(folder, volumes);
    LocalAIJobRequest request = json::decode<LocalAIJobRequest>(readLocalAIJSONFile(folder / "job.json"));
    request.validate();
    verifyLocalAIVolume(folder, request.storageVolumes.value_or(std::vector<LocalAIVolumeIdentity>{}));
    auto standard = [](const std::string& p) { return std::filesystem::path(p).lexically_normal(); };
    // The folder must be named after the request's id and hold the two directories the request
    // names, so a job.json copied into another folder is refused. Normalizing makes "X/./output"
    // equal to "X/output".
    if (folder.filename().string() != request.id.toString() ||
        standard(request.outputDirectory) != (folder / "output").lexically_normal() ||
        standard(request.checkpointDirectory) != (folder / "checkpoints").lexically_normal())
        throw StudioError(kLocalAIFolderMismatchMessage);
    // The initial status is a placeholder; readStatusUpdate replaces it with the one on disk.
    LocalAIJobRecord record{request, folder, LocalAIJobStatus::initial(request.id)};
    return readStatusUpdate(record, true);
}

LocalAIStartup::Result loadLocalAIStartup(const LocalAIStartup::Input& input,
                                          const std::optional<std::filesystem::path>& workerScript) {
    LocalAIStartup::Result result;
    result.configuration = input.configuration;
    result.operations = {LocalAIOperation::image, LocalAIOperation::inpaint, LocalAIOperation::train};
    if (input.migrateProfile) {
        try {
            result.configuration = LocalAIStorage::applyingProfile(input.configuration, input.base);
        } catch (...) {
            // Without a readable profile the real folders are unknown, so the read ends here,
            // before the previous job and the pilot are looked at.
            result.ready = false;
            result.notice = std::string("저장소 설정을 읽을 수 없습니다. ") +
                            userFacingMessage(std::current_exception(), "local AI storage profile");
            return result;
        }
    }
    if (workerScript) {
        std::error_code error;
        // Video inpainting is offered only when its script lies beside the worker script.
        if (std::filesystem::exists(workerScript->parent_path() / "video_inpaint.py", error))
            result.operations.push_back(LocalAIOperation::video_inpaint);
    }
    if (input.lastJobPath) {
        try {
            result.update = readPreviousJob(*input.lastJobPath, result.configuration);
        } catch (...) {
            // A previous job whose files are gone is passed over silently; another failure clears
            // ready.
            if (!isMissingFileError(std::current_exception())) {
                result.ready = false;
                result.notice = std::string("이전 작업을 읽을 수 없습니다. ") +
                                userFacingMessage(std::current_exception(), "local AI previous job");
            }
        }
    }
    if (input.registerPilot) {
        try {
            result.pilot = LocalAIAdapter::load(input.base / "jobs/style-pilot-100steps/output/adapter-50");
        } catch (...) {
            // A pilot failure leaves ready alone and never replaces an earlier notice.
            if (!isMissingFileError(std::current_exception()) && !result.notice)
                result.notice = std::string("학습 모델을 읽을 수 없습니다. ") +
                                userFacingMessage(std::current_exception(), "local AI pilot adapter");
        }
    }
    return result;
}

std::optional<std::filesystem::path> installedLocalAIWorkerScript() {
    return StudioResourceAnchor::resourceURL("LocalAI/worker.py");
}

std::shared_ptr<LocalAIStartup::Reader> LocalAIStartup::Reader::system() {
    // The static is initialized once, even when several threads arrive together. The worker script
    // is looked up inside the lambda, so at each load.
    static const std::shared_ptr<Reader> reader = std::make_shared<Reader>(
        [](const Input& input) { return loadLocalAIStartup(input, installedLocalAIWorkerScript()); });
    return reader;
}

}  // namespace kavri
