#pragma once

// The files a local AI job exchanges with its worker: the request ("job.json"), the status
// ("status.json") and the result ("result.json"), with their checks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/LocalAIRecords.hpp"

namespace kavri {

inline constexpr const char* kLocalAIValuesMessage = "생성 또는 학습 수치를 확인하세요.";
inline constexpr const char* kLocalAIPathsMessage = "로컬 모델과 작업 폴더를 확인하세요.";
inline constexpr const char* kLocalAITrainNeedsMessage = "학습 이름과 데이터셋을 선택하세요.";
inline constexpr const char* kLocalAIPromptMessage = "생성할 내용을 입력하세요.";
inline constexpr const char* kLocalAISourceMaskMessage = "원본과 마스크를 선택하세요.";
inline constexpr const char* kLocalAIStrengthMessage = "부분 생성 단계 또는 강도를 높여 주세요.";
inline constexpr const char* kLocalAIVideoRangeMessage = "영상 범위는 최대 3초, 12fps, 768px로 설정하세요.";
inline constexpr const char* kLocalAIFrameMasksMessage = "영상 마스크 프레임 수가 맞지 않습니다.";
inline constexpr const char* kLocalAIMaskStrategy = "evaluated_sequence";

// What one job is to do; written as "job.json" into the job folder.
struct LocalAIJobRequest {
    std::int64_t version = 1;
    Uuid id = Uuid::random();
    Uuid projectID;
    Uuid documentSessionID;
    LocalAIOperation operation = LocalAIOperation::image;
    std::string prompt;
    std::string negativePrompt;
    std::int64_t seed = 42;
    std::int64_t width = 512;
    std::int64_t height = 512;
    std::int64_t steps = 20;
    double guidanceScale = 6.0;
    double strength = 0.65;
    std::string modelPath;
    std::optional<std::string> adapterPath;
    std::vector<LocalAIAdapterInput> adapterPaths;
    std::optional<std::string> inputPath;
    std::optional<std::string> maskPath;
    std::optional<std::string> datasetManifest;
    std::optional<std::string> resumeCheckpoint;
    std::string outputDirectory;
    std::string checkpointDirectory;
    double learningRate = 0.0001;
    std::int64_t rank = 4;
    std::int64_t maxTrainSteps = 100;
    std::int64_t checkpointEvery = 25;
    std::int64_t resolution = 512;
    std::int64_t gradientAccumulationSteps = 1;
    LocalAIAdapterKind adapterKind = LocalAIAdapterKind::style;
    std::string name;
    std::string triggerWord;
    std::optional<double> videoStart;
    std::optional<double> videoDuration;
    std::optional<double> videoFPS;
    std::optional<std::vector<std::string>> frame_mask_paths;
    std::optional<std::string> mask_strategy;
    std::optional<std::string> videoMatrix;  // "bt709", "bt601" or "bt2020"
    std::optional<std::string> videoRange;   // "tv" or "pc"
    std::optional<std::vector<LocalAIVolumeIdentity>> storageVolumes;

    friend bool operator==(const LocalAIJobRequest&, const LocalAIJobRequest&) = default;

    // Throws StudioError with the first rule's message that the request breaks.
    void validate() const;
};
void to_json(Json& j, const LocalAIJobRequest& v);
void from_json(const Json& j, LocalAIJobRequest& v);
LocalAIJobRequest decodingStart(std::type_identity<LocalAIJobRequest>);

inline constexpr const char* kLocalAIStatusMessage = "로컬 작업 상태가 올바르지 않습니다.";

// "status.json": where the job stands.
struct LocalAIJobStatus {
    std::int64_t version = 1;
    Uuid jobID;
    LocalAIJobState state = LocalAIJobState::queued;
    double progress = 0;
    std::string stage;
    std::optional<std::string> error;
    std::optional<std::string> checkpointPath;
    std::optional<std::int32_t> workerPID;
    std::optional<double> processStartedAt;

    friend bool operator==(const LocalAIJobStatus&, const LocalAIJobStatus&) = default;

    // Throws StudioError kLocalAIStatusMessage unless the status belongs to the job and lies in bounds.
    void validate(const Uuid& forJob) const;
    // The status the system writes when it creates a job: queued, 0, "준비".
    static LocalAIJobStatus initial(const Uuid& jobID);
};
void to_json(Json& j, const LocalAIJobStatus& v);
void from_json(const Json& j, LocalAIJobStatus& v);

inline constexpr const char* kLocalAIOtherResultMessage = "다른 작업의 생성 결과입니다.";
inline constexpr const char* kLocalAIUnsupportedAssetMessage = "지원하지 않는 생성 파일입니다.";
inline constexpr const char* kLocalAIAssetPathMessage = "생성 파일 경로가 올바르지 않습니다.";
inline constexpr const char* kLocalAIAssetMissingMessage = "생성 파일을 찾을 수 없습니다.";

// "result.json": what the worker produced.
struct LocalAIJobResult {
    struct Asset {
        std::string path;  // relative to the job folder
        MediaKind kind = MediaKind::image;
    };
    std::int64_t version = 1;
    Uuid jobID;
    std::vector<Asset> assets;
    std::optional<std::string> adapterPath;
    std::optional<std::string> checkpointPath;

    // One resolved file per asset, in order: pictures and movies of at least one byte lying
    // strictly inside the job folder. Throws StudioError.
    std::vector<std::filesystem::path> assetURLs(const std::filesystem::path& folder, const Uuid& forJob) const;
    static std::filesystem::path resolveAssetPath(const std::string& path, const std::filesystem::path& folder);
};
void to_json(Json& j, const LocalAIJobResult::Asset& v);
void from_json(const Json& j, LocalAIJobResult::Asset& v);
void to_json(Json& j, const LocalAIJobResult& v);
void from_json(const Json& j, LocalAIJobResult& v);

// The job as the job store holds it.
struct LocalAIJobRecord {
    LocalAIJobRequest request;
    std::filesystem::path folder;
    LocalAIJobStatus status;
    friend bool operator==(const LocalAIJobRecord&, const LocalAIJobRecord&) = default;
};

}  // namespace kavri
