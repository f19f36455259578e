#pragma once

// Reading the local AI state from disk: storage volumes, the status of a job folder, and the
// start-up read that a window's job store runs off the main thread before it may launch jobs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/LocalAIJobFiles.hpp"

namespace kavri {

// The removable volume a folder lies on: its mount point and the UUID of its file system.
struct LocalAIMountedVolume {
    std::string mountPath;
    std::string uuid;
};
// Finds the volume of a path; the default looks at the mounts under /media, /run/media and /mnt.
using LocalAIVolumeLookup = std::function<std::optional<LocalAIMountedVolume>(const std::filesystem::path&)>;
std::optional<LocalAIMountedVolume> mountedLocalAIVolume(const std::filesystem::path& path);

inline constexpr const char* kLocalAIConnectVolumeMessage = "저장 장치를 연결하세요: ";
inline constexpr const char* kLocalAIOtherVolumeMessage = "다른 저장 장치입니다: ";
inline constexpr const char* kLocalAIVolumeSettingsMessage = "저장 장치 설정을 확인하세요.";

// When the folder lies under a recorded volume's mount path, that volume must be mounted there.
void verifyLocalAIVolume(const std::filesystem::path& folder, const std::vector<LocalAIVolumeIdentity>& volumes,
                         const LocalAIVolumeLookup& lookup = mountedLocalAIVolume);
// Verifies the model and jobs folders and records the removable volumes they lie on.
LocalAIConfiguration bindStorageVolumes(const LocalAIConfiguration& configuration,
                                        const LocalAIVolumeLookup& lookup = mountedLocalAIVolume);

// True for a "no such file" failure.
bool isMissingFileError(const std::exception_ptr& error);

// Whether a process with this identifier exists.
bool localAIProcessExists(int pid);

struct LocalAIStartup {
    // One status read of a job folder; the only way status reads change a job store.
    struct Update {
        LocalAIJobRecord record;
        std::optional<Uuid> completedID;
        std::optional<LocalAIAdapter> adapter;
        bool cancellationRequested = false;
        std::optional<std::string> notice;
    };
    struct Input {
        LocalAIConfiguration configuration;
        std::filesystem::path base;
        std::optional<std::string> lastJobPath;
        bool migrateProfile = false;
        bool registerPilot = false;
    };
    struct Result {
        LocalAIConfiguration configuration;
        bool ready = true;
        std::optional<Update> update;
        std::optional<LocalAIAdapter> pilot;
        std::vector<LocalAIOperation> operations;
        std::optional<std::string> notice;
    };
    // The start-up read; any thread, never throws. One instance is shared by every window.
    class Reader {
    public:
        using Load = std::function<Result(const Input&)>;
        explicit Reader(Load load) : load(std::move(load)) {}
        const Load load;
        // The system's reader over the installed worker script.
        static std::shared_ptr<Reader> system();
    };
};

inline constexpr const char* kLocalAIJobStoppedMessage = "이전 로컬 작업이 중단되었습니다.";
inline constexpr const char* kLocalAIAdapterPathMessage = "학습 모델 경로가 올바르지 않습니다.";
inline constexpr const char* kLocalAIPreviousPathMessage = "이전 작업 경로를 확인하세요.";
inline constexpr const char* kLocalAIFolderMismatchMessage = "로컬 작업 폴더가 일치하지 않습니다.";

// Reads the job's "status.json" (and, once completed, "result.json"). With `liveness`, an
// unfinished job whose worker is gone becomes failed. Throws on a bad status file.
LocalAIStartup::Update readStatusUpdate(const LocalAIJobRecord& record, bool liveness);
// Rebuilds the record of the job folder at `path` and reads its state.
LocalAIStartup::Update readPreviousJob(const std::string& path, const LocalAIConfiguration& configuration);
// The start-up read; `workerScript` is the installed worker, when there is one.
LocalAIStartup::Result loadLocalAIStartup(const LocalAIStartup::Input& input,
                                          const std::optional<std::filesystem::path>& workerScript);

// The worker script shipped with the application ("LocalAI/worker.py" in the resource folder).
std::optional<std::filesystem::path> installedLocalAIWorkerScript();

}  // namespace kavri
