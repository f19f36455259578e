#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Bytes.hpp"

namespace kavri {

inline constexpr const char* kMogrtNotRegularMessage = "선택한 파일이 비어 있거나 일반 파일이 아닙니다.";
inline constexpr const char* kMogrtFolderChangedMessage = "작업 폴더의 여유 공간이 부족하거나 폴더가 변경되었습니다.";
inline constexpr const char* kMogrtFreeSpaceUnknownMessage = "작업 폴더의 여유 공간을 확인할 수 없습니다.";
inline constexpr const char* kMogrtJobFolderExistsMessage = "동일 작업 폴더가 이미 있습니다. 새 작업을 생성하세요.";
inline constexpr const char* kMogrtChangedDuringCopyMessage = "복사 중 파일이 변경되었습니다. 다시 선택하세요.";

// Makes a job folder in the exchange folder and fills it with copies of the template and the
// preset and then "job.json", for a folder that another application watches and sources the user
// may change meanwhile: it works through directory descriptors, compares every source and both
// folders against the status taken when they were opened, keeps 64 MiB of free space above what
// is still to be written, streams in chunks of at most 1 MiB and removes what it made when
// anything fails (the job folder only while its path still names the folder it made).
struct MogrtStagingCopy {
    static constexpr std::int64_t kTemplateLimit = 1'073'741'824;
    static constexpr std::int64_t kPresetLimit = 16'777'216;
    static constexpr std::int64_t kJobDataLimit = 65'536;
    static constexpr std::int64_t kChunk = 1'048'576;
    static constexpr std::int64_t kFreeSpaceMargin = 67'108'864;
    static constexpr const char* kFolderPrefix = "KAVRI-MOGRT-";

    // Hooks for tests, called on the staging thread: `beforeChunk` before each chunk read of each
    // copy (target name, bytes copied so far), and `freeSpace` in place of the volume's answer.
    struct Hooks {
        std::function<void(const std::string& target, std::int64_t copied)> beforeChunk;
        std::function<std::int64_t(const std::filesystem::path& folder)> freeSpace;
    };

    // The new job folder "<exchange folder>/<folderName>" (links of the exchange folder resolved).
    static std::filesystem::path stage(const std::filesystem::path& templateFile, const std::filesystem::path& preset,
                                       const std::filesystem::path& exchangeFolder, const std::string& folderName,
                                       const Bytes& jobData, const dispatch::CancellationToken& cancellation = {},
                                       const Hooks& hooks = {});

    // The free bytes of the volume holding the folder (for an unprivileged writer);
    // kMogrtFreeSpaceUnknownMessage when the answer is negative; the system's error otherwise.
    static std::int64_t freeSpace(const std::filesystem::path& folder);
    // True when the path (its final link not followed) is the file of the status: same device,
    // inode and type. A failing status call throws the system's error.
    static bool isSameFile(const std::filesystem::path& path, const struct stat& snapshot);
};

}  // namespace kavri
