#pragma once
// Files for fuzz targets whose readers and writers work by path. Neither leaves anything behind
// per process: the input file lives in memory, and the folder is removed when the process ends.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kavri::fuzzing {

// The path of an in-memory file (reached through /proc) that holds exactly these bytes. One file
// per process, rewritten for each input; no name on disk, so even a crash leaves nothing.
inline const std::string& memoryFileWith(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("kavri-fuzz-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) std::abort();
        written += static_cast<std::size_t>(n);
    }
    return path;
}

// A private folder in the temporary folder, made on first use and removed with everything in it
// when the process exits.
inline const std::filesystem::path& scratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "kavri-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) std::abort();
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace kavri::fuzzing
