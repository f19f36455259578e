/*
 * Decides where an export goes and puts it there. Two helpers build a name and a starting folder,
 * two more look at the chosen destination, and a guard object owns a temporary file until it is
 * moved to its final name. isProjectMediaFile expects a path that has already been through
 * resolvedDestination.
 */
#include "Export/ExportFiles.hpp"

#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// The suffix is kept whole and the name gives way. With ".mp4" the room is 251 bytes, so a name of
// 84 three-byte characters (252 bytes) backs up from byte 251 to 249 and keeps 83 of them.
std::string fileNameWithinLimit(const std::string& name, const std::string& suffix) {
    if (suffix.size() >= kMaximumFileNameBytes) return suffix.substr(0, kMaximumFileNameBytes);
    const std::size_t room = kMaximumFileNameBytes - suffix.size();
    if (name.size() <= room) return name + suffix;
    std::size_t cut = room;
    // Continuation bytes are 10xxxxxx; back up to the first byte of the character that does not fit.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + suffix;
}

std::filesystem::path exportPanelFolder(const std::optional<std::filesystem::path>& projectFile, const AppFolders& folders,
                                        const std::function<bool(const std::filesystem::path&)>& isFolder) {
    if (projectFile && isFolder(projectFile->parent_path())) return projectFile->parent_path();
    if (isFolder(folders.videos)) return folders.videos;
    return folders.home;
}

std::filesystem::path exportPanelFolder(const std::optional<std::filesystem::path>& projectFile, const AppFolders& folders) {
    return exportPanelFolder(projectFile, folders, [](const std::filesystem::path& folder) {
        // The error_code form answers false for a folder that cannot be examined, where the other
        // form would throw.
        std::error_code error;
        return std::filesystem::is_directory(folder, error);
    });
}

std::filesystem::path resolvedDestination(const std::filesystem::path& destination) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(destination, ec);
    // Neither step throws: a path that cannot be made absolute goes on as given, and one that
    // cannot be resolved is only normalised as text.
    if (ec) absolute = destination;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

bool isProjectMediaFile(const std::filesystem::path& resolved, const StudioProject& project) {
    try {
        // The save check reports by throwing, so its StudioError is the "yes" here; other
        // exceptions pass through.
        ProjectDocument::checkSaveDestination(resolved.string(), project);
    } catch (const StudioError&) {
        return true;
    }
    return false;
}

TemporaryExportFile::TemporaryExportFile(const std::filesystem::path& folder, const std::string& prefix,
                                         const std::string& extension)
    : path_(folder / (prefix + Uuid::random().toString() + "." + extension)) {}

TemporaryExportFile::~TemporaryExportFile() {
    // After a successful move the file belongs to the destination, so the guard must leave it
    // alone.
    if (moved_) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void TemporaryExportFile::moveInto(const std::filesystem::path& destination, const char* takenMessage) {
    try {
        moveUnlessTaken(path_, destination);
    } catch (const NameTakenError&) {
        throw StudioError(takenMessage);
    } catch (const PosixError&) {
        throw StudioError(kMoveIntoPlaceMessage);
    }
    // Reached only when the move succeeded; after a throw the flag stays false and the destructor
    // removes the file.
    moved_ = true;
}

}  // namespace kavri
