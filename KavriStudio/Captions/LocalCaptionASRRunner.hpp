#pragma once

#include <filesystem>

namespace kavri {

// The local speech worker holds an exclusive advisory lock on a shared file while it runs. Exports
// and other heavy jobs test that lock before they start, so that none of them runs beside a worker,
// even one left behind by an earlier run of the application.
// The transcription itself (Speech/LocalCaptionASRTranscription.hpp) adds to this namespace.
namespace LocalCaptionASRRunner {
    // "KAVRI Studio/Local Speech/worker.lock" under the user's application support folder.
    std::filesystem::path workerLockFile();

    // Opens the lock file without following links (a missing file means no worker), tries a
    // non-blocking exclusive lock, checks that the open file is still the regular file at the path,
    // then releases it. Throws StudioError with the message of what it found.
    void ensureNoRunningWorker(const std::filesystem::path& lockFile);
}  // namespace LocalCaptionASRRunner

inline constexpr const char* kSpeechWorkerRunningMessage = "이전 자동 자막 작업이 실행 중입니다.";
inline constexpr const char* kSpeechWorkerUncheckedMessage = "이전 자동 자막 작업을 확인할 수 없습니다. 다시 시도하세요.";
inline constexpr const char* kSpeechWorkerChangedMessage = "자동 자막 작업 정보가 변경되었습니다. 다시 확인하세요.";

}  // namespace kavri
