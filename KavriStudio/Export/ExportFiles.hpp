#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Model/StudioProject.hpp"
#include "Platform/Foundation/AppFolders.hpp"

namespace kavri {

// The longest file name (in bytes) the Linux file systems take.
inline constexpr std::size_t kMaximumFileNameBytes = 255;

// `name` + `suffix` (the suffix holds the extension), with `name` cut at a UTF-8 character
// boundary so that the whole stays within kMaximumFileNameBytes.
std::string fileNameWithinLimit(const std::string& name, const std::string& suffix);

// The folder an export's save panel opens in: the saved project's folder, else the user's Videos
// folder, else the home folder; a folder that `isFolder` denies is passed over.
std::filesystem::path exportPanelFolder(const std::optional<std::filesystem::path>& projectFile, const AppFolders& folders,
                                        const std::function<bool(const std::filesystem::path&)>& isFolder);

// The same with the folders that exist now.
std::filesystem::path exportPanelFolder(const std::optional<std::filesystem::path>& projectFile, const AppFolders& folders);

// The destination made absolute with its symbolic links resolved (the part that exists).
std::filesystem::path resolvedDestination(const std::filesystem::path& destination);

// Whether a resolved destination is the file of one of the project's media assets.
bool isProjectMediaFile(const std::filesystem::path& resolved, const StudioProject& project);

// A hidden file beside the destination: `prefix` + a new UUID + "." + extension. Removed when
// the guard ends unless it was moved in; removal failures are ignored.
class TemporaryExportFile {
public:
    TemporaryExportFile(const std::filesystem::path& folder, const std::string& prefix, const std::string& extension);
    ~TemporaryExportFile();
    TemporaryExportFile(const TemporaryExportFile&) = delete;
    TemporaryExportFile& operator=(const TemporaryExportFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Moves the file to `destination` unless that name is taken; a taken name throws
    // StudioError(takenMessage), any other failure kMoveIntoPlaceMessage; the temporary file is
    // then removed with the guard.
    void moveInto(const std::filesystem::path& destination, const char* takenMessage);

private:
    std::filesystem::path path_;
    bool moved_ = false;
};

inline constexpr const char* kMoveIntoPlaceMessage = "내보낸 파일을 저장 위치로 옮기지 못했습니다.";

}  // namespace kavri
