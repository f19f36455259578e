#include "Platform/Foundation/AtomicFile.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

namespace {

constexpr const char* kTemporaryPrefix = ".kavri-save-";
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

std::filesystem::path folderOf(const std::filesystem::path& file) {
    std::filesystem::path parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwPosixError("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Flushes the folder's entry list so that the rename itself survives a crash. File systems that
// cannot flush a folder say EINVAL; the rename is then as durable as they make it.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwPosixError("open folder");
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL) throw PosixError(error, "fsync folder");
}

// Fills the temporary file and closes it; the descriptor is closed on every way out.
void fillTemporary(int fd, const std::filesystem::path& destination, std::string_view bytes) {
    try {
        struct stat existing {};
        if (::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::fchmod(fd, existing.st_mode & 07777) != 0)
            throwPosixError("fchmod");
        writeAll(fd, bytes);
        if (::fsync(fd) != 0) throwPosixError("fsync");
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throwPosixError("close");
}

// The file a destination names once its final symbolic links are followed (a relative target
// counts from the link's folder), so that replacing the file leaves the links standing.
std::filesystem::path followingFinalLinks(std::filesystem::path path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) throw PosixError(error.value(), "read link");
        path = target.is_absolute() ? target : folderOf(path) / target;
    }
    throw PosixError(ELOOP, "follow links");
}

// How file systems without the no-replace rename answer it (old kernels say ENOSYS).
bool refusesTheFlag(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// How file systems without hard links answer link(); folders are refused with EPERM everywhere.
bool cannotLink(int error) { return error == EPERM || error == ENOTSUP || error == ENOSYS || error == EXDEV; }

// Gives the file its new name as a second link and drops the old one; false (nothing changed)
// when the file system cannot link it.
bool movedByLink(const std::filesystem::path& from, const std::filesystem::path& to, const MoveCalls& calls) {
    if (calls.link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) throw NameTakenError(to);
        if (cannotLink(errno)) return false;
        throwPosixError("move " + from.string());
    }
    if (::unlink(from.c_str()) == 0) return true;
    const int error = errno;
    ::unlink(to.c_str());  // a move that failed leaves the file under its old name only
    throw PosixError(error, "move " + from.string());
}

// A plain rename would replace a file or an empty folder, so the name is looked up first.
void renameUnlessPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat present {};
    if (::lstat(to.c_str(), &present) == 0) throw NameTakenError(to);
    if (errno != ENOENT) throwPosixError("move " + from.string());
    if (::rename(from.c_str(), to.c_str()) != 0) throwPosixError("move " + from.string());
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& given, std::string_view bytes) {
    const std::filesystem::path destination = followingFinalLinks(given);
    std::filesystem::path folder = folderOf(destination);
    // A fixed-length name, so that any name the file system allows can be written.
    std::filesystem::path temporary = folder / (kTemporaryPrefix + Uuid::random().toString());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throwPosixError("open temporary file");
    try {
        fillTemporary(fd, destination, bytes);
        if (::rename(temporary.c_str(), destination.c_str()) != 0) throwPosixError("rename");
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

NameTakenError::NameTakenError(const std::filesystem::path& destination)
    : PosixError(EEXIST, "name taken: " + destination.string()) {}

MoveCalls MoveCalls::system() {
    return {[](const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); },
            ::link};
}

void moveUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to) {
    moveUnlessTaken(from, to, MoveCalls::system());
}

void moveUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to, const MoveCalls& calls) {
    if (calls.renameNoReplace(from.c_str(), to.c_str()) == 0) return;
    if (errno == EEXIST) throw NameTakenError(to);
    if (!refusesTheFlag(errno)) throwPosixError("move " + from.string());
    if (!movedByLink(from, to, calls)) renameUnlessPresent(from, to);
}

void exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) throwPosixError("exchange " + a.string());
}

}  // namespace kavri
