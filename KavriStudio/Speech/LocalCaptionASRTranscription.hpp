#pragma once

// One local transcription: a private job folder in the temporary folder with "input.wav" and
// "job.json", the worker script run by the user's verified interpreter with a fixed command line
// and environment, a time limit, a stop that ends in SIGKILL, the answer read back bounded and
// checked against the request and the unchanged source, and the folder removed on every path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Captions/LocalCaptionASRRunner.hpp"
#include "Model/MediaAsset.hpp"
#include "Model/TimelineClip.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Speech/LocalCaptionASRRecords.hpp"
#include "Speech/LocalCaptionPreflight.hpp"

namespace kavri {

inline constexpr const char* kSpeechWorkerMissingMessage = "자동 자막 도구를 찾을 수 없습니다.";
inline constexpr const char* kSpeechSpanMessage = "음성 인식 설정과 구간을 확인하세요.";
inline constexpr const char* kSpeechTimeLimitMessage = "음성 인식 시간이 초과되었습니다. 구간을 나눠 다시 시도하세요.";
inline constexpr const char* kSpeechFailedMessage = "음성 인식에 실패했습니다. Python 환경과 모델을 확인하세요.";
inline constexpr const char* kSpeechErrorTooLargeMessage = "음성 인식 오류 정보가 너무 큽니다.";
inline constexpr const char* kSpeechSourceChangedDuringMessage = "음성 인식 중 원본 파일이 변경되었습니다. 다시 시작하세요.";
inline constexpr const char* kSpeechResultTooLargeMessage = "자막 결과가 너무 큽니다. 구간을 나눠 다시 시도하세요.";
// A worker that left something other than a regular file (a folder, a pipe) where its result goes.
inline constexpr const char* kSpeechResultUnreadableMessage = "음성 인식 작업 파일 result.json을 읽을 수 없습니다.";
inline constexpr const char* kSpeechOtherRequestMessage = "자동 자막 결과가 현재 요청과 다릅니다.";

namespace LocalCaptionASRRunner {

inline constexpr const char* kStagePreparingAudio = "오디오 준비";
inline constexpr const char* kStageRecognising = "음성 인식 중";
inline constexpr const char* kStageStopping = "중지 중";

struct Request {
    LocalCaptionASRConfiguration configuration;
    MediaAsset asset;
    TimelineClip clip;
    LocalCaptionASROptions options;
};

// Called on the job's thread with a short status text.
using Stage = std::function<void(const std::string&)>;

// Where and how a job runs; the defaults are the application's.
struct Setting {
    std::optional<std::filesystem::path> workerScript;  // the installed script when absent
    std::optional<std::filesystem::path> lockFile;      // workerLockFile() when absent
    std::optional<std::filesystem::path> temporaryFolder;
    double timeLimitSeconds = 3600;
    double stopGraceSeconds = 3;
    // The monotonic clock (seconds) the time limit and the stop's grace are counted on; the
    // steady clock when empty.
    std::function<double()> clock;
    LocalCaptionPreflight::Probe probe = LocalCaptionPreflight::Probe::system();
};

// The installed "LocalCaptionASR/worker.py"; throws kSpeechWorkerMissingMessage.
std::filesystem::path workerScriptURL();

// Runs one job to its end on the calling thread. Throws StudioError, the errors of the steps it
// uses, or dispatch::Cancelled once `cancellation` is set (after the worker has exited).
LocalCaptionASRResult transcribe(const Request& request, const Stage& stage,
                                 const dispatch::CancellationToken& cancellation, const Setting& setting = {});

}  // namespace LocalCaptionASRRunner

}  // namespace kavri
