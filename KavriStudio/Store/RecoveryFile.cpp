/*
 * Finds recovery copies by name directly inside one folder, and deletes those of one project that
 * match a given copy byte for byte. Both public walks use the non-throwing directory calls: an
 * error ends the loop, and what was found until then is still used. The name test is shared, so
 * deletion cannot touch a file that the listing would not recognise.
 */
#include "Store/RecoveryFile.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <sys/stat.h>

#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {

namespace {

// "Recovery.kavri" and "Recovery-1.kavri" pass; "recovery-1.kavri" and "Recovery.kavri.tmp" do
// not.
bool isRecoveryName(const std::string& name) {
    static constexpr std::string_view kPrefix = "Recovery";
    static constexpr std::string_view kExtension = ".kavri";
    if (name.empty() || name.front() == '.') return false;
    return name.starts_with(kPrefix) && name.size() > kExtension.size() && name.ends_with(kExtension);
}

// Read again per file, so a file replaced while listing still gets its own date.
Date modificationDate(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows symbolic links, so a link sorts by the date of its target and a dangling one
    // gets the lowest date.
    if (::stat(path.c_str(), &info) != 0) return Date(-std::numeric_limits<double>::max());
    return Date::fromUnixSeconds(static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9);
}

// The whole copy, or none when it cannot be read within a project document's limit.
std::optional<Bytes> recoveryCopyBytes(const std::filesystem::path& path) {
    try {
        return readRegularFile(path.string(), ProjectDocument::kMaxBytes, kProjectDocumentTooLargeMessage);
    } catch (const std::exception&) {
        // A copy that is unreadable or over the limit becomes none, which never equals the saved
        // bytes, so it is kept.
        return std::nullopt;
    }
}

}  // namespace

void sortRecoveryFilesNewestFirst(std::vector<RecoveryFile>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const RecoveryFile& a, const RecoveryFile& b) { return a.modified > b.modified; });
}

std::vector<std::filesystem::path> listRecoveryFiles(const std::filesystem::path& folder) {
    std::vector<RecoveryFile> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (isRecoveryName(entry.filename().string())) files.push_back({entry, modificationDate(entry)});
    }
    sortRecoveryFilesNewestFirst(files);
    std::vector<std::filesystem::path> urls;
    for (const RecoveryFile& file : files) urls.push_back(file.url);
    return urls;
}

void removeRecoveryCopiesHoldingTheSavedWork(const std::filesystem::path& folder, const Uuid& projectID,
                                             const std::filesystem::path& kept) {
    const std::optional<Bytes> saved = recoveryCopyBytes(kept);
    if (!saved) return;
    const std::string prefix = "Recovery-" + projectID.toString() + "-";
    std::vector<std::filesystem::path> holdingTheSavedWork;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        const std::string name = entry.filename().string();
        // Paths are compared as spelled, so `kept` has to be built from the same folder path to be
        // recognised here.
        if (entry == kept || !name.starts_with(prefix) || !isRecoveryName(name)) continue;
        std::error_code kind;
        // symlink_status does not follow links, so a link is left alone even when its target holds
        // the same bytes.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(entry, kind))) continue;
        // Comparing sizes first spares reading most differing copies; a size that cannot be read
        // also keeps the file.
        if (std::filesystem::file_size(entry, kind) != saved->size() || kind) continue;
        if (recoveryCopyBytes(entry) == saved) holdingTheSavedWork.push_back(entry);
    }
    // Removal waits until the walk is over, so the folder is not changed under its iterator. A
    // file that cannot be removed simply stays.
    for (const std::filesystem::path& path : holdingTheSavedWork) std::filesystem::remove(path, error);
}

}  // namespace kavri
