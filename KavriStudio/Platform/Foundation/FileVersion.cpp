/*
 * Builds a comparable FileVersion from stat data, either by looking up a path or from a result the
 * caller already has.
 */
#include "Platform/Foundation/FileVersion.hpp"

#include <sys/stat.h>

namespace kavri {
namespace {

// Joins both parts into one number: 1 s and 5 ns give 1'000'000'005.
std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::optional<FileVersion> fileVersion(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return fileVersionOf(info);
}

FileVersion fileVersionOf(const struct stat& info) {
    return FileVersion{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                       nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace kavri
