#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace kavri {

// What tells one version of a file from another: the file it is (device and inode), its size, and
// the times its contents and its entry last changed (so a file moved away and back is another).
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds
    friend auto operator<=>(const FileVersion&, const FileVersion&) = default;
};

// The version of the file at `path` (links followed); nothing when it cannot be looked at.
std::optional<FileVersion> fileVersion(const std::string& path);
// The version a stat (or fstat) of the file gave.
FileVersion fileVersionOf(const struct stat& info);

}  // namespace kavri
