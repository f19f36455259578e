#pragma once

// The local AI service of one editor window: the worker configuration, the registered adapters
// and the window's one job. It prepares itself from disk, starts the worker, follows its status
// file, asks it to stop through a flag file and imports its results into the window's project.
// Main thread only; background reads hand their results back through the main queue.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/LocalAIJobFiles.hpp"
#include "LocalAI/LocalAIStartup.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Model/MediaAsset.hpp"

namespace kavri {

class StudioStore;

inline constexpr const char* kLocalAIChangeAfterJobMessage = "작업이 끝난 뒤 설정을 변경하세요.";
inline constexpr const char* kLocalAIConfigurationPathsMessage = "Python, 기본 모델, 작업 폴더를 선택하세요.";
inline constexpr const char* kLocalAIPreparingMessage = "로컬 AI 설정을 확인 중입니다.";
inline constexpr const char* kLocalAIChooseJobsFolderMessage = "설정에서 SSD 작업 폴더를 선택하세요.";
inline constexpr const char* kLocalAIJobRunningMessage = "현재 로컬 작업이 끝난 뒤 시작하세요.";
inline constexpr const char* kLocalAIBusyMessage = "가져오기 또는 내보내기가 끝난 뒤 시작하세요.";
inline constexpr const char* kLocalAISpeechPreflightMessage = "이전 자동 자막 작업을 확인한 뒤 다시 시작하세요.";
inline constexpr const char* kLocalAINotInstalledMessage = "로컬 AI 실행기가 설치되지 않았습니다.";
inline constexpr const char* kLocalAIInterpreterMessage = "설정에서 Python 실행 파일을 확인하세요.";
inline constexpr const char* kLocalAIJobsFolderMessage = "SSD 작업 폴더를 선택하세요.";
inline constexpr const char* kLocalAISameJobMessage = "동일 작업이 이미 있습니다. 새 작업으로 시작하세요.";
inline constexpr const char* kLocalAIModelMessage = "기본 모델을 설치한 뒤 모델 폴더를 선택하세요.";
inline constexpr const char* kLocalAIInputMissingMessage = "입력 파일을 찾을 수 없습니다: ";
inline constexpr const char* kLocalAIOtherJobActiveMessage = "로컬 AI 작업이 끝난 뒤 실행할 수 있습니다.";
inline constexpr const char* kLocalAIPreviousCheckFailedMessage = "이전 AI 작업 확인에 실패했습니다. 다시 확인해 주세요.";
inline constexpr const char* kLocalAIPreviousCheckingMessage = "이전 AI 작업 확인 중입니다.";
inline constexpr const char* kLocalAINoResultMessage = "완료된 생성 결과가 없습니다.";
inline constexpr const char* kLocalAIResultKindMessage = "생성 결과의 미디어 형식이 맞지 않습니다.";
inline constexpr const char* kLocalAIAddAfterJobMessage = "작업이 끝난 뒤 모델을 추가하세요.";
inline constexpr const char* kLocalAIRemoveAfterJobMessage = "작업이 끝난 뒤 목록을 변경하세요.";
inline constexpr const char* kLocalAIAdapterLimitMessage = "모델은 100개까지 등록할 수 있습니다.";
inline constexpr const char* kLocalAIAdapterListWriteMessage =
    "모델 목록을 저장하지 못했습니다. 설정 폴더에 쓸 수 있는지 확인하세요.";
inline constexpr const char* kLocalAINoCheckpointMessage = "재개할 학습 체크포인트가 없습니다.";
inline constexpr const char* kLocalAICheckpointMissingMessage = "이 작업의 학습 체크포인트를 찾을 수 없습니다.";

class LocalAIJobStore : public std::enable_shared_from_this<LocalAIJobStore> {
public:
    enum class PreviousJobCheck { none, pending, checking, resolved, failed };

    static constexpr const char* kConfigurationKey = "KAVRI.LocalAI.configuration.v1";
    static constexpr const char* kJobKey = "KAVRI.LocalAI.lastJob.v1";
    static constexpr const char* kRegistryKey = "KAVRI.LocalAI.adapters.v1";
    static constexpr const char* kPilotKey = "KAVRI.LocalAI.pilotRegistered.v1";
    static constexpr std::size_t kAdapterLimit = 100;
    static constexpr double kPollInterval = 0.5;

    struct Options {
        UserDefaults* defaults = nullptr;                       // the standard user defaults when null
        std::shared_ptr<LocalAIStartup::Reader> startupReader;  // the system reader when null
        // Where the worker script is installed; the application's resource folder when empty.
        std::function<std::optional<std::filesystem::path>()> workerScript;
        // The shared speech worker lock; LocalCaptionASRRunner's when absent.
        std::optional<std::filesystem::path> speechLockFile;
        // Replaces the application support folder of `baseFolder`.
        std::optional<std::filesystem::path> applicationSupport;
    };

    // Makes the job store of a window and adds it to the live-store registry.
    static std::shared_ptr<LocalAIJobStore> make(std::weak_ptr<StudioStore> window, Options options);
    ~LocalAIJobStore();
    LocalAIJobStore(const LocalAIJobStore&) = delete;
    LocalAIJobStore& operator=(const LocalAIJobStore&) = delete;

    // The job store of a window's store, when one was made for it.
    static std::shared_ptr<LocalAIJobStore> of(const StudioStore& window);
    // The live stores, oldest first.
    static std::vector<std::shared_ptr<LocalAIJobStore>> liveStores();

