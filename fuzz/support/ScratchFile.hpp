#pragma once
// The fuzz input as a file that only this process opens (a fresh name, mode 0600), removed again
// when it goes out of scope, for the readers that take a path.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kavri::fuzzing {

class ScratchFile {
public:
    ScratchFile(const std::uint8_t* data, std::size_t size) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavri-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        path_ = name.data();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace kavri::fuzzing
