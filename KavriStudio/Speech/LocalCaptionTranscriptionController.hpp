#pragma once

// The main-thread object behind the automatic-caption panel of one window: it keeps the speech
// settings (stored in the user defaults after every successful check), runs the configuration
// check, freezes the selected clip, runs one cancellable transcription and places the
// recognised cues as caption clips in one undo step. It stops a job as soon as the project,
// the selected clip, the session or the workspace no longer match what is being transcribed.
// One transcription runs per process; its busy text keeps local AI jobs and exports waiting.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Speech/LocalCaptionASRTranscription.hpp"
#include "Speech/LocalCaptionConfigurationCheck.hpp"

namespace kavri {

class StudioStore;

inline constexpr const char* kSpeechBusyMessage = "자동 자막 작업이 끝난 뒤 실행할 수 있습니다.";
inline constexpr const char* kSpeechOtherWorkMessage = "가져오기 또는 내보내기가 끝난 뒤 시작하세요.";
inline constexpr const char* kSpeechNoConfigurationMessage = "설정에서 Python과 음성 모델을 선택하세요.";
inline constexpr const char* kSpeechSaveFirstMessage = "프로젝트 저장을 완료한 뒤 시작하세요.";

// The notice of a transcript cut after `count` captions, the last ending at `timelineEnd`
// seconds on the timeline.
std::string speechCutTranscriptNotice(int count, double timelineEnd);

class LocalCaptionTranscriptionController {
public:
    static constexpr const char* kConfigurationKey = "KAVRI.LocalCaptionASR.configuration.v1";
    static constexpr std::size_t kConfigurationByteLimit = 32768;

    using Transcribe = std::function<LocalCaptionASRResult(const LocalCaptionASRRunner::Request&,
                                                          const LocalCaptionASRRunner::Stage&,
                                                          const dispatch::CancellationToken&)>;
    using Inspect = LocalCaptionConfigurationCheck::Inspection;

    struct Options {
        UserDefaults* defaults = nullptr;                         // the standard user defaults when null
        LocalCaptionConfigurationCheck* configurationCheck = nullptr;  // the shared check when null
        double configurationTimeout = 15;
        Inspect inspectConfiguration;  // LocalCaptionASRConfiguration::verified when empty
        Transcribe transcribe;         // LocalCaptionASRRunner::transcribe when empty
    };

    LocalCaptionTranscriptionController(std::weak_ptr<StudioStore> store, Options options);
    ~LocalCaptionTranscriptionController();
    LocalCaptionTranscriptionController(const LocalCaptionTranscriptionController&) = delete;
    LocalCaptionTranscriptionController& operator=(const LocalCaptionTranscriptionController&) = delete;

    Published<bool> isRunning{false};
    Published<bool> isCancelling{false};
    Published<std::string> stage;
    Published<std::optional<std::string>> error;
    Published<std::optional<int>> completedCount;
    // What the user must know about a job that succeeded: where a transcript too long for one
    // run stops. Cleared at the next start.
    Published<std::optional<std::string>> notice;
    Published<LocalCaptionASRConfiguration> configuration;
    Published<bool> isCheckingConfiguration{false};

    void checkConfiguration(const std::string& pythonPath, const std::string& modelPath);
    void cancelConfigurationCheck();
    void startTranscription(const LocalCaptionASROptions& options, const CaptionStyle& style);
    void cancelTranscription();

    // The process-wide slot of the running transcription.
    static std::optional<std::string> busyMessage();
    // Lets the local AI conflict check see the slot; called once at start-up (idempotent).
    static void installExclusiveWorkProbe();

private:
    struct Preparing {
        Uuid session;
        Uuid selection;
        TimelineClip clip;
        Workspace workspace;
    };
    struct Job;

    void runJob(std::shared_ptr<Job> job);
    void transcribeJob(std::shared_ptr<Job> job);
    void applyResult(std::shared_ptr<Job> job, const LocalCaptionASRResult& result);
    void failJob(const std::shared_ptr<Job>& job, const std::exception_ptr& failure);
    void finishJob(const Uuid& id);
    void projectChanged(const StudioProject& project);
    void selectedClipChanged(const std::optional<Uuid>& clip);
    bool ownsJob(const Job& job) const;

    std::weak_ptr<StudioStore> store_;
    UserDefaults* defaults_;
    Transcribe transcribe_;
    LocalCaptionConfigurationCheck* configurationCheck_;
    double configurationTimeout_;
    Inspect inspectConfiguration_;
    std::vector<Connection> subscriptions_;
    std::shared_ptr<Job> task_;
    std::optional<Uuid> settingsTask_;
    Uuid settingsRevision_ = Uuid::random();
    std::optional<Uuid> settingsSession_;
    std::optional<Uuid> requestID_;
    std::optional<LocalCaptionASRSelection> context_;
    std::optional<Preparing> preparing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