    Published<LocalAIConfiguration> configuration;
    Published<std::optional<LocalAIJobRecord>> current;
    Published<std::vector<LocalAIAdapter>> adapters;
    Published<std::optional<Uuid>> completedJobID;
    Published<bool> importing{false};
    Published<bool> isPreparing{false};
    Published<bool> isPrepared{false};
    Published<std::vector<LocalAIOperation>> availableOperations;
    Published<PreviousJobCheck> previousJobCheck{PreviousJobCheck::none};
    Published<std::optional<std::string>> notice;
    Published<bool> cancellationRequested{false};

    UserDefaults& defaults() const { return *defaults_; }
    int configurationRevision() const { return configurationRevision_; }
    bool isJobActive() const;
    std::string stateLabel() const;
    std::filesystem::path baseFolder() const;
    bool hasWorkerProcess() const { return processID_.has_value(); }
    const LocalAIJobStore* observedWorker() const { return observedWorker_.lock().get(); }

    // Validates, stores and publishes a configuration; throws StudioError.
    void updateConfiguration(const LocalAIConfiguration& edited);

    // Start-up: runs the read or joins the one in progress; `done` runs once it has ended.
    void prepare(std::function<void()> done = nullptr);
    void resumePreviousJobCheck(std::function<void()> done = nullptr);
    static std::filesystem::path workspaceRoot(const LocalAIConfiguration& configuration,
                                               const std::filesystem::path& fallback);

    // Launch.
    LocalAIJobRequest makeRequest(LocalAIOperation operation, const StudioStore& window) const;
    std::filesystem::path makeSelectionFolder();
    void launchWorker(const LocalAIJobRequest& request, bool busy);
    // The start sequence; `done` gets nothing on success, else the failure (dispatch::Cancelled
    // when the start became pointless or `token` was cancelled).
    void startJob(const LocalAIJobRequest& request, std::shared_ptr<StudioStore> window,
                  dispatch::CancellationToken token, std::function<void(std::exception_ptr)> done);
    LocalAIJobRequest resumeTrainingRequest(const StudioStore& window) const;

    // Monitoring.
    void refreshStatus(std::function<void()> done = nullptr);
    void startPolling();
    void handleTermination(const Uuid& jobID, int exitStatus, std::function<void()> done = nullptr);
    void cancel();
    void observeWorker(LocalAIJobStore& source);
    bool sharesRunningJob(const LocalAIJobStore& other, const LocalAIStartup::Update& update) const;
    void applyStartupUpdate(const LocalAIStartup::Update& update, bool registryUnchanged);
    // The folder of the current job, for the file manager; none without a job.
    std::optional<std::filesystem::path> jobFolderToReveal() const;

    static std::optional<std::string> exclusiveWorkConflictMessage();
    // Answers whether a caption transcription runs, for the exclusive-work rule; none by default.
    static void setCaptionTranscriptionProbe(std::function<bool()> probe);
    static void retryStartupChecks();
    static bool anyDocumentBusy();
    static bool isReadableRegularFile(const std::filesystem::path& file);

    // Result import: `done` gets whether assets were added, or the failure.
    void importResult(std::shared_ptr<StudioStore> window, bool automatic, dispatch::CancellationToken token,
                      std::function<void(dispatch::Outcome<bool>)> done);

    // Adapter registry.
    void importAdapter(const std::filesystem::path& folder);
    void removeAdapter(const Uuid& id);
    // Adds a trained adapter unless its folder is listed; the reason when it is not in the list
    // afterwards (the list is full, or it could not be stored), none when it is.
    std::optional<std::string> registerAdapter(const LocalAIAdapter& adapter);

    struct SpeechPreflight {
        Uuid request;
        int configurationRevision = 0;
    };
    const std::optional<SpeechPreflight>& speechPreflight() const { return speechPreflight_; }
    // Test hook: records a passed speech preflight without running the lock test.
    void recordSpeechPreflight(const Uuid& request) { speechPreflight_ = SpeechPreflight{request, configurationRevision_}; }

private:
    LocalAIJobStore(std::weak_ptr<StudioStore> window, Options options);
    struct StartupFlight;
    std::shared_ptr<StartupFlight> startupFlight(const LocalAIStartup::Input& input);
    void finishPreparation(const Uuid& id, const LocalAIStartup::Input& input, const LocalAIStartup::Result& result,
                           std::optional<Json> configurationData, std::optional<Json> adapterData,
                           std::optional<std::string> lastJob, int revision);
    void endPreparationWaiters();
    // Stores and publishes the list; false, with the stored and the published list as they were,
    // when it could not be written. JsonEncodingError changes nothing.
    [[nodiscard]] bool storeAdapters(const std::vector<LocalAIAdapter>& list);
    void failLaunch(const LocalAIJobRequest& request, const std::exception_ptr& error);
    void closeLog();
    void stopPolling();
    std::optional<std::filesystem::path> workerScript() const;

    std::weak_ptr<StudioStore> window_;
    const StudioStore* windowAddress_ = nullptr;
    UserDefaults* defaults_;
    Options options_;
    std::shared_ptr<LocalAIStartup::Reader> startupReader_;
    std::optional<int> processID_;
    int log_ = -1;
    dispatch::Timer poll_;
    std::uint64_t pollGeneration_ = 0;
    bool pollActive_ = false;
    std::optional<SpeechPreflight> speechPreflight_;
    std::vector<Connection> workerObservation_;
    std::weak_ptr<LocalAIJobStore> observedWorker_;
    std::optional<Uuid> preparationID_;
    std::vector<std::function<void()>> preparationWaiters_;
    int configurationRevision_ = 0;
    std::optional<Uuid> refreshID_;
    std::map<Uuid, dispatch::Task<LocalAIStartup::Update>> refreshTasks_;
    std::map<Uuid, dispatch::Task<bool>> lockTasks_;
    std::map<Uuid, dispatch::Task<std::vector<MediaAsset>>> importTasks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
