#pragma once

// The checks between the user's choices and a local transcription: the interpreter path a
// picked item stands for, and whether the machine can carry a job (the recorded storage devices,
// available memory, free space on the system and working volumes).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Speech/LocalCaptionASRRecords.hpp"

namespace kavri {

inline constexpr const char* kSpeechPythonChoiceMessage = "가상 환경 폴더 또는 bin의 Python 실행 파일을 선택하세요.";
inline constexpr const char* kSpeechMemoryUnknownMessage = "가용 메모리를 확인할 수 없습니다. 다시 시도하세요.";
inline constexpr const char* kSpeechSpaceUnknownMessage = "저장 공간을 확인할 수 없습니다. 다시 시도하세요.";

struct LocalCaptionPreflight {
    static constexpr std::uint64_t kGiB = 1'073'741'824;
    static constexpr std::uint64_t kMinimumMemory = 10 * kGiB;
    static constexpr std::uint64_t kMinimumFreeSpace = 20 * kGiB;
    static constexpr std::uint64_t kMaximumTemporaryBytes = kGiB;

    // How the machine is measured; tests replace it.
    struct Probe {
        std::function<std::uint64_t()> availableMemory;                             // bytes
        std::function<std::uint64_t(const std::filesystem::path&)> freeSpace;        // bytes
        static Probe system();
    };

    // The interpreter a picked folder (an environment: its bin/python3) or file (bin/python,
    // python3 or python3.N) stands for; links are not resolved. Throws kSpeechPythonChoiceMessage.
    static std::string normalizedPythonPath(const std::string& picked, bool isEnvironmentFolder);
    // MemAvailable of /proc/meminfo. Throws kSpeechMemoryUnknownMessage.
    static std::uint64_t availableMemoryBytes();
    // Blocks free for unprivileged use on the file system holding the path (statvfs).
    static std::uint64_t freeSpaceBytes(const std::filesystem::path& path);
    // Recorded volumes, then memory, then the system and working volumes' free space.
    static void check(const LocalCaptionASRConfiguration& configuration, const std::filesystem::path& workingDirectory,
                      std::uint64_t temporaryBytes, const Probe& probe = Probe::system());
};

}  // namespace kavri
